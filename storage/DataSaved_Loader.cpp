/*
 * Brings the player's progress and then the catalogue into Persistent, compares the catalogue with
 * the hosted one and opens the Game scene. A finished load raises a flag, which Update lowers
 * before it starts the next step. Progress comes from the local file, else the database backup,
 * else the blank template; the catalogue comes from its file, else the database. Database requests
 * carry a deadline, and a failed or unanswered one ends in stop, which shows a status and may
 * offer a retry. A damaged progress file halts the chain until the player picks what to go on
 * with.
 */
#include "storage/DataSaved_Loader.h"
#include "storage/DataFiles.h"

#include "flow/Persistent.h"
#include "platform/db/Database.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/net/ConnectionCheck.h"
#include "records/Catalogue.h"
#include "records/Progress.h"
#include "platform/shaper/Shaper.h"
#include "storage/ProgressPadding.h"
#include "storage/ProgressRecovery.h"

#include <memory>

namespace sahm {

namespace {

constexpr const char* noInternet = "Internet Not Exist!!!";
constexpr const char* backupFailed = "Error To Loading!!!";
constexpr const char* progressUnreadableStatus = "Error To Reading Progress!!!";
constexpr const char* catalogueFailed = "Error To Loading Chabaka!!!";
constexpr const char* catalogueEmpty = "Chabaka Empty!!!";
constexpr const char* comparisonFailed = "Error To Checking New Chabaka!!!";

// A reference that resolves to nothing is skipped, so callers can pass panels and buttons without
// checking them.
void show(const ObjectRef& object, bool visible) {
    if (GameObject* o = object.get()) o->SetActive(visible);
}

}  // namespace

void DataSaved_Loader::OnEnable() {
    const std::string folder = files::dataFolder();
    savedDataPath = folder + dataFiles::kProgress;
    ChabakaDataPath = folder + dataFiles::kCatalogue;
    DataSaved_Empty = DataSaved_From_Game = DataSaved_From_Server = false;
    New_Chabaka_Loaded = DataSaved_Not_Exist_in_Firebase = ChabakaData_Loaded_Firebase = false;
    ++attempt_;
    waiting_.reset();
    retryFrom_.reset();
    stopped_ = false;
    choosing_ = false;
    readable_.reset();
    show(Retry_Button, false);
    show(Progress_Choice, false);
    show(Loading_Panel, true);

    Persistent* state = Persistent::instance(engine());
    if (!state) {
        Log::error("DataSaved_Loader: no global state");
        return;
    }
    // Levels already in memory are kept and the progress file is not read. The state is marked
    // Loaded here because this path bypasses the branches of Update that otherwise do it.
    if (state->playerData.levelInfos.empty()) {
        Load_DataSaved();
    } else {
        state->etat_DS = Persistent::Etat_DS::Loaded;
        LoadChabakaFromGame();
    }
}

void DataSaved_Loader::Load_DataSaved() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    // An existing file rules out both the backup and the template, even when it is damaged: that
    // case goes to the player's choice, so neither of them silently takes its place.
    if (files::exists(savedDataPath)) {
        auto text = files::readFile(savedDataPath);
        // Parsed into a local record first, so that a failed parse leaves the shared progress
        // untouched.
        PlayerData read;
        if (!text) {
            Log::error("the progress file " + savedDataPath + " cannot be read");
        } else if (!fromJson(*text, read)) {
            Log::error("the progress file " + savedDataPath + " is not a progress record");
        } else if (read.levelInfos.empty()) {
            Log::error("the progress file " + savedDataPath + " holds no level");
        } else {
            state->playerData = std::move(read);
            DataSaved_From_Game = true;
            return;
        }
        readable_ = text ? readableProgress(*text) : std::nullopt;
        progressUnreadable(text.has_value());
        return;
    }
    // In this mode the backup is not asked for. DataSaved_Empty makes Update save the template's
    // progress and go on to the catalogue.
    if (state->play_Method != Persistent::Play_Method::With_Internet) {
        progressFromTemplate();
        DataSaved_Empty = true;
        return;
    }
    Check_Connection(whileCurrent([](DataSaved_Loader& me, bool connected) {
        if (!connected) {
            // There is no step to retry from, so the Retry button stays hidden and the chain rests
            // until the loader is enabled again.
            me.stop(noInternet, std::nullopt);
            return;
        }
        Persistent* state = Persistent::instance(me.engine());
        if (!state) return;
        // The wait starts before the request, so that an answer arriving during get() clears it.
        // Started afterwards, it would outlive that answer and later expire as a failure.
        me.waitFor(Step::Progress);
        db::Reference backup =
            state->database ? state->database->at("New_Data_Saved").child(state->UserID) : db::Reference();
        backup.get(me.whileCurrent([](DataSaved_Loader& me, const db::ReadResult& result) {
            me.waiting_.reset();
            Persistent* state = Persistent::instance(me.engine());
            if (!state) return;
            if (!result.ok) {
                Log::error("the backup could not be read: " + result.error);
                me.stop(backupFailed, std::nullopt);
                return;
            }
            if (result.snapshot.exists) {
                Log::info("Exist");
                if (!fromJson(result.snapshot.json, state->playerData))
                    Log::error("the backup in the database is not a progress record");
                // Raised after a failed parse too: Update goes by whether the progress holds a
                // level, and stops with a retry when it holds none.
                me.DataSaved_From_Server = true;
            } else {
                Log::info("Not Exist");
                me.DataSaved_Not_Exist_in_Firebase = true;
            }
        }));
    }));
}

