/*
 * Drives one game instance frame by frame: step advances the clocks, then runs callbacks,
 * routines, delayed calls, hooks and deferred work in a fixed order. Objects are owned by the root
 * list or by their parent, and callbacks are derived from state: syncComponent compares what a
 * component should be doing with the flags on it and calls whatever is missing. Destroying is
 * split in two, a queueing half that only sets flags and a flush near the end of the frame that
 * runs the callbacks and frees memory. Routines, delayed calls and component lists hold raw owner
 * pointers, so forgetComponent has to run before a component is freed.
 */
#include "platform/engine/Engine.h"

#include "platform/engine/Log.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace sahm {

namespace {

// Float sums of frame durations drift: 0.1 added thirty times falls short of
// 3.0, and a wait of 3 s must not slip a frame because of it.
constexpr double timeSlack = 1e-9;

// A throwing callback must not take the frame, or the game, down with it.
template <class F>
void guarded(const char* what, const std::string& objectName, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::error(std::string(what) + " on \"" + objectName + "\" failed: " + e.what());
    } catch (...) {
        Log::error(std::string(what) + " on \"" + objectName + "\" failed");
    }
}

}  // namespace

// Once Destroy has been called, nothing more is started or updated.
bool Engine::queuedForDestroy(const Component& c) {
    // Queueing an object flags that object alone, not its children, so the parents have to be
    // walked to learn whether a component is about to go with one of them.
    if (c.destroyQueued_) return true;
    for (const GameObject* o = c.owner_; o; o = o->parent_)
        if (o->destroyQueued_) return true;
    return false;
}

Engine::Engine() : resources(*this), scenes(*this), completions_(&completions()) {}

// Objects go first, while the members that their OnDisable and OnDestroy callbacks can reach
// through the engine still exist; the resources are cleared after that.
Engine::~Engine() {
    destroyAll();
    resources.clear();
}

// Zero, negative, infinite and NaN scales all end up as 0, which halts game time and fixed steps
// while unscaled time goes on. With a scale of 0.5, a frame of 0.04 s adds 0.02 s of game time,
// one fixed step at the default length.
void Engine::setTimeScale(double scale) { time_.timeScale = scale > 0 && std::isfinite(scale) ? scale : 0; }

GameObject& Engine::create(std::string name) { return *makeObject(std::move(name), nullptr, false); }

std::vector<GameObject*> Engine::roots() const {
    std::vector<GameObject*> list;
    list.reserve(roots_.size());
    for (const auto& r : roots_) list.push_back(r.get());
    return list;
}

