// Object templates registered by resource path, built on first load and copied by Instantiate.
#pragma once

#include "platform/engine/Handles.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace sahm {

class Engine;
class GameObject;

// One per engine (engine.resources). A template lives outside every scene: it
// never gets callbacks, survives scene loads, and keeps the field values
// components give it, so the next Instantiate copies them.
class Resources {
public:
    // Fills the template's root object (already named after the last part of
    // the path) with children and components.
    using Builder = std::function<void(GameObject& root)>;

    explicit Resources(Engine& engine);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // Registering a path again replaces the builder and drops the built template.
    void registerTemplate(const std::string& path, Builder builder);
    bool has(const std::string& path) const;
    // The template, built on first call; none (with a warning) for an unknown path.
    ObjectRef Load(const std::string& path);

private:
    friend class Engine;
    void clear();

    Engine& engine_;
    std::map<std::string, Builder> builders_;
    std::map<std::string, std::shared_ptr<GameObject>> built_;
};

}  // namespace sahm
