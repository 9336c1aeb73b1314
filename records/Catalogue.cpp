#include "records/Catalogue.h"

#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"

namespace sahm {

static void writeJson(JsonWriter& w, const Chabaka& grid) {
    w.beginObject();
    writeField(w, "HorizontalCareaux", grid.HorizontalCareaux);
    writeField(w, "VerticalCareaux", grid.VerticalCareaux);
    writeField(w, "Number", grid.Number);
    writeField(w, "TypeCareau", grid.TypeCareau);
    writeField(w, "CareauxToUse", grid.CareauxToUse);
    writeField(w, "Question", grid.Question);
    writeField(w, "Answer", grid.Answer);
    writeField(w, "PhotosNames", grid.PhotosNames);
    writeField(w, "Phota", grid.Phota);
    writeField(w, "url", grid.url);
    w.endObject();
}

static void writeJson(JsonWriter& w, const Levels& level) {
    w.beginObject();
    writeField(w, "chabaka", level.chabaka);
    w.endObject();
}

static void writeJson(JsonWriter& w, const ChabakaData& catalogue) {
    w.beginObject();
    writeField(w, "level", catalogue.level);
    w.endObject();
}

static void readJson(JsonValue value, Chabaka& out) {
    out = Chabaka{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "TypeCareau") readJson(field, out.TypeCareau);
        else if (key == "CareauxToUse") readJson(field, out.CareauxToUse);
        else if (key == "Question") readJson(field, out.Question);
        else if (key == "Answer") readJson(field, out.Answer);
        else if (key == "HorizontalCareaux") readJson(field, out.HorizontalCareaux);
        else if (key == "VerticalCareaux") readJson(field, out.VerticalCareaux);
        else if (key == "Number") readJson(field, out.Number);
        else if (key == "PhotosNames") readJson(field, out.PhotosNames);
        else if (key == "Phota") readJson(field, out.Phota);
        else if (key == "url") readJson(field, out.url);
    });
}

static void readJson(JsonValue value, Levels& out) {
    out = Levels{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "chabaka") readJson(field, out.chabaka);
    });
}

static void readJson(JsonValue value, ChabakaData& out) {
    out = ChabakaData{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "level") readJson(field, out.level);
    });
}

std::string toJson(const Chabaka& grid, JsonStyle style) { return writeJsonText(grid, style); }
std::string toJson(const Levels& level, JsonStyle style) { return writeJsonText(level, style); }
std::string toJson(const ChabakaData& catalogue, JsonStyle style) { return writeJsonText(catalogue, style); }

bool fromJson(std::string_view text, Chabaka& out) { return readJsonText(text, "Chabaka", out); }
bool fromJson(std::string_view text, Levels& out) { return readJsonText(text, "Levels", out); }
bool fromJson(std::string_view text, ChabakaData& out) { return readJsonText(text, "ChabakaData", out); }

}  // namespace sahm
