/*
 * Load() returns the cached template or runs the registered builder and caches the result. built_
 * holds the templates, and callers get handles that do not keep them alive.
 */
#include "platform/engine/Resources.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include <exception>

namespace sahm {

Resources::Resources(Engine& engine) : engine_(engine) {}

Resources::~Resources() = default;

void Resources::registerTemplate(const std::string& path, Builder builder) {
    builders_[path] = std::move(builder);
    // Dropping the old template makes the next Load() run the new builder.
    built_.erase(path);
}

bool Resources::has(const std::string& path) const { return builders_.count(path) > 0; }

ObjectRef Resources::Load(const std::string& path) {
    if (auto it = built_.find(path); it != built_.end()) return ObjectRef(it->second.get());
    auto builder = builders_.find(path);
    if (builder == builders_.end() || !builder->second) {
        Log::warning("Resources: no template at \"" + path + "\"");
        return {};
    }
    size_t slash = path.rfind('/');
    // "ui/Button" names the root "Button"; a path without a slash is used whole.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::shared_ptr<GameObject> root = engine_.makeObject(name, nullptr, true);
    try {
        builder->second(*root);
    } catch (const std::exception& e) {
        Log::error("Resources: building the template \"" + path + "\" failed: " + e.what());
        return {};
    } catch (...) {
        Log::error("Resources: building the template \"" + path + "\" failed");
        return {};
    }
    // Cached only after the builder returned, so a failed build leaves no entry and the next
    // Load() tries again.
    built_[path] = root;
    return ObjectRef(root.get());
}

void Resources::clear() { built_.clear(); }

}  // namespace sahm
