/*
 * Runs the winner card in a real engine against a small local HTTP server that serves a PNG made
 * in memory. Each card is stepped by hand with short real pauses, so the download can finish
 * between frames. The first card has no user picture and must load the fallback; the second asks
 * for an address that is not served and must keep its logo as it was.
 */
#include "rooms/CurrentWiner.h"

#include "platform/engine/Completions.h"
#include "platform/engine/Engine.h"
#include "platform/net/TestServer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace sahm;

namespace {

std::string onePixelPng() {
    std::vector<std::uint8_t> pixels = {233, 216, 166, 255};
    png_image image;
    // libpng expects the control structure to be zeroed before its version and the image's shape
    // are filled in.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 1;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call just works out the size needed. The second call writes the bytes
    // and sets size to what it really used, and the text is then cut to that.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// Each card has an engine of its own. The plain pointers refer to objects inside that engine and
// are valid as long as it lives.
struct Card {
    Engine engine;
    CurrentWiner* card = nullptr;
    Image* logo = nullptr;
    Text* name = nullptr;

    Card(const std::string& url, const std::string& fallback) {
        GameObject& object = engine.create("Card");
        card = &object.AddComponent<CurrentWiner>();
        logo = &object.addChild("Logo").AddComponent<Image>();
        // Starting from black makes the change to white visible once a picture is shown.
        logo->color = Color::black();
        name = &object.addChild("Name").AddComponent<Text>();
        // The references and texts are in place before any frame runs, so the card finds them on
        // its first one.
        card->Logo = Ref<Image>(*logo);
        card->NameText = Ref<Text>(*name);
        card->Name = "Abdelkader Benali";
        card->Score = 35;
        card->UserImageUrl = url;
        card->imageUrl = fallback;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.step(0.02);
            // Engine time moves by 0.02 s a frame, but the download needs real time, which this
            // pause provides.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST(WinnerCard, ShowsTheCutNameAndThePictureOrItsFallback) {
    sahm::testing::TestServer pictures;
    pictures.http.Get("/winner.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(onePixelPng(), "image/png");
    });
    pictures.start();

    Card fallback("", pictures.url("/winner.png"));
    fallback.run(1);
    // "Abdelkader Benali" is cut to 12 characters, the space included.
    EXPECT_EQ(fallback.name->text, "Abdelkader B");
    // Waits at most 500 frames, at least one real second, and stops as soon as the sprite is
    // there.
    for (int i = 0; i < 500 && !fallback.logo->sprite; ++i) fallback.run(1);
    ASSERT_TRUE(fallback.logo->sprite);
    EXPECT_EQ(fallback.logo->color, Color::white());
    EXPECT_EQ(fallback.logo->gameObject().transform.pivot.x, 0);
    EXPECT_EQ(fallback.logo->gameObject().transform.pivot.y, 0);

    Card missing(pictures.url("/gone.png"), "");
    // A picture that never comes cannot be waited for, so this runs a fixed 200 frames, at least
    // 0.4 s, and then checks that nothing changed.
    missing.run(200);
    EXPECT_FALSE(missing.logo->sprite);
    EXPECT_EQ(missing.logo->color, Color::black());
    completions().drain();
}

}  // namespace
