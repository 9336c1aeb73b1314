#include "board/InstintiateCareaux.h"

#include "board/CareauxQuestionsManager.h"
#include "board/CareauxReponcesManager.h"
#include "board/TypeCareaux.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroups.h"
#include "records/CellCodes.h"

#include <algorithm>

namespace sahm {

namespace {

// The unscaled size of the rectangle an object's anchors refer to.
Vec2 parentSizeOf(const GameObject& object) {
    const GameObject* parent = object.parent();
    if (!parent || !parent->transform.placed) return ui::kCanvasSize;
    const RectTransform& t = parent->transform;
    return {t.worldScale.x != 0 ? t.worldRect.width / t.worldScale.x : 0,
            t.worldScale.y != 0 ? t.worldRect.height / t.worldScale.y : 0};
}

}  // namespace

bool gridFitsBoard(const Chabaka& grid) {
    const auto within = [](int32_t side) { return side >= 0 && side <= kMaxGridSide; };
    if (within(grid.HorizontalCareaux) && within(grid.VerticalCareaux) && grid.TypeCareau.size() <= kMaxGridCells)
        return true;
    Log::error("grid " + std::to_string(grid.Number) + " is " + std::to_string(grid.HorizontalCareaux) + " x " +
               std::to_string(grid.VerticalCareaux) + " with " + std::to_string(grid.TypeCareau.size()) +
               " cells, beyond what a board holds (" + std::to_string(kMaxGridSide) + " a side, " +
               std::to_string(kMaxGridCells) + " cells); it is not opened");
    return false;
}

void InstintiateCareaux::Awake() {
    Rect own = transform().rectIn(parentSizeOf(gameObject()));
    width = own.width;
    height = own.height;
}

void InstintiateCareaux::OnDisable() { ClearBoard(); }

void InstintiateCareaux::PortNormal() {
    Demarage::ClassWide& wide = Demarage::shared(engine());
    wide.Isbegin = false;
    if (Demarage* d = demarage.get()) Demarage::show(d->TashihPanel, false);

    Persistent* state = Persistent::instance(engine());
    if (!state) {
        Log::error("PortNormal: there is no global state to take the grid from");
        return;
    }
    const int32_t level = wide.LevelNumber, grid = wide.ChabakaNumber;
    const auto& levels = state->chabakaData.level;
    if (level < 0 || size_t(level) >= levels.size() || grid < 0 || size_t(grid) >= levels[level].chabaka.size()) {
        Log::error("PortNormal: the catalogue has no grid " + std::to_string(grid) + " in level " +
                   std::to_string(level));
        return;
    }
    if (!gridFitsBoard(levels[level].chabaka[grid])) return;
    Currentchabaka = levels[level].chabaka[grid];

    if (state->typeChabaka == Persistent::TypeChabaka::OnLine) {
        Current_ChabakaInfo = state->Current_ChabakaInfo;
    } else {
        auto& infos = state->playerData.levelInfos;
        Current_ChabakaInfo = size_t(level) < infos.size() && size_t(grid) < infos[level].chabakaInfos.size()
                                  ? &infos[level].chabakaInfos[grid]
                                  : nullptr;
    }
    // Without a record the letters would have nowhere to go: keep the board empty
    // rather than show a grid whose progress is lost.
    if (!Current_ChabakaInfo) {
        Log::error("PortNormal: no progress record for grid " + std::to_string(grid) + " of level " +
                   std::to_string(level));
        return;
    }

    // Every opening outside a room ends its wiring with a save of the progress
    // file (a room's goes to the room): the writer readies the file meanwhile.
    if (state->typeChabaka != Persistent::TypeChabaka::OnLine) state->expectProgressSave();

    NumberCharacterToWrite = -1;
    // The creation-time width enters the height and the height the width: the
    // board starts square, so the two agree.
    FirstHeight = (width + 4) * float(Currentchabaka.VerticalCareaux);
    FirstWidth = (height + 4) * float(Currentchabaka.HorizontalCareaux);
    NewRectTransform();
}

void InstintiateCareaux::NewRectTransform() {
    transform().setSize({FirstWidth, FirstHeight}, parentSizeOf(gameObject()));
    if (auto* grid = GetComponent<GridLayoutGroup>()) {
        grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        grid->constraintCount = Currentchabaka.HorizontalCareaux;
    }
    // Only the latest opening may wire the board.
    if (build_.running()) StopCoroutine(build_);
    build_ = StartCoroutine(instintiateNormal());
}

void InstintiateCareaux::SetupSize(GameObject& cellTemplate) {
    cellTemplate.transform.sizeDelta = {FirstWidth, FirstHeight};
}

void InstintiateCareaux::SetupNumber(GameObject& cellTemplate) {
    if (auto* type = cellTemplate.GetComponent<TypeCareaux>()) type->Number = Num;
}

void InstintiateCareaux::instantiate(const ObjectRef& cellTemplate) {
    ObjectRef cell = Instantiate(cellTemplate, ObjectRef(gameObject()));
    if (!cell) return;
    cell->transform.localRotation = 0;
    AllCareaux.push_back(cell);
}

Task InstintiateCareaux::instintiateNormal() {
    AllCareaux.clear();
    const std::vector<std::string>& codes = Currentchabaka.TypeCareau;
    AllCareaux.reserve(codes.size());
    // A grid uses a dozen codes for its hundred cells or more: each code's
    // template, and the text emptied on it, are looked up once per opening.
    struct CodeTemplate {
        std::string_view code;
        CellCodeInfo info;
        ObjectRef cellTemplate;
        Text* text = nullptr;
    };
    std::vector<CodeTemplate> known;
    for (size_t i = 0; i < codes.size(); ++i) {
        numberCarux = int32_t(i);
        auto entry = std::find_if(known.begin(), known.end(), [&](const CodeTemplate& k) { return k.code == codes[i]; });
        if (entry == known.end()) {
            CodeTemplate fresh{codes[i], cellCodeInfo(codes[i]), {}, nullptr};
            fresh.cellTemplate = engine().resources.Load(std::string(fresh.info.templatePath));
            if (fresh.cellTemplate && fresh.info.emptiesText)
                fresh.text = fresh.cellTemplate->GetComponentInChildren<Text>(true);
            entry = known.insert(known.end(), std::move(fresh));
        }
        const ObjectRef& cellTemplate = entry->cellTemplate;
        if (!cellTemplate) {
            Log::error("The board stops at cell " + std::to_string(i) + ": no template for the code \"" + codes[i] +
                       "\" at " + std::string(entry->info.templatePath));
            co_return;
        }
        // Emptied on the template just before the copy, so every copy starts empty.
        if (entry->text) entry->text->text.clear();
        Num = int32_t(i);
        SetupSize(*cellTemplate);
        SetupNumber(*cellTemplate);
        instantiate(cellTemplate);
    }
    // The layout places every cell during this frame; the wiring follows once it has.
    co_await EndOfFrame{};
    ChargementDesListQuestionAnsReponces();
}

void InstintiateCareaux::ClearBoard() {
    // A build still waiting for its end of frame must not wire a board that is gone.
    if (build_.running()) StopCoroutine(build_);
    build_ = {};
    Demarage::shared(engine()).Isbegin = false;
    for (const ObjectRef& cell : AllCareaux) Destroy(cell);
    AllCareaux = {};
    AllTextQuestionOrmil = {};
    AllTextReponceOrmil = {};
    questionBehaviours_ = {};
    answerBehaviours_ = {};
    ReponcesSelectedToWrite = {};
    QuestionSelectioné = {};
    Current_ChabakaInfo = nullptr;
    if (Component* z = zoom.get()) z->setEnabled(false);
    We_Can_Show_Tween = false;
}

std::vector<CareauxQuestionsManager*> InstintiateCareaux::questions() const {
    std::vector<CareauxQuestionsManager*> found;
    found.reserve(questionBehaviours_.size());
    for (const Ref<CareauxQuestionsManager>& q : questionBehaviours_)
        if (CareauxQuestionsManager* question = q.get()) found.push_back(question);
    return found;
}

std::vector<CareauxReponcesManager*> InstintiateCareaux::answers() const {
    std::vector<CareauxReponcesManager*> found;
    found.reserve(answerBehaviours_.size());
    for (const Ref<CareauxReponcesManager>& a : answerBehaviours_)
        if (CareauxReponcesManager* answer = a.get()) found.push_back(answer);
    return found;
}

CareauxReponcesManager* InstintiateCareaux::answerAt(int32_t number) const {
    if (number < 0 || size_t(number) >= answerBehaviours_.size()) return nullptr;
    return answerBehaviours_[number].get();
}

CareauxQuestionsManager* InstintiateCareaux::selectedQuestion() const {
    for (const ObjectRef& selected : QuestionSelectioné)
        if (GameObject* o = selected.get())
            if (auto* q = o->GetComponentInParent<CareauxQuestionsManager>()) return q;
    return nullptr;
}

void InstintiateCareaux::storeCharacter(int32_t slot, const std::string& letter) {
    if (!Current_ChabakaInfo || !Current_ChabakaInfo->CharactersSaved) return;
    std::vector<std::string>& saved = *Current_ChabakaInfo->CharactersSaved;
    if (slot < 0 || size_t(slot) >= saved.size()) return;
    saved[slot] = letter;
}

}  // namespace sahm
