/*
 * Runs AdManager against a simulated ad network on an engine stepped by hand, so loading, watching
 * and failing take known numbers of frames. start() installs the network, adds the manager with
 * its unit ids and steps three frames; tests then show ads, let time pass and compare placement
 * states, ad objects and what the network has on screen. Ad events can arrive a frame after they
 * fall due, hence the extra fraction of a second in many waits. A changed ad object is the sign of
 * a reload.
 */
#include "ads/AdManager.h"
#include "ads/RoomRewardListener.h"
#include "flow/Demarage.h"
#include "platform/adsdk/HouseNetwork.h"
#include "platform/adsdk/MobileAds.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace sahm;
using adsdk::AdFormat;
using adsdk::HouseBehaviour;
using adsdk::HouseNetwork;
using Etat = AdManager::Etat_Reward1;
using Choice = AdManager::AdChoice;

namespace {

// A quarter is exact in binary, so 400 frames add up to exactly 100 s and the countdown can be
// checked at the very frame it reaches 0.
constexpr double kFrame = 0.25;

// A room waiting for its ad; like the room game, it clears its registration when it plays again.
class WaitingRoom : public ComponentOf<WaitingRoom, RoomRewardListener> {
public:
    int plays = 0;
    void Play_Again() override {
        ++plays;
        if (AdManager* ads = AdManager::instance(engine())) ads->roomController = nullptr;
    }
};

// Passes everything on to the house network and notes the banner calls.
class NotingNetwork : public adsdk::AdNetwork {
public:
    explicit NotingNetwork(std::shared_ptr<HouseNetwork> house) : house_(std::move(house)) {}
    std::vector<std::string> notes;
    void load(const std::shared_ptr<adsdk::Ad>& ad, const adsdk::AdRequest& request) override {
        if (ad->format() == AdFormat::Banner) notes.push_back("load banner");
        house_->load(ad, request);
    }
    void show(const std::shared_ptr<adsdk::Ad>& ad) override { house_->show(ad); }
    void bannerVisibilityChanged(const std::shared_ptr<adsdk::BannerView>& banner) override {
        notes.push_back(banner->hidden() ? "hide banner" : "show banner");
        house_->bannerVisibilityChanged(banner);
    }
    void destroyed(adsdk::Ad& ad) override {
        if (ad.format() == AdFormat::Banner) notes.push_back("destroy banner");
        house_->destroyed(ad);
    }

private:
    std::shared_ptr<HouseNetwork> house_;
};

struct Ads : ::testing::Test {
    // The engine owns the manager and the help panel, so the raw pointers below are valid only
    // while this engine lives; after replacing it, start() must run again.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::shared_ptr<HouseNetwork> house;
    AdManager* ads = nullptr;
    GameObject* helpPanel = nullptr;

    void SetUp() override { completions().drain(); }

    // Every placement loads at once unless a unit says otherwise.
    void start(const std::vector<std::pair<std::string, HouseBehaviour>>& units = {}) {
        house = std::make_shared<HouseNetwork>(*engine);
        house->setCards({{"Card", "https://example.com/card"}});
        // The three formats get a default of loading without delay; a behaviour set for a unit
        // takes precedence over that of its format.
        for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded})
            house->setBehaviour(f, {.fillSeconds = 0});
        for (const auto& [unit, behaviour] : units) house->setBehaviour(unit, behaviour);
        // The network has to be in place, and the ids filled in, before the frames below, in which
        // the manager's requests are answered.
        adsdk::useNetwork(*engine, house);
        GameObject& object = engine->create("AdManager");
        ads = &object.AddComponent<AdManager>();
        ads->idBanner = "banner";
        ads->idInterstitial = "inter";
        ads->idReward = "r1";
        ads->idReward2 = "r2";
        ads->idReward3 = "r3";
        helpPanel = &engine->create("AideOuPanel");
        ads->AideOuPanel = helpPanel;
        frames(3);
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) engine->step(kFrame);
    }
    // Adding 0.5 rounds to the nearest frame: 5.5 s gives 22.5, cut to 22 frames.
    void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }

    std::vector<Etat> states() const { return {ads->etat_Reward1, ads->etat_Reward2, ads->etat_Reward3}; }
};

// The failure is put off for a million seconds, so the placement stays pending. A prompt failure
// would start a new load and set Failed_To_Load.
HouseBehaviour neverFills() { return {.fill = false, .fillSeconds = 1e6}; }

}  // namespace

