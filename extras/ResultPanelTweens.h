// What the result panels share: the title pop that opens them, the stars, and the instant resets.
#pragma once

#include "platform/engine/Handles.h"
#include "platform/engine/RectTransform.h"

#include <functional>
#include <initializer_list>

namespace sahm::resultPanel {

// The colour wheel turns for ever while the title pops to 1.5, moves to
// `titlePlace` and settles at scale 1; `levelComplete` runs when the pop ends,
// 2.5 s after the call.
void titlePop(const ObjectRef& colorWheel, const ObjectRef& title, Vec2 titlePlace, std::function<void()> levelComplete);

// Each star pops to scale 1 over 2 s, a tenth of a second after the one before.
void starsPop(std::initializer_list<ObjectRef> stars);

// The back panel slides into place, then `then` runs.
void slideBackPanel(const ObjectRef& backPanel, Vec2 place, std::function<void()> then);

// At once, for the resets: stop the object's tweens so none of them undoes
// the reset later, then set the value.
void show(const ObjectRef& object, bool visible);
void scaleNow(const ObjectRef& object, float scale);
void moveNow(const ObjectRef& object, Vec2 place);

}  // namespace sahm::resultPanel
