#include "flow/FirstSliser.h"

namespace sahm {

void FirstSliser::OnEnable() { StartCoroutine(fill()); }

Task FirstSliser::fill() {
    for (;;) {
        if (Text* text = LoadingInfo.get()) text->text = "Wait Please...";
        if (Slider* bar = slider.get()) bar->setValue(0);
        for (int step = 1; step <= 99; ++step) {
            co_await NextFrame{};
            if (Slider* bar = slider.get()) bar->setValue(float(step));
        }
        // A frame resting full before the bar starts again.
        co_await NextFrame{};
        co_await NextFrame{};
    }
}

}  // namespace sahm
