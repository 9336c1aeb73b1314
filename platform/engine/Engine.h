// One game instance: the object tree, the frame loop, time, templates, scenes and preferences.
#pragma once

#include "platform/engine/Completions.h"
#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handles.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace sahm {

// Virtual time: the front-end hands each frame's duration to Engine::step and
// tests step time themselves.
struct Time {
    double deltaTime = 0;          // game time of this frame; the fixed step inside FixedUpdate
    double time = 0;               // game time since the engine started
    double unscaledDeltaTime = 0;  // real time of this frame
    double unscaledTime = 0;
    double timeScale = 1;          // game time per real time; 0 pauses game time
    double fixedDeltaTime = 0.02;
    double fixedTime = 0;          // game time of the last fixed step
    std::uint64_t frameCount = 0;  // frames started so far
    std::uint64_t fixedStepCount = 0;
};

// Several engines may live side by side (two players of one room in a test):
// each owns its objects, templates, scenes and preferences. Only the
// completions queue, the wall clock and Random are shared by the process.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // One frame: completions -> fixed steps due -> Update -> routines and delayed
    // calls due -> layout -> draw -> end-of-frame routines -> deferred destroys ->
    // pending scene load -> frame-end calls. `seconds` is the real duration of the frame.
    void step(double seconds);

    // `call` runs once, after everything else of the current frame (its
    // end-of-frame routines, destroys and scene load), so it sees all that the
    // frame did; asked for between frames, at the end of the next one. Calls
    // asked for by these calls wait for the next frame.
    void atFrameEnd(std::function<void()> call);

    const Time& time() const { return time_; }
    void setTimeScale(double scale);

    // Installed by the widget layer and the front-end; either may stay empty.
    std::function<void()> layoutHook;
    std::function<void()> drawHook;
    // The queue drained at the start of each frame; the process-wide one unless
    // a test gives an engine its own.
    void setCompletionQueue(CompletionQueue& queue) { completions_ = &queue; }

    Resources resources;
    SceneManager scenes;
    Prefs prefs;

    // A new active object at the root of the active scene.
    GameObject& create(std::string name);
    std::vector<GameObject*> roots() const;
    // An object by name path from the root ("Canvas/Panel/Button"), active or not.
    GameObject* Find(std::string_view path) const;

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& root : roots_)
            if (auto* found = root->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }

    // True while a scene builder runs (callbacks wait until it returns) and
    // while the engine tears down (objects made then never wake).
    bool building() const { return building_ > 0; }

    // Values the game keeps once per game instance rather than per object (its
    // "class-wide" fields): made on first use, dropped with the engine, so two
    // engines in one process never share them.
    template <class T>
    T& state() {
        auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end())
            it = states_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::make_shared<T>())).first;
        return *static_cast<T*>(it->second.get());
    }

private:
    friend class GameObject;
    friend class Component;
    friend class Resources;
    friend class SceneManager;
    friend ObjectRef Instantiate(const ObjectRef&, const ObjectRef&);
    friend void Destroy(const ObjectRef&);
    friend void Destroy(Component*);
    friend void DontDestroyOnLoad(const ObjectRef&);
    friend void detail::beginWait(detail::Routine&, detail::WaitKind, double, std::function<bool()>);

    struct DelayedCall {
        std::uint64_t id;
        Component* owner;
        double due;
        std::uint64_t frame;
        std::function<void()> call;
    };

    // Brings every callback of the subtree in line with its active and enabled
    // state: Awake, OnEnable or OnDisable as due, routines stopped when inactive.
    void syncTree(GameObject& object);
    void syncComponent(Component& component);
    void syncAll();
    static bool queuedForDestroy(const Component& component);
    // Components of active objects, in tree order, as they are when called.
    std::vector<Component*> liveComponents() const;
    void runPendingStarts();
    void runFixedStep();
    void resumeRoutines(bool (*due)(const Engine&, detail::Routine&));
    void runDueDelayedCalls();
    void queueDestroy(GameObject& object);
    void queueDestroy(Component& component);
    void keepAcrossLoads(GameObject& object);
    void runDeferredDestroys();
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& component);
    void forgetComponent(Component& component);
    void destroyAll();

    std::shared_ptr<GameObject> makeObject(std::string name, GameObject* parent, bool isTemplate);
    std::shared_ptr<GameObject> detach(GameObject& object);
    ObjectRef instantiate(GameObject& original, GameObject* parent);

    Coroutine startRoutine(Component& owner, Task task);
    void stopRoutine(Component& owner, std::uint64_t id);
    void stopRoutinesOf(Component& owner);
    void stop(detail::Routine& routine);
    void resume(detail::Routine& routine);
    void finishRoutine(detail::Routine& routine);
    void dropFinishedRoutines();

    Time time_;
    double fixedAccumulator_ = 0;
    std::uint64_t endOfFrameCount_ = 0;
    CompletionQueue* completions_;
    std::vector<std::shared_ptr<GameObject>> roots_;
    std::vector<ObjectRef> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    int building_ = 0;
    bool startsPending_ = false;

    std::vector<std::unique_ptr<detail::Routine>> routines_;
    std::uint64_t nextRoutineId_ = 1;
    int resumeDepth_ = 0;

    std::vector<DelayedCall> delayedCalls_;
    std::vector<std::function<void()>> frameEndCalls_;
    std::uint64_t nextCallId_ = 1;

    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

// A deep copy of `original` under `parent` (none: at the root of the active
// scene) with the current field values of its components; handles inside the
// original point into the copy. Awake/OnEnable run at once when the copy is
// active, Start before its first Update. None when `original` is none.
ObjectRef Instantiate(const ObjectRef& original, const ObjectRef& parent = {});

// Takes effect at the end of the frame: OnDisable, then OnDestroy, for the
// object and everything under it; handles read as none afterwards.
void Destroy(const ObjectRef& object);
void Destroy(Component* component);

// Keeps a root object (the object is first moved to the root) across scene loads.
void DontDestroyOnLoad(const ObjectRef& object);

}  // namespace sahm