// The file stays where it is until the player chooses, and a copy of it is kept
// aside for good: whatever is chosen, the bytes the player had are never lost.
void DataSaved_Loader::progressUnreadable(bool readable) {
    if (auto aside = files::keepAside(savedDataPath))
        keptAside_ = *aside;
    else
        keptAside_.clear();
    // No retry step is given, since reading again would meet the same file; the choice panel is
    // the way on.
    stop(progressUnreadableStatus, std::nullopt);
    choosing_ = true;
    show(Progress_Choice, true);
    const size_t started = readable_ ? startedGrids(*readable_) : 0;
    if (readable_)
        Log::warning("the progress file " + savedDataPath + " is damaged; " + std::to_string(started) +
                     " started grids could be read of it");
    else
        Log::error(std::string("nothing of the progress file ") + savedDataPath + " could be read" +
                   (readable ? "" : " (the file itself cannot be read)"));
    show(Keep_Read_Button, readable_.has_value());
    if (Text* line = Choice_Info.get()) {
        std::string message = readable_ ? "أمكن قراءة جزء من تقدمك. الشبكات التي بدأتها فيه: " + std::to_string(started)
                                        : "لم يمكن قراءة شيء من تقدمك.";
        message += keptAside_.empty() ? "" : "\nحُفظت نسخة من الملف جانباً.";
        line->text = shape(message);
    }
}

void DataSaved_Loader::GoOnWithReadProgress() {
    // progressChosen lowers choosing_, so a second tap, or one on the other button, cannot replace
    // the progress again.
    if (!choosing_ || !readable_) return;
    Log::info("going on with the progress read from the damaged file");
    progressChosen(std::move(*readable_));
}

void DataSaved_Loader::GoOnWithBlankProgress() {
    if (!choosing_) return;
    Log::info("going on with a blank progress; the damaged file stays kept aside");
    progressChosen(blankProgress());
}

// The progress is taken by value because it may come out of readable_, which is reset below before
// the progress is stored; a reference would then point at a destroyed record.
void DataSaved_Loader::progressChosen(PlayerData progress) {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    choosing_ = false;
    readable_.reset();
    show(Progress_Choice, false);
    ++attempt_;
    stopped_ = false;
    if (Text* line = Info.get()) line->text.clear();
    state->playerData = std::move(progress);
    // The chosen progress replaces the damaged file only once a copy is kept.
    if (keptAside_.empty())
        if (auto aside = files::keepAside(savedDataPath)) keptAside_ = *aside;
    // A file that no longer exists has nothing to lose, so saving is also allowed without a copy.
    // Otherwise the file stays as it is and the choice is held in memory at this point, but the
    // player still goes on.
    if (!keptAside_.empty() || !files::exists(savedDataPath))
        state->SaveDataSavedInGame();
    else
        Log::error("the damaged progress file could not be kept aside; it is not replaced now");
    state->etat_DS = Persistent::Etat_DS::Loaded;
    LoadChabakaFromGame();
}

