/*
 * Converts the catalogue records to and from JSON text. The fields functions pair keys with
 * members for the shared JSON helpers, while readJson and writeJson handle TextList, which has its
 * own storage. The toJson and fromJson overloads are thin entries to those helpers.
 */
#include "records/Catalogue.h"

#include "platform/json/JsonFields.h"

namespace sahm {

// A text of the wrong type reads as an empty one, as in a list of strings.
// The list is sized once: its texts' lengths are known from the parse.
void readJson(JsonValue value, TextList& out) {
    // Cleared before the type check, so a value that is not an array leaves an empty list, not the
    // old texts.
    out.clear();
    simdjson::dom::array items;
    if (value.get_array().get(items) != simdjson::SUCCESS) return;
    size_t count = 0, bytes = 0;
    for (JsonValue item : items) {
        std::string_view text;
        if (item.get_string().get(text) == simdjson::SUCCESS) bytes += text.size();
        // Items of the wrong type are counted too, since the second loop adds an empty text for
        // them and so keeps later positions unchanged. For ["ab", 5, "c"] the count is 3 and the
        // bytes are 3.
        ++count;
    }
    out.reserve(count, bytes);
    for (JsonValue item : items) {
        std::string_view text;
        out.push_back(item.get_string().get(text) == simdjson::SUCCESS ? text : std::string_view());
    }
}

void writeJson(JsonWriter& w, const TextList& texts) {
    w.beginArray();
    for (std::string_view text : texts) w.value(text);
    w.endArray();
}

// The key strings are independent of the member names: changing one changes the JSON format, and
// texts already written would no longer match.
static void fields(RecordOf<Chabaka> auto& grid, auto&& field) {
    field("HorizontalCareaux", grid.HorizontalCareaux);
    field("VerticalCareaux", grid.VerticalCareaux);
    field("Number", grid.Number);
    field("TypeCareau", grid.TypeCareau);
    field("CareauxToUse", grid.CareauxToUse);
    field("Question", grid.Question);
    field("Answer", grid.Answer);
    field("PhotosNames", grid.PhotosNames);
    field("Phota", grid.Phota);
    field("url", grid.url);
}


static void fields(RecordOf<Levels> auto& level, auto&& field) {
    field("chabaka", level.chabaka);
}


static void fields(RecordOf<ChabakaData> auto& catalogue, auto&& field) {
    field("level", catalogue.level);
}

std::string toJson(const Chabaka& grid, JsonStyle style) { return writeJsonText(grid, style); }
std::string toJson(const Levels& level, JsonStyle style) { return writeJsonText(level, style); }
std::string toJson(const ChabakaData& catalogue, JsonStyle style) { return writeJsonText(catalogue, style); }

bool fromJson(std::string_view text, Chabaka& out) { return readJsonText(text, "Chabaka", out); }
bool fromJson(std::string_view text, Levels& out) { return readJsonText(text, "Levels", out); }
bool fromJson(std::string_view text, ChabakaData& out) { return readJsonText(text, "ChabakaData", out); }

}  // namespace sahm
