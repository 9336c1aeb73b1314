/*
 * Keeps the links of a scene tree consistent while objects are activated, searched, reordered and
 * moved. Each object sits in one owning list, its parent's children or the engine's roots, and
 * holds a plain pointer back up to its parent. Changes are stored here first and only then passed
 * to the engine to act on, a step left out for templates and while the engine is building.
 * Questions about the whole branch, such as being active or kept, are answered by walking up the
 * parents on each call, so nothing cached can go stale.
 */
#include "platform/engine/GameObject.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include <algorithm>

namespace sahm {

GameObject::GameObject(Engine& engine, std::string name) : name(std::move(name)), engine_(&engine) {}

// Components go before children, while the object they sit on is still whole.
GameObject::~GameObject() { components_.clear(); }

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_ || o->destroying_) return false;
    return true;
}

bool GameObject::isTemplate() const { return template_; }

bool GameObject::keptAcrossLoads() const {
    const GameObject* top = this;
    while (top->parent_) top = top->parent_;
    return top->kept_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Stored before the engine is told, because activeInHierarchy reads this flag.
    activeSelf_ = active;
    if (!template_ && !engine_->building()) engine_->syncTree(*this);
}

GameObject& GameObject::root() {
    GameObject* top = this;
    while (top->parent_) top = top->parent_;
    return *top;
}

GameObject* GameObject::child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

// Takes the first child matching each part and never backtracks: with two children named Panel,
// "Panel/Button" looks only in the first. A leading or doubled slash gives an empty part and finds
// nothing, while one trailing slash is ignored.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) return nullptr;
        const GameObject* next = nullptr;
        for (const auto& c : at->children_)
            if (c->name == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return at == this ? nullptr : const_cast<GameObject*>(at);
}

size_t GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : engine_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    return 0;
}

void GameObject::SetSiblingIndex(size_t index) {
    auto& list = parent_ ? parent_->children_ : engine_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; });
    if (it == list.end()) return;
    // This copy shares ownership, so erasing the list entry does not destroy the object.
    auto self = *it;
    list.erase(it);
    // Clamped after the removal, so the index counts positions among the other siblings. In A, B,
    // C, moving A to 2 leaves B, C and gives B, C, A; SetAsLastSibling's 3 is cut to 2.
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void GameObject::SetAsLastSibling() {
    const auto& list = parent_ ? parent_->children_ : engine_->roots_;
    SetSiblingIndex(list.size());
}

GameObject& GameObject::addChild(std::string childName) {
    return *engine_->makeObject(std::move(childName), this, template_);
}

void GameObject::SetParent(ObjectRef newParentRef, bool worldPositionStays) {
    GameObject* newParent = newParentRef.get();
    if (newParent == parent_) return;
    if (newParent) {
        if (&newParent->engine() != engine_ || newParent->template_ != template_) {
            Log::error("SetParent: \"" + name + "\" cannot move under \"" + newParent->name +
                       "\", which belongs to another engine or to a template");
            return;
        }
        // Starts at the new parent itself, so it also refuses moving an object under itself. A
        // loop would make every walk up the parents endless.
        for (const GameObject* o = newParent; o; o = o->parent_)
            if (o == this) {
                Log::error("SetParent: \"" + name + "\" cannot move under its own descendant \"" +
                           newParent->name + "\"");
                return;
            }
    }

    const RectTransform* target = newParent ? &newParent->transform : nullptr;
    if (worldPositionStays && target && transform.placed && target->placed && target->worldScale.x != 0 &&
        target->worldScale.y != 0 && transform.worldScale.x != 0 && transform.worldScale.y != 0) {
        // Solve the anchored values that put the pivot, size and scale back where
        // layout last drew them, now measured in the new parent's space.
        RectTransform& t = transform;
        Vec2 parentScale = target->worldScale;
        Vec2 parentSize{target->worldRect.width / parentScale.x, target->worldRect.height / parentScale.y};
        const Rect& world = t.worldRect;
        // Along x, with a parent at 100, 400 wide at scale 2, and an object at 300, 100 wide at
        // scale 1, pivot 0.5: the pivot is (300 + 50 - 100) / 2 = 125. With both anchors at 0.5,
        // the parent's unscaled 200 gives anchoredPosition 125 - 100 = 25, sizeDelta 100 and
        // localScale 0.5.
        float pivotX = (world.x + t.pivot.x * world.width - target->worldRect.x) / parentScale.x;
        float pivotY = (world.y + t.pivot.y * world.height - target->worldRect.y) / parentScale.y;
        float spanX = t.anchorMax.x - t.anchorMin.x, spanY = t.anchorMax.y - t.anchorMin.y;
        t.localScale = {t.worldScale.x / parentScale.x, t.worldScale.y / parentScale.y};
        t.sizeDelta = {world.width / t.worldScale.x - parentSize.x * spanX,
                       world.height / t.worldScale.y - parentSize.y * spanY};
        t.anchoredPosition = {pivotX - parentSize.x * (t.anchorMin.x + spanX * t.pivot.x),
                              pivotY - parentSize.y * (t.anchorMin.y + spanY * t.pivot.y)};
    }

    // An object leaving for the root stays in the scene it was in.
    bool kept = keptAcrossLoads();
    // Holds the object alive while it is in neither list.
    std::shared_ptr<GameObject> self = engine_->detach(*this);
    if (newParent) {
        parent_ = newParent;
        // Only the topmost object's flag counts, so below a parent it is cleared and cannot
        // resurface later.
        kept_ = false;
        newParent->children_.push_back(std::move(self));
    } else {
        kept_ = kept;
        engine_->roots_.push_back(std::move(self));
    }
    if (!template_ && !engine_->building()) engine_->syncTree(*this);
}

void GameObject::attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    // The slot is the index the component is about to take, so it must be read before the push.
    component->slot_ = static_cast<std::uint32_t>(components_.size());
    Component& added = *component;
    components_.push_back(std::move(component));
    if (!template_ && !engine_->building()) engine_->syncComponent(added);
}

}  // namespace sahm
