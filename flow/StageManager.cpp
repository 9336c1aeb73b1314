/*
 * Judges a stage button from the player's progress and runs the sequence that follows a played
 * grid. Each enabling calls evaluate, which sets the score and the lock; Update then paints
 * whatever the opened flag says. Pressing an open stage records it as LastStageClicked and opens
 * its board. When that stage is next shown, ScoreLast counts the score up, and a full score leads
 * through UnlockNextLevel to AdsAfterSameTime, which clears the mark. The stages share the level
 * number and LastStageClicked through Demarage.
 */
#include "flow/StageManager.h"

#include "ads/AdManager.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "flow/RdmPref.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "records/Progress.h"

#include <algorithm>
#include <cmath>

namespace sahm {

namespace {

void showObject(const ObjectRef& object, bool visible) {
    if (GameObject* o = object.get()) o->SetActive(visible);
}

// Falls back to a picture carrying only the path as its name, so the result is not null even when
// the resource or its sprite is absent.
std::shared_ptr<const Picture> pictureOf(Engine& engine, const std::string& path) {
    ObjectRef holder = engine.resources.Load(path);
    Image* image = holder ? holder->GetComponent<Image>() : nullptr;
    if (image && image->sprite) return image->sprite;
    // Without the drawn picture the name still tells the front-end what to draw.
    auto named = std::make_shared<Picture>();
    named->name = path;
    return named;
}

}  // namespace

// Rounds to the nearest whole number, halves away from zero: 33.5 gives "34%".
std::string StageManager::scoreText(float percent) {
    return std::to_string(static_cast<long>(std::lround(percent))) + "%";
}

void StageManager::Awake() {
    source = Ref<AudioSource>(gameObject().AddComponent<AudioSource>());
    if (Image* own = GetComponent<Image>()) MyImage = Ref<Image>(own);
    on_ = pictureOf(engine(), "StageOn");
    off_ = pictureOf(engine(), "StageOff");
}

void StageManager::OnEnable() { evaluate(); }

// Starts from no stars and 0%, so a reused button keeps nothing of an earlier level, then fills in
// what the progress supports.
void StageManager::evaluate() {
    for (const ObjectRef* star : {&Start1, &Start2, &Start3}) showObject(*star, false);
    ScoreValue = 0;
    if (Text* t = points.get()) t->text = scoreText(0);

    const Demarage::ClassWide& wide = Demarage::shared(engine());
    TotalAnswers = 0;
    TotalCorrectAnswers = 0;
    Persistent* state = Persistent::instance(engine());
    const auto* levels = state ? &state->playerData.levelInfos : nullptr;
    // Both numbers are checked for sign and range before indexing; a failed check leaves the
    // totals at 0, and so the score.
    if (levels && wide.LevelNumber >= 0 && size_t(wide.LevelNumber) < levels->size() && ChabakaN >= 0 &&
        size_t(ChabakaN) < (*levels)[wide.LevelNumber].chabakaInfos.size()) {
        const ChabakaInfo& info = (*levels)[wide.LevelNumber].chabakaInfos[ChabakaN];
        TotalAnswers = info.TotalCharacters;
        TotalCorrectAnswers = info.TotalCorrectCharacters;
    } else {
        // A progress shorter than the catalogue: the stage shows as never played.
        Log::warning("Stage " + std::to_string(ChabakaN) + " of level " + std::to_string(wide.LevelNumber) +
                     " has no progress record");
    }
    if (TotalAnswers != 0 && TotalCorrectAnswers != 0) {
        // A temporary record holding just the two totals is enough to share the percentage rule
        // with previousComplete.
        ChabakaInfo counts;
        counts.TotalCharacters = TotalAnswers;
        counts.TotalCorrectCharacters = TotalCorrectAnswers;
        // A tampered file cannot make a stage show more than full marks, or less than none.
        ScoreValue = float(std::clamp(scorePercent(counts), 0, 100));
    }

    // Grid 1 is always open, and so is grid 0: nothing else could ever open the
    // first stage of a level, and its grid would stay out of reach. A stage
    // whose previous grid is complete stays open too, or a level could never
    // be finished: judged in list order, it would undo the opening that its
    // predecessor had just given it.
    if (ChabakaN > 1 && ScoreValue == 0 && !previousComplete()) {
        opened = false;
        return;
    }
    opened = true;
    Demarage* d = demarage.get();
    // Returning here leaves the stars hidden and the text at 0%, from where ScoreLast brings them
    // up one step at a time.
    if (d && d->LastStageClicked.get() == this) {
        StartCoroutine(ScoreLast());
        return;
    }
    // A score of 55 shows the first two stars, as the thresholds are 20, 50 and 100.
    showObject(Start1, ScoreValue >= kStarScores[0]);
    showObject(Start2, ScoreValue >= kStarScores[1]);
    showObject(Start3, ScoreValue >= kStarScores[2]);
    if (ScoreValue >= 100)
        if (StageManager* next = nextStage()) next->opened = true;
    if (Text* t = points.get()) t->text = scoreText(ScoreValue);
}

// Lock, picture and score area follow the opened flag on every update, so other code, such as the
// previous stage or the weekly starter, only has to set the flag.
void StageManager::Update() {
    if (Image* image = MyImage.get()) image->sprite = opened ? on_ : off_;
    showObject(Locker, !opened);
    showObject(pointsParent, opened);
}

Task StageManager::ScoreLast() {
    Demarage* d = demarage.get();
    if (!d || d->LastStageClicked.get() != this) co_return;
    // One percent per fixed step: a score of 55 takes 55 steps and lights stars at 20 and 50.
    // Because i passes through each whole number, an exact match with a threshold cannot be
    // skipped. A score of 0 goes straight on to the ad.
    for (int i = 1; ScoreValue >= float(i); ++i) {
        const ObjectRef* star = i == kStarScores[0]   ? &Start1
                                : i == kStarScores[1] ? &Start2
                                : i == kStarScores[2] ? &Start3
                                                      : nullptr;
        if (star) {
            showObject(*star, true);
            if (Demarage::shared(engine()).Sound == 0)
                if (AudioSource* s = source.get()) s->PlayOneShot(clip1);
        }
        if (Text* t = points.get()) t->text = std::to_string(i) + "%";
        co_await NextFixedStep{};
    }
    if (ScoreValue >= 100) {
        // A full score delays the ad until the unlock has been shown: one second to here, then
        // another 1.5 before AdsAfterSameTime.
        Invoke([this] { UnlockNextLevel(); }, 1.0);
    } else {
        showAd();
    }
}

// The last stage of a chain has no next one; it still plays the sound and goes on to the ad.
void StageManager::UnlockNextLevel() {
    if (StageManager* next = nextStage()) {
        next->opened = true;
        Animation_On();
    }
    if (Demarage::shared(engine()).Sound == 0)
        if (AudioSource* s = source.get()) s->PlayOneShot(clip3);
    Invoke([this] { AdsAfterSameTime(); }, 1.5);
}

void StageManager::AdsAfterSameTime() {
    if (NextLevels) Animation_Off();
    // Once the mark is cleared, previousComplete can count this grid for its successor, and a
    // later showing no longer replays the count-up.
    if (Demarage* d = demarage.get()) d->LastStageClicked = nullptr;
    showAd();
}

void StageManager::Animation_On() {
    if (GameObject* next = NextLevels.get())
        if (auto* animation = next->GetComponent<Animator>()) animation->setEnabled(true);
}

void StageManager::Animation_Off() {
    if (GameObject* next = NextLevels.get())
        if (auto* animation = next->GetComponent<Animator>()) animation->setEnabled(false);
}

// The clicked stage and the grid number are stored before SetupPref runs, because it opens
// whichever grid the shared number names. The stage panel is hidden last, so it stays up if there
// is no opener.
void StageManager::indexlevelValue() {
    if (!opened) return;
    Demarage* d = demarage.get();
    if (!d) return;
    d->LastStageClicked = Ref<StageManager>(this);
    Demarage::shared(engine()).ChabakaNumber = ChabakaN;
    showObject(d->GrandChabakaPanel, true);
    RdmPref* opener = d->rdmPref.get();
    if (!opener) {
        Log::error("Stage " + std::to_string(ChabakaN) + ": the scene has no board opener");
        return;
    }
    // A grid already at full marks opens with the tween switched off.
    opener->We_Can_Show_Tween = ScoreValue < 100;
    opener->SetupPref();
    showObject(StagePanel, false);
}

bool StageManager::previousComplete() const {
    Persistent* state = Persistent::instance(engine());
    const int level = Demarage::shared(engine()).LevelNumber;
    const int previous = ChabakaN - 1;
    if (!state || level < 0 || size_t(level) >= state->playerData.levelInfos.size() || previous < 0) return false;
    const auto& infos = state->playerData.levelInfos[size_t(level)].chabakaInfos;
    // A total of 0 means the record was never prepared, so the grid cannot count as complete.
    if (size_t(previous) >= infos.size() || infos[size_t(previous)].TotalCharacters == 0) return false;
    if (scorePercent(infos[size_t(previous)]) < 100) return false;
    // The grid just solved opens its successor itself, with the unlock
    // animation, once its score has counted up.
    Demarage* d = demarage.get();
    StageManager* last = d ? d->LastStageClicked.get() : nullptr;
    // False while the previous stage is still the clicked one, which keeps this stage locked until
    // UnlockNextLevel opens it.
    return !(last && last->ChabakaN == previous && last->nextStage() == this);
}

StageManager* StageManager::nextStage() const {
    GameObject* next = NextLevels.get();
    return next ? next->GetComponent<StageManager>() : nullptr;
}

// Shows nothing unless the global state has ads set to Yes.
void StageManager::showAd() const {
    Persistent* state = Persistent::instance(engine());
    if (!state || state->ads != Persistent::Ads::Yes) return;
    if (AdManager* ads = AdManager::instance(engine())) ads->showNextReadyAd(true);
}

}  // namespace sahm
