#include "app/Renderer.h"

#include "app/Screenshot.h"
#include "app/TextLayout.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/shaper/Utf8.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Media.h"

#include <algorithm>
#include <cmath>

namespace sahm::app {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr double kSpinSeconds = 1.0;
constexpr double kPulseSeconds = 1.0;
constexpr double kPulseGrowth = 0.08;

// A button that cannot be pressed (a form waiting for its answer, a full
// room) is drawn faded with everything on it, as a control switched off is.
constexpr float kSwitchedOffAlpha = 0.45f;

bool switchedOff(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (const Button* b = o->GetComponent<Button>(); b && b->isActiveAndEnabled() && !b->interactable) return true;
    return false;
}

Uint8 channel(float value) { return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); }

LineAlign lineAlignOf(TextAnchor anchor) {
    switch (anchor) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft: return LineAlign::Left;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight: return LineAlign::Right;
    default: return LineAlign::Center;
    }
}

// 0 top, 1 middle, 2 bottom.
int rowOf(TextAnchor anchor) {
    switch (anchor) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight: return 0;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight: return 2;
    default: return 1;
    }
}

float alignedStart(LineAlign align, float areaStart, float areaSize, float size) {
    switch (align) {
    case LineAlign::Left: return areaStart;
    case LineAlign::Right: return areaStart + areaSize - size;
    default: return areaStart + (areaSize - size) / 2;
    }
}

// A rectangle with its size made positive: a negative scale flips the picture
// instead of turning the rectangle inside out.
Rect normalised(Rect r) {
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

struct LaidOutText {
    std::vector<TextLine> lines;
    int lineStep = 0;
    int width = 0;
    int inkHeight = 0;
};

LaidOutText layOut(const TextFonts& fonts, const TextKey& key) {
    LaidOutText out;
    const MeasureText measure = [&fonts](std::string_view piece) { return widthOf(piece, fonts); };
    out.lines = wrapText(key.text, key.wrapWidth, readsRightToLeft(key.text), measure);
    out.lineStep =
        static_cast<int>(std::lround(TTF_FontLineSkip(fonts.primary) * (key.lineSpacingPermille / 1000.0)));
    for (const TextLine& line : out.lines) out.width = std::max(out.width, line.width);
    out.inkHeight = inkHeightOf(out.lines, fonts, out.lineStep);
    return out;
}

// Judged by the ink, not by the font's line box: Arabic fonts keep room above
// and below for vowel marks that clue texts do not carry.
bool fits(const LaidOutText& text, const TextKey& key) {
    return text.width <= key.wrapWidth && text.inkHeight <= key.fitHeight &&
           (key.maxLines <= 0 || text.lines.size() <= size_t(key.maxLines));
}

// What the smallest size cannot hold: lines beyond the limit, or beyond the
// height, are dropped, and the last line kept ends with an ellipsis, at the
// end a reader reaches last.
void keepLines(LaidOutText& text, const TextKey& key, const TextFonts& fonts) {
    size_t keep = text.lines.size();
    if (key.maxLines > 0) keep = std::min(keep, size_t(key.maxLines));
    while (keep > 1 && inkHeightOf({text.lines.begin(), text.lines.begin() + long(keep)}, fonts, text.lineStep) >
                           key.fitHeight)
        --keep;
    if (keep == text.lines.size()) return;
    text.lines.resize(keep);
    TextLine& last = text.lines.back();
    last.text = readsRightToLeft(last.text) ? "\u2026" + last.text : last.text + "\u2026";
    last.width = widthOf(last.text, fonts);
    text.width = 0;
    for (const TextLine& line : text.lines) text.width = std::max(text.width, line.width);
}

// Texts are laid out at their drawn size, so small ones stay sharp, but only
// at a few steps of scale (four to a doubling): a text that grows and shrinks
// in a tween is drawn from a handful of textures, not one per frame.
float layoutStep(float scale) { return std::exp2(std::round(std::log2(scale) * 4) / 4); }

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, FontFiles& fonts) : renderer_(renderer), fonts_(fonts), atlas_(renderer) {}

Renderer::~Renderer() = default;

