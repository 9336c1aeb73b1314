// The house ad network: the game's own promotion cards, with settings that make each ad load, fail, close early or reward.
#pragma once

#include "platform/adsdk/Ads.h"
#include "platform/engine/Completions.h"
#include "platform/engine/Handles.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sahm {
class Engine;
class GameObject;
}  // namespace sahm

namespace sahm::adsdk {

// How the network treats one ad unit. Settings under "houseAds" give it: the
// shared keys, then "houseAds.<banner|interstitial|rewarded>", then
// "houseAds.units.<ad unit id>", each over the one before, with the keys
// fill, fillMs, show, closeEarly, reward and watchMs.
struct HouseBehaviour {
    bool fill = true;          // the load finds a card (else "no fill")
    double fillSeconds = 1;    // how long a load takes, either way
    bool show = true;          // showing works (else "failed to show")
    bool closeEarly = false;   // the card is closed as soon as it opens, before any reward
    bool reward = true;        // a rewarded card grants its reward once watched
    double watchSeconds = 5;   // how long a full-screen card stays before it closes itself
};

// A promotion: a sibling app, the maker's other apps.
struct HouseCard {
    std::string title;  // shown as given (Arabic arrives shaped, in display order)
    std::string link;
};

// Timing follows the engine's real (unscaled) time; every event reaches the ad
// through the completion queue at the start of a frame. A full-screen card and
// the banners are objects drawn over the scene, kept across scene loads; the
// player closes a card with its close control or taps it to open its link.
class HouseNetwork : public AdNetwork, public std::enable_shared_from_this<HouseNetwork> {
public:
    explicit HouseNetwork(Engine& engine, CompletionQueue& queue = completions());
    ~HouseNetwork() override;
    HouseNetwork(const HouseNetwork&) = delete;
    HouseNetwork& operator=(const HouseNetwork&) = delete;

    // Set in code, these win over the settings: a unit's over its format's.
    void setBehaviour(const std::string& adUnitId, const HouseBehaviour& behaviour);
    void setBehaviour(AdFormat format, const HouseBehaviour& behaviour);
    HouseBehaviour behaviourFor(AdFormat format, const std::string& adUnitId) const;

    // Read from the settings ("houseAds.titles" and "houseAds.links", the second
    // naming entries of "links") when the network is made; loads cycle through them.
    void setCards(std::vector<HouseCard> cards);
    const std::vector<HouseCard>& cards() const { return cards_; }

    // The full-screen card on show and the card it promotes; none between ads.
    GameObject* cardOnScreen() const;
    std::optional<HouseCard> cardShown() const;
    // Banners loaded and not hidden.
    std::vector<GameObject*> bannersOnScreen() const;
    // The player's close control: a rewarded card closed before its time grants nothing.
    void closeCard();
    void openCardLink();

    void load(const std::shared_ptr<Ad>& ad, const AdRequest& request) override;
    void show(const std::shared_ptr<Ad>& ad) override;
    void bannerVisibilityChanged(const std::shared_ptr<BannerView>& banner) override;
    void destroyed(Ad& ad) override;

    // Run each frame by the network's own object: due loads answer, a watched card closes.
    void pump();
    void detach() override;

private:
    struct Timer {
        double due;
        std::shared_ptr<Ad> ad;
        std::function<void()> fire;
    };
    struct ShownCard {
        std::shared_ptr<Ad> ad;
        HouseCard card;
        ObjectRef object;
        ObjectRef countdown;
        double closesAt = 0;
        bool rewardDue = false;
    };
    struct ShownBanner {
        std::shared_ptr<BannerView> banner;
        ObjectRef object;
    };

    double now() const;
    void post(const std::shared_ptr<Ad>& ad, std::function<void(Ad&)> event);
    void after(double seconds, const std::shared_ptr<Ad>& ad, std::function<void()> fire);
    void answerLoad(const std::shared_ptr<Ad>& ad, const HouseBehaviour& behaviour);
    void finishCard(bool watched);
    GameObject& host();
    static std::string countdownText(double secondsLeft);
    void buildCard(ShownCard& shown);
    void placeBanner(ShownBanner& shown);
    void openLink(const std::string& link) const;

    Engine* engine_;
    CompletionQueue& queue_;
    std::map<std::string, HouseBehaviour> units_;
    std::map<AdFormat, HouseBehaviour> formats_;
    std::vector<HouseCard> cards_;
    size_t nextCard_ = 0;
    std::vector<Timer> timers_;
    std::optional<ShownCard> card_;
    std::vector<ShownBanner> banners_;
    ObjectRef host_;
};

}  // namespace sahm::adsdk
