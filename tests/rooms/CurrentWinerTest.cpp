#include "rooms/CurrentWiner.h"

#include "platform/engine/Completions.h"
#include "platform/engine/Engine.h"
#include "platform/net/TestServer.h"
#include "support/Png.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace sahm;

namespace {

struct Card {
    Engine engine;
    CurrentWiner* card = nullptr;
    Image* logo = nullptr;
    Text* name = nullptr;

    Card(const std::string& url, const std::string& fallback) {
        GameObject& object = engine.create("Card");
        card = &object.AddComponent<CurrentWiner>();
        logo = &object.addChild("Logo").AddComponent<Image>();
        logo->color = Color::black();
        name = &object.addChild("Name").AddComponent<Text>();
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
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST(WinnerCard, ShowsTheCutNameAndThePictureOrItsFallback) {
    sahm::testing::TestServer pictures;
    pictures.http.Get("/winner.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(test::sandPng(1, 1), "image/png");
    });
    pictures.start();

    Card fallback("", pictures.url("/winner.png"));
    fallback.run(1);
    EXPECT_EQ(fallback.name->text, "Abdelkader B");
    for (int i = 0; i < 500 && !fallback.logo->sprite; ++i) fallback.run(1);
    ASSERT_TRUE(fallback.logo->sprite);
    EXPECT_EQ(fallback.logo->color, Color::white());
    EXPECT_EQ(fallback.logo->gameObject().transform.pivot.x, 0);
    EXPECT_EQ(fallback.logo->gameObject().transform.pivot.y, 0);

    Card missing(pictures.url("/gone.png"), "");
    missing.run(200);
    EXPECT_FALSE(missing.logo->sprite);
    EXPECT_EQ(missing.logo->color, Color::black());
    completions().drain();
}

}  // namespace
