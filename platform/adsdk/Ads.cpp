/*
 * Turns the game's calls on an ad into calls on its network, and the network's reports into the
 * ad's events. `LoadAd` and `Destroy` update the ad's own flags before the network hears of them,
 * while a full-screen `Show` leaves every check but destruction to the network. Once an ad is
 * destroyed its reports invoke nothing, so listeners need no check of their own.
 */
#include "platform/adsdk/Ads.h"

#include <algorithm>
#include <cmath>

namespace sahm::adsdk {

// At 1080 by 1920 the height is 168.75, rounded to 169, under the cap of 274. At 1920 by 1080 it
// would be 300, so the cap of 154 wins. A screen height of zero or less skips the cap.
AdSize AdSize::anchoredAdaptivePortrait(float width, float screenHeight) {
    float height = std::round(width * 50.0f / 320.0f);
    if (screenHeight > 0) height = std::min(height, std::floor(screenHeight / 7.0f));
    return {width, std::max(height, 0.0f)};
}

Ad::Ad(std::shared_ptr<AdNetwork> network, AdFormat format, std::string adUnitId)
    : network_(std::move(network)), format_(format), unit_(std::move(adUnitId)) {}

Ad::~Ad() = default;

void Ad::LoadAd(const AdRequest& request) {
    if (destroyed_) return;
    loaded_ = false;
    // Needs the ad to be owned by a `shared_ptr`, which the `create` functions ensure.
    network_->load(shared_from_this(), request);
}

void Ad::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    loaded_ = false;
    network_->destroyed(*this);
}

void Ad::showFullScreen() {
    if (!destroyed_) network_->show(shared_from_this());
}

void Ad::reportLoaded() {
    if (destroyed_) return;
    // Set before the event, so a listener that shows the ad at once finds it loaded.
    loaded_ = true;
    OnAdLoaded.Invoke();
}

void Ad::reportFailedToLoad(const AdError& error) {
    if (destroyed_) return;
    loaded_ = false;
    OnAdFailedToLoad.Invoke(error);
}

void Ad::reportOpening() {
    if (!destroyed_) OnAdOpening.Invoke();
}

void Ad::reportFailedToShow(const AdError& error) {
    if (!destroyed_) OnAdFailedToShow.Invoke(error);
}

void Ad::reportClosed() {
    if (!destroyed_) OnAdClosed.Invoke();
}

BannerView::BannerView(std::shared_ptr<AdNetwork> network, std::string adUnitId, AdSize size, AdPosition position)
    : Ad(std::move(network), AdFormat::Banner, std::move(adUnitId)), size_(size), position_(position) {}

std::shared_ptr<BannerView> BannerView::create(std::shared_ptr<AdNetwork> network, std::string adUnitId, AdSize size,
                                               AdPosition position) {
    return std::shared_ptr<BannerView>(new BannerView(std::move(network), std::move(adUnitId), size, position));
}

void BannerView::Show() {
    if (destroyed() || !hidden_) return;
    // The flag changes first because the network reads `hidden()` during the call.
    hidden_ = false;
    network().bannerVisibilityChanged(std::static_pointer_cast<BannerView>(shared_from_this()));
}

void BannerView::Hide() {
    if (destroyed() || hidden_) return;
    hidden_ = true;
    network().bannerVisibilityChanged(std::static_pointer_cast<BannerView>(shared_from_this()));
}

std::shared_ptr<InterstitialAd> InterstitialAd::create(std::shared_ptr<AdNetwork> network, std::string adUnitId) {
    return std::shared_ptr<InterstitialAd>(
        new InterstitialAd(std::move(network), AdFormat::Interstitial, std::move(adUnitId)));
}

std::shared_ptr<RewardedAd> RewardedAd::create(std::shared_ptr<AdNetwork> network, std::string adUnitId) {
    return std::shared_ptr<RewardedAd>(new RewardedAd(std::move(network), AdFormat::Rewarded, std::move(adUnitId)));
}

void RewardedAd::reportReward(const Reward& reward) {
    if (!destroyed()) OnUserEarnedReward.Invoke(reward);
}

}  // namespace sahm::adsdk
