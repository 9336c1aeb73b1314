#include "app/TextRaster.h"

#include "platform/engine/Log.h"
#include "platform/shaper/Utf8.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace sahm::app {

namespace {

struct Glyph {
    char32_t code;
    TTF_Font* font;
    int pen;  // x of the glyph's origin on its line
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
};

// The chosen font draws what it has; the glyphs it lacks (a "%" in an Arabic
// font, an Arabic letter in a Latin one) come from the fallback, so no text
// shows empty boxes.
TTF_Font* fontFor(char32_t c, const TextFonts& fonts) {
    if (fonts.fallback != fonts.primary && c > ' ' && !TTF_GlyphIsProvided32(fonts.primary, c) &&
        TTF_GlyphIsProvided32(fonts.fallback, c))
        return fonts.fallback;
    return fonts.primary;
}

std::vector<Glyph> glyphsOf(std::string_view line, const TextFonts& fonts) {
    std::vector<Glyph> glyphs;
    int pen = 0;
    for (char32_t c : utf8::decode(line)) {
        Glyph g{c, fontFor(c, fonts), pen};
        if (TTF_GlyphMetrics32(g.font, c, &g.minX, &g.maxX, &g.minY, &g.maxY, &g.advance) != 0) continue;
        glyphs.push_back(g);
        pen += g.advance;
    }
    return glyphs;
}

// Ink bounds of a line relative to its pen start (x) and baseline (y up).
struct Ink {
    int left = INT_MAX, right = INT_MIN, above = INT_MIN, below = INT_MIN;
    bool any() const { return left <= right; }
};

Ink inkOf(const std::vector<Glyph>& glyphs) {
    Ink ink;
    for (const Glyph& g : glyphs) {
        if (g.maxX <= g.minX || g.maxY <= g.minY) continue;  // a space
        ink.left = std::min(ink.left, g.pen + g.minX);
        ink.right = std::max(ink.right, g.pen + g.maxX);
        ink.above = std::max(ink.above, g.maxY);
        ink.below = std::max(ink.below, -g.minY);
    }
    return ink;
}

int alignedX(LineAlign align, int blockWidth, int lineWidth) {
    switch (align) {
    case LineAlign::Left: return 0;
    case LineAlign::Right: return blockWidth - lineWidth;
    default: return static_cast<int>(std::lround((blockWidth - lineWidth) / 2.0));
    }
}

std::string utf8Of(char32_t c) {
    std::string one;
    utf8::append(one, c);
    return one;
}

// The smallest box holding every pixel with some cover.
SDL_Rect inkBoxOf(const SDL_Surface& surface) {
    int x0 = surface.w, y0 = surface.h, x1 = -1, y1 = -1;
    for (int y = 0; y < surface.h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface.pixels) + y * surface.pitch);
        for (int x = 0; x < surface.w; ++x)
            if ((row[x] & surface.format->Amask) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    return x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace

int widthOf(std::string_view piece, const TextFonts& fonts) {
    const std::vector<Glyph> glyphs = glyphsOf(piece, fonts);
    return glyphs.empty() ? 0 : glyphs.back().pen + glyphs.back().advance;
}

int inkHeightOf(const std::vector<TextLine>& lines, const TextFonts& fonts, int lineStep) {
    int top = INT_MAX, bottom = INT_MIN;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Ink ink = inkOf(glyphsOf(lines[i].text, fonts));
        if (!ink.any()) continue;
        const int baseline = static_cast<int>(i) * lineStep;
        top = std::min(top, baseline - ink.above);
        bottom = std::max(bottom, baseline + ink.below);
    }
    return top <= bottom ? bottom - top : 0;
}

RasterText rasterLines(const std::vector<TextLine>& lines, const TextFonts& fonts, LineAlign align, int lineStep) {
    RasterText out;
    if (lines.empty() || !fonts.primary) return out;
    const int ascent = TTF_FontAscent(fonts.primary);
    const int descent = -TTF_FontDescent(fonts.primary);

    int width = 0;
    for (const TextLine& line : lines) width = std::max(width, line.width);
    // How far ink reaches past the lines' box on each side.
    constexpr int kMargin = 1;
    int padLeft = 0, padRight = 0, padTop = 0, padBottom = 0;
    std::vector<std::vector<Glyph>> placed;
    for (size_t i = 0; i < lines.size(); ++i) {
        placed.push_back(glyphsOf(lines[i].text, fonts));
        const Ink ink = inkOf(placed.back());
        if (!ink.any()) continue;
        const int x = alignedX(align, width, lines[i].width);
        padLeft = std::max(padLeft, -(x + ink.left));
        padRight = std::max(padRight, x + ink.right - width);
        if (i == 0) padTop = std::max(padTop, ink.above - ascent);
        if (i + 1 == lines.size()) padBottom = std::max(padBottom, ink.below - descent);
    }
    padLeft += kMargin;
    padRight += kMargin;
    padTop += kMargin;
    padBottom += kMargin;
    const int blockWidth = width + padLeft + padRight;
    const int blockHeight = lineStep * static_cast<int>(lines.size() - 1) + ascent + descent + padTop + padBottom;
    if (blockWidth <= 0 || blockHeight <= 0) return out;

    SurfacePtr block(SDL_CreateRGBSurfaceWithFormat(0, blockWidth, blockHeight, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!block) {
        Log::error(std::string("renderer: cannot lay out a text: ") + SDL_GetError());
        return out;
    }
    // White with no cover: blending white glyphs onto it keeps every pixel white,
    // and the tint gives the colour when the texture is drawn.
    SDL_FillRect(block.get(), nullptr, 0x00FFFFFF);
    const SDL_Color white{255, 255, 255, 255};
    int inkTop = INT_MAX, inkBottom = INT_MIN;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineX = padLeft + alignedX(align, width, lines[i].width);
        const int baseline = padTop + ascent + static_cast<int>(i) * lineStep;
        for (const Glyph& g : placed[i]) {
            if (g.maxX <= g.minX || g.maxY <= g.minY) continue;
            SurfacePtr rendered(TTF_RenderUTF8_Blended(g.font, utf8Of(g.code).c_str(), white));
            if (!rendered) continue;
            SDL_SetSurfaceBlendMode(rendered.get(), SDL_BLENDMODE_BLEND);
            // The glyph's picture starts at its ink when that overhangs the pen
            // to the left, and its font's baseline lies one ascent down (lower
            // when the glyph reaches above the ascent).
            const int fontAscent = TTF_FontAscent(g.font);
            SDL_Rect at{lineX + g.pen + std::min(0, g.minX), baseline - fontAscent - std::max(0, g.maxY - fontAscent),
                        rendered->w, rendered->h};
            out.glyphs.push_back(at);
            SDL_BlitSurface(rendered.get(), nullptr, block.get(), &at);
            inkTop = std::min(inkTop, baseline - g.maxY);
            inkBottom = std::max(inkBottom, baseline - g.minY);
        }
    }
    out.inkPixels = inkBoxOf(*block);
    out.surface = std::move(block);
    out.inkTop = inkTop <= inkBottom ? std::max(0, inkTop) : 0;
    out.inkBottom = inkTop <= inkBottom ? std::min(blockHeight, inkBottom) : blockHeight;
    return out;
}

}  // namespace sahm::app
