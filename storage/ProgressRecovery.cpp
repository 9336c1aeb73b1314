#include "storage/ProgressRecovery.h"

#include "platform/engine/JsonDepth.h"
#include "platform/json/JsonReader.h"

#include <string>
#include <vector>

namespace sahm {

namespace {

// A place the text may be cut: just after a closing bracket, with the brackets
// that would close everything still open there.
struct Cut {
    size_t end;
    std::string closers;
};

std::vector<Cut> cutsAfterClosingBrackets(std::string_view text) {
    std::vector<Cut> cuts;
    std::string open;  // the closer of every bracket still open, innermost last
    forEachJsonBracket(text, [&](size_t i, char c) {
        if (c == '{' || c == '[') {
            // No progress nests deeper; past that the text is not one.
            if (open.size() >= kMaxJsonDepth) return false;
            open += c == '{' ? '}' : ']';
            return true;
        }
        if (open.empty() || open.back() != c) return false;
        open.pop_back();
        if (open.empty()) return false;
        cuts.push_back({i + 1, std::string(open.rbegin(), open.rend())});
        return true;
    });
    return cuts;
}

std::optional<PlayerData> readCut(std::string_view text, const Cut& cut) {
    std::string candidate(text.substr(0, cut.end));
    candidate += cut.closers;
    PlayerData read;
    QuietJsonRefusals quiet;  // the caller tells what was read, once
    if (!fromJson(candidate, read) || read.levelInfos.empty()) return std::nullopt;
    return read;
}

}  // namespace

std::optional<PlayerData> readableProgress(std::string_view text) {
    PlayerData whole;
    if (QuietJsonRefusals quiet; fromJson(text, whole) && !whole.levelInfos.empty()) return whole;
    // Every beginning that ends before the damage reads, none past it does: the
    // last that reads is found in a logarithmic number of parses.
    const std::vector<Cut> cuts = cutsAfterClosingBrackets(text);
    std::optional<PlayerData> best;
    size_t low = 0, high = cuts.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (auto read = readCut(text, cuts[middle])) {
            best = std::move(read);
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return best;
}

size_t startedGrids(const PlayerData& progress) {
    size_t started = 0;
    for (const LevelInfo& level : progress.levelInfos)
        for (const ChabakaInfo& grid : level.chabakaInfos) started += isStarted(grid) ? 1 : 0;
    return started;
}

}  // namespace sahm