int Renderer::draw(Engine& engine) {
    int width = 0, height = 0;
    drawingSize(renderer_, width, height);
    letterbox_ = Letterbox(width, height, ui::canvasSize(engine));

    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // Plain colours are drawn without a texture, with the renderer's own blend
    // mode: without this a translucent veil or button would come out opaque.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    int drawn = 0;
    ui::forEachInDrawOrder(engine, [&](GameObject& object, const ui::DrawContext& context) {
        drawGraphics(object, context, drawn);
    });
    SDL_RenderSetClipRect(renderer_, nullptr);

    texts_.endFrame();
    pictures_.endFrame();
    openFonts_.endFrame();
    return drawn;
}

void Renderer::drawGraphics(GameObject& object, const ui::DrawContext& context, int& drawn) {
    if (!object.transform.placed) return;
    bool clipped = false;
    std::optional<float> fade;
    for (const auto& component : object.components()) {
        auto* graphic = dynamic_cast<Graphic*>(component.get());
        if (!graphic || !graphic->isActiveAndEnabled()) continue;
        if (!fade) fade = switchedOff(object) ? kSwitchedOffAlpha : 1.0f;
        Color tint = graphic->color;
        tint.a *= context.alpha * *fade;
        if (tint.a <= 0) continue;
        if (!clipped) {
            if (!setClip(context.clip)) return;
            clipped = true;
        }
        if (auto* text = dynamic_cast<Text*>(graphic)) {
            drawText(object, *text, tint);
        } else if (auto* image = dynamic_cast<Image*>(graphic)) {
            drawPicture(object, image->sprite, image->preserveAspect, tint);
        } else if (auto* raw = dynamic_cast<RawImage*>(graphic)) {
            drawPicture(object, raw->texture, false, tint);
        } else {
            continue;
        }
        ++drawn;
    }
}

bool Renderer::setClip(const Rect& clip) {
    const PixelRect p = letterbox_.toWindow(clip);
    const int x0 = static_cast<int>(std::lround(p.x)), y0 = static_cast<int>(std::lround(p.y));
    const int x1 = static_cast<int>(std::lround(p.x + p.width)), y1 = static_cast<int>(std::lround(p.y + p.height));
    // An empty clip would switch clipping off in SDL; nothing inside it shows anyway.
    if (x1 <= x0 || y1 <= y0) return false;
    const SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(renderer_, &rect);
    return true;
}

Renderer::Motion Renderer::motionOf(const GameObject& object) {
    const Animator* animator = object.GetComponent<Animator>();
    if (!animator || !animator->isActiveAndEnabled()) return {};
    const double t = object.engine().time().time;
    if (animator->state == "spin") return {static_cast<float>(-std::fmod(t, kSpinSeconds) / kSpinSeconds * 360), 1};
    if (animator->state == "pulse")
        return {0, static_cast<float>(1 + kPulseGrowth * 0.5 * (1 - std::cos(2 * kPi * t / kPulseSeconds)))};
    if (unknownAnimations_.insert(animator->state).second)
        Log::warning("renderer: no animation named \"" + animator->state + "\"; \"" + object.name + "\" is drawn still");
    return {};
}

Renderer::Pose Renderer::poseOf(const GameObject& object, Vec2 point) {
    // Each object turns (and swells) about its own pivot and carries its
    // children with it, so the point goes through its own turn first, then its
    // parent's, up to the root.
    Pose pose{point, 0, 1};
    for (const GameObject* o = &object; o; o = o->parent()) {
        const Motion motion = motionOf(*o);
        const float degrees = o->transform.localRotation + motion.degrees;
        if (degrees == 0 && motion.scale == 1) continue;
        const Rect& r = o->transform.worldRect;
        const Vec2 pivot{r.x + r.width * o->transform.pivot.x, r.y + r.height * o->transform.pivot.y};
        const float radians = degrees * kPi / 180;
        const float c = std::cos(radians) * motion.scale, s = std::sin(radians) * motion.scale;
        const float dx = pose.centre.x - pivot.x, dy = pose.centre.y - pivot.y;
        pose.centre = {pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c};
        pose.degrees += degrees;
        pose.scale *= motion.scale;
    }
    return pose;
}