TEST_F(Ads, start_loads_every_placement_and_the_banner_and_arms_the_sweep) {
    start();
    EXPECT_EQ(AdManager::instance(*engine), ads);
    EXPECT_EQ(states(), (std::vector<Etat>{Etat::Loaded, Etat::Loaded, Etat::Loaded}));
    EXPECT_TRUE(ads->InterstitielLoaded);
    EXPECT_EQ(house->bannersOnScreen().size(), 1u);
    // Three frames of 0.25 s have gone: 100 - 0.75 = 99.25.
    EXPECT_NEAR(ads->ads, 100 - 3 * kFrame, 1e-4);
}

TEST_F(Ads, pick_order_for_every_combination_of_ready_placements) {
    // Each bit of the counter is one placement: 5 is binary 0101, so rewarded 1 and 3 are ready
    // and the pick is rewarded 3.
    for (int ready = 0; ready < 16; ++ready) {
        const bool r1 = ready & 1, r2 = ready & 2, r3 = ready & 4, inter = ready & 8;
        SCOPED_TRACE("rewarded 1/2/3 " + std::to_string(r1) + std::to_string(r2) + std::to_string(r3) +
                     ", interstitial " + std::to_string(inter));
        // Each combination gets a new engine; ads still points into the old one until start() sets
        // it again.
        engine = std::make_unique<Engine>();
        completions().drain();
        std::vector<std::pair<std::string, HouseBehaviour>> units;
        if (!r1) units.push_back({"r1", neverFills()});
        if (!r2) units.push_back({"r2", neverFills()});
        if (!r3) units.push_back({"r3", neverFills()});
        if (!inter) units.push_back({"inter", neverFills()});
        start(units);

        Choice expected = r3 ? Choice::Rewarded3 : r2 ? Choice::Rewarded2 : r1 ? Choice::Rewarded1
                                                   : inter ? Choice::Interstitial : Choice::None;
        Choice rewardedOnly = expected == Choice::Interstitial ? Choice::None : expected;
        // Asking does not use up the ad: the show below still gets the same pick.
        EXPECT_EQ(ads->nextReadyAd(), expected);
        EXPECT_EQ(ads->nextReadyAd(false), rewardedOnly);

        LogCapture log;
        EXPECT_EQ(ads->showNextReadyAd(), expected);
        frames(1);
        // Only the pick opens; every other ready placement stays ready.
        EXPECT_EQ(ads->etat_Reward3 == Etat::Opened, expected == Choice::Rewarded3);
        EXPECT_EQ(ads->etat_Reward2 == Etat::Opened, expected == Choice::Rewarded2);
        EXPECT_EQ(ads->etat_Reward1 == Etat::Opened, expected == Choice::Rewarded1);
        EXPECT_EQ(log.contains("Inter Opened"), expected == Choice::Interstitial);
        EXPECT_EQ(house->cardOnScreen() != nullptr, expected != Choice::None);
        if (r1 && expected != Choice::Rewarded1) {
            EXPECT_EQ(ads->etat_Reward1, Etat::Loaded);
        }
        if (r2 && expected != Choice::Rewarded2) {
            EXPECT_EQ(ads->etat_Reward2, Etat::Loaded);
        }
    }
}

TEST_F(Ads, the_sweep_reloads_only_unready_placements_every_hundred_seconds) {
    // r2 stays pending without failing, so a new object for it can come only from the sweep.
    start({{"r2", neverFills()}});
    // The three frames of start: the countdown began in the first of them.
    auto first = ads->rewardedAd, second = ads->rewardedAd2, third = ads->rewardedAd3;
    frames(400 - 3);  // 100 s of frame time: the countdown has reached 0
    EXPECT_EQ(ads->rewardedAd2, second);
    EXPECT_FLOAT_EQ(ads->ads, 0);
    // The sweep runs in the frame after 0 is reached and sets the countdown back to 100, so one
    // round takes 401 frames.
    frames(1);
    EXPECT_NE(ads->rewardedAd2, second);
    EXPECT_EQ(ads->rewardedAd, first);
    EXPECT_EQ(ads->rewardedAd3, third);
    EXPECT_FLOAT_EQ(ads->ads, 100);
    EXPECT_EQ(ads->etat_Reward2, Etat::Not_Selected);  // a reload leaves the state as it was

    auto swept = ads->rewardedAd2;
    frames(400);
    EXPECT_EQ(ads->rewardedAd2, swept);
    frames(1);
    EXPECT_NE(ads->rewardedAd2, swept);
}

