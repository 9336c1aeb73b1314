#include "platform/adsdk/HouseNetwork.h"
#include "platform/shaper/Shaper.h"
#include "platform/adsdk/MobileAds.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Settings.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sahm;
using namespace sahm::adsdk;

namespace {

constexpr double kFrame = 0.25;

struct House : ::testing::Test {
    HeadlessHost hostHere;
    InstalledHost installedHost{hostHere};
    Engine engine;
    std::shared_ptr<HouseNetwork> house = std::make_shared<HouseNetwork>(engine);
    std::vector<std::string> events;

    void SetUp() override {
        completions().drain();
        useNetwork(engine, house);
        house->setCards({{"Card one", "https://example.com/one"}, {"Card two", "https://example.com/two"}});
    }
    void TearDown() override { settings() = Settings(); }

    void frames(int count) {
        for (int i = 0; i < count; ++i) engine.step(kFrame);
    }

    std::shared_ptr<RewardedAd> rewarded(const std::string& unit) {
        auto ad = RewardedAd::create(network(engine), unit);
        ad->OnAdLoaded.AddListener([this] { events.push_back("loaded"); });
        ad->OnAdFailedToLoad.AddListener([this](const AdError& e) { events.push_back("failed to load: " + e.message); });
        ad->OnAdOpening.AddListener([this] { events.push_back("opening"); });
        ad->OnAdFailedToShow.AddListener([this](const AdError&) { events.push_back("failed to show"); });
        ad->OnAdClosed.AddListener([this] { events.push_back("closed"); });
        ad->OnUserEarnedReward.AddListener([this](const Reward&) { events.push_back("reward"); });
        return ad;
    }
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(House, each_behaviour_gives_its_own_sequence_of_events) {
    struct Case {
        const char* name;
        HouseBehaviour behaviour;
        Events expected;
    };
    const Case cases[] = {
        {"watched", {}, {"loaded", "opening", "reward", "closed"}},
        {"no fill", {.fill = false}, {"failed to load: No fill", "failed to show"}},
        {"show fails", {.show = false}, {"loaded", "failed to show"}},
        {"closed early", {.closeEarly = true}, {"loaded", "opening", "closed"}},
        {"no reward", {.reward = false}, {"loaded", "opening", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        std::string unit = std::string("unit-") + c.name;
        house->setBehaviour(unit, c.behaviour);
        auto ad = rewarded(unit);
        ad->LoadAd({});
        frames(8);
        ad->Show();
        frames(30);
        EXPECT_EQ(events, c.expected);
        EXPECT_FALSE(ad->IsLoaded());
        EXPECT_EQ(house->cardOnScreen(), nullptr);
    }
}

TEST_F(House, a_load_answers_after_its_fill_time_through_the_frame_queue) {
    house->setBehaviour(AdFormat::Rewarded, {.fillSeconds = 2});
    auto ad = rewarded("");
    ad->LoadAd({});
    frames(8);  // two seconds: the timer is due, its answer waits for the next frame
    EXPECT_TRUE(events.empty());
    frames(1);
    EXPECT_EQ(events, Events{"loaded"});
    EXPECT_TRUE(ad->IsLoaded());
}

TEST_F(House, the_card_covers_the_scene_counts_down_and_closes_early_without_reward) {
    house->setBehaviour("r", {.fillSeconds = 0, .watchSeconds = 3});
    auto ad = rewarded("r");
    ad->LoadAd({});
    frames(2);
    engine.create("Scene object");  // made later than the card's host, still drawn below it
    ad->Show();
    frames(2);
    GameObject* card = house->cardOnScreen();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(house->cardShown()->title, "Card one");
    EXPECT_EQ(engine.roots().back()->name, "HouseAds");
    // The countdown says what it counts, and the close control is a cross.
    EXPECT_EQ(card->Find("Countdown")->GetComponent<Text>()->text, shape("يغلق بعد 3"));
    EXPECT_EQ(card->Find("Close/X")->GetComponent<Text>()->text, "\u00D7");

    ui::layout(engine);
    ui::tapObject(engine, *card->Find("Title"));
    EXPECT_EQ(hostHere.openedLinks(), std::vector<std::string>{"https://example.com/one"});
    ui::tapObject(engine, *card->Find("Close"));
    frames(2);
    EXPECT_EQ(events, (Events{"loaded", "opening", "closed"}));
    EXPECT_EQ(house->cardOnScreen(), nullptr);
}

TEST_F(House, showing_needs_a_loaded_ad_and_a_free_screen) {
    house->setBehaviour(AdFormat::Rewarded, {.fillSeconds = 0});
    auto first = rewarded("a");
    auto second = rewarded("b");
    first->Show();
    frames(1);
    EXPECT_EQ(events, Events{"failed to show"});
    events.clear();
    first->LoadAd({});
    second->LoadAd({});
    frames(2);
    first->Show();
    second->Show();
    frames(1);
    EXPECT_EQ(events, (Events{"loaded", "loaded", "opening", "failed to show"}));
    first->Show();  // an ad shows once
    frames(1);
    EXPECT_EQ(events.back(), "failed to show");
}

TEST_F(House, a_banner_shows_itself_once_loaded_hides_and_goes_with_destroy) {
    house->setBehaviour(AdFormat::Banner, {.fillSeconds = 0.5});
    AdSize size = AdSize::anchoredAdaptivePortrait(1080, 1920);
    EXPECT_EQ(size.width, 1080);
    EXPECT_NEAR(size.height, 169, 1);
    auto banner = BannerView::create(network(engine), "", size, AdPosition::Bottom);
    banner->LoadAd({});
    EXPECT_TRUE(house->bannersOnScreen().empty());
    frames(4);
    ASSERT_EQ(house->bannersOnScreen().size(), 1u);
    GameObject* shown = house->bannersOnScreen().front();
    ui::layout(engine);
    EXPECT_EQ(shown->transform.worldRect.y, 0);
    EXPECT_EQ(shown->transform.worldRect.height, size.height);

    banner->Hide();
    EXPECT_TRUE(house->bannersOnScreen().empty());
    banner->Show();
    EXPECT_EQ(house->bannersOnScreen().size(), 1u);
    banner->Destroy();
    frames(1);
    EXPECT_TRUE(house->bannersOnScreen().empty());
    EXPECT_EQ(engine.Find("HouseAds/HouseBanner"), nullptr);
}

TEST_F(House, settings_give_each_unit_its_behaviour_over_its_format_and_the_shared_keys) {
    settings().set("houseAds.fillMs", 250);
    settings().set("houseAds.rewarded.show", false);
    settings().set("houseAds.units.r2.fill", false);
    settings().set("houseAds.units.r2.watchMs", 1500);

    HouseBehaviour plain = house->behaviourFor(AdFormat::Interstitial, "i");
    EXPECT_DOUBLE_EQ(plain.fillSeconds, 0.25);
    EXPECT_TRUE(plain.show);
    HouseBehaviour r2 = house->behaviourFor(AdFormat::Rewarded, "r2");
    EXPECT_FALSE(r2.fill);
    EXPECT_FALSE(r2.show);
    EXPECT_DOUBLE_EQ(r2.watchSeconds, 1.5);
    EXPECT_DOUBLE_EQ(r2.fillSeconds, 0.25);
    house->setBehaviour("r2", {.fill = true});
    EXPECT_TRUE(house->behaviourFor(AdFormat::Rewarded, "r2").fill);

    settings().set("links.siblingApp1", "https://example.com/sibling");
    settings().set("houseAds.links", std::vector<std::string>{"siblingApp1", "missing"});
    settings().set("houseAds.titles", std::vector<std::string>{"Sibling"});
    HouseNetwork fromSettings(engine);
    ASSERT_EQ(fromSettings.cards().size(), 1u);
    EXPECT_EQ(fromSettings.cards()[0].title, "Sibling");
    EXPECT_EQ(fromSettings.cards()[0].link, "https://example.com/sibling");
}

TEST_F(House, a_destroyed_ad_hears_nothing_more) {
    house->setBehaviour(AdFormat::Rewarded, {.fillSeconds = 1});
    auto ad = rewarded("x");
    ad->LoadAd({});
    frames(1);
    ad->Destroy();
    frames(10);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ad->IsLoaded());
}
