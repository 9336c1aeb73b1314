// Easing curves: how a tween's progress from 0 to 1 maps to the share of the way travelled.
#pragma once

namespace sahm::tween {

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
    // A pop that overshoots, swings back and settles, like a weight on a spring.
    Spring,
};

// The share of the way travelled at `progress` (clamped to 0..1). Every curve
// gives 0 at 0 and 1 at 1; back, elastic and spring pass beyond 1 on the way.
float ease(Ease curve, float progress);

}  // namespace sahm::tween
