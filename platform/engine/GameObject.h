// An object of the scene tree: name, active flag, parent and children, rectangle, components.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/engine/RectTransform.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace sahm {

class Engine;

namespace detail {

// GetComponent runs for every object of every frame (layout, taps, drawing),
// and dynamic_cast walks the class tree comparing type names at each step. Its
// answer is the same for every component of one dynamic type, so it is kept,
// for each wanted type, as the shift from the Component to the T (or "not a
// T"). Answers are made once and never change; a slot taken by another type
// leaves the newcomer to dynamic_cast.
struct CastAnswer {
    const std::type_info* type;
    std::ptrdiff_t shift;
    bool fits;
};

template <class T>
T* componentCast(Component* component) {
    if (!component) return nullptr;  // the empty slot of a destroyed component
    constexpr size_t kSlots = 128;
    static std::atomic<const CastAnswer*> answers[kSlots];
    const std::type_info* type = &typeid(*component);
    const auto key = reinterpret_cast<std::uintptr_t>(type) * UINT64_C(0x9E3779B97F4A7C15);
    std::atomic<const CastAnswer*>& slot = answers[key >> 57];
    char* base = reinterpret_cast<char*>(component);
    if (const CastAnswer* known = slot.load(std::memory_order_acquire); known && known->type == type)
        return known->fits ? reinterpret_cast<T*>(base + known->shift) : nullptr;
    T* found = dynamic_cast<T*>(component);
    if (!slot.load(std::memory_order_relaxed)) {
        auto* answer = new CastAnswer{type, found ? reinterpret_cast<char*>(found) - base : 0, found != nullptr};
        const CastAnswer* none = nullptr;
        if (!slot.compare_exchange_strong(none, answer, std::memory_order_acq_rel)) delete answer;
    }
    return found;
}

}  // namespace detail

// Objects are made by Engine::create, GameObject::addChild, Instantiate and the
// template builders, and owned by their parent (or by the engine when at the
// root); hold them through ObjectRef.
class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    RectTransform transform;

    Engine& engine() const { return *engine_; }

    void SetActive(bool active);
    bool activeSelf() const { return activeSelf_; }
    // Itself and every ancestor active, and its destruction not begun. Inside a
    // template it reads as it will in a copy, so queries on a template find
    // what a copy would.
    bool activeInHierarchy() const;

    // Part of a template (kept by Resources, outside every scene): it never gets
    // callbacks, routines or delayed calls.
    bool isTemplate() const;
    // Kept when another scene loads (see DontDestroyOnLoad).
    bool keptAcrossLoads() const;

    GameObject* parent() const { return parent_; }
    // Moves the object under `parent` (none: to the root of the scene), as the
    // last child. With worldPositionStays, position, size and scale are adjusted
    // so the object stays where layout last placed it.
    void SetParent(ObjectRef parent, bool worldPositionStays = true);
    GameObject& root();

    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t index) const;
    // A descendant by name path, "Panel/Button", active or not; nullptr when absent.
    GameObject* Find(std::string_view path) const;
    size_t siblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // A new active child, last among the children.
    GameObject& addChild(std::string name);

    // Adds a component and, when the object is active in the hierarchy and no
    // scene is being built, runs its Awake and OnEnable at once.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        attach(std::move(component));
        return added;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* found = detail::componentCast<T>(c.get())) return found;
        return nullptr;
    }

    // Searches this object first, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* found = GetComponent<T>()) return found;
        for (const auto& child : children_)
            if (auto* found = child->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }

    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        collect(found, includeInactive);
        return found;
    }

    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* found = o->GetComponent<T>()) return found;
        return nullptr;
    }

    // In slot order; a destroyed component leaves an empty slot behind.
    std::span<const std::unique_ptr<Component>> components() const { return components_; }

private:
    friend class Engine;
    friend class Component;
    friend Component* detail::componentAt(const GameObject*, std::uint32_t);

    void attach(std::unique_ptr<Component> component);
    template <class T>
    void collect(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (const auto& c : components_)
            if (auto* match = detail::componentCast<T>(c.get())) found.push_back(match);
        for (const auto& child : children_) child->collect(found, includeInactive);
    }

    Engine* engine_;
    GameObject* parent_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool template_ = false;
    bool kept_ = false;
    bool destroying_ = false;
    bool destroyQueued_ = false;
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace sahm
