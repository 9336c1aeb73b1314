// The stage list's scroller: brings the first unfinished stage into view.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"

#include <vector>

namespace sahm {

class StageManager;

class ScrollMover : public ComponentOf<ScrollMover> {
public:
    // Room kept above the row brought into view.
    static constexpr float kRowMargin = 10;
    Ref<ScrollRect> scrollRect;
    ObjectRef contentPanel;
    std::vector<Ref<StageManager>> stageManagers;  // in list order
    Ref<StageManager> target;
    bool go = false;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Picks the stage after the last run of complete ones.
    void Later();
    // Moves the content so the target sits where the content's origin is.
    void scrollToTarget();
};

}  // namespace sahm
