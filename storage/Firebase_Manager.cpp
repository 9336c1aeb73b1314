/*
 * Reads the remote configuration once at start and decides whether the installed version is too
 * old. Start parses the version and begins the read; the answer fills FBC and raises CollectNow.
 * The next Update consumes that flag, copies the record into the shared Persistent state and
 * compares versions. Without a usable version or record the flag stays down, so neither the prompt
 * nor the hiding happens.
 */
#include "storage/Firebase_Manager.h"

#include "flow/Persistent.h"
#include "platform/db/Database.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/host/Host.h"

#include <charconv>

namespace sahm {

void Firebase_Manager::Start() {
    const std::string version = settings().getString("version");
    // The whole text must be a number: "12" passes, while "1.2" stops at the dot, leaves end short
    // of the text's end and is refused.
    auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), Current_Version);
    if (version.empty() || error != std::errc() || end != version.data() + version.size()) {
        Log::error("the application version \"" + version + "\" is not a whole number; no configuration is read");
        return;
    }
    // Cleared before the read starts, so an answer arriving during the call itself is not erased.
    CollectNow = false;
    Load_Firebase_Controller();
}

void Firebase_Manager::Load_Firebase_Controller() {
    Persistent* state = Persistent::instance(engine());
    if (!state || !state->database) {
        Log::error("Firebase_Controller not loaded: no database");
        return;
    }
    Ref<Firebase_Manager> self(this);
    state->database->at("Firebase_Controller").get([self](const db::ReadResult& result) {
        Firebase_Manager* me = self.get();
        if (!me) return;
        if (!result.ok || !result.snapshot.exists) {
            Log::info("Firebase_Controller not loaded: " + (result.ok ? std::string("none there") : result.error));
            return;
        }
        if (!fromJson(result.snapshot.json, me->FBC)) return;
        Log::error("Firebase_Controller Loaded");
        me->CollectNow = true;
    });
}

void Firebase_Manager::Update() {
    if (!CollectNow) return;
    CollectNow = false;
    if (Persistent* state = Persistent::instance(engine())) {
        state->FBC = FBC;
        state->etat_FBC = Persistent::Etat_FBC::Loaded;
    }
    Verification_Version();
}

void Firebase_Manager::Verification_Version() {
    // With a record Version of 13, an installed 12 brings up the prompt; 13 or 14 switches this
    // object off.
    if (Current_Version < FBC.Version) {
        if (GameObject* prompt = Updater.get()) prompt->SetActive(true);
    } else {
        gameObject().SetActive(false);
    }
}

void Firebase_Manager::Update_App() {
    if (Persistent* state = Persistent::instance(engine())) host().openLink(state->LinkApp);
    host().quit();
}

void Firebase_Manager::Quitt() { host().quit(); }

}  // namespace sahm
