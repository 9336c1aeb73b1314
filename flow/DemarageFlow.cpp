// The controller's navigation: menus, level blocks, the board's home button, the ways off the board, links.
#include "flow/Demarage.h"

#include "ads/AdManager.h"
#include "board/InstintiateCareaux.h"
#include "flow/Persistent.h"
#include "flow/StageManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/host/Host.h"

namespace sahm {

void Demarage::OnEnable() {
    // The ad manager outlives the scene: it must close this scene's notice, not an old one.
    if (AdManager* ads = AdManager::instance(engine())) ads->AideOuPanel = AideOuPanel;
    // The wiring depends on the stored rating and on the typeChabaka of the moment, so it is done
    // again whenever the controller is enabled.
    Setup_Home_Button();
}

void Demarage::Start() {
    if (AdManager* ads = AdManager::instance(engine())) ads->RequestBannerAd();
    restoreAppearance();
}

// Switches off the AudioSource of the four panels without changing whether they show; a panel that
// is none or has no player is skipped.
void Demarage::disableMenuSounds() {
    for (const ObjectRef* panel : {&Menu1, &TypeChabakaPanael, &stagesPanel, &GrandChabakaPanel})
        if (GameObject* p = panel->get())
            if (auto* player = p->GetComponent<AudioSource>()) player->setEnabled(false);
}

void Demarage::ClickSound() {
    if (soundsOn())
        if (AudioSource* s = source.get()) s->PlayOneShot(Clik);
}

// The type is stored before Setup_Home_Button, which reads it: with All, and no rating prompt due,
// the home button leads back to the stage list.
void Demarage::Play_All() {
    if (Persistent* state = Persistent::instance(engine())) state->typeChabaka = Persistent::TypeChabaka::All;
    Setup_Home_Button();
    show(TypeChabakaPanael, true);
    show(Menu1, false);
}

void Demarage::Play_Today() {
    if (Persistent* state = Persistent::instance(engine())) state->typeChabaka = Persistent::TypeChabaka::Today;
    show(TypeChabakaPanael, true);
    show(Menu1, false);
}

void Demarage::PlayWeak() {
    if (Persistent* state = Persistent::instance(engine())) state->typeChabaka = Persistent::TypeChabaka::Weak;
    show(TypeChabakaPanael, true);
    show(Menu1, false);
}

// The online way passes over the level blocks: it opens the lobby's panels where the other ways
// open TypeChabakaPanael.
void Demarage::PlayOnline() {
    if (Persistent* state = Persistent::instance(engine())) state->typeChabaka = Persistent::TypeChabaka::OnLine;
    show(LobbyManager_Panel, true);
    show(loobyManager_scripte, true);
    show(Menu1, false);
}

void Demarage::HomeBlocPanel() {
    show(Menu1, true);
    show(TypeChabakaPanael, false);
}

void Demarage::Bloc1Selected() { BlocSelected(1); }
void Demarage::Bloc2Selected() { BlocSelected(2); }
void Demarage::Bloc3Selected() { BlocSelected(3); }
void Demarage::Bloc4Selected() { BlocSelected(4); }
void Demarage::Bloc5Selected() { BlocSelected(5); }
void Demarage::Bloc6Selected() { BlocSelected(6); }
void Demarage::Bloc7Selected() { BlocSelected(7); }

// Blocks count from 1 and levels from 0: k = 3 opens level 2 and needs a catalogue of at least
// three levels. A refused block leaves LevelNumber and the panels as they were.
void Demarage::BlocSelected(int32_t k) {
    Persistent* state = Persistent::instance(engine());
    const int32_t level = k - 1;
    if (!state || level < 0 || size_t(level) >= state->chabakaData.level.size()) {
        // Opening it would show stages of grids that do not exist.
        Log::error("Level block " + std::to_string(k) + ": the catalogue has no level " + std::to_string(level));
        return;
    }
    // showStagesOfLevel takes the level from this shared value, so it has to be written first.
    shared(engine()).LevelNumber = level;
    // The buttons are sorted out before the list shows, so only the level's own
    // stages judge themselves against its progress.
    showStagesOfLevel();
    show(stagesPanel, true);
    show(TypeChabakaPanael, false);
}

// A button shows when its ChabakaN is an index into the level's grids: with 12 grids, 0 to 11 show
// and 12 is hidden. Without a state or a valid level the count is 0 and all buttons carrying a
// StageManager hide. Fill stops at a hidden button, so it relies on this.
void Demarage::showStagesOfLevel() {
    Persistent* state = Persistent::instance(engine());
    const int32_t level = shared(engine()).LevelNumber;
    const size_t grids = state && level >= 0 && size_t(level) < state->chabakaData.level.size()
                             ? state->chabakaData.level[level].chabaka.size()
                             : 0;
    for (const ObjectRef& button : sliders)
        if (GameObject* b = button.get())
            if (auto* stage = b->GetComponent<StageManager>())
                b->SetActive(stage->ChabakaN >= 0 && size_t(stage->ChabakaN) < grids);
}

void Demarage::Stages_To_Type() {
    shared(engine()).LevelNumber = 0;
    show(stagesPanel, false);
    show(TypeChabakaPanael, true);
}

void Demarage::ResetBlocsSelected() { shared(engine()).LevelNumber = 0; }

void Demarage::OrderlyPlaying() {
    ClickSound();
    shared(engine()).LevelNumber = 0;
}

void Demarage::ResetType() {
    if (Persistent* state = Persistent::instance(engine())) state->typeChabaka = Persistent::TypeChabaka::All;
}

void Demarage::leaveBoard() {
    show(SettingMenu, false);
    show(SettingMenu_Online, false);
    if (InstintiateCareaux* board = instintiateCareaux.get()) board->ClearBoard();
    Persistent* state = Persistent::instance(engine());
    // The cloud copy belongs to playing With_Internet; in the other mode leaving the board asks
    // for none.
    if (state && state->play_Method == Persistent::Play_Method::With_Internet) state->Save_One_DataSaved_In_Firebase();
}

// Fill also calls this between two grids. LevelNumber is left alone, so the list comes back for
// the same level.
void Demarage::Chabaka_To_Stages() {
    ClickSound();
    leaveBoard();
    show(GrandChabakaPanel, false);
    show(stagesPanel, true);
}

void Demarage::Chabaka_To_Menu() {
    ClickSound();
    if (AdManager* ads = AdManager::instance(engine())) ads->showNextReadyAd(true);
    leaveBoard();
    show(GrandChabakaPanel, false);
    show(stagesPanel, false);
    show(Menu1, true);
}

void Demarage::From_Lobby_To_Menu2() {
    show(Menu1, true);
    show(SettingMenu_Online, false);
    show(LobbyManager_Panel, false);
    show(roomController.gameObject(), false);
    show(winer_Controller.gameObject(), false);
}

void Demarage::View_Hide_SettingPanel() {
    if (GameObject* panel = Setting_Panel.get()) panel->SetActive(!panel->activeSelf());
}

// Score and chat exclude each other: toggling either one closes the other first, even when the
// toggle itself is hiding a panel.
void Demarage::View_Hide_Score() {
    show(Chat_Panel, false);
    if (GameObject* panel = score_Panel.get()) panel->SetActive(!panel->activeSelf());
}

void Demarage::View_Hide_Chat() {
    show(score_Panel, false);
    GameObject* chat = Chat_Panel.get();
    if (!chat) return;
    if (chat->activeSelf()) {
        chat->SetActive(false);
        return;
    }
    chat->SetActive(true);
    // Only opening hides Signe and empties the preview; the closing path has already returned.
    show(Signe, false);
    if (Text* preview = Last_Chat.get()) preview->text.clear();
}

void Demarage::View_Rating_panel() { show(Rating_Panel, true); }

void Demarage::Setup_Home_Button() {
    Rate = engine().prefs.GetString("Rate");
    Button* home = Home_MenuSetting_Horline.get();
    if (!home) return;
    // This method runs on every enable and again from Play_All; without the removal the handlers
    // would pile up and one tap would run several of them.
    home->onClick.RemoveAllListeners();
    // The handlers keep a handle instead of a bare pointer, so a tap after the controller is gone
    // finds none and does nothing.
    const Ref<Demarage> self(this);
    // From week 17 on, while the stored Rate is not "Rated", the home button opens the rating
    // panel and does not leave the board. Week 16 still gets the normal wiring.
    if (Rate != "Rated" && week > 16) {
        home->onClick.AddListener([self] {
            if (Demarage* d = self.get()) d->View_Rating_panel();
        });
        return;
    }
    Persistent* state = Persistent::instance(engine());
    const auto type = state ? state->typeChabaka : Persistent::TypeChabaka::All;
    // Today and Random go back to the main menu; All, Weak and OnLine go to the stage list, as
    // does a missing state, which counts as All.
    if (type == Persistent::TypeChabaka::Today || type == Persistent::TypeChabaka::Random)
        home->onClick.AddListener([self] {
            if (Demarage* d = self.get()) d->Chabaka_To_Menu();
        });
    else
        home->onClick.AddListener([self] {
            if (Demarage* d = self.get()) d->Chabaka_To_Stages();
        });
}

// The Persistent object already alive survives this load: its Awake destroys the second one the
// start scene makes, so progress and modes are kept.
void Demarage::ToPersistent() { engine().scenes.LoadScene("Persistent"); }

void Demarage::More() { host().openLink(settings().getString("links.moreApps")); }

void Demarage::privacy() { host().openLink(settings().getString("links.privacy")); }

void Demarage::Youtube() { host().openLink(settings().getString("links.tutorial")); }

// Only opens the link; the "Rate" preference that Setup_Home_Button tests is not written here.
void Demarage::Rating() {
    if (Persistent* state = Persistent::instance(engine())) host().openLink(state->LinkApp);
}

void Demarage::Quitt() { host().quit(); }

}  // namespace sahm
