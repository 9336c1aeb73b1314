// The catalogue of grids: levels of grids, each grid a board of coded cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonStyle.h"
#include "records/TextList.h"

namespace sahm {

// One grid. The catalogue never tells an absent array from an empty one (a missing
// key reads as empty), so every array is a plain list. The whole catalogue stays
// in memory while the game runs: its texts are packed (see TextList).
struct Chabaka {
    int32_t HorizontalCareaux = 0;
    int32_t VerticalCareaux = 0;
    int32_t Number = 0;
    TextList TypeCareau;
    TextList CareauxToUse;
    TextList Question;
    TextList Answer;
    TextList PhotosNames;
    // Nothing in the game fills or reads the pictures; whatever strings the catalogue
    // holds here are kept and written back as they came, so a round trip loses nothing.
    TextList Phota;
    TextList url;
};

struct Levels {
    std::vector<Chabaka> chabaka;
};

struct ChabakaData {
    std::vector<Levels> level;
};

// Writers emit every key, in declaration order, exactly as nlohmann's dump would.
std::string toJson(const Chabaka& grid, JsonStyle style = JsonStyle::Compact);
std::string toJson(const Levels& level, JsonStyle style = JsonStyle::Compact);
std::string toJson(const ChabakaData& catalogue, JsonStyle style = JsonStyle::Compact);

// Readers replace `out` whole on success. On malformed text or a top-level value
// that is not an object they log one line, return false and leave `out` as it was.
// A field of the wrong type or out of range reads as missing (its default); an array
// element of the wrong type reads as that element's default, so indices stay aligned.
bool fromJson(std::string_view text, Chabaka& out);
bool fromJson(std::string_view text, Levels& out);
bool fromJson(std::string_view text, ChabakaData& out);

}  // namespace sahm
