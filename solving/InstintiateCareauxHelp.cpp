// The board's hint controls: the question-picking panel and the interstitial.
#include "board/InstintiateCareaux.h"

#include "ads/AdManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sahm {

void InstintiateCareaux::HelpOu() {
    Log::info("her");
    if (GameObject* panel = AideOuPanel.get()) panel->SetActive(true);
    Invoke([this] { CloseHelpOu(); }, 3.0);
}

void InstintiateCareaux::CloseHelpOu() {
    if (GameObject* panel = AideOuPanel.get()) panel->SetActive(false);
}

void InstintiateCareaux::Ads() {
    if (AdManager* ads = AdManager::instance(engine())) ads->ShowInterstitialAd();
}

}  // namespace sahm
