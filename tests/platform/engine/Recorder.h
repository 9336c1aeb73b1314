// A component that writes every callback it gets into a shared journal.
#pragma once

#include "platform/engine/Engine.h"

#include <string>
#include <vector>

namespace sahm::testing {

using Journal = std::vector<std::string>;

struct Recorder : ComponentOf<Recorder> {
    Journal* journal = nullptr;
    std::string label;
    bool recordUpdates = true;

    Recorder() = default;
    Recorder(Journal& j, std::string l) : journal(&j), label(std::move(l)) {}

    void note(const std::string& what) {
        if (journal) journal->push_back(label + "." + what);
    }
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void Update() override {
        if (recordUpdates) note("Update");
    }
    void FixedUpdate() override {
        if (recordUpdates) note("FixedUpdate");
    }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
};

// Hands the journal over and empties it, so each step of a scenario is checked alone.
inline Journal take(Journal& journal) {
    Journal out;
    out.swap(journal);
    return out;
}

}  // namespace sahm::testing