TEST_F(Ads, a_reward_reloads_its_placement_and_its_closing_changes_nothing) {
    start();
    // With 20 s to fill, the state stays Rewarded long enough to be seen after the ad has been
    // replaced.
    house->setBehaviour("r3", {.fillSeconds = 20, .watchSeconds = 5});  // the reload takes its time
    EXPECT_EQ(ads->showNextReadyAd(), Choice::Rewarded3);
    auto shown = ads->rewardedAd3;
    seconds(5.5);  // watched: reward, then closing
    EXPECT_EQ(house->cardOnScreen(), nullptr);
    EXPECT_EQ(ads->etat_Reward3, Etat::Rewarded);
    EXPECT_NE(ads->rewardedAd3, shown);
    EXPECT_EQ(ads->etat_Reward2, Etat::Loaded);
    EXPECT_EQ(ads->etat_Reward1, Etat::Loaded);
    auto reload = ads->rewardedAd3;
    seconds(5);
    EXPECT_EQ(ads->rewardedAd3, reload);  // the closing did not reload a second time
    // The reload began a little over 5 s in and needs 20 s; after this wait 30.5 s have passed.
    seconds(20);
    EXPECT_EQ(ads->etat_Reward3, Etat::Loaded);
}

TEST_F(Ads, a_reward_continues_the_waiting_room_once_and_closes_the_help_notice_a_second_later) {
    start();
    auto& room = engine->create("Room").AddComponent<WaitingRoom>();
    ads->roomController = &room;
    Demarage::shared(*engine).PlayerWhantHelp = true;
    ads->showNextReadyAd();
    seconds(5);  // the card's watch time ends in this frame; its events come in the next
    EXPECT_EQ(room.plays, 0);
    frames(1);
    EXPECT_EQ(room.plays, 1);
    EXPECT_TRUE(helpPanel->activeSelf());
    // 0.75 s after the reward the notice is still open; at 1.25 s it is closed, which puts the
    // one-second delay in between.
    seconds(0.75);
    EXPECT_TRUE(helpPanel->activeSelf());
    seconds(0.5);
    EXPECT_FALSE(helpPanel->activeSelf());
    EXPECT_EQ(ads->roomController, nullptr);
    seconds(10);
    EXPECT_EQ(room.plays, 1);
}

TEST_F(Ads, a_reward_with_no_room_and_no_help_only_reloads) {
    start();
    // Shows placement 1 directly; the pick order would have chosen rewarded 3.
    ads->ShowRewardedAd();
    seconds(6);
    EXPECT_TRUE(helpPanel->activeSelf());
    EXPECT_EQ(ads->etat_Reward1, Etat::Loaded);  // reloaded at once and loaded again
}

TEST_F(Ads, a_room_stays_waiting_when_the_interstitial_closes_or_a_rewarded_ad_closes_early) {
    // closeEarly ends the ad without a reward, so the room must keep waiting.
    start({{"r1", neverFills()}, {"r2", neverFills()}, {"r3", {.fillSeconds = 0, .closeEarly = true}}});
    auto& room = engine->create("Room").AddComponent<WaitingRoom>();
    ads->roomController = &room;

    EXPECT_EQ(ads->showNextReadyAd(), Choice::Rewarded3);
    frames(2);
    EXPECT_EQ(ads->etat_Reward3, Etat::Loaded);  // closed, reloaded, loaded again
    EXPECT_EQ(room.plays, 0);

    // Called directly, because rewarded 3 is ready again and would win the pick.
    ads->ShowInterstitialAd();
    seconds(6);
    EXPECT_EQ(room.plays, 0);
    EXPECT_EQ(ads->roomController, &room);
    EXPECT_TRUE(ads->InterstitielLoaded);  // the next one is ready
}

