// What every headless game instance in the tests starts from: the shipped
// settings with test ad units, and house ads that fill and play at once.
#pragma once

#include "platform/adsdk/HouseNetwork.h"
#include "platform/adsdk/MobileAds.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Settings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sahm::test {

// Hands everything to the house network and notes which ad units were shown.
class ShowNotingNetwork : public adsdk::AdNetwork {
public:
    explicit ShowNotingNetwork(std::shared_ptr<adsdk::HouseNetwork> house) : house(std::move(house)) {}
    std::vector<std::string> shown;
    std::shared_ptr<adsdk::HouseNetwork> house;

    void load(const std::shared_ptr<adsdk::Ad>& ad, const adsdk::AdRequest& request) override { house->load(ad, request); }
    void show(const std::shared_ptr<adsdk::Ad>& ad) override {
        shown.push_back(ad->adUnitId());
        house->show(ad);
    }
    void bannerVisibilityChanged(const std::shared_ptr<adsdk::BannerView>& banner) override {
        house->bannerVisibilityChanged(banner);
    }
    void destroyed(adsdk::Ad& ad) override { house->destroyed(ad); }
};

inline void loadTestSettings() {
    settings() = Settings::load(files::assetsFolder() + "/settings.json");
    settings().set("adUnits.interstitial", "inter");
    settings().set("adUnits.reward1", "r1");
    settings().set("adUnits.reward2", "r2");
    settings().set("adUnits.reward3", "r3");
}

// The engine's ads come from one house card; fills and watching both take no
// time unless `adjust` says otherwise.
inline std::shared_ptr<ShowNotingNetwork> installHouseAds(Engine& engine,
                                                          const std::function<void(adsdk::HouseNetwork&)>& adjust = {}) {
    auto house = std::make_shared<adsdk::HouseNetwork>(engine);
    house->setCards({{"Card", "https://example.com/card"}});
    for (adsdk::AdFormat f : {adsdk::AdFormat::Banner, adsdk::AdFormat::Interstitial, adsdk::AdFormat::Rewarded})
        house->setBehaviour(f, {.fillSeconds = 0, .watchSeconds = 0.5});
    if (adjust) adjust(*house);
    auto ads = std::make_shared<ShowNotingNetwork>(house);
    adsdk::useNetwork(engine, ads);
    return ads;
}

}  // namespace sahm::test
