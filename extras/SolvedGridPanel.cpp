#include "extras/SolvedGridPanel.h"

#include "board/CareauxQuestionsManager.h"
#include "board/InstintiateCareaux.h"
#include "extras/uitween.h"
#include "flow/StageManager.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "flow/Play_Random.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/shaper/Shaper.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"

namespace sahm {

namespace {

using Type = Persistent::TypeChabaka;

bool shownInScene(const ObjectRef& object) { return object && object->activeInHierarchy(); }

bool solved(const ChabakaInfo& record) {
    return record.TotalCharacters != 0 && record.TotalCorrectCharacters >= record.TotalCharacters;
}

// A question counts as found once every one of its cells holds a letter: the
// check has just removed every letter that was wrong.
int wordsFound(const InstintiateCareaux& board) {
    int found = 0;
    for (const CareauxQuestionsManager* question : board.questions()) {
        bool whole = !question->TextHer.empty();
        for (const Ref<Text>& letter : question->TextHer) {
            const Text* t = letter.get();
            whole = whole && t && !t->text.empty();
        }
        found += whole ? 1 : 0;
    }
    return found;
}

void setText(const ObjectRef& object, const std::string& text) {
    if (GameObject* o = object.get())
        if (Text* t = o->GetComponentInChildren<Text>(true)) t->text = text;
}

void listen(const ObjectRef& object, std::function<void()> action) {
    if (GameObject* o = object.get())
        if (auto* button = o->GetComponent<Button>()) button->onClick.AddListener(std::move(action));
}


}  // namespace


SolvedGridLines solvedGridLines(const ChabakaInfo& record, int words) {
    const std::string letters =
        std::to_string(record.TotalCorrectCharacters) + "/" + std::to_string(record.TotalCharacters);
    return {shape("النقاط: " + letters), shape("الكلمات: " + std::to_string(words)),
            shape("النجوم: " + std::to_string(starsForScore(scorePercent(record))) + "/3")};
}

void SolvedGridPanel::Update() {
    drawOnceLeft();
    InstintiateCareaux* b = board.get();
    const bool ready = b && b->Current_ChabakaInfo && Demarage::shared(engine()).Isbegin;
    if (!ready) {
        // The board was left some other way: the panel goes with it.
        if (shown_) close();
        boardWasReady_ = false;
        armed_ = false;
        return;
    }
    if (!boardWasReady_ || b->Current_ChabakaInfo != openedRecord_) {
        // A new opening (another grid may replace the last within one frame). The grids that show the celebration, the rooms and a
        // grid already solved get no panel.
        const Persistent* state = Persistent::instance(engine());
        const Type type = state ? state->typeChabaka : Type::All;
        armed_ = (type == Type::Today || type == Type::Random) && !b->We_Can_Show_Tween &&
                 !solved(*b->Current_ChabakaInfo);
    }
    boardWasReady_ = true;
    openedRecord_ = b->Current_ChabakaInfo;
    if (GameObject* panel = shown_.get())
        if (const GameObject* screen = demarage ? demarage->GrandChabakaPanel.get() : nullptr)
            panel->transform.sizeDelta = screen->transform.sizeDelta;  // as wide as the board screen
    if (armed_ && solved(*b->Current_ChabakaInfo)) {
        armed_ = false;
        open(*b->Current_ChabakaInfo);
    }
}

void SolvedGridPanel::open(const ChabakaInfo& record) {
    close();
    ObjectRef copy = Instantiate(panelTemplate, ObjectRef(gameObject()));
    GameObject* panel = copy.get();
    auto* tween = panel ? panel->GetComponent<uitween>() : nullptr;
    if (!tween) return;
    const Persistent* state = Persistent::instance(engine());
    const Type type = state ? state->typeChabaka : Type::All;
    const SolvedGridLines lines = solvedGridLines(record, board ? wordsFound(*board) : 0);
    setText(tween->levelSuccess, shape(type == Type::Today ? "أتممت شبكة اليوم" : "أتممت الشبكة"));
    setText(tween->score, lines.score);
    setText(tween->coins, lines.words);
    setText(tween->gems, lines.stars);
    // A random grid is followed by another one; the day's grid stays the day's,
    // so its second button shows the solved board.
    setText(tween->replayButton, shape(type == Type::Random ? "شبكة أخرى" : "عرض الشبكة"));
    const Ref<SolvedGridPanel> self(this);
    listen(tween->homeButton, [self] {
        if (SolvedGridPanel* p = self.get()) p->Home();
    });
    listen(tween->replayButton, [self] {
        if (SolvedGridPanel* p = self.get()) p->Replay();
    });
    // Over everything the board screen shows; the tools panel has nothing
    // left to do on a solved grid.
    if (Demarage* d = demarage.get()) Demarage::show(d->Setting_Panel, false);
    gameObject().SetAsLastSibling();
    shown_ = copy;
    panel->SetActive(true);
}

void SolvedGridPanel::close() {
    if (shown_) Destroy(shown_);
    shown_ = {};
}

void SolvedGridPanel::Home() {
    close();
    boardWasReady_ = false;
    if (Demarage* d = demarage.get())
        if (Button* home = d->Home_MenuSetting_Horline.get()) home->onClick.Invoke();
}

void SolvedGridPanel::Replay() {
    const Persistent* state = Persistent::instance(engine());
    const bool random = state && state->typeChabaka == Type::Random;
    if (!random) {
        close();
        return;
    }
    Home();
    drawAfterLeaving_ = true;
    drawOnceLeft();
}

void SolvedGridPanel::drawOnceLeft() {
    if (!drawAfterLeaving_) return;
    Demarage* d = demarage.get();
    if (!d) {
        drawAfterLeaving_ = false;
        return;
    }
    // The rating prompt took the press: once it is answered, leave as the
    // home button now leads.
    if (shownInScene(d->Rating_Panel)) return;
    if (shownInScene(d->GrandChabakaPanel)) {
        if (Button* home = d->Home_MenuSetting_Horline.get()) home->onClick.Invoke();
        if (shownInScene(d->GrandChabakaPanel)) drawAfterLeaving_ = false;  // the press did not leave: give up
        return;
    }
    drawAfterLeaving_ = false;
    if (!shownInScene(d->Menu1)) return;  // the player went elsewhere meanwhile
    if (auto* random = engine().FindObjectOfType<Play_Random>(true)) random->PlayRandom();
}

}  // namespace sahm