GameObject* Engine::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    if (first.empty()) return nullptr;
    // Roots may share a name. For "Canvas/Panel" a first "Canvas" without a "Panel" does not end
    // the search; the next root called "Canvas" is tried as well.
    for (const auto& r : roots_) {
        if (r->name != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (GameObject* found = r->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// A child is owned by its parent's list and a plain root by roots_. A template without a parent
// enters neither list, so the returned pointer is its only owner and the caller has to keep it.
std::shared_ptr<GameObject> Engine::makeObject(std::string name, GameObject* parent, bool isTemplate) {
    auto object = std::make_shared<GameObject>(*this, std::move(name));
    object->template_ = isTemplate;
    if (parent) {
        object->parent_ = parent;
        parent->children_.push_back(object);
    } else if (!isTemplate) {
        roots_.push_back(object);
    }
    return object;
}

// Hands back the owning pointer, so the object outlives its removal for as long as the caller
// holds the result. An object found in no list, such as a parentless template, is returned with
// its parent link untouched.
std::shared_ptr<GameObject> Engine::detach(GameObject& object) {
    auto& list = object.parent_ ? object.parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &object; });
    if (it == list.end()) return object.shared_from_this();
    std::shared_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    object.parent_ = nullptr;
    return self;
}

// ---- lifecycle

void Engine::syncComponent(Component& c) {
    // Works from the current state alone, so it can be called again after any change: when nothing
    // differs from the flags, no callback runs.
    GameObject& object = *c.owner_;
    if (object.template_) return;
    if (object.activeInHierarchy() && !c.awoken_ && !c.destroying_) {
        // The flag is set before the call, here and for OnEnable and OnDisable below, so a
        // callback that leads back into this method does not run twice. A callback that throws
        // still counts as done.
        c.awoken_ = true;
        guarded("Awake", object.name, [&] { c.Awake(); });
    }
    // Awake may have switched things off again; read the state afresh.
    bool shouldRun = c.awoken_ && c.enabled_ && !c.destroying_ && object.activeInHierarchy();
    // onEnableCalled_ remembers which of the two callbacks came last, so OnEnable and OnDisable
    // strictly alternate. Setting destroying_ makes shouldRun false, which is how the destroy
    // methods get OnDisable called on a component that was enabled.
    if (shouldRun && !c.onEnableCalled_) {
        c.onEnableCalled_ = true;
        if (!c.started_) startsPending_ = true;
        guarded("OnEnable", object.name, [&] { c.OnEnable(); });
    } else if (!shouldRun && c.onEnableCalled_) {
        c.onEnableCalled_ = false;
        guarded("OnDisable", object.name, [&] { c.OnDisable(); });
    }
    // Only an inactive object ends the routines; a component that is merely disabled keeps them
    // running.
    if (!object.activeInHierarchy()) stopRoutinesOf(c);
}

void Engine::syncTree(GameObject& object) {
    if (object.template_) return;
    // Callbacks may add components or children as we go; indices stay valid where
    // iterators would not, and a shared copy keeps a child alive while visited.
    for (size_t i = 0; i < object.components_.size(); ++i)
        if (Component* c = object.components_[i].get()) syncComponent(*c);
    for (size_t i = 0; i < object.children_.size(); ++i) {
        std::shared_ptr<GameObject> child = object.children_[i];
        syncTree(*child);
    }
}

void Engine::syncAll() {
    for (size_t i = 0; i < roots_.size(); ++i) {
        std::shared_ptr<GameObject> root = roots_[i];
        syncTree(*root);
    }
}

// Children are pushed in reverse so that the first child is popped first. Skipping an inactive
// object before its children are pushed leaves out its whole subtree. Disabled components are
// still listed, so callers test onEnableCalled_ themselves.
std::vector<Component*> Engine::liveComponents() const {
    std::vector<Component*> list;
    std::vector<const GameObject*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeSelf_ || o->destroying_) continue;
        for (const auto& c : o->components_)
            if (c) list.push_back(c.get());
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    return list;
}

void Engine::runPendingStarts() {
    // Starts may enable more components; go round until none is left waiting.
    while (startsPending_) {
        // Cleared before the pass, so that an OnEnable triggered by a Start can set it again and
        // cause another round. A component skipped because it was switched off meanwhile is not
        // lost: its next OnEnable sets the flag once more.
        startsPending_ = false;
        for (Component* c : liveComponents()) {
            if (c->started_ || !c->onEnableCalled_ || queuedForDestroy(*c)) continue;
            c->started_ = true;
            guarded("Start", c->owner_->name, [&] { c->Start(); });
        }
    }
}

// ---- the frame

