// What an ad load asks for and what the network answers with: request, size, position, error, reward.
#pragma once

#include <string>
#include <vector>

namespace sahm::adsdk {

enum class AdFormat { Banner, Interstitial, Rewarded };

struct AdRequest {
    std::vector<std::string> keywords;  // targeting hints; a network may ignore them
};

// Canvas units.
struct AdSize {
    float width = 0;
    float height = 0;

    // The banner size a phone held upright gets at `width`: the classic 320 x 50
    // proportions, never taller than a seventh of the screen's height.
    static AdSize anchoredAdaptivePortrait(float width, float screenHeight);
};

enum class AdPosition { Top, Bottom };

struct AdError {
    int code = 0;
    std::string message;
};

// Error codes the networks report.
inline constexpr int kErrorNoFill = 3;
inline constexpr int kErrorNotReady = 4;
inline constexpr int kErrorShowFailed = 5;
inline constexpr int kErrorAlreadyShowing = 6;

struct Reward {
    std::string type;
    double amount = 0;
};

}  // namespace sahm::adsdk