void Renderer::drawQuad(SDL_Texture* texture, Vec2 size, const Pose& pose, bool flipX, bool flipY,
                        const Color& tint, Uv uv, std::pair<float, float> band) {
    const float scale = letterbox_.scale();
    const Vec2 centre = letterbox_.toWindow(pose.centre);
    const float halfW = size.x * pose.scale * scale / 2, halfH = size.y * pose.scale * scale / 2;
    if (halfW <= 0 || halfH <= 0) return;
    // Corners clockwise from the top-left, as seen in the window.
    Vec2 corners[4] = {{-halfW, -halfH}, {halfW, -halfH}, {halfW, halfH}, {-halfW, halfH}};
    const double turn = std::fmod(pose.degrees, 360.0);
    if (turn == 0) {
        // Whole pixels keep the seams between neighbouring cells closed and
        // letters sharp.
        const float x0 = std::round(centre.x - halfW), x1 = std::round(centre.x + halfW);
        const float y0 = std::round(centre.y - halfH), y1 = std::round(centre.y + halfH);
        if (x1 <= x0 || y1 <= y0) return;
        corners[0] = {x0, y0};
        corners[1] = {x1, y0};
        corners[2] = {x1, y1};
        corners[3] = {x0, y1};
    } else {
        // Counter-clockwise on the canvas (y up) is counter-clockwise on screen
        // too, which with y pointing down means turning by minus the angle.
        const float radians = static_cast<float>(-turn) * kPi / 180;
        const float c = std::cos(radians), s = std::sin(radians);
        for (Vec2& corner : corners)
            corner = {centre.x + corner.x * c - corner.y * s, centre.y + corner.x * s + corner.y * c};
    }
    if (band.first > 0 || band.second < 1) {
        // Cut from the whole quad's corners, so every pixel of the band maps
        // to the texture as it did in the whole quad.
        const float top = flipY ? 1 - band.second : band.first, bottom = flipY ? 1 - band.first : band.second;
        const auto lerp = [](Vec2 a, Vec2 b, float t) { return Vec2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
        const Vec2 c0 = corners[0], c1 = corners[1], c2 = corners[2], c3 = corners[3];
        corners[0] = lerp(c0, c3, top);
        corners[1] = lerp(c1, c2, top);
        corners[2] = lerp(c1, c2, bottom);
        corners[3] = lerp(c0, c3, bottom);
    }
    if (!texture) {
        // A plain colour is the tint times a white texel, drawn from the page
        // of the quad before it so that the two go down in one batch.
        const TextureAtlas::White white = atlas_.white(lastTexture_);
        texture = white.texture;
        if (texture) uv = white.uv;
    }
    lastTexture_ = texture;
    const SDL_Color colour{channel(tint.r), channel(tint.g), channel(tint.b), channel(tint.a)};
    const float u0 = flipX ? uv.u1 : uv.u0, u1 = flipX ? uv.u0 : uv.u1;
    const float v0 = flipY ? uv.v1 : uv.v0, v1 = flipY ? uv.v0 : uv.v1;
    // Triangles rather than a copy: SDL's software renderer (what a machine
    // without a GPU draws with) drops a stretched copy that a clip cuts down
    // to less than one source pixel, and a plain colour is such a copy.
    const SDL_Vertex vertices[4] = {{{corners[0].x, corners[0].y}, colour, {u0, v0}},
                                    {{corners[1].x, corners[1].y}, colour, {u1, v0}},
                                    {{corners[2].x, corners[2].y}, colour, {u1, v1}},
                                    {{corners[3].x, corners[3].y}, colour, {u0, v1}}};
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, vertices, 4, kIndices, 6);
}

void Renderer::drawPicture(GameObject& object, const std::shared_ptr<const Picture>& picture, bool preserveAspect,
                           const Color& tint) {
    const RectTransform& t = object.transform;
    Rect r = normalised(t.worldRect);
    const Sprite* sprite = pictureSprite(picture);
    if (sprite && preserveAspect && picture->height > 0 && r.height > 0) {
        const float aspect = static_cast<float>(picture->width) / picture->height;
        if (r.width / r.height > aspect) {
            const float w = r.height * aspect;
            r.x += (r.width - w) / 2;
            r.width = w;
        } else {
            const float h = r.width / aspect;
            r.y += (r.height - h) / 2;
            r.height = h;
        }
    }
    if (sprite && picture->border > 0 && picture->borderSize > 0 && !preserveAspect &&
        2 * picture->border < std::min(picture->width, picture->height)) {
        drawSliced(object, *sprite, *picture, r, t.worldRect.width < 0, t.worldRect.height < 0, tint);
        return;
    }
    const Pose pose = poseOf(object, {r.x + r.width / 2, r.y + r.height / 2});
    drawQuad(sprite ? sprite->texture() : nullptr, {r.width, r.height}, pose, t.worldRect.width < 0,
             t.worldRect.height < 0, tint, sprite ? sprite->uv() : Uv{});
}

