// Scenes built in code, loaded by name at the end of the frame.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace sahm {

class Engine;

// One per engine (engine.scenes). A load destroys every root object not kept
// across loads, then runs the scene's builder; everything the builder makes gets
// Awake/OnEnable once the builder returns and Start in the next frame.
class SceneManager {
public:
    using Builder = std::function<void(Engine& engine)>;

    explicit SceneManager(Engine& engine);

    void registerScene(const std::string& name, Builder builder);
    bool has(const std::string& name) const;

    // Takes effect at the end of the current frame (or of the next one, when
    // called between frames); the last request of a frame wins. An unknown name
    // is refused with an error in the log and the current scene stays.
    void LoadScene(const std::string& name);
    const std::string& activeSceneName() const { return active_; }
    bool loadPending() const { return pending_.has_value(); }

private:
    friend class Engine;
    // Runs the pending load, if any; called by the frame loop.
    void loadPendingScene();

    Engine& engine_;
    std::map<std::string, Builder> builders_;
    std::optional<std::string> pending_;
    std::string active_;
};

}  // namespace sahm
