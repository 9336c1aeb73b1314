#include "app/TextureAtlas.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace sahm::app;

namespace {

constexpr int kPage = 64;

// A software renderer over a plain surface, where a page can be drawn 1:1 and read back.
class TextureAtlasTest : public ::testing::Test {
protected:
    TextureAtlasTest() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kPage, kPage, 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        atlas_ = std::make_unique<TextureAtlas>(renderer_, kPage, kPage);
    }
    ~TextureAtlasTest() override {
        atlas_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }

    // RGBA bytes of a picture whose every pixel is different.
    static std::vector<Uint8> distinct(int width, int height) {
        std::vector<Uint8> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.insert(pixels.end(), {Uint8(40 * x + 1), Uint8(50 * y + 2), Uint8(7 * x + 11 * y), Uint8(255 - x)});
        return pixels;
    }

    AtlasSlot add(int width, int height) {
        const std::vector<Uint8> pixels = distinct(width, height);
        return atlas_->add(pixels.data(), width * 4, SDL_PIXELFORMAT_RGBA32, width, height);
    }

    // The page copied as it is onto the surface.
    void showPage(SDL_Texture* page) {
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_NONE);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, page, nullptr, nullptr);
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
    }
    const Uint8* at(int x, int y) const {
        return static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<TextureAtlas> atlas_;
};

TEST_F(TextureAtlasTest, a_picture_is_stored_whole_with_a_border_repeating_its_edges) {
    const int w = 3, h = 2;
    const AtlasSlot slot = add(w, h);
    ASSERT_TRUE(slot);
    const SDL_Rect r = slot.rect();
    EXPECT_EQ(r.w, w + 2);
    EXPECT_EQ(r.h, h + 2);
    const Uv uv = slot.uv();
    EXPECT_FLOAT_EQ(uv.u0 * kPage, float(r.x + 1));
    EXPECT_FLOAT_EQ(uv.v1 * kPage, float(r.y + 1 + h));

    showPage(slot.texture());
    const std::vector<Uint8> picture = distinct(w, h);
    for (int y = -1; y <= h; ++y)
        for (int x = -1; x <= w; ++x) {
            // Outside the picture, the nearest pixel of its edge.
            const int sx = std::clamp(x, 0, w - 1), sy = std::clamp(y, 0, h - 1);
            const Uint8* want = &picture[size_t(sy * w + sx) * 4];
            const Uint8* got = at(r.x + 1 + x, r.y + 1 + y);
            for (int c = 0; c < 4; ++c) EXPECT_EQ(int(got[c]), int(want[c])) << "x " << x << " y " << y << " channel " << c;
        }

    // Plain colours are drawn from white.
    const TextureAtlas::White white = atlas_->white(slot.texture());
    EXPECT_EQ(white.texture, slot.texture());
    const Uint8* middle = at(int(white.uv.u0 * kPage), int(white.uv.v0 * kPage));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(int(middle[c]), 255);
}

TEST_F(TextureAtlasTest, places_given_back_are_used_again_and_a_page_left_empty_goes) {
    // Short rows fill the first page and spill onto a second.
    std::vector<AtlasSlot> first, second;
    while (atlas_->pages() < 2) {
        AtlasSlot slot = add(14, 6);
        ASSERT_TRUE(slot);
        (atlas_->pages() == 1 ? first : second).push_back(std::move(slot));
    }
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].texture(), first[0].texture());

    // Emptied, the second page goes; the first page's freed shelves join, so
    // a picture taller than any of them fits there instead of on a new page.
    second.clear();
    EXPECT_EQ(atlas_->pages(), 1u);
    SDL_Texture* page = first[0].texture();
    first.clear();
    const AtlasSlot tall = add(20, 40);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall.texture(), page);
    EXPECT_EQ(atlas_->pages(), 1u);

    // What a page cannot hold gets no place: the caller makes a texture of its own.
    EXPECT_FALSE(add(kPage, 4));
    EXPECT_FALSE(add(4, kPage));
}

}  // namespace