void Renderer::drawSliced(GameObject& object, const Sprite& sprite, const Picture& picture, const Rect& r, bool flipX,
                          bool flipY, const Color& tint) {
    // The border as drawn: its canvas size times the scales above, never more
    // than half the rectangle.
    const Vec2 scale{std::fabs(object.transform.worldScale.x), std::fabs(object.transform.worldScale.y)};
    const float bx = std::min(picture.borderSize * scale.x, r.width / 2);
    const float by = std::min(picture.borderSize * scale.y, r.height / 2);
    const float bu = static_cast<float>(picture.border) / static_cast<float>(picture.width);
    const float bv = static_cast<float>(picture.border) / static_cast<float>(picture.height);
    // Columns and rows left to right and top to bottom as the window shows them.
    const float xs[4] = {r.x, r.x + bx, r.x + r.width - bx, r.x + r.width};
    const float ys[4] = {r.y + r.height, r.y + r.height - by, r.y + by, r.y};
    // The same fractions of the picture's place in its texture.
    const Uv whole = sprite.uv();
    const float du = whole.u1 - whole.u0, dv = whole.v1 - whole.v0;
    const float us[4] = {whole.u0, whole.u0 + bu * du, whole.u0 + (1 - bu) * du, whole.u1};
    const float vs[4] = {whole.v0, whole.v0 + bv * dv, whole.v0 + (1 - bv) * dv, whole.v1};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // A flipped picture takes its pieces from the other side.
            const int cu = flipX ? 2 - column : column, rv = flipY ? 2 - row : row;
            const float w = xs[column + 1] - xs[column], h = ys[row] - ys[row + 1];
            if (w <= 0 || h <= 0) continue;
            const Pose pose = poseOf(object, {xs[column] + w / 2, ys[row + 1] + h / 2});
            drawQuad(sprite.texture(), {w, h}, pose, flipX, flipY, tint, {us[cu], vs[rv], us[cu + 1], vs[rv + 1]});
        }
}

Sprite Renderer::upload(const void* pixels, int pitch, Uint32 format, int width, int height) {
    Sprite sprite;
    sprite.slot = atlas_.add(pixels, pitch, format, width, height);
    if (sprite.slot) return sprite;
    sprite.own.reset(SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, width, height));
    if (!sprite.own) return sprite;
    if (SDL_UpdateTexture(sprite.own.get(), nullptr, pixels, pitch) != 0) {
        sprite.own.reset();
        return sprite;
    }
    SDL_SetTextureBlendMode(sprite.own.get(), SDL_BLENDMODE_BLEND);
    return sprite;
}

const Sprite* Renderer::pictureSprite(const std::shared_ptr<const Picture>& picture) {
    if (!picture || picture->pixels.empty()) return nullptr;
    if (PictureTexture* cached = pictures_.find(picture.get())) {
        if (cached->source.lock() == picture) return cached->sprite ? &cached->sprite : nullptr;
    }
    PictureTexture made{picture, {}};
    const size_t expected = static_cast<size_t>(std::max(picture->width, 0)) * std::max(picture->height, 0) * 4;
    if (picture->width <= 0 || picture->height <= 0 || picture->pixels.size() != expected) {
        Log::error("renderer: picture \"" + picture->name + "\" is " + std::to_string(picture->width) + "x" +
                   std::to_string(picture->height) + " but holds " + std::to_string(picture->pixels.size()) +
                   " bytes; drawn as a plain colour");
    } else {
        made.sprite = upload(picture->pixels.data(), picture->width * 4, SDL_PIXELFORMAT_RGBA32, picture->width,
                             picture->height);
        if (!made.sprite)
            Log::error("renderer: cannot make a texture of picture \"" + picture->name + "\": " + SDL_GetError());
    }
    const Sprite& sprite = pictures_.insert(picture.get(), std::move(made)).sprite;
    return sprite ? &sprite : nullptr;
}

