// The base of every behaviour and widget attached to an object, and its lifecycle callbacks.
#pragma once

#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace sahm {

class Engine;
class GameObject;
struct RectTransform;

// Callbacks, all on the frame thread:
//   Awake        once, when the object is first active in the hierarchy
//   OnEnable     each time the component becomes active and enabled
//   Start        once, before its first Update, after everything created with it
//                (the same scene load or Instantiate) has had Awake/OnEnable
//   Update       each frame; FixedUpdate each fixed step (0.02 s of game time)
//   OnDisable    each time it stops being active and enabled, and before destruction
//   OnDestroy    once, when destroyed, if it ever had Awake
// Derive from ComponentOf<YourType>, not from Component, so Instantiate can copy it.
class Component {
public:
    virtual ~Component();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // A copy made with the current field values; the copy is not attached.
    virtual std::unique_ptr<Component> clone() const = 0;

    GameObject& gameObject() const { return *owner_; }
    RectTransform& transform() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    // Disabling calls OnDisable and stops Update; routines and delayed calls go on.
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Runs the routine at once up to its first wait. Refused (with a warning) while
    // the object is inactive. The routine stops when the object is deactivated or
    // destroyed.
    Coroutine StartCoroutine(Task task);
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();

    // Calls `call` after `seconds` of game time, even while the object is inactive,
    // unless cancelled or this component is destroyed first. Returns an id for
    // CancelInvoke.
    std::uint64_t Invoke(std::function<void()> call, double seconds);
    void CancelInvoke(std::uint64_t id);
    void CancelInvoke();
    bool IsInvoking() const;

protected:
    Component() = default;
    // A copy keeps the settings (the enabled flag), never the lifecycle state.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;

private:
    friend class GameObject;
    friend class Engine;
    friend std::uint32_t detail::slotOf(const Component*);
    friend GameObject* detail::ownerOf(const Component*);

    GameObject* owner_ = nullptr;
    std::uint32_t slot_ = detail::noSlot;
    bool enabled_ = true;
    bool awoken_ = false;
    bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool destroying_ = false;
    bool destroyQueued_ = false;
};

// Gives a component the copying Instantiate needs: its copy constructor, which
// copies handles (ObjectRef, Ref<T>) with remapping into the new copy. A family
// of widgets derives each member from its own ComponentOf, naming the shared
// base second (`struct Button : ComponentOf<Button, Selectable>`), so a copy is
// never cut down to the base. A component holding something uncopyable writes
// its own copy constructor.
template <class Derived, class Base = Component>
class ComponentOf : public Base {
public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }

protected:
    ComponentOf() = default;
    ComponentOf(const ComponentOf&) = default;
};

}  // namespace sahm
