#include "flow/ScrollMover.h"

#include "flow/Persistent.h"
#include "flow/StageManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Layout.h"

namespace sahm {

namespace {

Vec2 pivotPoint(const RectTransform& t) {
    return {t.worldRect.x + t.worldRect.width * t.pivot.x, t.worldRect.y + t.worldRect.height * t.pivot.y};
}

}  // namespace

void ScrollMover::OnEnable() {
    Persistent* state = Persistent::instance(engine());
    if (state && state->typeChabaka == Persistent::TypeChabaka::All)
        Invoke([this] { Later(); }, 1.0);
}

void ScrollMover::OnDisable() { target = nullptr; }

void ScrollMover::Later() {
    const auto stageAt = [this](int position) -> StageManager* {
        return position >= 0 && size_t(position) < stageManagers.size() ? stageManagers[position].get() : nullptr;
    };
    for (const Ref<StageManager>& ref : stageManagers) {
        StageManager* stage = ref.get();
        if (!stage || stage->ScoreValue != 100) continue;
        GameObject* nextObject = stage->NextLevels.get();
        StageManager* next = nextObject ? nextObject->GetComponent<StageManager>() : nullptr;
        if (!next) {
            target = Ref<StageManager>(stageAt(stage->target - 1));
            break;
        }
        if (next->ScoreValue != 100) {
            target = Ref<StageManager>(stageAt(next->target - 1));
            break;
        }
    }
    if (target) go = true;
}

void ScrollMover::Update() {
    if (!go) return;
    go = false;
    scrollToTarget();
}

void ScrollMover::scrollToTarget() {
    StageManager* stage = target.get();
    ScrollRect* scroll = scrollRect.get();
    GameObject* content = contentPanel.get();
    if (!stage || !scroll || !content) return;
    // The stages may have just been shown or hidden: place them before measuring.
    ui::layout(engine());
    const Vec2 origin = pivotPoint(content->transform);
    const Vec2 there = pivotPoint(stage->transform());
    // The target's whole row comes into view at the top: taken to the origin
    // by its middle, the upper half of the row would sit under the list's edge.
    const Rect& own = stage->transform().worldRect;
    const float rowTop = own.y + own.height + kRowMargin;
    scroll->scrollBy({origin.x - there.x, origin.y - rowTop});
    ui::layout(engine());
}

}  // namespace sahm
