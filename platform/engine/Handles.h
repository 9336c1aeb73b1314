// Handles to objects and components that read as none once their target is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>

namespace sahm {

class GameObject;
class Component;

// A reference to an object. Copied while a template is being instantiated, a
// handle to an object inside that template becomes a handle to the copy's own
// object, so components, listener lists and lambdas that hold handles need no
// copying code of their own. Raw pointers (and a captured `this`) are copied as
// they are and keep pointing at the template.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(GameObject* object);
    ObjectRef(GameObject& object);
    ObjectRef(const ObjectRef& other);
    ObjectRef& operator=(const ObjectRef& other);
    ObjectRef(ObjectRef&&) noexcept = default;
    ObjectRef& operator=(ObjectRef&&) noexcept = default;

    // The object, or nullptr once it has been destroyed (or was never set).
    GameObject* get() const { return target_.lock().get(); }
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.get() == b.get(); }
    friend bool operator==(const ObjectRef& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    std::weak_ptr<GameObject> target_;
};

namespace detail {
// Slot `index` of the object's components, or nullptr when the object is gone or
// the component in that slot was destroyed.
Component* componentAt(const GameObject* object, std::uint32_t index);
GameObject* ownerOf(const Component* component);
std::uint32_t slotOf(const Component* component);
inline constexpr std::uint32_t noSlot = UINT32_MAX;

using CloneMap = std::unordered_map<const GameObject*, std::weak_ptr<GameObject>>;

// While one lives on this thread, handles copied to objects of the map come out
// as handles to their copies.
class CloneScope {
public:
    explicit CloneScope(const CloneMap& map);
    ~CloneScope();
    CloneScope(const CloneScope&) = delete;
    CloneScope& operator=(const CloneScope&) = delete;

private:
    const CloneMap* previous_;
};
}  // namespace detail

// A reference to a component, kept as its object plus its slot on that object:
// a slot is never reused, and a copy of an object keeps the slots of the
// original, so the handle follows its object when a template is copied.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* component) {
        if (component) {
            object_ = detail::ownerOf(component);
            slot_ = detail::slotOf(component);
        }
    }
    Ref(T& component) : Ref(&component) {}
    template <class U>
        requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
    Ref(const Ref<U>& other) : object_(other.gameObject()), slot_(other.slot()) {}

    // The component, or nullptr once it or its object has been destroyed.
    T* get() const { return static_cast<T*>(detail::componentAt(object_.get(), slot_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // The object the component sits on (none once that is destroyed).
    const ObjectRef& gameObject() const { return object_; }
    std::uint32_t slot() const { return slot_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    ObjectRef object_;
    std::uint32_t slot_ = detail::noSlot;
};

}  // namespace sahm
