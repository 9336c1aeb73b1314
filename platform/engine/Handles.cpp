/*
 * Copying an ObjectRef passes its target through remapped(), which swaps in the clone when a
 * CloneScope on this thread maps it. Moving skips that step. The detail functions give Ref its
 * object, slot and lookup.
 */
#include "platform/engine/Handles.h"

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace sahm {

namespace {

thread_local const detail::CloneMap* activeCloneMap = nullptr;

std::weak_ptr<GameObject> remapped(const std::weak_ptr<GameObject>& target) {
    if (!activeCloneMap) return target;
    auto object = target.lock();
    if (!object) return target;
    auto it = activeCloneMap->find(object.get());
    return it == activeCloneMap->end() ? target : it->second;
}

}  // namespace

ObjectRef::ObjectRef(GameObject* object) {
    if (object) target_ = object->weak_from_this();
}

ObjectRef::ObjectRef(GameObject& object) : target_(object.weak_from_this()) {}

ObjectRef::ObjectRef(const ObjectRef& other) : target_(remapped(other.target_)) {}

ObjectRef& ObjectRef::operator=(const ObjectRef& other) {
    target_ = remapped(other.target_);
    return *this;
}

namespace detail {

// Scopes nest: each puts back the map it found, so they must end in reverse order, and the map
// must outlive its scope.
CloneScope::CloneScope(const CloneMap& map) : previous_(activeCloneMap) { activeCloneMap = &map; }
CloneScope::~CloneScope() { activeCloneMap = previous_; }

Component* componentAt(const GameObject* object, std::uint32_t index) {
    // An unset handle's slot is noSlot, the largest uint32, which this range check turns into
    // nullptr.
    if (!object || index >= object->components_.size()) return nullptr;
    return object->components_[index].get();
}

GameObject* ownerOf(const Component* component) { return component->owner_; }
std::uint32_t slotOf(const Component* component) { return component->slot_; }

}  // namespace detail

}  // namespace sahm