void Renderer::drawText(GameObject& object, const Text& text, const Color& tint) {
    const std::optional<PlacedText> placed = placeText(object, text);
    if (!placed) return;
    const Rect& q = placed->quad;
    const RectTransform& t = object.transform;
    const Sprite& sprite = placed->made->sprite;
    drawQuad(sprite.texture(), {q.width, q.height}, poseOf(object, {q.x + q.width / 2, q.y + q.height / 2}),
             t.worldRect.width < 0, t.worldRect.height < 0, tint, sprite.uv(),
             {placed->made->bandTop, placed->made->bandBottom});
}

std::optional<Renderer::TextInk> Renderer::inkOf(GameObject& object, const Text& text) {
    const std::optional<PlacedText> placed = placeText(object, text);
    if (!placed) return std::nullopt;
    const TextTexture& made = *placed->made;
    const SDL_Rect& ink = made.inkPixels;
    if (ink.w <= 0 || ink.h <= 0 || made.width <= 0 || made.height <= 0) return std::nullopt;
    // Texture rows run down from the quad's top; canvas y runs up.
    const Rect& q = placed->quad;
    const float sx = q.width / float(made.width), sy = q.height / float(made.height);
    return TextInk{{q.x + ink.x * sx, q.y + q.height - (ink.y + ink.h) * sy, ink.w * sx, ink.h * sy},
                   !made.linesDropped && !made.tooWide, made.pixelSize * sy * letterbox_.scale()};
}

std::optional<Renderer::PlacedText> Renderer::placeText(GameObject& object, const Text& text) {
    if (text.text.empty()) return std::nullopt;
    const RectTransform& t = object.transform;
    const float scaleX = std::fabs(t.worldScale.x), scaleY = std::fabs(t.worldScale.y);
    if (scaleX < 1e-4f || scaleY < 1e-4f) return std::nullopt;
    const Rect r = normalised(t.worldRect);
    const float pixels = letterbox_.scale();

    const float step = layoutStep(std::max(scaleX, scaleY));
    const float texels = pixels * step;  // texture pixels per unit of the object's own size

    TextKey key;
    key.text = text.text;
    key.fontFile = fonts_.fileFor(text.font);
    key.bold = text.fontStyle == FontStyle::Bold;
    key.pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * texels)));
    key.wrapWidth = std::max(1, static_cast<int>(std::lround(r.width / scaleX * texels)));
    key.fitHeight = text.bestFit ? std::max(1, static_cast<int>(std::lround(r.height / scaleY * texels))) : 0;
    key.lineSpacingPermille = static_cast<int>(std::lround(std::max(0.0f, text.lineSpacing) * 1000));
    key.align = lineAlignOf(text.alignment);
    if (text.bestFit) {
        // The smallest size is meant as drawn, after every scale above the text;
        // rounded up, so a floor in window pixels is never missed by a fraction.
        const float drawnPerTexel = std::max(scaleX, scaleY) / step;
        const float smallest = std::max(text.bestFitMinSize * pixels, text.bestFitMinPixels) / drawnPerTexel;
        key.minPixelSize = std::clamp(static_cast<int>(std::ceil(smallest - 1e-3f)), 1, key.pixelSize);
        key.maxLines = std::max(0, text.maxLines);
    }

    TextTexture* made = texts_.find(key);
    if (!made) made = &texts_.insert(key, makeTextTexture(key));
    if (!made->sprite) return std::nullopt;

    float w = made->width / texels * scaleX;
    const float h = made->height / texels * scaleY;
    // A fitted text that cannot shrink further is narrowed rather than spilt
    // over its neighbours.
    if (text.bestFit && w > r.width) w = r.width;
    const float x = alignedStart(key.align, r.x, r.width, w);
    const int row = rowOf(text.alignment);
    float y = row == 0 ? r.y + r.height - h : row == 2 ? r.y : r.y + (r.height - h) / 2;
    if (text.bestFit && row == 1) {
        // The ink, not the font's line box, sits in the middle.
        const float inkMiddle = (made->inkTop + made->inkBottom) / 2.0f / texels * scaleY;
        y = r.y + r.height / 2 + inkMiddle - h;
    }
    return PlacedText{made, {x, y, w, h}};
}