PlayerData DataSaved_Loader::blankProgress() const {
    PlayerData blank;
    if (!fromJson(DataSavedFile, blank) || blank.levelInfos.empty()) {
        // The template is part of the build; without it the player still gets a
        // progress, which the catalogue then gives a slot per grid.
        Log::error("the blank progress template is missing or empty; starting from an empty progress");
        // One level is enough to pass the tests for an empty levelInfos in OnEnable and Update,
        // which would otherwise load again or stop.
        blank.levelInfos.resize(1);
    }
    return blank;
}

void DataSaved_Loader::progressFromTemplate() {
    if (Persistent* state = Persistent::instance(engine())) state->playerData = blankProgress();
}

void DataSaved_Loader::LoadChabakaFromGame() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    // A usable local catalogue is taken without asking the database for it; whether newer grids
    // are hosted is left to the comparison that follows.
    if (files::exists(ChabakaDataPath)) {
        Log::info("Chabaka Exist");
        ChabakaData read;
        auto text = files::readFile(ChabakaDataPath);
        if (text && fromJson(*text, read) && !read.level.empty()) {
            state->chabakaData = std::move(read);
            ChabakaData_Loaded = true;
            return;
        }
        // The file only caches the hosted catalogue: a damaged one is fetched
        // again rather than leaving the game without grids.
        Log::error("the catalogue file " + ChabakaDataPath + " holds no level; reading the hosted catalogue");
    } else {
        Log::info("Chabaka Not Exist");
    }
    catalogueFromDatabase();
}

void DataSaved_Loader::catalogueFromDatabase() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    waitFor(Step::Catalogue);
    db::Reference catalogue = state->database ? state->database->at("chabakaData") : db::Reference();
    catalogue.get(whileCurrent([](DataSaved_Loader& me, const db::ReadResult& result) {
        me.waiting_.reset();
        Persistent* state = Persistent::instance(me.engine());
        if (!state) return;
        ChabakaData read;
        // Taking an empty answer would save an empty catalogue over nothing and
        // leave the player without grids at every later start.
        if (!result.ok || !result.snapshot.exists || !fromJson(result.snapshot.json, read) || read.level.empty()) {
            Log::error("the hosted catalogue could not be read: " +
                       (result.ok ? std::string("no catalogue with a level there") : result.error));
            me.stop(catalogueFailed, Step::Catalogue);
            return;
        }
        state->chabakaData = std::move(read);
        // Kept apart from ChabakaData_Loaded because a downloaded catalogue still has to be saved
        // to the local file, while one read from there does not.
        me.ChabakaData_Loaded_Firebase = true;
    }));
}

