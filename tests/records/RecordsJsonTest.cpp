/*
 * Pins the JSON text of the record types byte for byte and checks how text is read back into them.
 * Literal strings fix key order and layout for a few small records, a shared template compares
 * toJson with nlohmann's ordered dump and round-trips the samples, and later tests feed fromJson
 * partial, wrong-typed and oversized input. fromJson returns a success flag and fills an object
 * the caller already has, so several tests hand it a filled record to show that old values are
 * cleared. The last test runs both directions on four threads at once.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "records/RecordSamples.h"

namespace sahm {
namespace {

using nlohmann::ordered_json;

TEST(RecordsJson, SmallRecordsHaveExactBytes) {
    // The CharactersSaved key is written as an empty list even when nothing was saved, so the text
    // does not tell an absent list from an empty one.
    EXPECT_EQ(toJson(ChabakaInfo{}), R"({"CharactersSaved":[],"TotalCharacters":0,"TotalCorrectCharacters":0})");

    PlayerData oneLevel;
    // Resizing gives default-built elements, so the expected text is the empty grid record from
    // above repeated twice, joined by a comma with no space.
    oneLevel.levelInfos.resize(1);
    oneLevel.levelInfos[0].chabakaInfos.resize(2);
    EXPECT_EQ(toJson(oneLevel),
              R"({"levelInfos":[{"chabakaInfos":[)"
              R"({"CharactersSaved":[],"TotalCharacters":0,"TotalCorrectCharacters":0},)"
              R"({"CharactersSaved":[],"TotalCharacters":0,"TotalCorrectCharacters":0}]}]})");

    EXPECT_EQ(toJson(Account{}), R"({"UserName":"","UserEmail":"","UserID":"","UserImageUrl":""})");
    EXPECT_EQ(toJson(samples::config()),
              R"({"Version":7,"Time_To_Delete_winning_Rooms":30,"Time_To_Delete_abandoned_Rooms":120,)"
              R"("Delete_Room_if_One_Player":true})");
    EXPECT_EQ(toJson(Chabaka{}),
              R"({"HorizontalCareaux":0,"VerticalCareaux":0,"Number":0,"TypeCareau":[],"CareauxToUse":[],)"
              R"("Question":[],"Answer":[],"PhotosNames":[],"Phota":[],"url":[]})");
    EXPECT_EQ(toJson(ChabakaData{}), R"({"level":[]})");
    // The inner braces initialise Messages with a single text.
    EXPECT_EQ(toJson(Chat{{"a_b"}}), R"({"Messages":["a_b"]})");
}

TEST(RecordsJson, NewRoomCarriesEveryKeyAndADefaultWinner) {
    Room room;
    // player_Winer is left untouched here, yet its four keys must still appear with false, empty
    // texts and 0.
    room.roomInfo = {"Alpha", "Sara", 30, 1};
    room.chabaka_Proposed = {2, 40, 61};
    room.players = {{"Sara", "05/03/2025/14:07", 0, 0}};
    EXPECT_EQ(toJson(room),
              R"({"roomInfo":{"Name":"Alpha","Admin":"Sara","MaxPlayers":30,"playersCount":1},)"
              R"("chabaka_Proposed":{"Level_Number":2,"Chabaka_Number":40,"Total":61},)"
              R"("players":[{"Name":"Sara","Time":"05/03/2025/14:07","TotalCharacters":0,"TotalCorrectCharacters":0}],)"
              R"("player_Winer":{"onbe_player_finished":false,"WinerName":"","WinerScore":0,"Time":""}})");
}

TEST(RecordsJson, HistoryFileIsIndentedByTwo) {
    Rooms_Historic history;
    history.room_Played = {{"Alpha_3_12", "05", {std::vector<std::string>{"ب", ""}, 2, 1}}};
    EXPECT_EQ(toJson(history, JsonStyle::Indented),
              "{\n"
              "  \"room_Played\": [\n"
              "    {\n"
              "      \"Name\": \"Alpha_3_12\",\n"
              "      \"Time\": \"05\",\n"
              "      \"chabakaInfo\": {\n"
              "        \"CharactersSaved\": [\n"
              "          \"ب\",\n"
              "          \"\"\n"
              "        ],\n"
              "        \"TotalCharacters\": 2,\n"
              "        \"TotalCorrectCharacters\": 1\n"
              "      }\n"
              "    }\n"
              "  ]\n"
              "}");
    // An empty list stays on one line as [] even in the indented layout.
    EXPECT_EQ(toJson(Rooms_Historic{}, JsonStyle::Indented), "{\n  \"room_Played\": []\n}");
}

// Whatever we write must be what nlohmann writes for the same ordered object, in
// both layouts, and must read back to the same record.
template <class T>
void expectStableAndNlohmannIdentical(const T& record) {
    const std::string compact = toJson(record);
    const std::string indented = toJson(record, JsonStyle::Indented);
    // ordered_json keeps keys in the order they were parsed, so its dump can match ours. The plain
    // json type sorts keys and would put UserEmail before UserName.
    const ordered_json parsed = ordered_json::parse(compact);
    EXPECT_EQ(parsed.dump(), compact);
    EXPECT_EQ(parsed.dump(2), indented);
    T back;
    // ASSERT_TRUE returns from this helper alone, so a record that fails to parse ends its own
    // checks while the caller goes on to the next sample.
    ASSERT_TRUE(fromJson(compact, back));
    // Comparing the text written again avoids needing operator== on every record type. A field the
    // reader dropped shows up as a difference as long as the sample gives it a value other than
    // its default.
    EXPECT_EQ(toJson(back), compact);
    T fromIndented;
    ASSERT_TRUE(fromJson(indented, fromIndented));
    EXPECT_EQ(toJson(fromIndented), compact);
}

TEST(RecordsJson, EveryRecordRoundTripsInNlohmannBytes) {
    expectStableAndNlohmannIdentical(samples::grid());
    expectStableAndNlohmannIdentical(samples::catalogue());
    // Nested records such as a level, a player or the winner are also passed on their own, so each
    // is exercised as a top-level value as well as inside its parent.
    expectStableAndNlohmannIdentical(samples::catalogue().level[0]);
    expectStableAndNlohmannIdentical(samples::started());
    expectStableAndNlohmannIdentical(samples::progress());
    expectStableAndNlohmannIdentical(samples::progress().levelInfos[0]);
    expectStableAndNlohmannIdentical(samples::played());
    expectStableAndNlohmannIdentical(samples::history());
    expectStableAndNlohmannIdentical(samples::account());
    expectStableAndNlohmannIdentical(samples::config());
    expectStableAndNlohmannIdentical(samples::room());
    expectStableAndNlohmannIdentical(samples::room().roomInfo);
    expectStableAndNlohmannIdentical(samples::room().chabaka_Proposed);
    expectStableAndNlohmannIdentical(samples::room().players[1]);
    expectStableAndNlohmannIdentical(samples::room().player_Winer);
    expectStableAndNlohmannIdentical(samples::chat());
}

TEST(RecordsJson, SavedCharactersKeepAbsentApartFromEmpty) {
    ChabakaInfo info;
    // A missing key leaves the optional without a value, while an empty list gives it an empty
    // vector. Callers can therefore tell "never saved" from "saved nothing".
    ASSERT_TRUE(fromJson(R"({"TotalCharacters":3})", info));
    EXPECT_FALSE(info.CharactersSaved.has_value());
    EXPECT_EQ(info.TotalCharacters, 3);

    // The same object is read into again. Its TotalCharacters was 3 and this text lacks the key,
    // so the 0 checked below shows that the old value does not survive.
    ASSERT_TRUE(fromJson(R"({"CharactersSaved":[]})", info));
    ASSERT_TRUE(info.CharactersSaved.has_value());
    EXPECT_TRUE(info.CharactersSaved->empty());
    EXPECT_EQ(info.TotalCharacters, 0);

    // An empty record read back from its own text is present and empty.
    ChabakaInfo back = samples::started();
    // The record starts out filled from a sample, so a reader that merely skipped empty values
    // would leave the sample's data behind and fail here.
    ASSERT_TRUE(fromJson(toJson(ChabakaInfo{}), back));
    ASSERT_TRUE(back.CharactersSaved.has_value());
    EXPECT_TRUE(back.CharactersSaved->empty());
    EXPECT_EQ(back.TotalCorrectCharacters, 0);

    // A text where a list belongs counts as a missing key, not as an empty list, so the optional
    // loses the value the earlier read gave it.
    ASSERT_TRUE(fromJson(R"({"CharactersSaved":"abc"})", info));
    EXPECT_FALSE(info.CharactersSaved.has_value());
}

TEST(RecordsJson, ReadingReplacesTheWholeRecordAndIgnoresUnknownKeys) {
    Account account = samples::account();
    // Keys are matched with their exact case: "userEmail" is just another unknown key, and
    // UserEmail ends up empty although the sample account had been loaded first.
    ASSERT_TRUE(fromJson(R"({"UserName":"Ali","Extra":{"deep":[1,2]},"userEmail":"case matters"})", account));
    EXPECT_EQ(account.UserName, "Ali");
    EXPECT_EQ(account.UserEmail, "");
    EXPECT_EQ(account.UserID, "");

    // The room game sets a chabakaInfo leaf inside a player's entry; readers skip it.
    Players player;
    // The nested TotalCorrectCharacters of 5 must not leak into the player's own field, which
    // stays 3. Writing the player again drops the nested object.
    ASSERT_TRUE(fromJson(R"({"Name":"Ali","chabakaInfo":{"TotalCorrectCharacters":5},"TotalCorrectCharacters":3})",
                         player));
    EXPECT_EQ(player.TotalCorrectCharacters, 3);
    EXPECT_EQ(toJson(player), R"({"Name":"Ali","Time":"","TotalCharacters":0,"TotalCorrectCharacters":3})");
}

TEST(RecordsJson, MissingKeysLeaveDefaults) {
    Room room = samples::room();
    // A room with a single nested key still reads as a success. The sample's players and winner
    // are cleared along with the other fields of roomInfo.
    ASSERT_TRUE(fromJson(R"({"roomInfo":{"Name":"Alpha"}})", room));
    EXPECT_EQ(room.roomInfo.Name, "Alpha");
    EXPECT_EQ(room.roomInfo.MaxPlayers, 0);
    EXPECT_TRUE(room.players.empty());
    EXPECT_FALSE(room.player_Winer.onbe_player_finished);
    EXPECT_EQ(room.player_Winer.Time, "");

    ChabakaData data;
    // The empty object counts as a level with no grids, so the list has two levels and the filled
    // one keeps index 1.
    ASSERT_TRUE(fromJson(R"({"level":[{},{"chabaka":[{"TypeCareau":["A","RN"]}]}]})", data));
    ASSERT_EQ(data.level.size(), 2u);
    EXPECT_TRUE(data.level[0].chabaka.empty());
    ASSERT_EQ(data.level[1].chabaka.size(), 1u);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(data.level[1].chabaka[0].TypeCareau, (std::vector<std::string>{"A", "RN"}));
    EXPECT_EQ(data.level[1].chabaka[0].HorizontalCareaux, 0);
    EXPECT_TRUE(data.level[1].chabaka[0].Answer.empty());
}

// A wrong-typed or out-of-range value reads as if its key were missing; an element
// of the wrong type becomes that element's default so later indices stay put.
TEST(RecordsJson, WrongTypesAndHugeNumbersReadAsDefaults) {
    ChabakaInfo info;
    // 1e400 is too large for a double and 99999999999 is above the int32 limit of 2147483647. Both
    // fields become 0, yet the read as a whole succeeds.
    ASSERT_TRUE(fromJson(R"({"CharactersSaved":["a",null,7,"b"],"TotalCharacters":1e400,)"
                         R"("TotalCorrectCharacters":99999999999})",
                         info));
    // null and 7 each turn into an empty text, so "b" is still found at index 3.
    EXPECT_EQ(*info.CharactersSaved, (std::vector<std::string>{"a", "", "", "b"}));
    EXPECT_EQ(info.TotalCharacters, 0);
    EXPECT_EQ(info.TotalCorrectCharacters, 0);

    Room room;
    // Each value probes one rule. The text "61" is not converted to a number, 2.5 is not cut to 2,
    // and -3 is accepted because negative numbers are valid. The bare 5 becomes a default player,
    // so "C" stays at index 2. The text "true" is not a boolean, while 2147483647 is the largest
    // int32 and is kept.
    ASSERT_TRUE(fromJson(R"({"roomInfo":[],"chabaka_Proposed":{"Total":"61","Level_Number":2.5,"Chabaka_Number":-3},)"
                         R"("players":[{"Name":"A"},5,{"Name":"C","TotalCharacters":-99999999999999999999}],)"
                         R"("player_Winer":{"onbe_player_finished":"true","WinerScore":2147483647}})",
                         room));
    EXPECT_EQ(room.roomInfo.Name, "");
    EXPECT_EQ(room.chabaka_Proposed.Total, 0);
    EXPECT_EQ(room.chabaka_Proposed.Level_Number, 0);
    EXPECT_EQ(room.chabaka_Proposed.Chabaka_Number, -3);
    ASSERT_EQ(room.players.size(), 3u);
    EXPECT_EQ(room.players[1].Name, "");
    EXPECT_EQ(room.players[2].Name, "C");
    EXPECT_EQ(room.players[2].TotalCharacters, 0);
    EXPECT_FALSE(room.player_Winer.onbe_player_finished);
    EXPECT_EQ(room.player_Winer.WinerScore, 2147483647);

    Firebase_Controller config;
    // The number 1 is not taken as true, and -1e999 overflows on the negative side.
    ASSERT_TRUE(fromJson(R"({"Version":"9","Delete_Room_if_One_Player":1,"Time_To_Delete_winning_Rooms":-1e999})",
                         config));
    // Comparing the written text with that of a default record covers all the keys in one check,
    // including the one this input leaves out.
    EXPECT_EQ(toJson(config), toJson(Firebase_Controller{}));
}

// Database completions may parse on worker threads of their own.
TEST(RecordsJson, ReadersAndWritersRunOnSeveralThreadsAtOnce) {
    // Both texts are built once before any thread starts. The workers share them by reference and
    // only read them, and each parses into records of its own.
    const std::string catalogueText = toJson(samples::catalogue());
    const std::string roomText = toJson(samples::room());
    std::vector<std::thread> workers;
    // Each worker adds to its own element, so the counters need no lock. Results are counted here
    // and checked on the main thread after the joins.
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // other captures are references to locals that outlive the joins below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                ChabakaData data;
                Room room;
                if (fromJson(catalogueText, data) && fromJson(roomText, room) && toJson(room) == roomText &&
                    toJson(data) == catalogueText)
                    ++good[t];
            }
        });
    }
    // The joins must come before good is read and before the vector is destroyed, since destroying
    // a std::thread that is still joinable ends the program.
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(good, std::vector<int>(4, 200));
}

}  // namespace
}  // namespace sahm
