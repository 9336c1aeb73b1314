// The start-up loader: takes the progress and the catalogue from the best source, probes for new grids, loads "Game".
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"
#include "records/Progress.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sahm {

class DataSaved_Loader : public ComponentOf<DataSaved_Loader> {
public:
    std::string savedDataPath, ChabakaDataPath;
    std::string DataSavedFile;  // the blank progress template, as JSON text
    ObjectRef Loading_Panel;
    Ref<Text> Info;  // status line

    bool DataSaved_Empty = false;
    bool DataSaved_From_Game = false;
    bool DataSaved_From_Server = false;
    bool DataSaved_Not_Exist_in_Firebase = false;
    bool ChabakaData_Loaded = false;
    bool ChabakaData_Loaded_Firebase = false;
    bool New_Chabaka_Loaded = false;
    int32_t OldLastLevel = 0, OldLastChabaka = 0, NewLastLevel = 0, NewLastChabaka = 0;

    // The well-known address the connection check asks; a setting.
    std::string connectionCheckAddress;
    // The database lives in this process: reachable whatever the internet, so the
    // connection check answers yes without asking anyone.
    bool databaseOnThisMachine = false;
    // Shown with a short status line where the loader would otherwise wait for
    // ever (a read that fails or never answers, a progress or catalogue that holds
    // no level); pressing it takes the step again.
    ObjectRef Retry_Button;
    // Seconds (real time) a database read may take before the loader gives up on it.
    double waitLimit = 30;
    // Shown instead of the retry when the progress file cannot be read: it is kept
    // aside, and the player goes on with what could be read of it (when anything
    // could: Keep_Read_Button) or with a blank progress. Choice_Info tells which.
    ObjectRef Progress_Choice;
    ObjectRef Keep_Read_Button;
    Ref<Text> Choice_Info;

    void OnEnable() override;
    void Update() override;

    void Load_DataSaved();
    void LoadChabakaFromGame();
    void FindLastOld();
    void FindLastNew();
    // `action` receives true when connected.
    void Check_Connection(std::function<void(bool connected)> action);
    void Retry();
    // The two ways on from an unreadable progress file; each saves its choice.
    void GoOnWithReadProgress();
    void GoOnWithBlankProgress();

    // Where the loader stopped, if it did: the step a retry would take again.
    enum class Step { Progress, Catalogue, Comparison };
    bool stopped() const { return stopped_; }
    std::optional<Step> retryStep() const { return retryFrom_; }
    // Waiting for the player's choice about an unreadable progress file.
    bool choosingProgress() const { return choosing_; }
    // Where the unreadable progress file was kept, once it was.
    const std::string& progressKeptAside() const { return keptAside_; }

private:
    void waitFor(Step step);
    void stop(const std::string& status, std::optional<Step> retryFrom);
    void expire(Step step);
    void progressFromTemplate();
    PlayerData blankProgress() const;
    void catalogueFromDatabase();
    void probeNextGrid();
    void startGame();
    Task connection(std::function<void(bool)> action);
    void progressUnreadable(bool readable);
    void progressChosen(PlayerData progress);

    // Wraps a completion so that it reaches the loader only while the attempt
    // that asked for it is still the current one and the loader still exists.
    template <class Completion>
    auto whileCurrent(Completion completion) {
        return [self = Ref<DataSaved_Loader>(this), attempt = attempt_, completion](const auto&... answer) {
            DataSaved_Loader* me = self.get();
            if (me && me->attempt_ == attempt) completion(*me, answer...);
        };
    }

    // Bumped at every start, stop and retry: an answer to an older attempt is ignored.
    uint64_t attempt_ = 0;
    std::optional<Step> waiting_;
    double deadline_ = 0;
    std::optional<Step> retryFrom_;
    bool stopped_ = false;
    bool choosing_ = false;
    std::optional<PlayerData> readable_;
    std::string keptAside_;
};

}  // namespace sahm
