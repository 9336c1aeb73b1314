/*
 * Passes a component's requests on to the engine of its object: enabling, routines and delayed
 * calls. Delayed calls sit in one engine-wide list, each tagged with its component, so cancelling
 * and querying filter by owner.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sahm {

Component::~Component() = default;

RectTransform& Component::transform() const { return owner_->transform; }
Engine& Component::engine() const { return owner_->engine(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The owner test comes first because engine() goes through owner_. On a detached component, on
    // a template or during building, only the flag is stored.
    if (owner_ && !owner_->template_ && !engine().building()) engine().syncComponent(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && !owner_->template_ && owner_->activeInHierarchy();
}

Coroutine Component::StartCoroutine(Task task) { return engine().startRoutine(*this, std::move(task)); }

void Component::StopCoroutine(const Coroutine& routine) { engine().stopRoutine(*this, routine.id()); }

void Component::StopAllCoroutines() { engine().stopRoutinesOf(*this); }

std::uint64_t Component::Invoke(std::function<void()> call, double seconds) {
    Engine& e = engine();
    if (owner_->template_ || destroying_) {
        Log::warning("Invoke refused: \"" + owner_->name + "\" is a template or being destroyed");
        return 0;
    }
    std::uint64_t id = e.nextCallId_++;
    // A delay of zero or less is due at the current game time: at 10.0, a delay of 2.5 gives 12.5
    // and -1 gives 10.0.
    e.delayedCalls_.push_back({id, this, e.time_.time + (seconds > 0 ? seconds : 0), e.time_.frameCount,
                               std::move(call)});
    return id;
}

void Component::CancelInvoke(std::uint64_t id) {
    // The owner must match as well, so one component cannot cancel another's call by its id.
    std::erase_if(engine().delayedCalls_, [&](const auto& c) { return c.id == id && c.owner == this; });
}

void Component::CancelInvoke() {
    std::erase_if(engine().delayedCalls_, [&](const auto& c) { return c.owner == this; });
}

bool Component::IsInvoking() const {
    for (const auto& c : engine().delayedCalls_)
        if (c.owner == this) return true;
    return false;
}

}  // namespace sahm
