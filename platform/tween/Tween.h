// Tweens on objects: scale, local move, rotation about the view axis, fade, and plain values, in game time.
#pragma once

#include "platform/engine/Handles.h"
#include "platform/engine/RectTransform.h"
#include "platform/tween/Easing.h"

#include <cstdint>
#include <functional>

namespace sahm {
class Engine;
}

namespace sahm::tween {

enum class Loop {
    Once,
    Restart,   // each pass starts again from where the first one started
    PingPong,  // passes alternate: there, back, there...
};

struct Options {
    double delay = 0;  // seconds before the tween starts; its start value is read then
    Ease ease = Ease::Linear;
    Loop loop = Loop::Once;
    int loops = 0;  // passes of a Restart or PingPong tween; 0 or less repeats forever
    bool ignoreTimeScale = false;  // count real time instead of game time
    // Runs when the last pass ends; never for a cancelled tween, a tween that
    // repeats forever, or one whose object was destroyed first.
    std::function<void()> onComplete = {};
};

// 0 for a tween that did not start (no object) or ended at once.
using TweenId = std::uint64_t;

// Every tween is driven by the frame loop of the object's engine and keeps
// running while the object is inactive. A duration of 0 with no delay sets
// the value (and runs the completion) at once, inside the call. Several tweens
// on one value each write it every frame, the latest started last.
TweenId scale(const ObjectRef& object, Vec2 to, double seconds, Options options = {});
TweenId scale(const ObjectRef& object, float to, double seconds, Options options = {});
TweenId moveLocal(const ObjectRef& object, Vec2 to, double seconds, Options options = {});
// Turns by `degrees` (counter-clockwise when positive) from the angle the object
// has when the tween starts.
TweenId rotateAround(const ObjectRef& object, float degrees, double seconds, Options options = {});
// The object's CanvasGroup alpha when it has one, else the alpha of its graphic's colour.
TweenId alpha(const ObjectRef& object, float to, double seconds, Options options = {});
// A plain value handed to `onUpdate` each frame; `owner` gives the engine and
// is what cancel(owner) stops.
TweenId value(const ObjectRef& owner, float from, float to, double seconds, std::function<void(float)> onUpdate,
              Options options = {});

// Stops every tween of the object where it stands, without completion calls.
void cancel(const ObjectRef& object);
void cancel(Engine& engine, TweenId id);
// A tween of the object is waiting for its delay or running.
bool isTweening(const ObjectRef& object);
bool isTweening(Engine& engine, TweenId id);

}  // namespace sahm::tween