// The branches stand in the order of the chain, progress, catalogue, comparison, so a flag raised
// by an earlier branch can be handled in the same frame: progress read from the file leads to
// LoadChabakaFromGame, whose ChabakaData_Loaded is picked up further down. Each flag is lowered
// before its step runs, or the step would start again every frame.
void DataSaved_Loader::Update() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    // Being offline is no failure at this point: both records are loaded, so the game starts
    // without a comparison and the old and new positions in Persistent are not updated.
    auto compareOrPlay = [this](bool connected) {
        if (connected)
            FindLastOld();
        else
            startGame();
    };
    if (DataSaved_From_Game) {
        DataSaved_From_Game = false;
        if (!state->playerData.levelInfos.empty()) {
            state->etat_DS = Persistent::Etat_DS::Loaded;
            LoadChabakaFromGame();
        } else {
            Log::error("the progress file " + savedDataPath + " holds no level");
            stop(progressUnreadableStatus, Step::Progress);
        }
    }
    // These two sources share a branch because their progress is not on disk yet and must be
    // saved; progress from the local file skips that.
    if (DataSaved_From_Server || DataSaved_Empty) {
        DataSaved_From_Server = DataSaved_Empty = false;
        if (!state->playerData.levelInfos.empty()) {
            state->etat_DS = Persistent::Etat_DS::Loaded;
            state->SaveDataSavedInGame();
            LoadChabakaFromGame();
        } else {
            Log::error("the backup in the database holds no level");
            stop(progressUnreadableStatus, Step::Progress);
        }
    }
    if (DataSaved_Not_Exist_in_Firebase) {
        DataSaved_Not_Exist_in_Firebase = false;
        // No test for an empty progress is needed here, since blankProgress returns at least one
        // level.
        progressFromTemplate();
        state->Save_All_DataSaved_In_Firebase();
        state->etat_DS = Persistent::Etat_DS::Loaded;
        LoadChabakaFromGame();
    }
    auto guarded = whileCurrent([compareOrPlay](DataSaved_Loader&, bool connected) { compareOrPlay(connected); });
    if (ChabakaData_Loaded) {
        ChabakaData_Loaded = false;
        state->etat_ChabakaData = Persistent::Etat_ChabakaData::Loaded;
        Check_Connection(guarded);
    }
    if (ChabakaData_Loaded_Firebase) {
        ChabakaData_Loaded_Firebase = false;
        state->SaveChabakaToGame();
        state->etat_ChabakaData = Persistent::Etat_ChabakaData::Loaded;
        Check_Connection(guarded);
    }
    if (New_Chabaka_Loaded) {
        New_Chabaka_Loaded = false;
        state->OldLastChabaka = OldLastChabaka;
        state->OldLastLevel = OldLastLevel;
        state->NewLastChabaka = NewLastChabaka;
        state->NewLastLevel = NewLastLevel;
        startGame();
    }
    // Unscaled time keeps the deadline running even if the game's time scale is zero. Expiring
    // goes through stop, which clears waiting_, so it happens once per wait.
    if (waiting_ && engine().time().unscaledTime > deadline_) expire(*waiting_);
}

void DataSaved_Loader::FindLastOld() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    const auto& levels = state->chabakaData.level;
    if (levels.empty()) {
        stop(catalogueEmpty, Step::Catalogue);
        return;
    }
    // Both values are zero-based indexes: three levels, the last with five grids, give level 2 and
    // grid 4. A last level without grids gives grid -1, and the later probe then asks for grid 0.
    OldLastLevel = static_cast<int32_t>(levels.size()) - 1;
    OldLastChabaka = static_cast<int32_t>(levels.back().chabaka.size()) - 1;
    FindLastNew();
}

// Looks one level past the local end instead of downloading the catalogue. With a local last level
// of 2 it asks for level 3: if that exists, the comparison is settled without a second request; if
// not, probeNextGrid looks for a further grid in level 2. The result tells that something was
// added, not how much.
void DataSaved_Loader::FindLastNew() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    waitFor(Step::Comparison);
    db::Reference levels = state->database ? state->database->at("chabakaData").child("level") : db::Reference();
    levels.child(OldLastLevel + 1).get(whileCurrent([](DataSaved_Loader& me, const db::ReadResult& result) {
        me.waiting_.reset();
        if (!result.ok) {
            Log::error("the hosted catalogue could not be probed: " + result.error);
            me.stop(comparisonFailed, Step::Comparison);
            return;
        }
        me.NewLastLevel = result.snapshot.exists ? me.OldLastLevel + 1 : me.OldLastLevel;
        if (me.NewLastLevel == me.OldLastLevel) {
            me.probeNextGrid();
        } else {
            me.NewLastChabaka = 1;
            me.New_Chabaka_Loaded = true;
        }
    }));
}

