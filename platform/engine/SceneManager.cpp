/*
 * LoadScene() only records a name; loadPendingScene() later destroys the leaving roots, runs the
 * scene's builder and syncs the engine.
 */
#include "platform/engine/SceneManager.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include <exception>

namespace sahm {

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

void SceneManager::registerScene(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

bool SceneManager::has(const std::string& name) const { return builders_.count(name) > 0; }

void SceneManager::LoadScene(const std::string& name) {
    if (!has(name)) {
        Log::error("LoadScene: no scene named \"" + name + "\"");
        return;
    }
    pending_ = name;
}

void SceneManager::loadPendingScene() {
    if (!pending_) return;
    std::string name = std::move(*pending_);
    // Cleared before the builder runs, so a LoadScene() made inside it is kept for a later load.
    pending_.reset();
    auto builder = builders_.find(name);
    if (builder == builders_.end()) return;

    // Handles are gathered first so that the destroying loop does not walk roots_ itself; a root
    // already gone by its turn reads as null and is skipped.
    std::vector<ObjectRef> leaving;
    for (const auto& root : engine_.roots_)
        if (!root->keptAcrossLoads()) leaving.emplace_back(root.get());
    for (const auto& ref : leaving)
        if (GameObject* o = ref.get()) engine_.destroyNow(*o);
    engine_.runDeferredDestroys();

    active_ = name;
    // Everything the builder makes wakes together once it has returned, so a
    // component's Awake already sees the fields and references the scene gave it.
    engine_.building_++;
    try {
        builder->second(engine_);
    } catch (const std::exception& e) {
        Log::error("LoadScene: building \"" + name + "\" failed: " + e.what());
    } catch (...) {
        Log::error("LoadScene: building \"" + name + "\" failed");
    }
    // Reached after a failed build too, which keeps building_ balanced; active_ then still names
    // that scene, with whatever was built before the error.
    engine_.building_--;
    engine_.syncAll();
}

}  // namespace sahm