TEST_F(Ads, failures_set_the_state_and_reload_at_once) {
    start({{"r1", {.fill = false, .fillSeconds = 30}}, {"r2", {.fillSeconds = 0, .show = false}}});
    // The first load fails after 30 s and a second starts at once; the state keeps Failed_To_Load
    // while that one is pending.
    seconds(30.5);
    EXPECT_EQ(ads->etat_Reward1, Etat::Failed_To_Load);
    auto retry = ads->rewardedAd;
    // About 61 s have passed in all, short of the 100 s sweep, so the new object comes from the
    // failure.
    seconds(30);
    EXPECT_NE(ads->rewardedAd, retry);  // no limit on attempts

    // A 10 s fill keeps the reload pending, so Failed_To_Shown can be seen before Loaded replaces
    // it.
    house->setBehaviour("r2", {.fillSeconds = 10, .show = false});
    ads->ShowRewardedAd2();
    frames(1);
    EXPECT_EQ(ads->etat_Reward2, Etat::Failed_To_Shown);
    seconds(10.5);
    EXPECT_EQ(ads->etat_Reward2, Etat::Loaded);
}

TEST_F(Ads, the_interstitial_reloads_after_a_failure_or_a_closing_and_closes_the_help_notice) {
    start({{"inter", {.fill = false, .fillSeconds = 10}}});
    LogCapture log;
    // A failed attempt takes 10 s and the next starts at once, so 10.5 s hold just one failure.
    seconds(10.5);
    EXPECT_EQ(log.count("Inter Failed"), 1u);
    EXPECT_FALSE(ads->InterstitielLoaded);

    house->setBehaviour("inter", {.fillSeconds = 0, .show = false});
    seconds(10.5);
    ASSERT_TRUE(ads->InterstitielLoaded);
    ads->ShowInterstitialAd();
    frames(1);
    EXPECT_FALSE(ads->InterstitielLoaded);  // spent, and loading again
    frames(2);
    EXPECT_TRUE(ads->InterstitielLoaded);

    house->setBehaviour("inter", {.fillSeconds = 0, .watchSeconds = 2});
    Demarage::shared(*engine).PlayerWhantHelp = true;
    auto before = ads->adInterstitial;
    ads->ShowInterstitialAd();
    // Two seconds of watching and one frame for the events.
    seconds(2.25);
    EXPECT_TRUE(log.contains("Inter Opened"));
    EXPECT_TRUE(log.contains("Inter Closed"));
    EXPECT_NE(ads->adInterstitial, before);
    EXPECT_TRUE(helpPanel->activeSelf());
    seconds(1);
    EXPECT_FALSE(helpPanel->activeSelf());
}

TEST_F(Ads, destroying_the_banner_hides_it_first_and_a_new_request_makes_another) {
    // Set up by hand instead of through start(), so that the noting network sits between the
    // manager and the house network.
    house = std::make_shared<HouseNetwork>(*engine);
    house->setCards({{"Card", "https://example.com/card"}});
    house->setBehaviour(AdFormat::Banner, {.fillSeconds = 0});
    auto noting = std::make_shared<NotingNetwork>(house);
    adsdk::useNetwork(*engine, noting);
    ads = &engine->create("AdManager").AddComponent<AdManager>();
    frames(3);
    ASSERT_EQ(house->bannersOnScreen().size(), 1u);
    noting->notes.clear();

    ads->DestroyBannerAd();
    EXPECT_EQ(noting->notes, (std::vector<std::string>{"hide banner", "destroy banner"}));
    EXPECT_EQ(ads->adBanner, nullptr);
    frames(1);
    EXPECT_TRUE(house->bannersOnScreen().empty());

    ads->RequestBannerAd();
    frames(2);
    EXPECT_NE(ads->adBanner, nullptr);
    EXPECT_EQ(house->bannersOnScreen().size(), 1u);
}

TEST_F(Ads, the_first_manager_stays_the_instance_across_loads_and_a_second_one_loads_nothing) {
    engine->scenes.registerScene("Game", [](Engine& e) { e.create("Board"); });
    start();
    auto banner = ads->adBanner;
    GameObject& other = engine->create("AdManager again");
    AdManager& second = other.AddComponent<AdManager>();
    frames(3);
    EXPECT_EQ(AdManager::instance(*engine), ads);
    EXPECT_EQ(second.adBanner, nullptr);
    EXPECT_EQ(second.rewardedAd, nullptr);
    EXPECT_EQ(house->bannersOnScreen().size(), 1u);

    // The new scene creates no manager of its own, so the one found afterwards has survived the
    // load; the same banner object shows that it was not requested again.
    engine->scenes.LoadScene("Game");
    frames(2);
    EXPECT_EQ(AdManager::instance(*engine), ads);
    EXPECT_EQ(ads->adBanner, banner);
    EXPECT_EQ(engine->FindObjectOfType<AdManager>(), ads);
}