void Engine::step(double seconds) {
    // A negative, infinite or NaN duration becomes a frame of zero length: it is still counted and
    // still runs every stage.
    if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;
    time_.frameCount++;
    time_.unscaledDeltaTime = seconds;
    time_.unscaledTime += seconds;
    double game = seconds * time_.timeScale;
    time_.deltaTime = game;
    time_.time += game;
    fixedAccumulator_ += game;

    // Drained after the clocks have moved, so completions see the time of this frame, and before
    // the starts, so a component they enable can get its Start and Update in the same frame.
    completions_->drain();

    runPendingStarts();
    // What is left over carries into the next frame. With a fixed step of 0.02, a frame of 0.05 s
    // runs two steps and keeps about 0.01; another such frame brings that to 0.06 and runs three.
    while (fixedAccumulator_ + timeSlack >= time_.fixedDeltaTime) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        runFixedStep();
    }
    // The slack lets a step run when the sum is a hair short, which leaves a tiny negative rest;
    // it is dropped here instead of being carried along.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    runPendingStarts();
    // The list is a snapshot, but the flags are read again for each entry. A component switched
    // off or queued for destruction by an earlier Update is skipped, and one first enabled during
    // this loop waits until its Start has run.
    for (Component* c : liveComponents()) {
        if (!c->started_ || !c->onEnableCalled_ || queuedForDestroy(*c)) continue;
        guarded("Update", c->owner_->name, [&] { c->Update(); });
    }

    resumeRoutines([](const Engine& e, detail::Routine& r) {
        const Time& t = e.time_;
        // Holds back a routine whose mark is the current frame, so even a wait of zero seconds
        // lasts until the next frame.
        if (t.frameCount <= r.mark) return false;
        switch (r.wait) {
        case detail::WaitKind::NextFrame: return true;
        case detail::WaitKind::GameSeconds: return t.time + timeSlack >= r.until;
        case detail::WaitKind::RealSeconds: return t.unscaledTime + timeSlack >= r.until;
        case detail::WaitKind::Until: {
            // A condition that throws leaves met at false, so the routine stays waiting and the
            // condition is asked again next frame.
            bool met = false;
            guarded("A routine's wait condition", r.owner->gameObject().name, [&] { met = r.predicate(); });
            return met;
        }
        // Fixed-step and end-of-frame waits are answered by their own rounds, not by this one.
        default: return false;
        }
    });
    runDueDelayedCalls();

    if (layoutHook) guarded("Layout", "the canvas", layoutHook);
    if (drawHook) guarded("Drawing", "the canvas", drawHook);

    // Raised before the round so that waits begun earlier in the frame become due. A mark of 7 is
    // due once the count is 8; a routine that waits again during the round with mark 8 stays put
    // until the count reaches 9.
    endOfFrameCount_++;
    resumeRoutines([](const Engine& e, detail::Routine& r) {
        return r.wait == detail::WaitKind::EndOfFrame && e.endOfFrameCount_ > r.mark;
    });

    // Destroys come before the scene load, so objects queued this frame are gone by then. Both can
    // end routines, which stay in the list marked as done until the sweep that follows.
    runDeferredDestroys();
    scenes.loadPendingScene();
    dropFinishedRoutines();
    std::vector<std::function<void()>> frameEnd;
    // Swapping the list out first means a call that asks for another adds to the emptied member,
    // not to the vector being walked.
    frameEnd.swap(frameEndCalls_);
    for (auto& call : frameEnd) guarded("A frame-end call", "the engine", call);
    // A choice made this frame goes to the writer thread at once, so a kill or
    // a crash loses at most that write; a failed write is tried again.
    prefs.SaveIfChanged();
}

void Engine::atFrameEnd(std::function<void()> call) {
    if (call) frameEndCalls_.push_back(std::move(call));
}

void Engine::runFixedStep() {
    time_.fixedStepCount++;
    time_.fixedTime += time_.fixedDeltaTime;
    runPendingStarts();
    double frameDelta = time_.deltaTime;
    // Code run by the fixed step reads the fixed length as deltaTime, routines resumed here
    // included. In a frame of 0.05 s, FixedUpdate sees 0.02 and Update sees 0.05 again, thanks to
    // the restore at the end.
    time_.deltaTime = time_.fixedDeltaTime;
    for (Component* c : liveComponents()) {
        if (!c->started_ || !c->onEnableCalled_ || queuedForDestroy(*c)) continue;
        guarded("FixedUpdate", c->owner_->name, [&] { c->FixedUpdate(); });
    }
    resumeRoutines([](const Engine& e, detail::Routine& r) {
        return r.wait == detail::WaitKind::FixedStep && e.time_.fixedStepCount > r.mark;
    });
    time_.deltaTime = frameDelta;
}

void Engine::runDueDelayedCalls() {
    std::vector<const DelayedCall*> due;
    for (const auto& c : delayedCalls_)
        if (time_.frameCount > c.frame && time_.time + timeSlack >= c.due) due.push_back(&c);
    // Earlier due times run first and equal ones keep the order in which they were added: calls
    // due at 1.0, 0.5 and 1.0 run as second, first, third. The pointers are good only until the
    // list changes, hence the switch to ids.
    std::stable_sort(due.begin(), due.end(), [](auto* a, auto* b) { return a->due < b->due; });
    std::vector<std::uint64_t> ids;
    for (auto* c : due) ids.push_back(c->id);
    // A call may cancel or add others, so look each one up again before running it.
    for (std::uint64_t id : ids) {
        auto it = std::find_if(delayedCalls_.begin(), delayedCalls_.end(), [&](const auto& c) { return c.id == id; });
        if (it == delayedCalls_.end()) continue;
        // Moved out and erased before it runs, so the function is not destroyed or relocated under
        // its own feet when it adds or cancels calls.
        DelayedCall call = std::move(*it);
        delayedCalls_.erase(it);
        guarded("A delayed call", call.owner->owner_->name, call.call);
    }
}

