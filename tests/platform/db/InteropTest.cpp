// The HTTP backend against an independent server of the hosted database's REST API: both must read back alike.
#include "Backends.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace sahm;
using namespace sahm::testing;
using Json = nlohmann::json;

namespace {

// The path starts at the source directory, not the working one, so it does not depend on where the
// test is started.
std::string interopFolder() { return std::string(SAHM_SOURCE_DIR) + "/tools/interop/node_modules"; }

// Why the independent server cannot run here, or "" when it can.
std::string missingTools() {
    // The shell's exit status is the answer: anything but 0 counts as missing. Output is
    // discarded, so only the returned reason is shown.
    if (std::system("command -v node >/dev/null 2>&1") != 0) return "node is not installed";
    for (const char* package : {"/firebase-server/package.json", "/firebase/package.json"}) {
        if (!files::exists(interopFolder() + package)) {
            return "the npm packages of tools/interop are not installed (npm ci in tools/interop)";
        }
    }
    return {};
}

// One write, replayed on both servers. The kind decides how value is read: JSON text for Set and
// Update, plain text for Text, decimal digits for Int, and ignored for Remove.
struct Step {
    enum Kind { Set, Update, Remove, Text, Int } kind;
    const char* path;
    std::string value;
};

// Waits for the write's answer before returning, so the reads that follow see its effect. A
// refusal is recorded without stopping the test, and who tells which server it came from.
void run(const std::shared_ptr<db::Database>& db, const Step& step, const std::string& who) {
    auto ref = db->at(step.path);
    auto result = writeNow([&](db::WriteDone done) {
        switch (step.kind) {
            case Step::Set: ref.setJson(step.value, done); break;
            case Step::Update: ref.update(step.value, done); break;
            case Step::Remove: ref.remove(done); break;
            case Step::Text: ref.setText(step.value, done); break;
            case Step::Int: ref.setInt(std::stoll(step.value), done); break;
        }
    });
    EXPECT_TRUE(result.ok) << who << " refused " << step.path << " " << step.value << ": " << result.error;
}

}  // namespace

TEST(Interop, one_time_operations_read_back_what_an_independent_server_returns) {
    if (auto why = missingTools(); !why.empty()) GTEST_SKIP() << why;

    TempFolder temp("interop");
    const std::string& folder = temp.path();
    int port = freeLoopbackPort();
    // The server gets its own process and log file, and the port is passed as text because the
    // arguments are all strings.
    ServerProcess reference({"node", interopFolder() + "/.bin/firebase-server", "-e", "-a", "127.0.0.1", "-p",
                             std::to_string(port)},
                            folder + "/firebase-server.log");
    ASSERT_TRUE(reference.launch());
    // A launched process is not yet a listening one, so the first request must wait until the port
    // answers.
    ASSERT_TRUE(pumpUntil([&] { return portAnswers(port); })) << "firebase-server did not start; see "
                                                               << folder << "/firebase-server.log";

    // The independent server allows everything; so does this sahm-db.
    std::ofstream(folder + "/open.rules.json") << R"({"rules": {".read": true, ".write": true}})";
    SahmDb ours(folder + "/sahm-db", {"--rules", folder + "/open.rules.json"});
    ASSERT_TRUE(ours.start());

    // Both clients are the same class with the same options but for the address, so a difference
    // in what they read comes from the servers.
    auto theirs = db::RestDatabase::create(RestBackend::options("http://127.0.0.1:" + std::to_string(port)));
    auto mine = db::RestDatabase::create(RestBackend::options(ours.url()));

    // The steps share one growing tree, so their order matters. For example, "t" is set with a =
    // [1,null,3], then the update puts "q" at a/0, adds h and deletes d through null. Likewise x
    // is first 5, and writing x/y turns it into an object holding only y = 7.
    const Step steps[] = {
        {Step::Set, "Lobby5/Rome/Game",
         R"({"roomInfo":{"Name":"Rome","Admin":"amina","MaxPlayers":30,"playersCount":1},"chabaka_Proposed":)"
         R"({"Level_Number":0,"Chabaka_Number":3,"Total":40},"players":[{"Name":"amina","Time":"05/03/2025/14:07",)"
         R"("TotalCharacters":40,"TotalCorrectCharacters":0}],"player_Winer":{"onbe_player_finished":false,)"
         R"("WinerName":"","WinerScore":0,"Time":""}})"},
        {Step::Set, "Lobby5/Rome/Game/players/1", R"({"Name":"omar","Time":"","TotalCharacters":0,"TotalCorrectCharacters":0})"},
        {Step::Int, "Lobby5/Rome/Game/players/1/chabakaInfo/TotalCorrectCharacters", "17"},
        {Step::Text, "Lobby5/Rome/Game/players/0/Time", "06/03/2025/09:00"},
        {Step::Set, "Lobby5/Rome/Chat", R"({"Messages":["amina_سلام","omar_hi"]})"},
        {Step::Set, "t", R"({"a":[1,null,3],"c":{"0":"x","2":"y"},"d":{"1":"x","5":"y"},"e":1.0,"f":"","g":{"10":1,"9":2,"b":3}})"},
        {Step::Update, "t", R"({"a/0":"q","h":2,"d":null})"},
        {Step::Remove, "t/g", ""},
        {Step::Set, "t/c", "null"},
        {Step::Set, "v", "[]"},
        {Step::Set, "w", R"({"a":{"b":null},"c":{}})"},
        {Step::Int, "x", "5"},
        {Step::Int, "x/y", "7"},
        {Step::Set, "z", "[[],[1]]"},
        {Step::Set, "k", R"({"03":1,"1":2,"2":{"0":true}})"},
        {Step::Set, "r", "1.5e3"},
        {Step::Int, "n", "-42"},
        {Step::Set, "New_Data_Saved/uid/levelInfos",
         R"([{"chabakaInfos":[{"TotalCharacters":9,"TotalCorrectCharacters":0,"CharactersSaved":["","",""]}]}])"},
        {Step::Set, "New_Data_Saved/uid/levelInfos/0/chabakaInfos/2", R"({"TotalCharacters":4})"},
    };
    // Several of these paths do not exist until a later step writes them, and "missing" never
    // does, so absence is compared as well as content.
    const char* reads[] = {"", "Lobby5", "Lobby5/Rome/Game/players", "Lobby5/Rome/Chat/Messages", "t", "t/a",
                           "v", "w", "x", "z", "k", "r", "n", "New_Data_Saved/uid", "missing", "t/a/1"};

    // Every path is read again after each step, 18 steps by 16 paths, so a difference is reported
    // with the step that first caused it.
    for (const auto& step : steps) {
        run(theirs, step, "firebase-server");
        run(mine, step, "sahm-db");
        for (const char* path : reads) {
            auto a = getNow(theirs->at(path));
            auto b = getNow(mine->at(path));
            // This one is fatal, since a failed read leaves nothing meaningful to parse below.
            ASSERT_TRUE(a.ok && b.ok) << path << ": " << a.error << " / " << b.error;
            EXPECT_EQ(a.snapshot.exists, b.snapshot.exists) << "after " << step.path << ", reading /" << path;
            // Parsed values are compared, not texts: key order and spacing do not count, and 1500
            // equals 1500.0.
            EXPECT_EQ(Json::parse(a.snapshot.json), Json::parse(b.snapshot.json))
                << "after " << step.path << ", reading /" << path << "\n  firebase-server: " << a.snapshot.json
                << "\n  sahm-db:         " << b.snapshot.json;
        }
    }
    // The clients go first, so none is still talking to the server when it stops.
    theirs.reset();
    mine.reset();
    reference.stop();
}
