/*
 * Keeps a banner, an interstitial and three rewarded ads requested, and shows the first one ready
 * in a fixed order. A rewarded placement is a number from 1 to 3 that selects its state, ad
 * object, unit id and handlers, so the numbered methods are thin fronts for shared ones. The ads'
 * events move a placement's state, and a failure, a closing or a reward asks for a new ad at once.
 * A timed sweep in Update also reloads the rewarded placements that are not loaded. The first
 * living manager of an engine does this work; a later one stays idle.
 */
#include "ads/AdManager.h"

#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/adsdk/MobileAds.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/ui/Layout.h"

namespace sahm {

using adsdk::AdError;
using adsdk::Reward;
using adsdk::RewardedAd;

namespace {

struct ClassWide {
    Ref<AdManager> instance;
};

constexpr float kSweepSeconds = 100;

// The handlers of one rewarded placement, in the order they are attached.
struct RewardedHandlers {
    void (AdManager::*loaded)();
    void (AdManager::*failedToLoad)(const AdError&);
    void (AdManager::*opening)();
    void (AdManager::*failedToShow)(const AdError&);
    void (AdManager::*closed)();
    void (AdManager::*earned)(RewardedAd&, const Reward&);
};

// `placement` must be 1, 2 or 3: it is used less one as the index, so 3 takes table[2]. Each row
// follows the field order of RewardedHandlers; swapping two entries of the same type would still
// compile and send events to the wrong handler.
const RewardedHandlers& handlersOf(int placement) {
    static const RewardedHandlers table[3] = {
        {&AdManager::OnAdLoadedEvent, &AdManager::OnAdFailedToLoadEvent, &AdManager::OnAdOpeningEvent,
         &AdManager::OnAdFailedToShowEvent, &AdManager::OnAdClosedEvent, &AdManager::OnUserEarnedRewardEvent},
        {&AdManager::OnAdLoadedEvent2, &AdManager::OnAdFailedToLoadEvent2, &AdManager::OnAdOpeningEvent2,
         &AdManager::OnAdFailedToShowEvent2, &AdManager::OnAdClosedEvent2, &AdManager::OnUserEarnedRewardEvent2},
        {&AdManager::OnAdLoadedEvent3, &AdManager::OnAdFailedToLoadEvent3, &AdManager::OnAdOpeningEvent3,
         &AdManager::OnAdFailedToShowEvent3, &AdManager::OnAdClosedEvent3, &AdManager::OnUserEarnedRewardEvent3},
    };
    return table[placement - 1];
}

void detachRewardedHandlers(RewardedAd& ad) {
    ad.OnAdLoaded.RemoveAllListeners();
    ad.OnAdFailedToLoad.RemoveAllListeners();
    ad.OnAdOpening.RemoveAllListeners();
    ad.OnAdFailedToShow.RemoveAllListeners();
    ad.OnAdClosed.RemoveAllListeners();
    ad.OnUserEarnedReward.RemoveAllListeners();
}

}  // namespace

AdManager* AdManager::instance(Engine& engine) { return engine.state<ClassWide>().instance.get(); }

AdManager::AdManager() {
    const Settings& s = settings();
    idApp = s.getString("adUnits.app");
    idBanner = s.getString("adUnits.banner");
    idInterstitial = s.getString("adUnits.interstitial");
    idReward = s.getString("adUnits.reward1");
    idReward2 = s.getString("adUnits.reward2");
    idReward3 = s.getString("adUnits.reward3");
    targetingKeyword = s.getString("adUnits.keyword");
}

bool AdManager::isInstance() const { return instance(engine()) == this; }

// The first manager takes the place and survives scene loads. A later one changes nothing here,
// and isInstance keeps its Start and Update idle.
void AdManager::Awake() {
    ClassWide& wide = engine().state<ClassWide>();
    if (wide.instance) return;
    wide.instance = this;
    DontDestroyOnLoad(gameObject());
}

void AdManager::Start() {
    // A second AdManager (the start scene loaded again) stays where it is but
    // loads nothing: a banner of its own would sit on the screen beside the first.
    if (!isInstance()) return;
    RequestBannerAd();
    RequestInterstitialAd();
    RequestAndLoadRewardedAd();
    RequestAndLoadRewardedAd2();
    RequestAndLoadRewardedAd3();
    ads = kSweepSeconds;
}

// Spends the countdown, then sweeps on the following frame. With 0.01 left and a frame of 0.02,
// `ads` becomes -0.01 and this frame returns; the next one finds it below zero, reloads and sets
// it back to 100.
void AdManager::Update() {
    if (!isInstance()) return;
    if (ads > 0) {
        ads -= static_cast<float>(engine().time().deltaTime);
        return;
    }
    // Loaded alone is spared, since reloading would throw away an ad ready to show. Every other
    // state is tried again, from 3 down as in the pick order.
    for (int placement = 3; placement >= 1; --placement)
        if (stateOf(placement) != Etat_Reward1::Loaded) loadRewarded(placement);
    ads = kSweepSeconds;
}

void AdManager::OnDestroy() {
    ClassWide& wide = engine().state<ClassWide>();
    if (wide.instance.get() != this) return;
    wide.instance = nullptr;
    if (adBanner) adBanner->Destroy();
    if (adInterstitial) adInterstitial->Destroy();
    for (int placement = 1; placement <= 3; ++placement)
        if (auto& ad = adOf(placement)) ad->Destroy();
}

std::shared_ptr<adsdk::AdNetwork> AdManager::network() { return adsdk::network(engine()); }

// Returns a reference, so callers can write through it. It can bind to all three fields only
// because Etat_Reward2 and Etat_Reward3 name the same type as Etat_Reward1. Any number but 1 or 2
// falls to the third.
AdManager::Etat_Reward1& AdManager::stateOf(int placement) {
    return placement == 1 ? etat_Reward1 : placement == 2 ? etat_Reward2 : etat_Reward3;
}

std::shared_ptr<RewardedAd>& AdManager::adOf(int placement) {
    return placement == 1 ? rewardedAd : placement == 2 ? rewardedAd2 : rewardedAd3;
}

const std::string& AdManager::unitOf(int placement) const {
    return placement == 1 ? idReward : placement == 2 ? idReward2 : idReward3;
}

// ---- pick order

AdManager::AdChoice AdManager::nextReadyAd(bool withInterstitial) const {
    // Placement 3 wins over 2, 2 over 1, and the interstitial comes last, only when the caller
    // allows it. With 1 and 3 loaded the answer is Rewarded3; with InterstitielLoaded alone and
    // withInterstitial false it is None.
    if (etat_Reward3 == Etat_Reward3::Loaded) return AdChoice::Rewarded3;
    if (etat_Reward2 == Etat_Reward2::Loaded) return AdChoice::Rewarded2;
    if (etat_Reward1 == Etat_Reward1::Loaded) return AdChoice::Rewarded1;
    if (withInterstitial && InterstitielLoaded) return AdChoice::Interstitial;
    return AdChoice::None;
}

void AdManager::show(AdChoice choice) {
    switch (choice) {
    case AdChoice::Rewarded3: ShowRewardedAd3(); break;
    case AdChoice::Rewarded2: ShowRewardedAd2(); break;
    case AdChoice::Rewarded1: ShowRewardedAd(); break;
    case AdChoice::Interstitial: ShowInterstitialAd(); break;
    case AdChoice::None: break;
    }
}

AdManager::AdChoice AdManager::showNextReadyAd(bool withInterstitial) {
    // Chosen before showing, since the opening event changes the state the choice is read from.
    // None tells the caller that nothing was ready.
    AdChoice choice = nextReadyAd(withInterstitial);
    show(choice);
    return choice;
}

// ---- show operations

void AdManager::ShowRewardedAd() { showRewarded(1); }
void AdManager::ShowRewardedAd2() { showRewarded(2); }
void AdManager::ShowRewardedAd3() { showRewarded(3); }

void AdManager::showRewarded(int placement) {
    // The local copy keeps the ad alive through Show even if an event replaces the placement's
    // object meanwhile.
    if (auto ad = adOf(placement)) ad->Show();
}

void AdManager::ShowInterstitialAd() {
    if (adInterstitial && adInterstitial->IsLoaded()) adInterstitial->Show();
}

void AdManager::RequestBannerAd() {
    adsdk::AdSize size = adsdk::AdSize::anchoredAdaptivePortrait(ui::kCanvasSize.x, ui::kCanvasSize.y);
    // The old banner goes first, so two never share the bottom of the screen.
    if (adBanner) adBanner->Destroy();
    adBanner = adsdk::BannerView::create(network(), idBanner, size, adsdk::AdPosition::Bottom);
    adBanner->LoadAd(AdRequestBuild());
}

void AdManager::DestroyBannerAd() {
    if (!adBanner) return;
    adBanner->Hide();
    adBanner->Destroy();
    adBanner = nullptr;
}

void AdManager::DestroyInterstitialAd() {
    if (!adInterstitial) return;
    adInterstitial->Destroy();
    adInterstitial = nullptr;
    // Nothing is left to show, so the pick order must not offer it.
    InterstitielLoaded = false;
}

void AdManager::CloseHelpOu() {
    if (GameObject* panel = AideOuPanel.get()) panel->SetActive(false);
}

void AdManager::closeHelpSoon() {
    // Called after a closed interstitial or an earned reward. A rewarded ad closed without a
    // reward leaves the panel as it is.
    if (Demarage::shared(engine()).PlayerWhantHelp) Invoke([this] { CloseHelpOu(); }, 1.0);
}

// ---- requests

adsdk::AdRequest AdManager::CreateAdRequest() const {
    adsdk::AdRequest request;
    if (!targetingKeyword.empty()) request.keywords.push_back(targetingKeyword);
    return request;
}

adsdk::AdRequest AdManager::AdRequestBuild() const { return {}; }

// ---- interstitial

void AdManager::RequestInterstitialAd() {
    // The new object starts with nothing loaded; the flag stays false until its OnAdLoaded
    // arrives, so the pick order skips the interstitial meanwhile.
    InterstitielLoaded = false;
    if (adInterstitial) adInterstitial->Destroy();
    adInterstitial = adsdk::InterstitialAd::create(network(), idInterstitial);
    // The ad may outlive this manager: through the Ref, late events find nothing and do nothing.
    Ref<AdManager> self(this);
    adInterstitial->OnAdLoaded.AddListener([self] {
        if (AdManager* m = self.get()) m->OnInterstitialLoaded();
    });
    adInterstitial->OnAdFailedToLoad.AddListener([self](const AdError& e) {
        if (AdManager* m = self.get()) m->OnInterstitialFailedToLoad(e);
    });
    adInterstitial->OnAdOpening.AddListener([self] {
        if (AdManager* m = self.get()) m->OnInterstitialOpening();
    });
    adInterstitial->OnAdFailedToShow.AddListener([self](const AdError& e) {
        if (AdManager* m = self.get()) m->OnInterstitialFailedToShow(e);
    });
    adInterstitial->OnAdClosed.AddListener([self] {
        if (AdManager* m = self.get()) m->OnInterstitialClosed();
    });
    // Loading comes after the listeners are attached, so that no answer can be missed.
    adInterstitial->LoadAd(CreateAdRequest());
}

void AdManager::OnInterstitialLoaded() { InterstitielLoaded = true; }

void AdManager::OnInterstitialFailedToLoad(const AdError&) {
    Log::info("Inter Failed");
    InterstitielLoaded = false;
    RequestInterstitialAd();
}

void AdManager::OnInterstitialOpening() { Log::info("Inter Opened"); }

void AdManager::OnInterstitialFailedToShow(const AdError& error) {
    Log::info("Inter Failed To Show: " + error.message);
    InterstitielLoaded = false;
    RequestInterstitialAd();
}

void AdManager::OnInterstitialClosed() {
    Log::info("Inter Closed");
    InterstitielLoaded = false;
    closeHelpSoon();
    RequestInterstitialAd();
}

// ---- rewarded placements

void AdManager::RequestAndLoadRewardedAd() { loadRewarded(1); }
void AdManager::RequestAndLoadRewardedAd2() { loadRewarded(2); }
void AdManager::RequestAndLoadRewardedAd3() { loadRewarded(3); }

// Does not touch the placement's state: after a closing, for example, it stays Closed until the
// new ad reports Loaded, and nextReadyAd passes it over until then.
void AdManager::loadRewarded(int placement) {
    // The previous object is only dropped: if it is still on the screen its
    // events keep coming to the handlers attached to it.
    auto ad = RewardedAd::create(network(), unitOf(placement));
    adOf(placement) = ad;
    const RewardedHandlers& h = handlersOf(placement);
    Ref<AdManager> self(this);
    // The reward listener below is stored in the ad itself; a shared_ptr there would make the ad
    // own itself and never be freed.
    std::weak_ptr<RewardedAd> weak = ad;
    ad->OnAdLoaded.AddListener([self, f = h.loaded] {
        if (AdManager* m = self.get()) (m->*f)();
    });
    ad->OnAdFailedToLoad.AddListener([self, f = h.failedToLoad](const AdError& e) {
        if (AdManager* m = self.get()) (m->*f)(e);
    });
    ad->OnAdOpening.AddListener([self, f = h.opening] {
        if (AdManager* m = self.get()) (m->*f)();
    });
    ad->OnAdFailedToShow.AddListener([self, f = h.failedToShow](const AdError& e) {
        if (AdManager* m = self.get()) (m->*f)(e);
    });
    ad->OnAdClosed.AddListener([self, f = h.closed] {
        if (AdManager* m = self.get()) (m->*f)();
    });
    ad->OnUserEarnedReward.AddListener([self, weak, f = h.earned](const Reward& r) {
        AdManager* m = self.get();
        auto sender = weak.lock();
        if (m && sender) (m->*f)(*sender, r);
    });
    ad->LoadAd(CreateAdRequest());
}

void AdManager::rewardedEnded(int placement, Etat_Reward1 state) {
    stateOf(placement) = state;
    loadRewarded(placement);
}

// An earned reward ends the ad without waiting for its closing: Opened becomes Rewarded, the room
// is told, and a fresh ad starts loading while the old one may still be on the screen.
void AdManager::rewardEarned(int placement, RewardedAd& sender) {
    stateOf(placement) = Etat_Reward1::Rewarded;
    // Its closing comes next; unheard, it cannot reload the placement a second time.
    detachRewardedHandlers(sender);
    if (RoomRewardListener* room = roomController.get()) room->Play_Again();
    closeHelpSoon();
    loadRewarded(placement);
}

// Loading and opening only record the state; the three ways to end without a reward go through
// rewardedEnded, and the reward goes through rewardEarned. Placements 2 and 3 below repeat this
// with their own number.
void AdManager::OnAdLoadedEvent() { etat_Reward1 = Etat_Reward1::Loaded; }
void AdManager::OnAdFailedToLoadEvent(const AdError&) { rewardedEnded(1, Etat_Reward1::Failed_To_Load); }
void AdManager::OnAdOpeningEvent() { etat_Reward1 = Etat_Reward1::Opened; }
void AdManager::OnAdFailedToShowEvent(const AdError&) { rewardedEnded(1, Etat_Reward1::Failed_To_Shown); }
void AdManager::OnAdClosedEvent() { rewardedEnded(1, Etat_Reward1::Closed); }
void AdManager::OnUserEarnedRewardEvent(RewardedAd& sender, const Reward&) { rewardEarned(1, sender); }

void AdManager::OnAdLoadedEvent2() { etat_Reward2 = Etat_Reward2::Loaded; }
void AdManager::OnAdFailedToLoadEvent2(const AdError&) { rewardedEnded(2, Etat_Reward2::Failed_To_Load); }
void AdManager::OnAdOpeningEvent2() { etat_Reward2 = Etat_Reward2::Opened; }
void AdManager::OnAdFailedToShowEvent2(const AdError&) { rewardedEnded(2, Etat_Reward2::Failed_To_Shown); }
void AdManager::OnAdClosedEvent2() { rewardedEnded(2, Etat_Reward2::Closed); }
void AdManager::OnUserEarnedRewardEvent2(RewardedAd& sender, const Reward&) { rewardEarned(2, sender); }

void AdManager::OnAdLoadedEvent3() { etat_Reward3 = Etat_Reward3::Loaded; }
void AdManager::OnAdFailedToLoadEvent3(const AdError&) { rewardedEnded(3, Etat_Reward3::Failed_To_Load); }
// Opened is not Loaded, so while placement 3 is on the screen the pick order goes on to 2.
void AdManager::OnAdOpeningEvent3() { etat_Reward3 = Etat_Reward3::Opened; }
void AdManager::OnAdFailedToShowEvent3(const AdError&) { rewardedEnded(3, Etat_Reward3::Failed_To_Shown); }
void AdManager::OnAdClosedEvent3() { rewardedEnded(3, Etat_Reward3::Closed); }
void AdManager::OnUserEarnedRewardEvent3(RewardedAd& sender, const Reward&) { rewardEarned(3, sender); }

}  // namespace sahm
