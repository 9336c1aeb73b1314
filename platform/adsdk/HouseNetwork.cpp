/*
 * Plays the part of an ad network with cards taken from the settings. A load becomes a timer,
 * `pump` fires it once a frame, and the answer goes back to the ad through the completion queue.
 * Showing a full-screen ad builds a card that `pump` counts down and closes, one at a time, while
 * each visible banner has an object of its own. Everything drawn hangs under one host object,
 * whose component also drives `pump`. After `detach` the engine pointer is null, and loads, shows
 * and banner changes do nothing.
 */
#include "platform/adsdk/HouseNetwork.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/host/Host.h"
#include "platform/shaper/Shaper.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cmath>

namespace sahm::adsdk {

namespace {

const char* formatName(AdFormat format) {
    switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    }
    return "";
}

// Lays the keys present under `prefix` over `b`.
void overlay(HouseBehaviour& b, const std::string& prefix) {
    // A key that is absent leaves the value from the layer below. Times are given in milliseconds
    // and kept in seconds, with negatives raised to 0: 1500 becomes 1.5.
    const Settings& s = settings();
    if (s.has(prefix + "fill")) b.fill = s.getBool(prefix + "fill", b.fill);
    if (s.has(prefix + "fillMs")) b.fillSeconds = std::max(0, s.getInt(prefix + "fillMs")) / 1000.0;
    if (s.has(prefix + "show")) b.show = s.getBool(prefix + "show", b.show);
    if (s.has(prefix + "closeEarly")) b.closeEarly = s.getBool(prefix + "closeEarly", b.closeEarly);
    if (s.has(prefix + "reward")) b.reward = s.getBool(prefix + "reward", b.reward);
    if (s.has(prefix + "watchMs")) b.watchSeconds = std::max(0, s.getInt(prefix + "watchMs")) / 1000.0;
}

std::vector<HouseCard> cardsFromSettings() {
    const Settings& s = settings();
    std::vector<std::string> titles = s.getStringList("houseAds.titles");
    std::vector<std::string> links = s.getStringList("houseAds.links");
    std::vector<HouseCard> cards;
    for (size_t i = 0; i < links.size(); ++i) {
        std::string link = s.getString("links." + links[i]);
        // An entry without a link is dropped, but titles are matched by the position in the list,
        // so the cards after it keep their own titles.
        if (link.empty()) continue;
        cards.push_back({i < titles.size() ? titles[i] : std::string(), link});
    }
    return cards;
}

void stretch(GameObject& object) {
    object.transform.anchorMin = {0, 0};
    object.transform.anchorMax = {1, 1};
    object.transform.sizeDelta = {0, 0};
    object.transform.anchoredPosition = {0, 0};
}

// Runs the network's frame step and keeps what it draws above the scene.
class HouseAdHost : public ComponentOf<HouseAdHost> {
public:
    // Weak, so the host object does not keep the network alive; once the network is gone, `Update`
    // does nothing.
    std::weak_ptr<HouseNetwork> network;
    void Update() override {
        if (auto house = network.lock()) house->pump();
    }
};

}  // namespace

HouseNetwork::HouseNetwork(Engine& engine, CompletionQueue& queue)
    : engine_(&engine), queue_(queue), cards_(cardsFromSettings()) {
    if (cards_.empty()) Log::info("House ads: no card to promote (houseAds.links), every load will find no fill");
}

HouseNetwork::~HouseNetwork() = default;

void HouseNetwork::detach() {
    // Timers and shown ads hold shared references to their ads, so clearing them also lets those
    // ads go. No closing event is posted for a card that was up.
    engine_ = nullptr;
    timers_.clear();
    card_.reset();
    banners_.clear();
}

void HouseNetwork::setBehaviour(const std::string& adUnitId, const HouseBehaviour& behaviour) {
    units_[adUnitId] = behaviour;
}

void HouseNetwork::setBehaviour(AdFormat format, const HouseBehaviour& behaviour) { formats_[format] = behaviour; }

// Later layers win: general settings, format settings, format behaviour set in code, unit
// settings, unit behaviour set in code. The settings replace single values, but a behaviour set in
// code replaces the whole. With `fill` false set in code for banners and true in the settings of
// one unit, that unit still fills.
HouseBehaviour HouseNetwork::behaviourFor(AdFormat format, const std::string& adUnitId) const {
    HouseBehaviour b;
    overlay(b, "houseAds.");
    overlay(b, std::string("houseAds.") + formatName(format) + ".");
    if (auto it = formats_.find(format); it != formats_.end()) b = it->second;
    // An empty unit (no identifier set) behaves as its format does.
    if (!adUnitId.empty()) {
        overlay(b, "houseAds.units." + adUnitId + ".");
        if (auto it = units_.find(adUnitId); it != units_.end()) b = it->second;
    }
    return b;
}

