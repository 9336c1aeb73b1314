/*
 * Adds grids to a stored catalogue one at a time: read the whole catalogue, make the next grid for
 * its last level, and write that grid only if its place is still empty. A lost race starts the
 * round again from a new read, so the grid number and the word counts follow what is really
 * stored. The database answers through callbacks, which small helpers turn into blocking calls by
 * draining the completion queue while they wait.
 */
#include "tools/generate/Grow.h"

#include <functional>
#include <optional>
#include <thread>

#include "platform/engine/Completions.h"
#include "platform/engine/Log.h"

namespace sahm::generate {

namespace {

// Drains completions until `done` holds or `limit` has passed.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // The steady clock keeps the limit unaffected by changes to the system time. The queue is
    // drained and `done` tested before the deadline is looked at, so even a zero limit gets one
    // full pass.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        completions().drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Nothing means no reply came within the limit. A reply that reports a failure is still returned,
// and the caller has to look at its `ok`.
std::optional<db::ReadResult> readNow(const db::Reference& ref, std::chrono::milliseconds limit) {
    std::optional<db::ReadResult> result;
    ref.get([&](const db::ReadResult& r) { result = r; });
    if (!waitFor([&] { return result.has_value(); }, limit)) return std::nullopt;
    return result;
}

// The write is conditional on the place being absent, so a grid already there shows up as a
// Conflict status and is not replaced. As with readNow, nothing means only that time ran out.
std::optional<db::ConditionalResult> createNow(const db::Reference& ref, const std::string& json,
                                               std::chrono::milliseconds limit) {
    std::optional<db::ConditionalResult> result;
    ref.setJsonIf(db::absentVersion, json, [&](const db::ConditionalResult& r) { result = r; });
    if (!waitFor([&] { return result.has_value(); }, limit)) return std::nullopt;
    return result;
}

// The result is passed through with its `added` list intact, so the caller still learns which
// grids were written before the failure; `ok` keeps its default of false.
GrowResult failed(GrowResult result, std::string why) {
    Log::error("sahm-generate: " + why);
    result.error = std::move(why);
    return result;
}

}  // namespace

GrowResult growCatalogue(Generator& generator, const db::Reference& catalogue, uint64_t seed, int count,
                         std::chrono::milliseconds limit) {
    GrowResult result;
    // Each lost race costs one read; a run that keeps losing gives up rather than spin.
    int racesLeft = 20;
    // Progress is counted in grids actually written, so a lost race does not use up one of the
    // `count`. A count of zero succeeds without touching the database and leaves `level` at -1.
    while (static_cast<int>(result.added.size()) < count) {
        const auto read = readNow(catalogue, limit);
        if (!read) return failed(result, "no answer from the database reading " + catalogue.path());
        if (!read->ok) return failed(result, "cannot read " + catalogue.path() + ": " + read->error);
        ChabakaData data;
        if (!read->snapshot.exists || !fromJson(read->snapshot.json, data) || data.level.empty())
            return failed(result, catalogue.path() + " holds no catalogue with a level");
        const int level = static_cast<int>(data.level.size()) - 1;
        // The first round fixes the level. A level appended by someone else during the run would
        // split the new grids over two levels, so the run stops there.
        if (result.level >= 0 && level != result.level)
            return failed(result, "the catalogue's last level changed while grids were added");
        result.level = level;
        Levels& last = data.level[level];
        const int number = static_cast<int>(last.chabaka.size());
        // extendLevel appends to the copy just read, which makes last.chabaka.back() the new grid
        // and lets the words of all stored grids count as used.
        if (!generator.extendLevel(levelProfile(level), seed, level, last, 1))
            return failed(result, "no grid found for level " + std::to_string(level));
        // Only this one child is written, not the catalogue. With 7 levels and 30 grids in the
        // last, the path ends in level/6/chabaka/30.
        const auto slot = catalogue.child("level").child(level).child("chabaka").child(number);
        const auto written = createNow(slot, toJson(last.chabaka.back()), limit);
        if (!written) return failed(result, "no answer from the database writing " + slot.path());
        if (written->status == db::Commit::Conflict) {
            // The allowance covers the whole run, not each grid: the twentieth lost race ends it.
            if (--racesLeft == 0) return failed(result, "other writers keep adding grids to " + catalogue.path());
            Log::info("sahm-generate: grid " + std::to_string(number) + " of level " + std::to_string(level) +
                      " was added by someone else; reading again");
            continue;
        }
        if (written->status != db::Commit::Committed)
            return failed(result, "cannot write " + slot.path() + ": " + written->error);
        result.added.push_back(number);
    }
    result.ok = true;
    return result;
}

}  // namespace sahm::generate
