// Filled records of every kind, shared by the JSON tests of this folder.
#pragma once

#include "records/Catalogue.h"
#include "records/FirebaseController.h"
#include "records/Progress.h"
#include "records/Room.h"

namespace sahm::samples {

// The 3 x 2 size matches the six codes in TypeCareau; keep them in step. The quotes, the line
// break and the Arabic text make the JSON writer escape and the reader undo it.
inline Chabaka grid() {
    Chabaka g;
    g.HorizontalCareaux = 3;
    g.VerticalCareaux = 2;
    g.Number = 17;
    g.TypeCareau = {"A", "L1", "RN", "D-L1", "E", "LD2 - D"};
    g.CareauxToUse = {"1 2", "3 4"};
    g.Question = {"ضد ليل", "جمع \"قلم\"\n"};
    g.Answer = {"نهار", "اقلام جديدة"};
    g.PhotosNames = {"p1"};
    g.Phota = {"img"};
    g.url = {"https://example.org/p1.png"};
    return g;
}

// The default Chabaka beside the full one covers a record whose fields are all unset. Level 0 is
// also used alone as a sample, so it must exist.
inline ChabakaData catalogue() {
    ChabakaData data;
    data.level.resize(2);
    data.level[0].chabaka = {grid(), Chabaka{}};
    data.level[1].chabaka = {grid()};
    return data;
}

// The saved characters are optional, and here they are present: four entries, matching
// TotalCharacters, with an empty string and a backslash among them.
inline ChabakaInfo started() {
    ChabakaInfo info;
    info.CharactersSaved = std::vector<std::string>{"ن", "", "ه", "\\"};
    info.TotalCharacters = 4;
    info.TotalCorrectCharacters = 2;
    return info;
}

inline PlayerData progress() {
    PlayerData data;
    data.levelInfos.resize(2);
    data.levelInfos[0].chabakaInfos = {started(), ChabakaInfo{}};
    data.levelInfos[1].chabakaInfos = {started()};
    return data;
}

inline Room_Played played() { return {"Alpha_3_12", "05", started()}; }

inline Rooms_Historic history() { return {{played(), Room_Played{"Beta_0_1", "05", ChabakaInfo{}}}}; }

inline Account account() { return {"Sara K.", "sara@example.org", "uid-42", "https://example.org/me.png"}; }

inline Firebase_Controller config() { return {7, 30, 120, true}; }

// Tests also take players[0] alone, so the list must not be empty.
inline Room room() {
    Room r;
    r.roomInfo = {"Alpha", "Sara K.", 30, 2};
    r.chabaka_Proposed = {3, 12, 64};
    r.players = {{"Sara K.", "05/03/2025/14:07", 64, 10}, {"علي", "05/03/2025/14:09", 64, 0}};
    r.player_Winer = {true, "Sara K.", 64, "05/03/2025/14:30"};
    return r;
}

// The second message holds quotes, which must be escaped.
inline Chat chat() { return {{"Sara K._مرحبا", "علي_hi \"all\""}}; }

}  // namespace sahm::samples
