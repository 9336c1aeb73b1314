/*
 * Animates object properties and plain values, one step per frame. The public functions go through
 * start, which fills a Running record and hands it to the Runner held in the engine's state.
 * Runner::add either finishes the tween inside the call or queues it and makes sure a TweenDriver
 * exists. The driver's Update calls tick, where step turns elapsed time into an eased share of the
 * way and apply writes the result. Cancelling only marks a record as over; tick is what removes
 * it.
 */
#include "platform/tween/Tween.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace sahm::tween {

namespace {

// Absorbs the rounding of frame times summed in doubles, so a tween of 0.9 s
// stepped in tenths ends on the ninth frame, as the engine's own timers do.
constexpr double timeSlack = 1e-6;

enum class Kind { Scale, Move, Rotate, Alpha, Value };

struct Running {
    TweenId id = 0;
    Kind kind = Kind::Value;
    ObjectRef object;
    Vec2 from, to;  // x only for rotation, alpha and values
    bool started = false;
    // Read from the clock that options.ignoreTimeScale selects; step must subtract it from that
    // same clock.
    double calledAt = 0;
    double seconds = 0;
    Options options;
    std::function<void(float)> onUpdate;
    bool over = false;
};

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Looks for a CanvasGroup before a Graphic, in the same order as setAlpha, so a fade starts from
// the very value it will write.
float currentAlpha(GameObject& object) {
    if (auto* group = object.GetComponent<CanvasGroup>()) return group->alpha;
    if (auto* graphic = object.GetComponent<Graphic>()) return graphic->color.a;
    return 1;
}

void setAlpha(GameObject& object, float a) {
    if (auto* group = object.GetComponent<CanvasGroup>())
        group->alpha = a;
    else if (auto* graphic = object.GetComponent<Graphic>())
        graphic->color.a = a;
}

// Reads the start value; rotations keep their turn in `to` and add it to `from`.
void capture(Running& r, GameObject* object) {
    switch (r.kind) {
    case Kind::Scale: r.from = object->transform.localScale; break;
    case Kind::Move: r.from = object->transform.anchoredPosition; break;
    case Kind::Rotate: r.from.x = object->transform.localRotation; break;
    case Kind::Alpha: r.from.x = currentAlpha(*object); break;
    case Kind::Value: break;
    }
}

// A share outside 0..1 is not clamped here, which lets overshooting curves work: from 0 to 10 at
// share 1.1 writes 11.
void apply(Running& r, GameObject* object, float share) {
    switch (r.kind) {
    case Kind::Scale: object->transform.localScale = {lerp(r.from.x, r.to.x, share), lerp(r.from.y, r.to.y, share)}; break;
    case Kind::Move: object->transform.anchoredPosition = {lerp(r.from.x, r.to.x, share), lerp(r.from.y, r.to.y, share)}; break;
    case Kind::Rotate: object->transform.localRotation = r.from.x + r.to.x * share; break;
    case Kind::Alpha: setAlpha(*object, lerp(r.from.x, r.to.x, share)); break;
    case Kind::Value:
        if (r.onUpdate) r.onUpdate(lerp(r.from.x, r.to.x, share));
        break;
    }
}

class Runner;

// Ticks the engine's tweens once per frame; it lives on an object of its own
// that every scene load keeps.
class TweenDriver : public ComponentOf<TweenDriver> {
public:
    void Update() override;
};

class Runner {
public:
    // The object must be alive, as start has checked; it is dereferenced here without a test.
    TweenId add(Running running) {
        GameObject* object = running.object.get();
        Engine& engine = object->engine();
        running.calledAt = now(engine, running.options.ignoreTimeScale);
        if (running.seconds <= 0 && running.options.delay <= 0) {
            // Captured even though the tween ends at once, because a rotation needs its start: at
            // 30 degrees with a turn of 90 it lands on 120.
            capture(running, object);
            apply(running, object, 1);
            if (running.options.onComplete) running.options.onComplete();
            return 0;
        }
        running.id = nextId_++;
        ensureDriver(engine);
        tweens_.push_back(std::make_unique<Running>(std::move(running)));
        return tweens_.back()->id;
    }

    void tick(Engine& engine) {
        std::erase_if(tweens_, [](const auto& r) { return r->over; });
        // Tweens started by a completion during this pass wait for the next frame.
        const size_t count = tweens_.size();
        // Goes by index because a callback may start a tween, and the push_back can reallocate the
        // vector. The Running itself sits behind a unique_ptr, so the reference held during step
        // stays valid.
        for (size_t i = 0; i < count; ++i) {
            Running& r = *tweens_[i];
            if (!r.over) step(engine, r);
        }
        std::erase_if(tweens_, [](const auto& r) { return r->over; });
    }

    // Marks instead of erasing, since a callback may cancel while tick is walking the list;
    // erasing would shift the indices and destroy the record in use.
    void cancel(const GameObject* object) {
        for (auto& r : tweens_)
            if (r->object.get() == object) r->over = true;
    }

    void cancel(TweenId id) {
        for (auto& r : tweens_)
            if (r->id == id) r->over = true;
    }

    bool running(const GameObject* object) const {
        for (const auto& r : tweens_)
            if (!r->over && r->object.get() == object) return true;
        return false;
    }