// ---- routines

Coroutine Engine::startRoutine(Component& owner, Task task) {
    GameObject& object = *owner.owner_;
    if (object.template_ || !object.activeInHierarchy() || owner.destroying_) {
        Log::warning("StartCoroutine refused: \"" + object.name + "\" is not active in a scene");
        return {};
    }
    // From here on the engine owns the coroutine frame, and finishRoutine is what destroys it.
    Task::Handle handle = task.release();
    if (!handle) return {};
    auto routine = std::make_unique<detail::Routine>();
    routine->id = nextRoutineId_++;
    routine->engine = this;
    routine->owner = &owner;
    routine->root = handle;
    routine->leaf = handle;
    // The promise keeps a raw pointer to the Routine, so the Routine must not move. Holding it by
    // unique_ptr keeps its address fixed when routines_ grows.
    handle.promise().routine = routine.get();
    detail::Routine& r = *routine;
    routines_.push_back(std::move(routine));
    Coroutine result(r.id, r.state);
    // The body runs at once up to its first wait, so a routine that never waits is already
    // finished when the caller gets the handle.
    resume(r);
    return result;
}

void Engine::resume(detail::Routine& r) {
    // The old wait is cleared before the body goes on, and the next wait sets a new one. Resuming
    // happens at the leaf, the innermost frame, while errors and destruction are handled at the
    // root.
    r.wait = detail::WaitKind::None;
    r.predicate = {};
    r.running = true;
    // Resumes can nest, since a routine may start another. While the depth is above zero,
    // dropFinishedRoutines erases nothing, so the Routine references held up the call stack stay
    // valid.
    ++resumeDepth_;
    r.leaf.resume();
    --resumeDepth_;
    r.running = false;
    if (r.done) {
        auto root = Task::Handle::from_address(r.root.address());
        // The error is read before finishRoutine below destroys the frame that holds it.
        if (std::exception_ptr error = root.promise().error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Log::error("A routine on \"" + r.owner->owner_->name + "\" failed: " + e.what());
            } catch (...) {
                Log::error("A routine on \"" + r.owner->owner_->name + "\" failed");
            }
        }
    }
    if (r.done || r.stopRequested) finishRoutine(r);
}

void Engine::finishRoutine(detail::Routine& r) {
    // Marked as done, and the root handle emptied, before the frame is destroyed: destructors of
    // its locals may call back into the engine, and a stop from there then returns at once. A
    // second call finds no root and destroys nothing.
    r.done = true;
    r.state->finished = true;
    if (r.root) {
        // Destroying the outer frame destroys every frame it awaits.
        auto root = std::exchange(r.root, {});
        r.leaf = {};
        root.destroy();
    }
}

void Engine::stop(detail::Routine& r) {
    if (r.done) return;
    // A routine cannot be torn down from inside itself; it ends at its next wait.
    if (r.running) {
        r.stopRequested = true;
        return;
    }
    finishRoutine(r);
}

void Engine::stopRoutine(Component& owner, std::uint64_t id) {
    for (size_t i = 0; i < routines_.size(); ++i)
        if (routines_[i]->owner == &owner && routines_[i]->id == id) stop(*routines_[i]);
}

void Engine::stopRoutinesOf(Component& owner) {
    for (size_t i = 0; i < routines_.size(); ++i)
        if (routines_[i]->owner == &owner) stop(*routines_[i]);
}

