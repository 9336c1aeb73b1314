// Draws the active object tree of an engine on an SDL renderer: pictures, colours, texts, clips, fades, turns.
#pragma once

#include "app/FontFiles.h"
#include "app/Letterbox.h"
#include "app/TextRaster.h"
#include "app/TextureAtlas.h"
#include "app/TextureCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace sahm {
class Engine;
class GameObject;
class Text;
struct Picture;
struct Color;
}  // namespace sahm

namespace sahm::ui {
struct DrawContext;
}

namespace sahm::app {

// Where a picture or a text is drawn from: its place in the atlas or, when it
// is too large for one, a texture of its own.
struct Sprite {
    AtlasSlot slot;
    TexturePtr own;
    SDL_Texture* texture() const { return slot ? slot.texture() : own.get(); }
    Uv uv() const { return slot ? slot.uv() : Uv{}; }
    explicit operator bool() const { return texture() != nullptr; }
};

// Animators are drawn as motion without touching the objects (taps and layout
// see them still): "spin" turns the object clockwise once a second, "pulse"
// swells it by 8 % and back each second; any other state is drawn still.
class Renderer {
public:
    // TTF_Init must have run; the SDL renderer and the fonts outlive this.
    Renderer(SDL_Renderer* renderer, FontFiles& fonts);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears the output and draws every active graphic in drawing order (the
    // caller presents). Returns how many graphics were drawn.
    int draw(Engine& engine);

    // The canvas placement of the last frame drawn.
    const Letterbox& letterbox() const { return letterbox_; }

    // Where the ink of a text lands as it is drawn, in canvas units, in the
    // window of the last frame drawn, and whether the text is drawn whole (a
    // fitted text that cannot shrink further loses its last lines or is
    // narrowed); none when nothing would be drawn.
    struct TextInk {
        Rect box;
        bool whole = true;
        float pixelSize = 0;  // the font size it is drawn at, in window pixels
    };
    std::optional<TextInk> inkOf(GameObject& object, const Text& text);
    size_t cachedTextTextures() const { return texts_.size(); }

private:
    struct FontKey {
        std::string file;
        bool bold = false;
        friend bool operator==(const FontKey&, const FontKey&) = default;
    };
    struct FontKeyHash {
        size_t operator()(const FontKey& k) const { return std::hash<std::string>{}(k.file) ^ k.bold; }
    };
    struct FontCloser {
        void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
    };
    using FontPtr = std::unique_ptr<TTF_Font, FontCloser>;
    // Each font opened holds its own copy of the file's shaping tables (a few
    // hundred kilobytes) and best-fit texts try many sizes, so a file and
    // style is opened once and set to each size as it is asked for.
    struct OpenFont {
        FontPtr font;
        int pixelSize = 0;
    };

    struct TextTexture {
        Sprite sprite;  // none: nothing to draw (blank, or it could not be made)
        int width = 0, height = 0;
        int inkTop = 0, inkBottom = 0;  // rows holding ink, from the top
        SDL_Rect inkPixels{0, 0, 0, 0};  // the pixels holding ink
        bool linesDropped = false;        // best fit could not hold them all
        bool tooWide = false;             // a word wider than the room, narrowed when drawn
        int pixelSize = 0;                // the font size laid out, best fit's choice
        // The rows kept in the sprite, as fractions of the block's height: the
        // ink and one clear row round it. The rows above and below are clear
        // and draw nothing, so they are not stored.
        float bandTop = 0, bandBottom = 1;
    };
    // A text's texture and the canvas rectangle it is drawn over.
    struct PlacedText {
        TextTexture* made = nullptr;
        Rect quad;
    };
    struct PictureTexture {
        std::weak_ptr<const Picture> source;  // tells a picture apart from a later one at the same address
        Sprite sprite;                        // none: drawn as a plain colour
    };
    // Where a quad lands once its object and every parent have turned.
    struct Pose {
        Vec2 centre;
        float degrees = 0;
        float scale = 1;  // growth of a pulsing animation
    };
    // What a running animation adds to its object as drawn.
    struct Motion {
        float degrees = 0;
        float scale = 1;
    };

    void drawGraphics(GameObject& object, const ui::DrawContext& context, int& drawn);
    void drawText(GameObject& object, const Text& text, const Color& tint);
    std::optional<PlacedText> placeText(GameObject& object, const Text& text);
    void drawPicture(GameObject& object, const std::shared_ptr<const Picture>& picture, bool preserveAspect,
                     const Color& tint);
    // No texture: a plain colour. `uv` is the part of the texture drawn.
    // `band` is the part of the quad drawn, top to bottom as fractions of its
    // height, where the texture holds only those rows.
    void drawQuad(SDL_Texture* texture, Vec2 size, const Pose& pose, bool flipX, bool flipY, const Color& tint,
                  Uv uv = {}, std::pair<float, float> band = {0.0f, 1.0f});
    // A picture with a border drawn in nine pieces: fixed corners and edges, a stretched middle.
    void drawSliced(GameObject& object, const Sprite& sprite, const Picture& picture, const Rect& r, bool flipX,
                    bool flipY, const Color& tint);
    bool setClip(const Rect& clip);
    Pose poseOf(const GameObject& object, Vec2 point);
    Motion motionOf(const GameObject& object);

    // None: drawn as a plain colour.
    const Sprite* pictureSprite(const std::shared_ptr<const Picture>& picture);
    // A copy of the pixels to draw from; none when no texture can be made.
    Sprite upload(const void* pixels, int pitch, Uint32 format, int width, int height);
    TextTexture makeTextTexture(const TextKey& key);
    // Valid, at that size, until the next call asks for another size.
    TTF_Font* font(const std::string& file, int pixelSize, bool bold);
    TextFonts textFonts(const std::string& file, int pixelSize, bool bold);

    SDL_Renderer* renderer_;
    FontFiles& fonts_;
    Letterbox letterbox_;
    TextureAtlas atlas_;                 // before the caches, whose places it holds
    SDL_Texture* lastTexture_ = nullptr;  // of the quad drawn last: plain colours join its batch
    FrameCache<TextKey, TextTexture, TextKeyHash> texts_;
    FrameCache<const Picture*, PictureTexture> pictures_;
    FrameCache<FontKey, OpenFont, FontKeyHash> openFonts_{600};
    std::set<std::string> unknownAnimations_;
};

}  // namespace sahm::app
