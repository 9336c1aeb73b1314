// The global state's local files: progress, catalogue and today's room history.
#include "flow/Persistent.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "records/Progress.h"

#include <charconv>
#include <string_view>

namespace sahm {

// Every write goes through files::atomicWrite: a crash or power cut in the middle
// of a save leaves the previous file whole instead of a cut one that would lose
// the player's progress. The bytes written are exactly the record's JSON.

namespace {
// Every save checks every grid of the file against the text made for it at an
// earlier save: some 76,000 cells for a player who has been everywhere. The
// check reads the record against that text itself, so no copy of the records
// is kept (megabytes of small strings, slow to walk) and nothing is written to
// find out. The text is what toJson makes: cells without quotes, backslashes
// or control characters appear in it byte for byte, any other cell counts as a
// change and has its grid's text made again.
class TextReader {
public:
    explicit TextReader(std::string_view text) : rest_(text) {}
    bool take(std::string_view expected) {
        if (!rest_.starts_with(expected)) return false;
        rest_.remove_prefix(expected.size());
        return true;
    }
    bool takeNumber(int32_t number) {
        char digits[16];
        const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        return take(std::string_view(digits, size_t(end - digits)));
    }
    // The cells of one grid, each as "text", comma-separated.
    bool takeCells(const std::vector<std::string>& cells) {
        const char* at = rest_.data();
        const char* const end = at + rest_.size();
        for (size_t i = 0; i < cells.size(); ++i) {
            const std::string& cell = cells[i];
            const size_t length = cell.size();
            const size_t comma = i ? 1 : 0;
            if (size_t(end - at) < comma + length + 2 || (comma && at[0] != ',')) return false;
            at += comma;
            if (at[0] != '"' || at[length + 1] != '"') return false;
            const char* text = cell.data();
            for (size_t k = 0; k < length; ++k) {
                const auto c = static_cast<unsigned char>(text[k]);
                if (at[k + 1] != text[k] || c < 0x20 || c == '"' || c == '\\') return false;
            }
            at += length + 2;
        }
        rest_.remove_prefix(size_t(at - rest_.data()));
        return true;
    }
    bool atEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

constexpr std::string_view kUnopenedGridText =
    "{\"CharactersSaved\":[],\"TotalCharacters\":0,\"TotalCorrectCharacters\":0}";

bool textStillFits(const std::string& text, const ChabakaInfo& record) {
    if (text.empty()) return false;
    TextReader reader(text);
    if (!reader.take("{\"CharactersSaved\":[")) return false;
    if (record.CharactersSaved && !reader.takeCells(*record.CharactersSaved)) return false;
    return reader.take("],\"TotalCharacters\":") && reader.takeNumber(record.TotalCharacters) &&
           reader.take(",\"TotalCorrectCharacters\":") && reader.takeNumber(record.TotalCorrectCharacters) &&
           reader.take("}") && reader.atEnd();
}
}  // namespace

// The same bytes as toJson(playerData): the compact form has no whitespace, so
// the whole is the grids' own texts joined by the fixed keys and brackets.
std::string Persistent::progressText() {
    savedGridTexts_.resize(playerData.levelInfos.size());
    std::string out;
    out.reserve(lastProgressSize_);
    out += "{\"levelInfos\":[";
    for (size_t l = 0; l < playerData.levelInfos.size(); ++l) {
        const auto& grids = playerData.levelInfos[l].chabakaInfos;
        auto& cached = savedGridTexts_[l];
        cached.resize(grids.size());
        out += l ? ",{\"chabakaInfos\":[" : "{\"chabakaInfos\":[";
        for (size_t c = 0; c < grids.size(); ++c) {
            if (c) out += ',';
            const ChabakaInfo& record = grids[c];
            // Most grids of most players were never opened: one text serves them all.
            if ((!record.CharactersSaved || record.CharactersSaved->empty()) && record.TotalCharacters == 0 &&
                record.TotalCorrectCharacters == 0) {
                out += kUnopenedGridText;
                cached[c].clear();
                continue;
            }
            if (!textStillFits(cached[c], record)) cached[c] = toJson(record, JsonStyle::Compact);
            out += cached[c];
        }
        out += "]}";
    }
    out += "]}";
    lastProgressSize_ = out.size();
    return out;
}

void Persistent::SaveDataSavedInGame() {
    progressSaveAsked_ = true;
    if (progressFlushStarted_) return;
    // A durable save costs a flush to disk; opening a grid or one key press asks
    // for two or three, all of the same moment, so they share one write, handed
    // over once the frame has done everything else. The opening asks from the
    // wiring at the end of its frame: its bytes go then, and the disk's flush
    // runs while the next frame lays out and draws the wired board. Outside a
    // running frame loop (no active object) it writes now.
    if (gameObject().activeInHierarchy()) {
        progressFlushStarted_ = true;
        engine().atFrameEnd([self = Ref<Persistent>(this)] {
            if (Persistent* state = self.get()) {
                state->progressFlushStarted_ = false;
                state->handProgressToWriter();
            }
        });
    }
    if (!progressFlushStarted_) FlushDataSaved();
}

// The frame does not wait for the disk: the writer thread writes the bytes
// durably while the next frames run, and a newer save asked for meanwhile
// replaces them before they are written. A crash loses at most that write.
void Persistent::handProgressToWriter() {
    if (!progressSaveAsked_) return;
    progressSaveAsked_ = false;
    files::writeInBackground(savedDataPath, progressText(), "DataSaved saved in game");
}

void Persistent::expectProgressSave() {
    if (!savedDataPath.empty()) files::expectWrite(savedDataPath);
}

void Persistent::FlushDataSaved() {
    handProgressToWriter();
    if (!savedDataPath.empty()) files::waitForWrites(savedDataPath);
}

void Persistent::SaveChabakaToGame() {
    if (files::atomicWrite(ChabakaDataPath, toJson(chabakaData, JsonStyle::Compact)))
        Log::info("ChabakaData saved in game");
}

void Persistent::Load_Rooms_Played() {
    if (!files::exists(path_Hystoric)) return;
    auto text = files::readFile(path_Hystoric);
    if (!text) {
        Log::error("Rooms_Historic could not be read: " + path_Hystoric);
        return;
    }
    Rooms_Historic read;
    // A broken file keeps the history as it was, unpruned, for this run.
    if (!fromJson(*text, read)) return;
    rooms_Historic = std::move(read);
    Current_ChabakaInfo = nullptr;
    Log::info("Rooms_Historic Loaded");
    Delete_Old_Rooms_Played();
}

void Persistent::Delete_Old_Rooms_Played() {
    Today = roomPlayedDay();
    // Removing entries moves the ones after them: remember which record the
    // online board uses and point at it again afterwards (none if it went).
    const Room_Played* currentEntry = nullptr;
    for (const Room_Played& entry : rooms_Historic.room_Played)
        if (Current_ChabakaInfo == &entry.chabakaInfo) currentEntry = &entry;
    std::string currentName = currentEntry ? currentEntry->Name : std::string();
    std::string currentDay = currentEntry ? currentEntry->Time : std::string();

    std::erase_if(rooms_Historic.room_Played, [&](const Room_Played& entry) { return entry.Time != Today; });

    if (!currentEntry) return;
    Current_ChabakaInfo = nullptr;
    for (Room_Played& entry : rooms_Historic.room_Played)
        if (entry.Name == currentName && entry.Time == currentDay) {
            Current_ChabakaInfo = &entry.chabakaInfo;
            break;
        }
}

void Persistent::Save_Rooms_Played() {
    if (files::atomicWrite(path_Hystoric, toJson(rooms_Historic, JsonStyle::Indented)))
        Log::info("Rooms_Historic saved in game");
}

std::string Persistent::currentRoomPlayedName() const {
    return roomPlayedName(MyRoomName, chabaka_Proposed.Level_Number, chabaka_Proposed.Chabaka_Number);
}

void Persistent::Find_Current_ChabakaInfo() {
    std::string day = roomPlayedDay();
    std::string name = currentRoomPlayedName();
    for (Room_Played& entry : rooms_Historic.room_Played)
        if (entry.Time == day && entry.Name == name) {
            Current_ChabakaInfo = &entry.chabakaInfo;
            return;
        }
    Creat_New_Room_Played();
}

void Persistent::Creat_New_Room_Played() {
    Room_Played entry;
    entry.Name = currentRoomPlayedName();
    entry.Time = roomPlayedDay();
    rooms_Historic.room_Played.push_back(std::move(entry));
    // The append may move the earlier entries; only the new one is pointed at.
    Current_ChabakaInfo = &rooms_Historic.room_Played.back().chabakaInfo;
    Save_Rooms_Played();
}

}  // namespace sahm