void Engine::resumeRoutines(bool (*due)(const Engine&, detail::Routine&)) {
    // Routines started while this runs wait for the next round.
    size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        // This reference survives a growing routines_, because the vector holds pointers. Nothing
        // is erased during the loop either, so a routine stopped by another is still at its index
        // and is skipped as done.
        detail::Routine& r = *routines_[i];
        if (r.done || r.running || r.wait == detail::WaitKind::None) continue;
        if (due(*this, r)) resume(r);
    }
    dropFinishedRoutines();
}

void Engine::dropFinishedRoutines() {
    if (resumeDepth_ > 0) return;
    std::erase_if(routines_, [](const auto& r) { return r->done && !r->running; });
}

// ---- destruction

void Destroy(const ObjectRef& ref) {
    if (GameObject* object = ref.get()) object->engine().queueDestroy(*object);
}

void Destroy(Component* component) {
    if (component) component->engine().queueDestroy(*component);
}

void Engine::queueDestroy(GameObject& object) {
    // Repeated calls before the flush queue the object once. The flag takes effect at once through
    // queuedForDestroy, while the object itself stays whole until the end of the frame.
    if (object.destroyQueued_) return;
    if (object.template_) {
        Log::error("Destroy refused: \"" + object.name + "\" is part of a template");
        return;
    }
    object.destroyQueued_ = true;
    destroyQueue_.emplace_back(object);
}

void Engine::queueDestroy(Component& component) {
    if (component.destroyQueued_) return;
    if (component.owner_->template_) {
        Log::error("Destroy refused: a component of \"" + component.owner_->name + "\" is part of a template");
        return;
    }
    component.destroyQueued_ = true;
    componentDestroyQueue_.emplace_back(&component);
}

void Engine::runDeferredDestroys() {
    // OnDestroy may destroy more; those go in the same frame.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // Each queue is emptied into a local before it is walked, so whatever OnDestroy queues
        // waits for the next round of the loop. Each handle is checked, as its target may have
        // gone with an earlier entry.
        auto components = std::exchange(componentDestroyQueue_, {});
        for (const auto& ref : components)
            if (Component* c = ref.get()) destroyComponentNow(*c);
        auto objects = std::exchange(destroyQueue_, {});
        for (const auto& ref : objects)
            if (GameObject* o = ref.get()) destroyNow(*o);
    }
}

// Works in passes over the whole subtree: mark everything, then OnDisable, then OnDestroy, then
// drop routines and delayed calls. For a parent with one child, both get OnDisable before either
// gets OnDestroy, parent first each time.
void Engine::destroyNow(GameObject& object) {
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // An object already being destroyed is skipped with its children, so a nested call from a
        // callback does not repeat its callbacks.
        if (o->destroying_) continue;
        subtree.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    if (subtree.empty()) return;
    std::shared_ptr<GameObject> keepAlive = object.shared_from_this();
    for (GameObject* o : subtree) {
        o->destroying_ = true;
        for (auto& c : o->components_)
            if (c) c->destroying_ = true;
    }
    for (GameObject* o : subtree)
        for (size_t i = 0; i < o->components_.size(); ++i)
            if (Component* c = o->components_[i].get()) syncComponent(*c);
    for (GameObject* o : subtree)
        for (size_t i = 0; i < o->components_.size(); ++i)
            if (Component* c = o->components_[i].get(); c && c->awoken_)
                guarded("OnDestroy", o->name, [&] { c->OnDestroy(); });
    // Walk afresh: the callbacks above may have added objects or components
    // that hold delayed calls, and nothing may outlive its owner in the queue.
    std::vector<GameObject*> pending{&object};
    while (!pending.empty()) {
        GameObject* o = pending.back();
        pending.pop_back();
        for (auto& c : o->components_)
            if (c) forgetComponent(*c);
        for (auto& child : o->children_) pending.push_back(child.get());
    }
    detach(object);
}

void Engine::destroyComponentNow(Component& c) {
    if (c.destroying_) return;
    c.destroying_ = true;
    syncComponent(c);
    if (c.awoken_) guarded("OnDestroy", c.owner_->name, [&] { c.OnDestroy(); });
    forgetComponent(c);
    GameObject& object = *c.owner_;
    // The slot is emptied, not erased, so slot_ stays right for the other components of the
    // object. This is why loops over components_ test for null. The component is gone after this
    // line.
    object.components_[c.slot_].reset();
}

