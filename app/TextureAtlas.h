// Small pictures and texts packed into a few shared textures, so that one frame is drawn in few batches.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

namespace sahm::app {

// The part of a texture a quad shows, as fractions of its width and height.
struct Uv {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

class TextureAtlas;

// A place in an atlas page, given back when it goes. Move-only.
class AtlasSlot {
public:
    AtlasSlot() = default;
    AtlasSlot(AtlasSlot&& other) noexcept { *this = std::move(other); }
    AtlasSlot& operator=(AtlasSlot&& other) noexcept;
    ~AtlasSlot() { release(); }

    explicit operator bool() const { return atlas_ != nullptr; }
    SDL_Texture* texture() const;
    // The picture's own pixels, without the border round them.
    Uv uv() const;
    const SDL_Rect& rect() const { return rect_; }  // with the border, in page pixels

private:
    friend class TextureAtlas;
    void release();
    TextureAtlas* atlas_ = nullptr;
    int page_ = 0;
    SDL_Rect rect_{0, 0, 0, 0};
};

// A software renderer (llvmpipe included) keeps a copy of its whole drawing
// state for every change of texture within a frame, some 35 KB each: a list of
// a hundred stages alternating button, number and lock came to megabytes. Drawn
// from one page, neighbouring quads share a state and go down as one batch.
//
// Pages are allocated on first use and filled shelf by shelf. Each
// picture is stored with a one-pixel border repeating its edge pixels, so a
// quad's filtering at its edges reads what it read from a texture of its own
// (clamped to the edge); plain colours are drawn from a white block on the
// same page. Anything too large for a page gets no slot: the caller gives it
// a texture of its own.
class TextureAtlas {
public:
    TextureAtlas(SDL_Renderer* renderer, int pageWidth = 512, int pageHeight = 512);
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Copies `width` x `height` pixels of `format` (rows `pitch` bytes apart)
    // into a free place; none when it is too large, the renderer cannot make a
    // page or the pages are full.
    AtlasSlot add(const void* pixels, int pitch, Uint32 format, int width, int height);

    // Where plain colours are drawn from: the white block of the page of
    // `near` when that is a page, else of the first page. No texture when no
    // page can be made.
    struct White {
        SDL_Texture* texture = nullptr;
        Uv uv;
    };
    White white(SDL_Texture* near);

    int pageWidth() const { return width_; }
    int pageHeight() const { return height_; }
    size_t pages() const;  // made and not given back

private:
    friend class AtlasSlot;
    struct Span {
        int x, width;
    };
    struct Shelf {
        int y, height;
        std::vector<Span> free;  // by x, never touching each other
    };
    struct Page {
        TexturePtr texture;
        std::vector<Shelf> shelves;  // by y
        int top = 0;                 // rows below the last shelf are unused
        int slots = 0;               // given out and not back
        White white;
    };

    int newPage();  // its index; -1 when none can be made
    bool place(Page& page, int width, int height, SDL_Rect& at, bool snug);
    void release(int page, const SDL_Rect& rect);

    SDL_Renderer* renderer_;
    int width_, height_;
    std::vector<Page> pages_;
    std::vector<Uint32> staging_;
    bool broken_ = false;  // a page could not be made: no more tries
};

}  // namespace sahm::app