void HouseNetwork::setCards(std::vector<HouseCard> cards) {
    cards_ = std::move(cards);
    nextCard_ = 0;
}


double HouseNetwork::now() const { return engine_ ? engine_->time().unscaledTime : 0; }

// The closure holds the ad, so it lives until its event has run even if the game has dropped it.
void HouseNetwork::post(const std::shared_ptr<Ad>& ad, std::function<void(Ad&)> event) {
    queue_.post([ad, event = std::move(event)] { event(*ad); });
}

void HouseNetwork::after(double seconds, const std::shared_ptr<Ad>& ad, std::function<void()> fire) {
    if (!engine_) return;
    // Called for its side effect: the host's component is what calls `pump`, and without it a
    // first timer would never fire.
    host();
    timers_.push_back({now() + seconds, ad, std::move(fire)});
}

void HouseNetwork::load(const std::shared_ptr<Ad>& ad, const AdRequest&) {
    // Settled when the load is asked for; a change made while it waits counts from the next load
    // on.
    HouseBehaviour behaviour = behaviourFor(ad->format(), ad->adUnitId());
    std::weak_ptr<HouseNetwork> self = weak_from_this();
    after(behaviour.fillSeconds, ad, [self, ad, behaviour] {
        if (auto house = self.lock()) house->answerLoad(ad, behaviour);
    });
}

void HouseNetwork::answerLoad(const std::shared_ptr<Ad>& ad, const HouseBehaviour& behaviour) {
    if (!behaviour.fill || cards_.empty()) {
        post(ad, [](Ad& a) { a.reportFailedToLoad({kErrorNoFill, "No fill"}); });
        return;
    }
    // Cards are dealt in turn: with three, loads get 0, 1, 2, then 0 again. The empty check above
    // keeps the remainder from dividing by zero. The ad gets a copy, so `setCards` does not alter
    // an ad already loaded.
    ad->networkData = std::make_shared<HouseCard>(cards_[nextCard_++ % cards_.size()]);
    std::weak_ptr<HouseNetwork> self = weak_from_this();
    post(ad, [self](Ad& a) {
        // Must come before the banner is placed, since visibility depends on `IsLoaded`. A
        // listener may also destroy the ad here, hence the check that follows.
        a.reportLoaded();
        // The banner shows itself once loaded, as a banner view does.
        if (a.format() != AdFormat::Banner || a.destroyed()) return;
        if (auto house = self.lock())
            house->bannerVisibilityChanged(std::static_pointer_cast<BannerView>(a.shared_from_this()));
    });
}

void HouseNetwork::show(const std::shared_ptr<Ad>& ad) {
    if (!engine_) return;
    // Checked before the ad is marked as shown, so an ad refused because another is up stays
    // loaded and can be shown later.
    if (card_) {
        post(ad, [](Ad& a) { a.reportFailedToShow({kErrorAlreadyShowing, "Another ad is on the screen"}); });
        return;
    }
    if (!ad->IsLoaded()) {
        post(ad, [](Ad& a) { a.reportFailedToShow({kErrorNotReady, "The ad is not loaded"}); });
        return;
    }
    // From here the ad is used up, even if the behaviour then makes the showing fail; it has to be
    // loaded again.
    ad->markShown();
    HouseBehaviour behaviour = behaviourFor(ad->format(), ad->adUnitId());
    if (!behaviour.show) {
        post(ad, [](Ad& a) { a.reportFailedToShow({kErrorShowFailed, "The card could not be shown"}); });
        return;
    }
    auto card = std::static_pointer_cast<HouseCard>(ad->networkData);
    // A loaded ad that carries no card data gets a blank card. The reward is decided now, and only
    // for the rewarded format.
    card_ = ShownCard{ad, card ? *card : HouseCard{}, {}, {}, now() + behaviour.watchSeconds,
                      ad->format() == AdFormat::Rewarded && behaviour.reward};
    buildCard(*card_);
    post(ad, [](Ad& a) { a.reportOpening(); });
    // The opening is posted before this, so the ad gets both an opening and a closing, without a
    // reward.
    if (behaviour.closeEarly) finishCard(false);
}