void Engine::forgetComponent(Component& c) {
    stopRoutinesOf(c);
    std::erase_if(delayedCalls_, [&](const auto& call) { return call.owner == &c; });
}

void Engine::destroyAll() {
    // Queued destroys first, then everything else, kept objects included.
    // Objects made by callbacks from here on never wake, so a component that
    // instantiates in OnDestroy cannot keep the teardown going for ever.
    building_++;
    runDeferredDestroys();
    while (!roots_.empty()) {
        std::shared_ptr<GameObject> root = roots_.back();
        destroyNow(*root);
        // destroyNow normally detaches the root itself. It returns early for one already marked as
        // being destroyed, and taking that one off here keeps the loop moving.
        if (!roots_.empty() && roots_.back() == root) roots_.pop_back();
        runDeferredDestroys();
    }
    for (auto& r : routines_) finishRoutine(*r);
    routines_.clear();
    delayedCalls_.clear();
}

// ---- copies

ObjectRef Instantiate(const ObjectRef& originalRef, const ObjectRef& parentRef) {
    GameObject* original = originalRef.get();
    if (!original) {
        Log::error("Instantiate: the original is none");
        return {};
    }
    GameObject* parent = parentRef.get();
    if (parent && &parent->engine() != &original->engine()) {
        Log::error("Instantiate: \"" + parent->name + "\" belongs to another engine than \"" + original->name + "\"");
        return {};
    }
    return original->engine().instantiate(*original, parent);
}

ObjectRef Engine::instantiate(GameObject& original, GameObject* parent) {
    bool asTemplate = parent && parent->template_;
    detail::CloneMap map;
    std::vector<std::pair<const GameObject*, GameObject*>> pairs;

    // First the bare tree, so every object of the copy exists before any
    // component is copied and a handle to any of them can be remapped.
    std::shared_ptr<GameObject> copyRoot;
    // Each entry pairs a source with the parent of its copy. The copied root is attached to the
    // target only after the walk, so copying an object under itself or a descendant still ends.
    std::vector<std::pair<const GameObject*, GameObject*>> stack{{&original, nullptr}};
    while (!stack.empty()) {
        auto [source, copyParent] = stack.back();
        stack.pop_back();
        auto copy = std::make_shared<GameObject>(*this, source->name);
        copy->template_ = asTemplate;
        copy->activeSelf_ = source->activeSelf_;
        copy->transform = source->transform;
        copy->transform.placed = false;
        if (copyParent) {
            copy->parent_ = copyParent;
            copyParent->children_.push_back(copy);
        } else {
            copyRoot = copy;
        }
        map[source] = copy;
        pairs.emplace_back(source, copy.get());
        for (auto it = source->children_.rbegin(); it != source->children_.rend(); ++it)
            stack.emplace_back(it->get(), copy.get());
    }
    {
        detail::CloneScope scope(map);
        for (auto& [source, copy] : pairs)
            for (const auto& c : source->components_) {
                std::unique_ptr<Component> clone;
                if (c) {
                    guarded("Copying a component", source->name, [&] { clone = c->clone(); });
                    if (clone) {
                        clone->owner_ = copy;
                        clone->slot_ = static_cast<std::uint32_t>(copy->components_.size());
                    }
                }
                // An empty slot, or a component whose copy failed, still adds a null entry, so
                // every component of the copy keeps the slot number it has in the source.
                copy->components_.push_back(std::move(clone));
            }
    }

    GameObject& root = *copyRoot;
    if (parent) {
        root.parent_ = parent;
        parent->children_.push_back(copyRoot);
    } else {
        roots_.push_back(copyRoot);
    }
    // Callbacks start only now, with the tree complete, its handles remapped and its parent set.
    // Copies that belong to a template are never woken.
    if (!asTemplate && !building()) syncTree(root);
    return ObjectRef(root);
}

void DontDestroyOnLoad(const ObjectRef& ref) {
    if (GameObject* object = ref.get()) object->engine().keepAcrossLoads(*object);
}

void Engine::keepAcrossLoads(GameObject& object) {
    if (object.template_) return;
    if (object.parent_) object.SetParent({}, true);
    object.kept_ = true;
}

}  // namespace sahm