    bool running(TweenId id) const {
        // A destroyed object's tween is marked over only at its next step, so the handle is
        // checked as well.
        for (const auto& r : tweens_)
            if (!r->over && r->id == id) return r->object.get() != nullptr;
        return false;
    }

private:
    static double now(const Engine& engine, bool realTime) {
        return realTime ? engine.time().unscaledTime : engine.time().time;
    }

    void ensureDriver(Engine& engine) {
        if (driver_) return;
        GameObject& host = engine.create("Tweens");
        host.AddComponent<TweenDriver>();
        DontDestroyOnLoad(host);
        driver_ = host;
    }

    static void step(Engine& engine, Running& r) {
        GameObject* object = r.object.get();
        if (!object) {
            r.over = true;
            return;
        }
        // Measured from the call rather than summed from frame lengths, so a long frame skips
        // ahead and no error builds up. It is negative while the delay lasts.
        const double active = now(engine, r.options.ignoreTimeScale) - r.calledAt - r.options.delay;
        if (active + timeSlack < 0) return;
        // The flag keeps later frames from taking the already moved value as the start.
        if (!r.started) {
            capture(r, object);
            r.started = true;
        }
        const Options& o = r.options;
        const bool repeats = o.loop != Loop::Once;
        const bool forever = repeats && o.loops <= 0;
        const double passes = repeats ? (forever ? INFINITY : o.loops) : 1;
        // Index of the current pass, counted from 0: with 2 seconds per pass, 3.5 active seconds
        // give pass 1. A zero duration counts as all passes done, which also avoids dividing by
        // zero.
        double pass = r.seconds > 0 ? std::floor((active + timeSlack) / r.seconds) : passes;
        if (pass >= passes) {
            // The last pass of a ping-pong with an even count ends where it began.
            bool back = o.loop == Loop::PingPong && static_cast<long long>(passes) % 2 == 0;
            // Writes the exact end value even when the frame came late. A ping-pong of 2 passes
            // ends at share 0, one of 3 passes at share 1.
            apply(r, object, ease(o.ease, back ? 0.0f : 1.0f));
            // Set before the completion runs, so the callback already sees this tween as finished.
            r.over = true;
            if (o.onComplete) o.onComplete();
            return;
        }
        // The slack may count a pass a hair early, which makes the difference slightly negative;
        // the clamp brings it back to 0.
        double progress = std::clamp((active - pass * r.seconds) / r.seconds, 0.0, 1.0);
        // Odd passes run backwards: 3.5 active seconds of a 2 second ping-pong are 0.75 into pass
        // 1, so progress becomes 0.25.
        if (o.loop == Loop::PingPong && static_cast<long long>(pass) % 2 == 1) progress = 1 - progress;
        apply(r, object, ease(o.ease, static_cast<float>(progress)));
    }

    std::vector<std::unique_ptr<Running>> tweens_;
    // Starts at 1 because 0 stands for no tween; cancel and isTweening by id ignore 0.
    TweenId nextId_ = 1;
    ObjectRef driver_;
};

void TweenDriver::Update() { engine().state<Runner>().tick(engine()); }

// A negative duration is treated as 0. The from argument matters only for Kind::Value, since
// capture overwrites it for the other kinds.
TweenId start(Kind kind, const ObjectRef& object, Vec2 to, double seconds, Options options,
              std::function<void(float)> onUpdate = {}, Vec2 from = {}) {
    GameObject* target = object.get();
    if (!target) return 0;
    Running r;
    r.kind = kind;
    r.object = object;
    r.from = from;
    r.to = to;
    r.seconds = seconds > 0 ? seconds : 0;
    r.options = std::move(options);
    r.onUpdate = std::move(onUpdate);
    return target->engine().state<Runner>().add(std::move(r));
}

}  // namespace

TweenId scale(const ObjectRef& object, Vec2 to, double seconds, Options options) {
    return start(Kind::Scale, object, to, seconds, std::move(options));
}

TweenId scale(const ObjectRef& object, float to, double seconds, Options options) {
    return start(Kind::Scale, object, {to, to}, seconds, std::move(options));
}

TweenId moveLocal(const ObjectRef& object, Vec2 to, double seconds, Options options) {
    return start(Kind::Move, object, to, seconds, std::move(options));
}

// The target holds the turn, not the final angle; apply adds it to the captured rotation, so turns
// beyond 360 degrees are carried out in full.
TweenId rotateAround(const ObjectRef& object, float degrees, double seconds, Options options) {
    return start(Kind::Rotate, object, {degrees, 0}, seconds, std::move(options));
}

TweenId alpha(const ObjectRef& object, float to, double seconds, Options options) {
    return start(Kind::Alpha, object, {to, 0}, seconds, std::move(options));
}

TweenId value(const ObjectRef& owner, float from, float to, double seconds, std::function<void(float)> onUpdate,
              Options options) {
    return start(Kind::Value, owner, {to, 0}, seconds, std::move(options), std::move(onUpdate), {from, 0});
}

void cancel(const ObjectRef& object) {
    if (GameObject* target = object.get()) target->engine().state<Runner>().cancel(target);
}

void cancel(Engine& engine, TweenId id) {
    if (id) engine.state<Runner>().cancel(id);
}

bool isTweening(const ObjectRef& object) {
    GameObject* target = object.get();
    return target && target->engine().state<Runner>().running(target);
}

bool isTweening(Engine& engine, TweenId id) { return id && engine.state<Runner>().running(id); }

}  // namespace sahm::tween
