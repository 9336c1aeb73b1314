// The game's one advertising component: banner, interstitial and three rewarded placements, reloads and the pick order.
#pragma once

#include "ads/RoomRewardListener.h"
#include "platform/adsdk/Ads.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sahm {

class Engine;

class AdManager : public ComponentOf<AdManager> {
public:
    // The three rewarded placements run the same code, so they share one set of states.
    enum class Etat_Reward1 : int32_t {
        Not_Selected = 0,
        Loaded = 1,
        Closed = 2,
        Opened = 3,
        Rewarded = 4,
        Failed_To_Shown = 5,
        Failed_To_Load = 6,
    };
    using Etat_Reward2 = Etat_Reward1;
    using Etat_Reward3 = Etat_Reward1;

    // What the pick order chose.
    enum class AdChoice { None, Rewarded3, Rewarded2, Rewarded1, Interstitial };

    // The first AdManager of this engine's game ("class-wide"), or nullptr.
    static AdManager* instance(Engine& engine);

    AdManager();

    Etat_Reward1 etat_Reward1 = Etat_Reward1::Not_Selected;
    Etat_Reward2 etat_Reward2 = Etat_Reward2::Not_Selected;
    Etat_Reward3 etat_Reward3 = Etat_Reward3::Not_Selected;
    std::shared_ptr<adsdk::BannerView> adBanner;
    std::shared_ptr<adsdk::InterstitialAd> adInterstitial;
    std::shared_ptr<adsdk::RewardedAd> rewardedAd, rewardedAd2, rewardedAd3;
    // Settings ("adUnits.*"), read when the component is made.
    std::string idApp;
    std::string idBanner, idInterstitial;
    std::string idReward, idReward2, idReward3;
    std::string targetingKeyword;
    bool InterstitielLoaded = false;
    ObjectRef AideOuPanel;
    Ref<RoomRewardListener> roomController;
    float ads = 0;  // seconds to the next reload sweep

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Pick order: rewarded placement 3, 2, 1, then (when asked for) the
    // interstitial; None when nothing is ready.
    AdChoice nextReadyAd(bool withInterstitial = true) const;
    void show(AdChoice choice);
    // Shows the pick, if any, and says which it was.
    AdChoice showNextReadyAd(bool withInterstitial = true);

    void ShowRewardedAd();
    void ShowRewardedAd2();
    void ShowRewardedAd3();
    void ShowInterstitialAd();
    void RequestBannerAd();
    void DestroyBannerAd();
    void DestroyInterstitialAd();
    void CloseHelpOu();

    void RequestInterstitialAd();
    void RequestAndLoadRewardedAd();
    void RequestAndLoadRewardedAd2();
    void RequestAndLoadRewardedAd3();
    adsdk::AdRequest CreateAdRequest() const;
    adsdk::AdRequest AdRequestBuild() const;

    void OnInterstitialLoaded();
    void OnInterstitialFailedToLoad(const adsdk::AdError& error);
    void OnInterstitialOpening();
    // An interstitial that cannot be shown is spent: reloaded like a failed load.
    void OnInterstitialFailedToShow(const adsdk::AdError& error);
    void OnInterstitialClosed();

    void OnAdLoadedEvent();
    void OnAdFailedToLoadEvent(const adsdk::AdError& error);
    void OnAdOpeningEvent();
    void OnAdFailedToShowEvent(const adsdk::AdError& error);
    void OnAdClosedEvent();
    // `sender` is the ad that paid out; it loses these handlers.
    void OnUserEarnedRewardEvent(adsdk::RewardedAd& sender, const adsdk::Reward& reward);
    void OnAdLoadedEvent2();
    void OnAdFailedToLoadEvent2(const adsdk::AdError& error);
    void OnAdOpeningEvent2();
    void OnAdFailedToShowEvent2(const adsdk::AdError& error);
    void OnAdClosedEvent2();
    void OnUserEarnedRewardEvent2(adsdk::RewardedAd& sender, const adsdk::Reward& reward);
    void OnAdLoadedEvent3();
    void OnAdFailedToLoadEvent3(const adsdk::AdError& error);
    void OnAdOpeningEvent3();
    void OnAdFailedToShowEvent3(const adsdk::AdError& error);
    void OnAdClosedEvent3();
    void OnUserEarnedRewardEvent3(adsdk::RewardedAd& sender, const adsdk::Reward& reward);

private:
    bool isInstance() const;
    std::shared_ptr<adsdk::AdNetwork> network();
    Etat_Reward1& stateOf(int placement);
    std::shared_ptr<adsdk::RewardedAd>& adOf(int placement);
    const std::string& unitOf(int placement) const;
    void loadRewarded(int placement);
    void showRewarded(int placement);
    void rewardedEnded(int placement, Etat_Reward1 state);
    void rewardEarned(int placement, adsdk::RewardedAd& sender);
    void closeHelpSoon();
};

}  // namespace sahm
