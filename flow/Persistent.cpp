#include "flow/Persistent.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/host/Host.h"
#include "platform/shaper/Utf8.h"
#include "storage/DataFiles.h"

namespace sahm {

Persistent::ClassWide& Persistent::shared(Engine& engine) { return engine.state<ClassWide>(); }

Persistent* Persistent::instance(Engine& engine) { return shared(engine).instance; }


void Persistent::readBuildSettings() {
    const Settings& s = settings();
    std::string storeName = s.getString("store", "NotSelected");
    store = storeName == "Samsung" ? Store::Samsung : storeName == "Google" ? Store::Google : Store::NotSelected;
    adsType = s.getString("adsType", "Android") == "Ios" ? AdsType::Ios : AdsType::Android;
    ads = s.getBool("ads", true) ? Ads::Yes : Ads::No;
    test = s.getBool("test", false) ? Test::Yes : Test::No;
    LinkStore = s.getString("links.store");
    LinkApp = s.getString("links.app");
    LinkSiblingApp1 = s.getString("links.siblingApp1");
    LinkSiblingApp2 = s.getString("links.siblingApp2");
    LinkSiblingApp3 = s.getString("links.siblingApp3");
    Arabe.clear();
    for (const std::string& letter : s.getStringList("Arabe")) Arabe += utf8::decode(letter);
}

void Persistent::Awake() {
    ClassWide& wide = shared(engine());
    // Loading the start scene again makes a second object; the first one keeps
    // everything (catalogue, progress, identity, the way of playing).
    if (wide.instance && wide.instance != this) {
        Destroy(&gameObject());
        return;
    }
    wide.instance = this;
    DontDestroyOnLoad(gameObject());

    readBuildSettings();
    std::string folder = files::dataFolder();
    savedDataPath = folder + dataFiles::kProgress;
    ChabakaDataPath = folder + dataFiles::kCatalogue;
    path_Hystoric = folder + dataFiles::kRoomHistory;
    Load_Rooms_Played();
}

void Persistent::Start() {
    if (shared(engine()).instance != this) return;
    OldLastChabaka = 0;
    NewLastChabaka = 0;
    GameIsReady = false;
    if (GameObject* panel = FBCP.get()) panel->SetActive(true);
}

void Persistent::OnDisable() {
    // A disabled global state writes at once what the frame's end would have.
    progressFlushStarted_ = false;
    FlushDataSaved();
}

void Persistent::OnDestroy() {
    // A save asked for in the last frame of the run still reaches the disk.
    FlushDataSaved();
    // Components that outlive this one (torn down later in the same frame)
    // must find no instance rather than a freed one.
    ClassWide& wide = shared(engine());
    if (wide.instance == this) wide.instance = nullptr;
}

void Persistent::Passe() {
    play_Method = Play_Method::Without_Internet;
    if (GameObject* panel = DSP.get()) panel->SetActive(true);
}

void Persistent::Play() {
    play_Method = Play_Method::With_Internet;
    if (GameObject* panel = DSP.get()) panel->SetActive(true);
}

void Persistent::Quit() { host().quit(); }

}  // namespace sahm