// Runs once no further level was found, so NewLastLevel equals OldLastLevel. With a local last
// grid of 4 it asks for grid 5 and records 5 if it exists, 4 if not. A failed request stops the
// chain with a retry instead of counting as nothing new.
void DataSaved_Loader::probeNextGrid() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    waitFor(Step::Comparison);
    db::Reference levels = state->database ? state->database->at("chabakaData").child("level") : db::Reference();
    levels.child(NewLastLevel).child("chabaka").child(OldLastChabaka + 1).get(
        whileCurrent([](DataSaved_Loader& me, const db::ReadResult& result) {
            me.waiting_.reset();
            if (!result.ok) {
                Log::error("the hosted catalogue could not be probed: " + result.error);
                me.stop(comparisonFailed, Step::Comparison);
                return;
            }
            me.NewLastChabaka = result.snapshot.exists ? me.OldLastChabaka + 1 : me.OldLastChabaka;
            me.New_Chabaka_Loaded = true;
        }));
}

void DataSaved_Loader::Check_Connection(std::function<void(bool connected)> action) {
    // A disabled loader drops the action without calling it, so nothing may depend on the action
    // always running.
    if (!isActiveAndEnabled()) return;
    StartCoroutine(connection(std::move(action)));
}

Task DataSaved_Loader::connection(std::function<void(bool)> action) {
    // A database on this machine needs no internet, so it counts as connected without a check.
    if (databaseOnThisMachine) {
        action(true);
        co_return;
    }
    // The callback shares ownership of the slot, so an answer that comes after this coroutine has
    // ended still writes to live memory. The optional keeps "no answer yet" distinct from an
    // answer of false.
    auto answer = std::make_shared<std::optional<bool>>();
    net::ConnectionCheck(connectionCheckAddress).check([answer](bool connected) { *answer = connected; });
    // The frame keeps `answer` alive across the wait; the predicate only looks at it.
    // (A predicate owning a shared pointer is destroyed twice by GCC 12 when the
    // awaitable is a temporary.)
    const std::optional<bool>* reply = answer.get();
    co_await WaitUntil{[reply] { return reply->has_value(); }};
    action(**answer);
}

// One wait is tracked at a time, and a new one replaces the step and the deadline. With a limit of
// 20 seconds, for example, a request made at 12 expires in the first frame after 32.
void DataSaved_Loader::waitFor(Step step) {
    waiting_ = step;
    deadline_ = engine().time().unscaledTime + waitLimit;
}

// Each step stops with the same status and retry step as a failed answer to its request, so
// silence and an error look alike to the player. Progress offers no retry; the other two do.
void DataSaved_Loader::expire(Step step) {
    Log::error("the database did not answer within " + std::to_string(static_cast<int>(waitLimit)) + " s");
    switch (step) {
        case Step::Progress: stop(backupFailed, std::nullopt); break;
        case Step::Catalogue: stop(catalogueFailed, Step::Catalogue); break;
        case Step::Comparison: stop(comparisonFailed, Step::Comparison); break;
    }
}

// Ends the current attempt. The retry step decides both whether the button shows and where Retry
// resumes; without one the button is hidden and Retry does nothing.
void DataSaved_Loader::stop(const std::string& status, std::optional<Step> retryFrom) {
    ++attempt_;
    waiting_.reset();
    stopped_ = true;
    retryFrom_ = retryFrom;
    if (Text* line = Info.get()) line->text = status;
    show(Retry_Button, retryFrom.has_value());
}

void DataSaved_Loader::Retry() {
    if (!retryFrom_) return;
    // Copied out because retryFrom_ is emptied before the step runs. That makes a second tap do
    // nothing, and lets a step that stops at once set a new retry point that is not wiped
    // afterwards.
    const Step step = *retryFrom_;
    ++attempt_;
    retryFrom_.reset();
    stopped_ = false;
    show(Retry_Button, false);
    if (Text* line = Info.get()) line->text.clear();
    switch (step) {
        case Step::Progress: Load_DataSaved(); break;
        case Step::Catalogue: LoadChabakaFromGame(); break;
        case Step::Comparison: FindLastOld(); break;
    }
}

// Padding needs both the progress and the catalogue, so it waits until here, where the online and
// offline paths meet. The scene is loaded even when there is no Persistent to pad.
void DataSaved_Loader::startGame() {
    Persistent* state = Persistent::instance(engine());
    if (state) padProgress(state->playerData, state->chabakaData);
    engine().scenes.LoadScene("Game");
}

}  // namespace sahm
