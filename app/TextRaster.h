// Text set glyph by glyph into a white block: the fonts, the widths and the ink of laid-out lines.
#pragma once

#include "app/TextLayout.h"
#include "app/TextureCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sahm::app {

// A text's font and the one that draws the glyphs it lacks (the same font when
// it is the fallback itself).
struct TextFonts {
    TTF_Font* primary = nullptr;
    TTF_Font* fallback = nullptr;
};

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Texts arrive shaped and in display order, so each glyph is set on its own at
// the pen position: the font's own shaping would otherwise read a lam next to
// an alef in display order as a lam-alef and swallow the letters (and the dots)
// between them.
// The width of a piece of text: the sum of its glyphs' advances.
int widthOf(std::string_view piece, const TextFonts& fonts);

struct RasterText {
    SurfacePtr surface;  // white glyphs on clear white; none for nothing to draw
    // Rows of the block that hold ink by the glyphs' metrics: the first and one
    // past the last.
    int inkTop = 0, inkBottom = 0;
    // The box of the pixels that hold ink, as drawn (empty for none): what the
    // glyphs really cover, hinting and all.
    SDL_Rect inkPixels{0, 0, 0, 0};
    // Where each glyph's picture went, in the order of the text.
    std::vector<SDL_Rect> glyphs;
};

// The lines drawn one under the other, `lineStep` pixels apart, each aligned in
// the block's width. The block grows past the font's line box wherever a glyph
// reaches beyond it (tall marks, deep descents, a first glyph that overhangs),
// so no dot or mark is ever cut off; a clear pixel all round keeps the ink off
// the edge, where scaling would smear it.
RasterText rasterLines(const std::vector<TextLine>& lines, const TextFonts& fonts, LineAlign align, int lineStep);

// The ink height of the lines, from the top of the first line's ink to the
// bottom of the last's: what best fit compares with the room it has.
int inkHeightOf(const std::vector<TextLine>& lines, const TextFonts& fonts, int lineStep);

}  // namespace sahm::app
