/*
 * Moves an object in a straight line to its target while go is set. Each fixed step measures the
 * gap between the two pivots, advances by speed times the step's time and clears go on arrival.
 */
#include "extras/BenificesScipte.h"

#include "flow/Demarage.h"
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace sahm {

namespace {

Vec2 pivotPoint(const RectTransform& t) {
    return {t.worldRect.x + t.worldRect.width * t.pivot.x, t.worldRect.y + t.worldRect.height * t.pivot.y};
}

}  // namespace

void BenificesScipte::Awake() { oldpos = transform().anchoredPosition; }

void BenificesScipte::Start() { source = Ref<AudioSource>(GetComponent<AudioSource>()); }

void BenificesScipte::FixedUpdate() {
    step = speed * float(engine().time().deltaTime);
    // Runs before the go check, so the sound setting is followed even while the object rests.
    if (AudioSource* s = source.get()) s->setEnabled(Demarage::shared(engine()).Sound == 0);
    GameObject* goal = target.get();
    if (!go || !goal) return;
    RectTransform& self = transform();
    // Positions as the last layout placed them; several steps of one frame keep
    // them current below, since layout only runs once the frame's steps are done.
    const Vec2 here = pivotPoint(self);
    const Vec2 there = pivotPoint(goal->transform);
    const float dx = there.x - here.x, dy = there.y - here.y;
    const float left = std::hypot(dx, dy);
    // Capped at the distance left, so the object never overshoots: a step of 5 with 3 left moves
    // 3.
    const float moved = std::min(step, left);
    const Vec2 parentScale = gameObject().parent() ? gameObject().parent()->transform.worldScale : Vec2{1, 1};
    if (left > 0 && moved > 0 && parentScale.x != 0 && parentScale.y != 0) {
        const float wx = dx / left * moved, wy = dy / left * moved;
        // The anchored position is in the parent's units: 10 world units under a parent scaled by
        // 2 add 5 here, while worldRect takes the full 10.
        self.anchoredPosition.x += wx / parentScale.x;
        self.anchoredPosition.y += wy / parentScale.y;
        self.worldRect.x += wx;
        self.worldRect.y += wy;
    }
    if (moved >= left) go = false;
}

}  // namespace sahm
