#include "platform/tween/Easing.h"

// tweeny uses the fixed-width integer types without including their header.
#include <cstdint>
#include <tweeny.h>

#include <algorithm>
#include <cmath>

namespace sahm::tween {

namespace {

template <class Curve>
float run(const Curve&, float p) {
    return Curve::template run<float>(p, 0.0f, 1.0f);
}

// An under-damped spring released at 0 towards 1: it overshoots by about a
// sixth, swings back and has settled by the end. The last term removes the
// little swing that would remain at 1, so the tween lands exactly.
float spring(float p) {
    constexpr double damping = 0.5;
    constexpr double stiffness = 12.0;  // natural frequency, radians per unit of progress
    const double damped = stiffness * std::sqrt(1 - damping * damping);
    auto free = [&](double t) {
        double decay = std::exp(-damping * stiffness * t);
        return 1 - decay * (std::cos(damped * t) + damping * stiffness / damped * std::sin(damped * t));
    };
    return static_cast<float>(free(p) - p * (free(1) - 1));
}

}  // namespace

float ease(Ease curve, float progress) {
    const float p = std::clamp(progress, 0.0f, 1.0f);
    if (p <= 0) return 0;
    if (p >= 1) return 1;
    using E = tweeny::easing;
    switch (curve) {
    case Ease::Linear: return run(E::linear, p);
    case Ease::InQuad: return run(E::quadraticIn, p);
    case Ease::OutQuad: return run(E::quadraticOut, p);
    case Ease::InOutQuad: return run(E::quadraticInOut, p);
    case Ease::InCubic: return run(E::cubicIn, p);
    case Ease::OutCubic: return run(E::cubicOut, p);
    case Ease::InOutCubic: return run(E::cubicInOut, p);
    case Ease::InQuart: return run(E::quarticIn, p);
    case Ease::OutQuart: return run(E::quarticOut, p);
    case Ease::InOutQuart: return run(E::quarticInOut, p);
    case Ease::InQuint: return run(E::quinticIn, p);
    case Ease::OutQuint: return run(E::quinticOut, p);
    case Ease::InOutQuint: return run(E::quinticInOut, p);
    case Ease::InSine: return run(E::sinusoidalIn, p);
    case Ease::OutSine: return run(E::sinusoidalOut, p);
    case Ease::InOutSine: return run(E::sinusoidalInOut, p);
    case Ease::InExpo: return run(E::exponentialIn, p);
    case Ease::OutExpo: return run(E::exponentialOut, p);
    case Ease::InOutExpo: return run(E::exponentialInOut, p);
    case Ease::InCirc: return run(E::circularIn, p);
    case Ease::OutCirc: return run(E::circularOut, p);
    case Ease::InOutCirc: return run(E::circularInOut, p);
    case Ease::InBack: return run(E::backIn, p);
    case Ease::OutBack: return run(E::backOut, p);
    case Ease::InOutBack: return run(E::backInOut, p);
    case Ease::InElastic: return run(E::elasticIn, p);
    case Ease::OutElastic: return run(E::elasticOut, p);
    case Ease::InOutElastic: return run(E::elasticInOut, p);
    case Ease::InBounce: return run(E::bounceIn, p);
    case Ease::OutBounce: return run(E::bounceOut, p);
    case Ease::InOutBounce: return run(E::bounceInOut, p);
    case Ease::Spring: return spring(p);
    }
    return p;
}

}  // namespace sahm::tween
