// The ad objects the game holds: banner view, interstitial and rewarded ad, with their events.
#pragma once

#include "platform/adsdk/AdRequest.h"
#include "platform/ui/Event.h"

#include <memory>
#include <string>

namespace sahm::adsdk {

class AdNetwork;

// Every event runs on the frame thread: networks hand them over through the
// completion queue. An object keeps working after the game drops its last
// reference to it, while its network still has a load or a showing of it in
// hand, so those later events still reach the listeners attached to it.
class Ad : public std::enable_shared_from_this<Ad> {
public:
    virtual ~Ad();
    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;

    Event<> OnAdLoaded;
    Event<const AdError&> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<const AdError&> OnAdFailedToShow;
    Event<> OnAdClosed;

    AdFormat format() const { return format_; }
    const std::string& adUnitId() const { return unit_; }
    // Loaded and neither shown since nor destroyed: an ad shows once.
    bool IsLoaded() const { return loaded_ && !destroyed_; }
    bool destroyed() const { return destroyed_; }
    void LoadAd(const AdRequest& request);
    // Stops every later event and takes the ad off the screen.
    void Destroy();

    // What the network reports, on the frame thread; ignored once destroyed.
    void reportLoaded();
    void reportFailedToLoad(const AdError& error);
    void reportOpening();
    void reportFailedToShow(const AdError& error);
    void reportClosed();
    virtual void reportReward(const Reward&) {}
    // The network takes a loaded ad when it shows it.
    void markShown() { loaded_ = false; }
    // Whatever the network keeps with this ad (what it loaded into it).
    std::shared_ptr<void> networkData;

protected:
    Ad(std::shared_ptr<AdNetwork> network, AdFormat format, std::string adUnitId);
    AdNetwork& network() const { return *network_; }
    void showFullScreen();

private:
    std::shared_ptr<AdNetwork> network_;
    AdFormat format_;
    std::string unit_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

// Shown by the network as soon as it has loaded, unless hidden.
class BannerView : public Ad {
public:
    static std::shared_ptr<BannerView> create(std::shared_ptr<AdNetwork> network, std::string adUnitId, AdSize size,
                                              AdPosition position);
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool hidden() const { return hidden_; }
    void Show();
    void Hide();

private:
    BannerView(std::shared_ptr<AdNetwork> network, std::string adUnitId, AdSize size, AdPosition position);
    AdSize size_;
    AdPosition position_;
    bool hidden_ = false;
};

class InterstitialAd : public Ad {
public:
    static std::shared_ptr<InterstitialAd> create(std::shared_ptr<AdNetwork> network, std::string adUnitId);
    // Not loaded (not yet, or shown already): reported as a failure to show.
    void Show() { showFullScreen(); }

private:
    using Ad::Ad;
};

class RewardedAd : public Ad {
public:
    static std::shared_ptr<RewardedAd> create(std::shared_ptr<AdNetwork> network, std::string adUnitId);
    Event<const Reward&> OnUserEarnedReward;
    void Show() { showFullScreen(); }
    void reportReward(const Reward& reward) override;

private:
    using Ad::Ad;
};

// The network behind the ad objects.
class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    // Answers later with reportLoaded or reportFailedToLoad.
    virtual void load(const std::shared_ptr<Ad>& ad, const AdRequest& request) = 0;
    // A full-screen ad: reportOpening ... reportClosed, or reportFailedToShow.
    virtual void show(const std::shared_ptr<Ad>& ad) = 0;
    // A loaded banner shown or hidden again.
    virtual void bannerVisibilityChanged(const std::shared_ptr<BannerView>& banner) = 0;
    virtual void destroyed(Ad& ad) = 0;
    // The engine is going away: nothing may touch its objects from now on.
    virtual void detach() {}
};

}  // namespace sahm::adsdk