Renderer::TextTexture Renderer::makeTextTexture(const TextKey& key) {
    TextTexture made;
    made.pixelSize = key.pixelSize;
    TextFonts chosen = textFonts(key.fontFile, key.pixelSize, key.bold);
    if (!chosen.primary) return made;
    LaidOutText laidOut = layOut(chosen, key);
    if (key.fitHeight > 0 && !fits(laidOut, key)) {
        // The largest size that fits; the smallest allowed when none does.
        int bestSize = key.minPixelSize;
        for (int lo = key.minPixelSize, hi = key.pixelSize - 1; lo <= hi;) {
            const int mid = (lo + hi) / 2;
            const TextFonts candidate = textFonts(key.fontFile, mid, key.bold);
            if (candidate.primary && fits(layOut(candidate, key), key)) {
                bestSize = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        if (const TextFonts best = textFonts(key.fontFile, bestSize, key.bold); best.primary) {
            chosen = best;
            laidOut = layOut(best, key);
            made.pixelSize = bestSize;
        }
        const size_t before = laidOut.lines.size();
        keepLines(laidOut, key, chosen);
        made.linesDropped = laidOut.lines.size() < before;
        made.tooWide = laidOut.width > key.wrapWidth;
    }
    if (laidOut.width <= 0) return made;

    RasterText raster = rasterLines(laidOut.lines, chosen, key.align, laidOut.lineStep);
    if (!raster.surface) return made;
    const SDL_Surface& surface = *raster.surface;
    // Only the rows with ink and a clear row on each side: bilinear filtering
    // just outside them reads clear rows either way.
    int first = 0, rows = surface.h;
    if (raster.inkPixels.h > 0) {
        first = std::max(0, raster.inkPixels.y - 1);
        rows = std::min(surface.h, raster.inkPixels.y + raster.inkPixels.h + 1) - first;
    }
    made.sprite = upload(static_cast<const Uint8*>(surface.pixels) + size_t(first) * size_t(surface.pitch),
                         surface.pitch, surface.format->format, surface.w, rows);
    made.bandTop = float(first) / float(surface.h);
    made.bandBottom = float(first + rows) / float(surface.h);
    if (!made.sprite) {
        Log::error(std::string("renderer: cannot make a texture of a text: ") + SDL_GetError());
        return made;
    }
    made.width = raster.surface->w;
    made.height = raster.surface->h;
    made.inkTop = raster.inkTop;
    made.inkBottom = raster.inkBottom;
    made.inkPixels = raster.inkPixels;
    return made;
}

TextFonts Renderer::textFonts(const std::string& file, int pixelSize, bool bold) {
    TTF_Font* primary = font(file, pixelSize, bold);
    TTF_Font* fallback = file == FontFiles::fallbackFile() ? primary : font(FontFiles::fallbackFile(), pixelSize, bold);
    return {primary, fallback ? fallback : primary};
}

TTF_Font* Renderer::font(const std::string& file, int pixelSize, bool bold) {
    const FontKey key{file, bold};
    if (OpenFont* open = openFonts_.find(key)) {
        if (open->font && open->pixelSize != pixelSize) {
            if (TTF_SetFontSize(open->font.get(), pixelSize) != 0) {
                Log::error("renderer: cannot set the font " + file + " to " + std::to_string(pixelSize) + " pixels (" +
                           TTF_GetError() + ")");
                return nullptr;
            }
            open->pixelSize = pixelSize;
        }
        return open->font.get();
    }
    FontPtr opened(TTF_OpenFont(file.c_str(), pixelSize));
    if (!opened && file != FontFiles::fallbackFile()) {
        Log::error("renderer: cannot open the font " + file + " (" + TTF_GetError() + "); using DejaVu Sans");
        opened.reset(TTF_OpenFont(FontFiles::fallbackFile(), pixelSize));
    }
    if (!opened) {
        Log::error(std::string("renderer: no font can be opened (") + TTF_GetError() + "); texts are not drawn");
    } else {
        TTF_SetFontStyle(opened.get(), bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
        // Texts arrive in display order: the shaper has already turned Arabic
        // around, so the font must lay glyphs out left to right as given.
        TTF_SetFontDirection(opened.get(), TTF_DIRECTION_LTR);
    }
    return openFonts_.insert(key, OpenFont{std::move(opened), pixelSize}).font.get();
}

}  // namespace sahm::app
