/*
 * Each frame turns the connection and the ad state into one of three looks: hidden when online
 * with no ad ready, visible but not pressable with the NoInternet picture when offline, pressable
 * with Sd otherwise. RequestAide asks the ad manager again instead of relying on what the last
 * frame saw.
 */
#include "solving/AideManager.h"

#include "ads/AdManager.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/ui/Controls.h"

namespace sahm {

namespace {

bool anyRewardedReady(const AdManager* ads) {
    return ads && ads->nextReadyAd(false) != AdManager::AdChoice::None;
}

}  // namespace

void AideManager::Update() {
    GameObject* button = Aide.get();
    const bool online = host().deviceConnected();
    available_ = false;
    if (online) {
        if (!anyRewardedReady(AdManager::instance(engine()))) {
            if (button) button->SetActive(false);
            return;
        }
        available_ = true;
    }
    if (!button) return;
    button->SetActive(true);
    Demarage::show(ChildAide, available_);
    if (auto* picture = button->GetComponent<Image>()) picture->sprite = available_ ? Sd : NoInternet;
    if (auto* control = button->GetComponent<Button>()) control->interactable = available_;
}

void AideManager::RequestAide() {
    AdManager* ads = AdManager::instance(engine());
    const AdManager::AdChoice choice = ads ? ads->nextReadyAd(false) : AdManager::AdChoice::None;
    // An ad ready a moment ago may be gone by now; leaving here keeps the panel closed and the
    // hint unarmed.
    if (choice == AdManager::AdChoice::None) return;
    Demarage::show(AideOuPanel, true);
    // Armed before the ad is shown, whatever becomes of it.
    Demarage::shared(engine()).PlayerWhantHelp = true;
    ads->show(choice);
}

}  // namespace sahm
