#include "app/FontFiles.h"
#include "app/TextRaster.h"
#include "platform/engine/Files.h"
#include "platform/engine/Settings.h"
#include "platform/shaper/Shaper.h"
#include "platform/shaper/Utf8.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace sahm;
using namespace sahm::app;

namespace {

struct Ttf {
    Ttf() { TTF_Init(); }
    ~Ttf() { TTF_Quit(); }
};

Uint8 coverAt(SDL_Surface* s, int x, int y) {
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    Uint8 r, g, b, a;
    SDL_GetRGBA(reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x], s->format, &r,
                &g, &b, &a);
    return a;
}

bool inkOnEdge(SDL_Surface* s) {
    for (int x = 0; x < s->w; ++x)
        if (coverAt(s, x, 0) || coverAt(s, x, s->h - 1)) return true;
    for (int y = 0; y < s->h; ++y)
        if (coverAt(s, 0, y) || coverAt(s, s->w - 1, y)) return true;
    return false;
}

}  // namespace

// Every letter keeps its dots and marks in every font a player can choose: the
// word set as a line holds as much ink as its letters drawn one by one, and no
// ink reaches the edge of the block, where it would have been cut.
TEST(TextRaster, every_dot_and_mark_of_a_word_is_drawn_in_every_shipped_font) {
    Ttf ttf;
    const Settings settings = Settings::load(files::assetsFolder() + "/settings.json");
    const nlohmann::json fonts = nlohmann::json::parse(*files::readFile(files::assetsFolder() + "/settings.json"))["fonts"];
    ASSERT_TRUE(fonts.is_object());
    FontFiles files(settings);
    for (const char* word : {"التالي", "تثبيت", "نجيب شقيق", "إعادة ضبط"}) {
        const std::string shaped = shape(word);
        for (const auto& [name, file] : fonts.items()) {
            SCOPED_TRACE(name + ": " + word);
            TTF_Font* font = TTF_OpenFont(files.fileFor(name).c_str(), 48);
            ASSERT_NE(font, nullptr);
            TTF_Font* fallback = TTF_OpenFont(FontFiles::fallbackFile(), 48);
            const TextFonts both{font, fallback};
            RasterText raster = rasterLines({{shaped, widthOf(shaped, both)}}, both, LineAlign::Center, 60);
            ASSERT_TRUE(raster.surface);
            SDL_Surface* block = raster.surface.get();
            EXPECT_FALSE(inkOnEdge(block));
            // Each letter drawn alone (without the font's shaping) finds its ink,
            // dots included, inside the block where it was set.
            size_t placed = 0;
            for (char32_t c : utf8::decode(shaped)) {
                if (c == ' ') continue;
                ASSERT_LT(placed, raster.glyphs.size());
                const SDL_Rect at = raster.glyphs[placed++];
                TTF_Font* by = TTF_GlyphIsProvided32(font, c) ? font : fallback;
                SDL_Surface* alone = TTF_RenderGlyph32_Blended(by, c, SDL_Color{255, 255, 255, 255});
                ASSERT_NE(alone, nullptr);
                int ink = 0, missing = 0;
                for (int y = 0; y < alone->h; ++y)
                    for (int x = 0; x < alone->w; ++x) {
                        if (coverAt(alone, x, y) < 200) continue;
                        ++ink;
                        missing += coverAt(block, at.x + x, at.y + y) < 200;
                    }
                EXPECT_GT(ink, 0) << "letter U+" << std::hex << unsigned(c);
                // Drawn alone a letter may sit a pixel aside at its edges; a dot
                // lost is a few dozen pixels.
                EXPECT_LE(missing, std::max(3, ink / 50)) << "letter U+" << std::hex << unsigned(c);
                SDL_FreeSurface(alone);
            }
            TTF_CloseFont(fallback);
            TTF_CloseFont(font);
        }
    }
}
