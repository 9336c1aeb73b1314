// The global state's catalogue download and the cloud backup of the player's progress.
#include "flow/Demarage.h"
#include "flow/Persistent.h"

#include "platform/db/Database.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "records/Catalogue.h"
#include "records/Progress.h"
#include "storage/ProgressPadding.h"

namespace sahm {

namespace {

// Each player's backup sits under the user id. Without a database the result is a default
// Reference, so the callers below go through it without a null check of their own.
db::Reference backupOf(const std::shared_ptr<db::Database>& database, const std::string& userId) {
    if (!database) return {};
    return database->at("New_Data_Saved").child(userId);
}

}  // namespace

void Persistent::LoadChabakaFromFirebase() {
    if (!database) {
        Log::error("ChabakaData not loaded from Firebase: no database");
        return;
    }
    Ref<Persistent> self(this);
    // The answer is parsed into a local record and moved into the state only after every check has
    // passed. Until then the catalogue in use is untouched, even by a text that fails halfway
    // through parsing.
    database->at("chabakaData").get([self](const db::ReadResult& result) {
        Persistent* state = self.get();
        if (!state) return;
        ChabakaData downloaded;
        // Installing an empty or unreadable answer would wipe the catalogue on the
        // phone too; such an answer changes nothing.
        if (!result.ok || !result.snapshot.exists || !fromJson(result.snapshot.json, downloaded) ||
            downloaded.level.empty()) {
            Log::error("ChabakaData not loaded from Firebase: " +
                       (result.ok ? std::string("no catalogue there") : result.error));
            return;
        }
        state->chabakaData = std::move(downloaded);
        // Must follow the assignment, since the progress is fitted to the catalogue just
        // installed; the catalogue file is then written from the same record.
        padProgress(state->playerData, state->chabakaData);
        state->SaveChabakaToGame();
        Log::info("ChabakaData Loaded From Firebase");
    });
}

// Replaces the progress in memory with the player's backup. A failed read, an absent backup and an
// unreadable one each leave playerData as it was. The method itself asks for no save to the
// phone's progress file.
void Persistent::Load_DataSaved_From_Firebase() {
    Ref<Persistent> self(this);
    backupOf(database, UserID).get([self](const db::ReadResult& result) {
        Persistent* state = self.get();
        if (!state) return;
        if (!result.ok) {
            Log::error("DataSaved not loaded from Firebase: " + result.error);
            return;
        }
        if (!result.snapshot.exists) {
            Log::info("No DataSaved in Firebase");
            return;
        }
        PlayerData backup;
        // A backup without a level would read as "nothing loaded yet" and drop the
        // progress the phone holds; it is left where it is.
        if (!fromJson(result.snapshot.json, backup) || backup.levelInfos.empty()) {
            Log::error("DataSaved in Firebase is unreadable; the progress stays as it was");
            return;
        }
        state->playerData = std::move(backup);
        // The backup may come from a time with another catalogue, so it is fitted to the one held
        // now.
        padProgress(state->playerData, state->chabakaData);
        Log::info("DataSaved Loaded From Firebase");
    });
}

void Persistent::Save_All_DataSaved_In_Firebase() {
    // The JSON is made during this call, so progress made while the write is under way is not part
    // of it. Unlike the single-grid save below, this one does not look at play_Method.
    backupOf(database, UserID).setJson(toJson(playerData), [](const db::WriteResult& result) {
        if (result.ok)
            Log::info("DataSaved saved in Firebase");
        else
            Log::error("DataSaved not saved in Firebase: " + result.error);
    });
}

// Sends one grid's record instead of the whole progress. Level 2, grid 5 goes to
// levelInfos/2/chabakaInfos/5 under the player's backup, with both numbers used as zero-based
// indexes. In any play method other than With_Internet it returns without a log line.
void Persistent::Save_One_DataSaved_In_Firebase() {
    if (play_Method != Play_Method::With_Internet) return;
    const Demarage::ClassWide& wide = Demarage::shared(engine());
    const int32_t level = wide.LevelNumber, grid = wide.ChabakaNumber;
    const std::string name = std::to_string(level) + "/" + std::to_string(grid);
    // The order of the tests matters: the last one indexes levelInfos with level, so level must be
    // proven in range first. With three levels, 0 to 2 pass and 3 is refused before that access.
    if (level < 0 || size_t(level) >= playerData.levelInfos.size() || grid < 0 ||
        size_t(grid) >= playerData.levelInfos[level].chabakaInfos.size()) {
        Log::error("Saving " + name + " in Firebase failed: the progress has no slot for it");
        return;
    }
    backupOf(database, UserID)
        .child("levelInfos")
        .child(level)
        .child("chabakaInfos")
        .child(grid)
        .setJson(toJson(playerData.levelInfos[level].chabakaInfos[grid]), [name](const db::WriteResult& result) {
            // The name is captured by value because this may run after the method has returned.
            if (result.ok)
                Log::info("Level " + name + " added to Firebase");
            else
                Log::error("Saving " + name + " in Firebase failed: " + result.error);
        });
}

}  // namespace sahm