void HouseNetwork::closeCard() {
    // The close button works at any time, but leaving early forfeits the reward. A card opened at
    // 12 s with 5 s to watch closes at 17 s, so closing it at 15 s counts as not watched.
    if (card_) finishCard(now() >= card_->closesAt);
}

void HouseNetwork::finishCard(bool watched) {
    // Needs a card on the screen; callers check for one. It is moved out and the slot emptied, so
    // the next `show` is not refused.
    ShownCard shown = std::move(*card_);
    card_.reset();
    Destroy(shown.object);
    // Posted ahead of the closing, so a game that acts on the closing can already know of the
    // reward.
    if (watched && shown.rewardDue)
        post(shown.ad, [](Ad& a) { a.reportReward({"house", 1}); });
    post(shown.ad, [](Ad& a) { a.reportClosed(); });
}

void HouseNetwork::openCardLink() {
    if (card_) openLink(card_->card.link);
}

void HouseNetwork::openLink(const std::string& link) const {
    if (!link.empty()) sahm::host().openLink(link);
}

GameObject* HouseNetwork::cardOnScreen() const { return card_ ? card_->object.get() : nullptr; }

std::optional<HouseCard> HouseNetwork::cardShown() const {
    if (!card_) return std::nullopt;
    return card_->card;
}

std::vector<GameObject*> HouseNetwork::bannersOnScreen() const {
    std::vector<GameObject*> shown;
    // A hidden banner keeps its entry and its object, so being in the list is not enough: the
    // object must also be active.
    for (const ShownBanner& b : banners_)
        if (GameObject* o = b.object.get(); o && o->activeSelf()) shown.push_back(o);
    return shown;
}

void HouseNetwork::bannerVisibilityChanged(const std::shared_ptr<BannerView>& banner) {
    if (!engine_ || banner->destroyed()) return;
    auto it = std::find_if(banners_.begin(), banners_.end(), [&](const ShownBanner& b) { return b.banner == banner; });
    const bool visible = banner->IsLoaded() && !banner->hidden();
    if (it == banners_.end()) {
        // A banner hidden before it loaded gets no object until it is first shown; after that the
        // same object is only switched on and off.
        if (!visible) return;
        banners_.push_back({banner, {}});
        // Taken afresh because `push_back` may move the vector's storage and leave the old
        // iterator dangling.
        it = banners_.end() - 1;
        placeBanner(*it);
    }
    if (GameObject* o = it->object.get()) o->SetActive(visible);
}

void HouseNetwork::destroyed(Ad& ad) {
    // Drops a load still waiting, so its answer is never posted. Nothing is reported for the
    // banner or card removed below either, as a destroyed ad ignores reports.
    std::erase_if(timers_, [&](const Timer& t) { return t.ad.get() == &ad; });
    std::erase_if(banners_, [&](const ShownBanner& b) {
        if (b.banner.get() != &ad) return false;
        Destroy(b.object);
        return true;
    });
    if (card_ && card_->ad.get() == &ad) {
        Destroy(card_->object);
        card_.reset();
    }
}

void HouseNetwork::pump() {
    if (!engine_) return;
    const double t = now();
    // Timers may add timers; those wait for a later frame.
    std::vector<Timer> due;
    // Due timers are moved out before any runs, because firing one may add to `timers_` and
    // invalidate the iterator. The tiny slack lets a timer fire on its own frame despite
    // floating-point rounding. Those due together fire in the order they were added, not by due
    // time.
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->due <= t + 1e-9) {
            due.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    for (Timer& timer : due) timer.fire();

    if (card_) {
        if (t + 1e-9 >= card_->closesAt) {
            // Running out the time counts as watched, so the card closes by itself and any reward
            // due is given.
            finishCard(true);
        } else if (auto* text = card_->countdown ? card_->countdown->GetComponent<Text>() : nullptr) {
            text->text = countdownText(card_->closesAt - t);
        }
    }
    // Repeated every frame while something shows, since objects added to the scene later would
    // otherwise be drawn over the ads.
    if (card_ || !bannersOnScreen().empty()) host().SetAsLastSibling();
}

std::string HouseNetwork::countdownText(double secondsLeft) {
    // "Closes in N" (seconds), so the number does not stand alone.
    return shape("يغلق بعد " + std::to_string(static_cast<int>(std::ceil(secondsLeft))));
}

GameObject& HouseNetwork::host() {
    // Built on first need and reused. Callers must have checked `engine_`, which is dereferenced
    // below.
    if (GameObject* existing = host_.get()) return *existing;
    GameObject& object = engine_->create("HouseAds");
    stretch(object);
    object.AddComponent<HouseAdHost>().network = weak_from_this();
    // Keeps the host, and with it the timers' frame step, through a change of scene.
    DontDestroyOnLoad(object);
    host_ = object;
    return object;
}

void HouseNetwork::buildCard(ShownCard& shown) {
    std::weak_ptr<HouseNetwork> self = weak_from_this();
    GameObject& card = host().addChild("HouseCard");
    stretch(card);
    card.AddComponent<Image>().color = Color::rgba8(18, 24, 38, 235);
    // The whole card is the link's button. The texts on it turn `raycastTarget` off so that a tap
    // on them still reaches the button beneath.
    card.AddComponent<Button>().onClick.AddListener([self] {
        if (auto house = self.lock()) house->openCardLink();
    });

    GameObject& title = card.addChild("Title");
    title.transform.sizeDelta = {900, 400};
    title.transform.anchoredPosition = {0, 200};
    auto& titleText = title.AddComponent<Text>();
    titleText.text = shown.card.title;
    titleText.fontSize = 72;
    titleText.bestFit = true;
    titleText.raycastTarget = false;

    GameObject& countdown = card.addChild("Countdown");
    countdown.transform.sizeDelta = {700, 120};
    countdown.transform.anchoredPosition = {0, -300};
    auto& countdownText = countdown.AddComponent<Text>();
    countdownText.fontSize = 56;
    countdownText.raycastTarget = false;
    // Qualified because the local `countdownText` hides the method of that name.
    countdownText.text = HouseNetwork::countdownText(shown.closesAt - now());
    // Kept so `pump` can rewrite the number each frame.
    shown.countdown = countdown;

    // Added after the title and countdown so it lies above them and takes its own taps instead of
    // opening the link. Anchor and pivot are both the top right corner, which puts it 30 units in
    // from each edge.
    GameObject& close = card.addChild("Close");
    close.transform.anchorMin = close.transform.anchorMax = {1, 1};
    close.transform.pivot = {1, 1};
    close.transform.sizeDelta = {140, 140};
    close.transform.anchoredPosition = {-30, -30};
    close.AddComponent<Image>().color = Color::rgba8(255, 255, 255, 40);
    close.AddComponent<Button>().onClick.AddListener([self] {
        if (auto house = self.lock()) house->closeCard();
    });
    GameObject& cross = close.addChild("X");
    stretch(cross);
    auto& crossText = cross.AddComponent<Text>();
    crossText.text = "\u00D7";  // the multiplication sign: a cross that reads as "close" in any language
    crossText.fontSize = 96;
    crossText.raycastTarget = false;
    // The Arabic default face has no Latin letters: without this the cross is a blank box.
    crossText.font = "DejaVu Sans";

    shown.object = card;
    host().SetAsLastSibling();
}

void HouseNetwork::placeBanner(ShownBanner& shown) {
    const bool top = shown.banner->position() == AdPosition::Top;
    GameObject& banner = host().addChild("HouseBanner");
    // An anchored banner spans the screen's width, which a landscape window
    // makes wider than the size it was asked for.
    banner.transform.anchorMin = {0, top ? 1.0f : 0.0f};
    banner.transform.anchorMax = {1, top ? 1.0f : 0.0f};
    banner.transform.pivot = {0.5f, top ? 1.0f : 0.0f};
    // With the anchors at both sides, a width of 0 here means the full width of the parent; only
    // the height comes from the banner's size.
    banner.transform.sizeDelta = {0, shown.banner->size().height};
    banner.AddComponent<Image>().color = Color::rgba8(18, 24, 38, 255);
    auto card = std::static_pointer_cast<HouseCard>(shown.banner->networkData);
    std::string link = card ? card->link : std::string();
    std::weak_ptr<HouseNetwork> self = weak_from_this();
    // The link is copied into the listener, so a tap does not depend on the `ShownBanner` entry,
    // which may move within its vector.
    banner.AddComponent<Button>().onClick.AddListener([self, link] {
        if (auto house = self.lock()) house->openLink(link);
    });
    GameObject& title = banner.addChild("Title");
    stretch(title);
    auto& text = title.AddComponent<Text>();
    text.text = card ? card->title : std::string();
    text.fontSize = 44;
    text.bestFit = true;
    text.raycastTarget = false;
    shown.object = banner;
}

}  // namespace sahm::adsdk
