// sahm-db from the outside: its command line, limits, sign-in, seeds, rules, journal and streams.
#include "server/SahmDbProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

using namespace sahm::testing;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed when the
// statement ends, and a process started on the next line reads the full text.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads the file as raw bytes, zeros included, which the journal tests need to find where the
// lines end. A file that cannot be opened comes back as an empty string, not as an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both fields are empty when a sign-in failed. The put and get helpers take an empty token to mean
// no token at all, so such a session acts as a visitor.
struct Session {
    std::string uid, token;
};

// Holds one server process, a client bound to its port, and the folder its data lives in. A test
// calls start() first, or fills in folder beforehand when the folder must be prepared. After any
// kill or stop, both the process and the client have to be renewed, as restart() does.
class Server : public ::testing::Test {
protected:
    // A server that refuses a body mid-upload closes the socket under the client.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
    // A server that does not stop cleanly found a fault in itself (a sanitizer's, too).
    void TearDown() override {
        // Tests that already stopped or killed the server, or never started one, have no exit code
        // left to check here. For the others the stop must return 0, and the server's log is
        // printed if it does not.
        if (db && db->running()) {
            EXPECT_EQ(db->stop(), 0) << readAll(db->logFile());
        }
    }

    // Each test gets folders of its own, gone with it.
    std::string folderFor(const std::string& name) { return temps.emplace_back(std::make_unique<TempFolder>(name))->path(); }

    // Keeps a folder the test has already chosen, so calling start() a second time opens the same
    // data with a new process object. A fatal assertion in here ends this helper alone; the
    // calling test goes on to its next line.
    void start(std::vector<std::string> args = {}) {
        if (folder.empty()) folder = folderFor("data");
        db = std::make_unique<SahmDb>(folder, std::move(args));
        ASSERT_TRUE(db->start()) << readAll(db->logFile());
        // The port is asked for after the start and the client is built anew, because a client
        // made for an earlier process would hold that process's port and connection.
        http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    }
    // A hard restart kills the process, so the next start has to rebuild the tree from what was
    // already on disk. A soft one lets the server stop in order, which writes a snapshot. The same
    // process object is started again, on the same folder.
    void restart(bool hard) {
        if (hard) db->kill();
        else db->stop();
        ASSERT_TRUE(db->start()) << readAll(db->logFile());
        http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    }

    // Signs in as one device does: with the profile's secret once the server has handed it over.
    Session signIn(const std::string& name) {
        Json request = {{"displayName", name}, {"email", name + "@example.org"}};
        if (secrets.contains(name)) request["profileSecret"] = secrets[name];
        auto res = http->Post("/auth/local", request.dump(), "application/json");
        // Any failure gives an empty session instead of a failed assertion, so the trouble shows
        // up in the caller's next expectation.
        if (!res || res->status != 200) return {};
        auto body = Json::parse(res->body);
        // The secret is stored when an answer carries one. A later answer without it leaves the
        // stored one in place for the next sign-in.
        if (body.contains("profileSecret")) secrets[name] = body["profileSecret"];
        return {body["localId"], body["idToken"]};
    }

    // The path must not have a query of its own, since the token is added as "?auth=". Returns the
    // HTTP status, or -1 when no answer came, which no expected status can match.
    int put(const std::string& path, const std::string& body, const std::string& token = "") {
        auto res = http->Put(path + (token.empty() ? "" : "?auth=" + token), body, "application/json");
        return res ? res->status : -1;
    }
    // Folds the outcome into one string so that a single comparison checks both status and body: a
    // 401 reads as "<401>" and a lost connection as "<-1>". No JSON text begins with "<", so a
    // status cannot pass for a value.
    std::string get(const std::string& path, const std::string& token = "") {
        auto res = http->Get(path + (token.empty() ? "" : "?auth=" + token));
        return res && res->status == 200 ? res->body : "<" + std::to_string(res ? res->status : -1) + ">";
    }

    // Declared ahead of db so that it is destroyed after it: members go in reverse order, and the
    // folders must outlast the process object that works in them.
    std::vector<std::unique_ptr<TempFolder>> temps;
    std::string folder;
    std::unique_ptr<SahmDb> db;
    std::unique_ptr<httplib::Client> http;
    // Profile secrets by display name, filled by signIn(). A test that signs in by hand has to put
    // its secret here before it calls signIn() for the same profile.
    std::map<std::string, std::string> secrets;
};

// A raw connection, for what a library would hide: event streams and many sockets.
int connectTo(int port) {
    // Returns a connected descriptor that the caller has to close, or -1. A failed socket() call
    // needs no check of its own, as connect() then fails on the bad descriptor too.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port goes into the address in network byte order.
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until `expected` has arrived or `limit` passes.
bool readUntil(int fd, std::string& received, const std::string& expected,
               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    // `received` grows from call to call and is searched before anything is read. Text that
    // arrived along with an earlier event is therefore found at once, and one buffer can serve a
    // whole stream. It also means that `expected` must differ from what the buffer already holds
    // if the caller wants to wait for something new.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (received.find(expected) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of 50 ms so that the deadline is looked at even when the server stays
        // silent. A timeout and an interrupted poll are treated alike: go round again.
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // End of file and a read error both end the wait with false. What had come in by then
        // stays in `received` for the caller to examine.
        if (n <= 0) return false;
        received.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// Linux lists one directory per thread under /proc/PID/task, so counting the entries counts the
// threads of the server from outside.
int threadsOf(pid_t pid) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

}  // namespace

// Exit code 2 stands for a command line that was refused, with the usage printed. The tests below
// expect 1 when the options were fine but the start itself failed.
TEST(ServerCommandLine, help_prints_the_usage_and_bad_options_are_refused) {
    auto [helpCode, help] = runToEnd("--help");
    EXPECT_EQ(helpCode, 0);
    EXPECT_NE(help.find("--seed-path PATH=FILE"), std::string::npos);
    // In turn: a port above 65535, an option without its value, two counts that may not be zero,
    // and an option that does not exist.
    for (const char* bad : {"--port 70000", "--port", "--threads 0", "--idle-timeout 0", "--frobnicate"}) {
        auto [code, text] = runToEnd(bad);
        EXPECT_EQ(code, 2) << bad;
        EXPECT_NE(text.find("usage: sahm-db"), std::string::npos) << bad;
    }
}

// Runs one table of raw requests over one connection. The refusals come first and the three
// accepted writes last, since those build on each other and their sum is checked at the end.
TEST_F(Server, requests_it_cannot_serve_get_the_hosted_databases_answers) {
    start();
    auto amina = signIn("amina");
    auto path = "/Lobby5/Rome/Game.json?auth=" + amina.token;
    struct Case {
        const char* method;
        std::string target;
        std::string body;
        int status;
    };
    // Each 400 has its own reason: "%2F" decodes to a slash inside a key, a dot is not allowed in
    // a key, the body does not parse, a nested key holds a slash, a PATCH body is no object, and
    // one PATCH path ("a") contains another ("a/b"). After them come 405 for a method not served,
    // 404 for a path without ".json", and 401 for a forged and for an absent token.
    const Case cases[] = {
        {"PUT", "/Lobby5/a%2Fb.json?auth=" + amina.token, "1", 400},
        {"PUT", "/Lobby5/a.b.json?auth=" + amina.token, "1", 400},
        {"PUT", path, "{not json", 400},
        {"PUT", path, R"({"a":{"x/y":1}})", 400},
        {"PATCH", path, "[1,2]", 400},
        {"PATCH", path, R"({"a":1,"a/b":2})", 400},
        {"POST", path, "1", 405},
        {"GET", "/Lobby5", "", 404},
        {"GET", "/Lobby5.json?auth=forged", "", 401},
        {"GET", "/Lobby5.json", "", 401},
        {"PUT", path, R"({"roomInfo":{"Name":"Rome"}})", 200},
        {"PATCH", path, R"({"roomInfo/Admin":"amina","players/0/Name":"amina"})", 200},
        {"DELETE", "/Lobby5/Rome/Game/players.json?auth=" + amina.token, "", 200},
    };
    for (const auto& c : cases) {
        // The request is built by hand because the table varies the method, and send() takes any
        // method by name.
        httplib::Request req;
        req.method = c.method;
        req.path = c.target;
        req.body = c.body;
        auto res = http->send(req);
        ASSERT_TRUE(res) << c.method << " " << c.target;
        EXPECT_EQ(res->status, c.status) << c.method << " " << c.target << " " << c.body << " -> " << res->body;
        // A refusal must also be readable by a client: its body has to parse as JSON and carry an
        // "error" field.
        if (c.status >= 400) {
            EXPECT_TRUE(Json::parse(res->body).contains("error")) << res->body;
        }
    }
    // PUT stored the Name, PATCH added Admin and a player, and DELETE took the players away. Admin
    // comes before Name although it was written later, so the answer lists keys by name and not by
    // time of writing.
    EXPECT_EQ(get("/Lobby5/Rome/Game.json", amina.token), R"({"roomInfo":{"Admin":"amina","Name":"Rome"}})");
}

TEST_F(Server, oversized_bodies_and_headers_are_refused_and_the_server_goes_on) {
    start();
    auto amina = signIn("amina");
    // 17 MiB of letters plus two quotes, 17,825,794 bytes. Another test has bodies of 9 MiB
    // accepted, so the limit must lie between the two sizes. The text is valid JSON, which leaves
    // its size as the reason for the refusal.
    std::string huge = "\"" + std::string(17u << 20, 'x') + "\"";
    EXPECT_EQ(put("/Lobby5/Big.json", huge, amina.token), 413);

    // One header line of over 9000 bytes is enough to pass the limit for headers. The node is open
    // to visitors, so no token is needed to get as far as the 431.
    httplib::Headers headers{{"X-Padding", std::string(9000, 'p')}};
    auto res = http->Get("/chabakaData.json", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 431);

    // An ordinary write and read after both refusals show that the server still serves and that
    // the oversized requests did no lasting harm.
    EXPECT_EQ(put("/Lobby5/Small.json", R"({"Game":{"roomInfo":{"Name":"Small"}}})", amina.token), 200);
    EXPECT_EQ(get("/Lobby5/Small/Game/roomInfo/Name.json", amina.token), "\"Small\"");
}

// Posts the sign-in by hand because the test checks the raw answer, which signIn() reduces to a
// uid and a token.
TEST_F(Server, the_local_sign_in_answers_a_profile_whose_token_opens_its_own_backup) {
    start();
    auto res = http->Post("/auth/local", R"({"displayName":"Amina","email":"Amina@Example.org"})", "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    auto body = Json::parse(res->body);
    // Every field has to be a string, even the lifetime: expiresIn is "3600" with quotes, not a
    // number.
    for (const char* key : {"localId", "displayName", "email", "photoUrl", "idToken", "expiresIn"}) {
        EXPECT_TRUE(body.contains(key) && body[key].is_string()) << key;
    }
    EXPECT_EQ(body["displayName"], "Amina");
    EXPECT_EQ(body["photoUrl"], "");
    EXPECT_EQ(body["expiresIn"], "3600");
    // Hands the secret to the fixture so that the next signIn() sends it and is taken for the same
    // device.
    secrets["amina"] = body["profileSecret"];
    EXPECT_EQ(signIn("amina").uid, body["localId"]);

    // The backup is named by the localId, and the token in the same answer must be the one that
    // opens it. A valid token of another profile gets 401.
    std::string backup = "/New_Data_Saved/" + body["localId"].get<std::string>() + ".json";
    EXPECT_EQ(put(backup, R"({"levelInfos":[{"chabakaInfos":[]}]})", body["idToken"]), 200);
    EXPECT_EQ(put(backup, "{}", signIn("omar").token), 401);

    // The address is required: a display name alone is answered with 400.
    auto noEmail = http->Post("/auth/local", R"({"displayName":"x"})", "application/json");
    ASSERT_TRUE(noEmail);
    EXPECT_EQ(noEmail->status, 400);
    auto wrongMethod = http->Get("/auth/local");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 405);
    // The secret that signs tokens is its owner's alone.
    EXPECT_EQ(fs::status(folder + "/auth-secret").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Seeds two places, one at the root and one below a path, then changes both the data and the seed
// file before a restart. A second loading of the seeds would show up as a changed version or as a
// room come back.
TEST_F(Server, seeds_load_at_the_first_start_only) {
    folder = folderFor("data");
    std::string seeds = folderFor("seeds");
    writeFile(seeds + "/root.json", R"({"chabakaData":{"level":[{"chabaka":[{"Name":"g0"}]}]},"Firebase_Controller":{"Version":12}})");
    writeFile(seeds + "/room.json", R"({"roomInfo":{"Name":"Demo"}})");
    // The part before "=" is the node to fill, here without a leading slash, and the part after it
    // is the file to read.
    std::vector<std::string> args{"--seed", seeds + "/root.json", "--seed-path", "Lobby5/Demo/Game=" + seeds + "/room.json"};
    start(args);
    EXPECT_EQ(get("/chabakaData/level/0/chabaka/0/Name.json"), "\"g0\"");
    EXPECT_EQ(get("/Firebase_Controller/Version.json"), "12");
    auto amina = signIn("amina");
    EXPECT_EQ(get("/Lobby5/Demo/Game/roomInfo/Name.json", amina.token), "\"Demo\"");

    // Writing null removes the node, so the seeded room is gone before the restart.
    EXPECT_EQ(put("/Lobby5/Demo.json", "null", amina.token), 200);
    // The file now says 99 while the database holds 12. The value read after the restart tells
    // which of the two the server went by.
    writeFile(seeds + "/root.json", R"({"Firebase_Controller":{"Version":99}})");
    restart(false);
    EXPECT_EQ(get("/Firebase_Controller/Version.json"), "12");
    EXPECT_EQ(get("/Lobby5/Demo.json", amina.token), "null");
}

// The array and the object are never closed. The start must fail with 1 and name the file, so that
// the operator knows which of several seeds to mend. No server is left running, so TearDown has
// nothing to stop.
TEST_F(Server, a_seed_that_is_not_json_stops_the_start) {
    std::string seeds = folderFor("seeds");
    writeFile(seeds + "/broken.json", "{\"chabakaData\": [");
    auto [code, out] = runToEnd("--port 0 --data " + folderFor("data") + " --seed " + seeds + "/broken.json");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("broken.json"), std::string::npos) << out;
}

TEST_F(Server, a_rules_file_replaces_the_built_in_rules_and_a_bad_one_stops_the_start) {
    std::string rules = folderFor("rules");
    // Reading is open everywhere and writing below Scratch alone. A visitor can therefore write
    // there without a token, while a signed-in player loses the rooms that the built-in rules
    // would have let them write.
    writeFile(rules + "/open.json", R"({"rules": {".read": true, "Scratch": {".write": true}}})");
    start({"--rules", rules + "/open.json"});
    EXPECT_EQ(put("/Scratch/x.json", "1"), 200);
    EXPECT_EQ(get("/Scratch/x.json"), "1");
    EXPECT_EQ(put("/Lobby5/x.json", "1", signIn("amina").token), 401);

    // Valid JSON, but its condition calls a function the rules do not know. This must be noticed
    // at the start, not when the rule is first needed.
    writeFile(rules + "/bad.json", R"json({"rules": {".read": "data.getPriority() === null"}})json");
    // The first server is still running on its own folder, and a second one there would be refused
    // for that reason, so this run gets another folder.
    auto [code, out] = runToEnd("--port 0 --data " + folderFor("other") + " --rules " + rules + "/bad.json");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("bad.json"), std::string::npos) << out;
    EXPECT_NE(out.find("not supported"), std::string::npos) << out;
}

// Covers two kinds of broken journal. A line cut short at the end belongs to a write that was
// never answered and may be dropped; a bad line in the middle means answered writes may be lost,
// so the start is refused.
TEST_F(Server, answered_writes_survive_a_kill_and_an_unfinished_last_line_is_dropped) {
    start();
    auto amina = signIn("amina");
    for (int i = 0; i < 20; ++i) {
        // Each write must be answered 200 before the next begins. That answer is the promise the
        // kill then puts to the test.
        ASSERT_EQ(put("/Lobby5/R" + std::to_string(i) + "/Game/roomInfo/Name.json", "\"R" + std::to_string(i) + "\"", amina.token), 200);
    }
    db->kill();
    // What a kill in the middle of an append leaves behind: a line cut short
    // where the lines end (the journal is zeroed ahead of them).
    {
        std::string written = readAll(folder + "/journal-0.log");
        // Opened for both reading and writing so that the bytes already there are kept; opening
        // for output alone would empty the file.
        std::fstream journal(folder + "/journal-0.log", std::ios::in | std::ios::out | std::ios::binary);
        // The first zero byte marks the end of the lines. If there is none, find() gives the
        // largest possible number and min() picks the end of the file instead.
        journal.seekp(static_cast<std::streamoff>(std::min(written.find('\0'), written.size())));
        // The text breaks off inside the "data" key and has no newline, so it can neither parse
        // nor count as a finished line.
        journal << R"({"op":"set","path":"/Lobby5/Half","da)";
    }
    ASSERT_TRUE(db->start()) << readAll(db->logFile());
    http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    // The token from before the kill still works: the secret that signs tokens is kept in the data
    // folder.
    auto lobby = Json::parse(get("/Lobby5.json", amina.token));
    // Exactly the twenty answered rooms are back. A room "Half" would make it twenty-one.
    EXPECT_EQ(lobby.size(), 20u);
    EXPECT_EQ(lobby["R19"]["Game"]["roomInfo"]["Name"], "R19");
    EXPECT_NE(readAll(db->logFile()).find("unfinished write"), std::string::npos);

    // Damage with good lines after it is no torn tail: the server refuses to guess.
    db->kill();
    std::string journal = readAll(folder + "/journal-0.log");
    journal.insert(journal.find('\n') + 1, "garbage\n");
    writeFile(folder + "/journal-0.log", journal);
    auto [code, out] = runToEnd("--port 0 --data " + folder);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("line 2 is damaged"), std::string::npos) << out;
    // The refused start must leave the journal as it found it, byte for byte, so that it can still
    // be repaired by hand.
    EXPECT_EQ(readAll(folder + "/journal-0.log"), journal);
}

TEST_F(Server, a_damaged_snapshot_stops_the_start_and_is_left_as_it_was) {
    start();
    ASSERT_EQ(put("/Lobby5/Rome/Game/roomInfo/Name.json", "\"روما\"", signIn("amina").token), 200);
    // A clean stop writes the tree to database-1.json, the file this test then damages.
    db->stop();
    std::string snapshot = folder + "/database-1.json";
    std::string good = readAll(snapshot);
    // The Arabic name must stand in the snapshot as plain UTF-8 and not as escapes.
    ASSERT_NE(good.find("روما"), std::string::npos);
    // A file cut in half, a key holding a slash, a byte (0xFF) that occurs in no UTF-8 text, and a
    // number beyond the range of a double, which ends near 1.8e308. Every case comes with the
    // words the message must use for it.
    const std::pair<std::string, const char*> cases[] = {
        {good.substr(0, good.size() / 2), "is not valid JSON"},
        {R"({"Lobby5":{"a/b":1}})", "key \"a/b\""},
        {"{\"Lobby5\":\"\xff\"}", "UTF-8"},
        {R"({"Lobby5":1e400})", "number out of range"},
    };
    for (const auto& [damaged, why] : cases) {
        writeFile(snapshot, damaged);
        auto [code, out] = runToEnd("--port 0 --data " + folder);
        EXPECT_EQ(code, 1) << damaged;
        // The message has to give the full path of the snapshot. The space after it makes sure the
        // name is not merely the start of a longer one.
        EXPECT_NE(out.find(snapshot + " "), std::string::npos) << out;
        EXPECT_NE(out.find(why), std::string::npos) << out;
        EXPECT_NE(out.find("move it away"), std::string::npos) << out;
        // Nothing may be repaired, renamed or overwritten by a start that failed.
        EXPECT_EQ(readAll(snapshot), damaged);
    }
    // With the good copy back in place the same folder must open again, which shows that the four
    // refused starts left nothing behind that blocks it.
    writeFile(snapshot, good);
    ASSERT_TRUE(db->start()) << readAll(db->logFile());
    http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    EXPECT_EQ(get("/Lobby5/Rome/Game/roomInfo/Name.json", signIn("amina").token), "\"روما\"");
}

TEST_F(Server, bytes_past_the_end_of_the_journal_lines_are_never_read_as_writes) {
    start();
    auto amina = signIn("amina");
    ASSERT_EQ(put("/Lobby5/A/Game/roomInfo/Name.json", "\"A\"", amina.token), 200);
    db->kill();
    // A flush cut by a power loss may leave a later block on disk and not the
    // one before it: a whole line beyond a gap of zeros, never answered.
    std::string written = readAll(folder + "/journal-0.log");
    // Offset of the first zero, which is where the next line would be appended.
    size_t end = written.find('\0');
    ASSERT_NE(end, std::string::npos) << "the journal is zeroed ahead of its lines";
    {
        std::fstream journal(folder + "/journal-0.log", std::ios::in | std::ios::out | std::ios::binary);
        // Leaves 300 zero bytes between the last real line and the planted one. The planted line
        // is complete and ends in a newline, so that gap is the reason it must not be taken for a
        // write.
        journal.seekp(static_cast<std::streamoff>(end + 300));
        journal << R"({"op":"set","path":"/Lobby5/Ghost","data":{"Game":{"roomInfo":{"Name":"Ghost"}}}})" << '\n';
    }
    ASSERT_TRUE(db->start()) << readAll(db->logFile());
    http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    EXPECT_EQ(get("/Lobby5/Ghost.json", amina.token), "null");
    EXPECT_NE(readAll(db->logFile()).find("past the end of its lines"), std::string::npos);
    // New lines run over where it lay; after another kill it is still not there.
    for (int i = 0; i < 10; ++i) {
        // A line of this shape takes about 63 bytes, so ten of them cover some 630 bytes. The
        // planted line lay between 300 and 382 bytes past the old end, well inside that stretch.
        ASSERT_EQ(put("/Lobby5/B" + std::to_string(i) + "/Game/roomInfo/Name.json", "\"B\"", amina.token), 200);
    }
    db->kill();
    ASSERT_TRUE(db->start()) << readAll(db->logFile());
    http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    EXPECT_EQ(get("/Lobby5/Ghost.json", amina.token), "null");
    EXPECT_EQ(get("/Lobby5/A/Game/roomInfo/Name.json", amina.token), "\"A\"");
    EXPECT_EQ(get("/Lobby5/B9/Game/roomInfo/Name.json", amina.token), "\"B\"");
    // Remains of the planted line must not be reported as a damaged line either: both starts have
    // to end their reading at the zeros.
    EXPECT_EQ(readAll(db->logFile()).find("damaged"), std::string::npos);
}

// Makes one write of each kind, PUT, PATCH and DELETE, and then reads the journal as text. The
// server is still running at that point, so the lines must be on disk by the time the answers are
// sent.
TEST_F(Server, journal_lines_hold_the_operation_the_path_and_the_value_as_written) {
    start();
    auto amina = signIn("amina");
    // Sent percent-encoded, but expected in the journal as decoded UTF-8.
    const std::string room = "/Lobby5/%D8%B1%D9%88%D9%85%D8%A7";  // روما
    ASSERT_EQ(put(room + "/Game.json", R"({"b":"q\"\\ \u0001 غ","a":[1,-2,1.5,true,null]})", amina.token), 200);
    // The key with a slash must reach the journal unsplit, as an "update" line. The DELETE that
    // follows is expected as a "set" with null, so replaying needs no third operation.
    ASSERT_EQ(http->Patch(room + "/Game.json?auth=" + amina.token, R"({"c/d":7})", "application/json")->status, 200);
    ASSERT_EQ(http->Delete(room + "/Game/b.json?auth=" + amina.token)->status, 200);
    std::string journal = readAll(folder + "/journal-0.log");
    // Cuts off the zeros behind the last line. Without any zero, find() gives the largest number
    // and the size stays as it is.
    journal.resize(std::min(journal.size(), journal.find('\0')));
    std::vector<std::string> lines;
    for (size_t at = 0; at < journal.size();) {
        size_t end = journal.find('\n', at);
        lines.push_back(journal.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 3u) << journal;
    const std::pair<const char*, Json> expected[] = {
        {"set", Json::parse(R"({"b":"q\"\\ \u0001 غ","a":[1,-2,1.5,true,null]})")},
        {"update", Json::parse(R"({"c/d":7})")},
        {"set", nullptr},
    };
    const char* paths[] = {"/Lobby5/روما/Game", "/Lobby5/روما/Game", "/Lobby5/روما/Game/b"};
    for (size_t i = 0; i < 3; ++i) {
        // rfind() with position 0 is a test for the beginning of the string. The raw text is
        // checked because the parsed Json sorts its keys, which would hide the order of the
        // fields.
        EXPECT_EQ(lines[i].rfind(std::string(R"({"op":")") + expected[i].first + R"(","path":")", 0), 0u) << lines[i];
        auto line = Json::parse(lines[i]);
        EXPECT_EQ(line["op"], expected[i].first);
        EXPECT_EQ(line["path"], paths[i]);
        EXPECT_EQ(line["data"], expected[i].second) << lines[i];
    }
    // The value keeps the order it was written in.
    EXPECT_NE(lines[0].find(R"("data":{"b":)"), std::string::npos) << lines[0];
}

// Two processes appending to one journal would spoil it, so the second has to give up with 1. The
// write at the end shows that the first one was not disturbed.
TEST_F(Server, a_second_server_on_the_same_folder_is_refused) {
    start();
    auto [code, out] = runToEnd("--port 0 --data " + folder);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("another sahm-db already serves"), std::string::npos) << out;
    EXPECT_EQ(put("/Lobby5/x.json", "1", signIn("amina").token), 200);
}

TEST_F(Server, a_large_journal_is_folded_into_a_snapshot_and_both_survive_a_kill) {
    start();
    auto amina = signIn("amina");
    // 9 MiB of letters plus two quotes. One such body is below the size limit for a request, and
    // two of them, about 18 MiB, make the journal large enough to be folded without any option
    // set.
    std::string chunk = "\"" + std::string(9u << 20, 'c') + "\"";
    ASSERT_EQ(put("/Lobby5/Big/Chat/Messages/0.json", chunk, amina.token), 200);
    ASSERT_EQ(put("/Lobby5/Big/Chat/Messages/1.json", chunk, amina.token), 200);
    // The fold goes on after the writes have been answered, so the test has to wait for it, for
    // ten seconds at most.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The old journal goes just after the new snapshot appears: both are waited for.
    while ((!fs::exists(folder + "/database-1.json") || fs::exists(folder + "/journal-0.log")) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(folder + "/database-1.json"));
    EXPECT_FALSE(fs::exists(folder + "/journal-0.log"));
    // This write comes after the fold and is not in the snapshot. The start after the kill
    // therefore has to load the snapshot and then apply the lines written since.
    ASSERT_EQ(put("/Lobby5/Big/Game/roomInfo/Name.json", "\"Big\"", amina.token), 200);
    db->kill();

    ASSERT_TRUE(db->start()) << readAll(db->logFile());
    http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    EXPECT_EQ(get("/Lobby5/Big/Game/roomInfo/Name.json", amina.token), "\"Big\"");
    // Comparing the sizes is enough and keeps nine million letters out of a failure message. Both
    // counts include the two quotes.
    EXPECT_EQ(get("/Lobby5/Big/Chat/Messages/1.json", amina.token).size(), chunk.size());
    EXPECT_EQ(fs::status(folder + "/database-1.json").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Server, an_event_stream_sends_the_node_then_puts_patches_and_keep_alives) {
    // A keep-alive every second lets the test see one without a long wait.
    start({"--keep-alive", "1"});
    auto amina = signIn("amina");
    ASSERT_EQ(put("/Lobby5/Rome/Game/roomInfo.json", R"({"Name":"Rome"})", amina.token), 200);
    int fd = connectTo(db->port());
    ASSERT_GE(fd, 0);
    std::string request = "GET /Lobby5.json?auth=" + amina.token +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string got;
    // The first event is a put at "/" with the whole node as it is now. Later paths are relative
    // to the node being streamed, so a change to /Lobby5/Rome is announced as "/Rome".
    EXPECT_TRUE(readUntil(fd, got, R"(event: put)" "\n" R"(data: {"path":"/","data":{"Rome":{"Game":{"roomInfo":{"Name":"Rome"}}}}})"));
    EXPECT_NE(got.find("Content-Type: text/event-stream"), std::string::npos);

    httplib::Request patch;
    patch.method = "PATCH";
    patch.path = "/Lobby5/Rome.json?auth=" + amina.token;
    patch.body = R"({"Chat/Messages/0":"amina_hi"})";
    ASSERT_EQ(http->send(patch)->status, 200);
    // The slashed PATCH key arrives unfolded into nested objects, and the lone key "0" under
    // Messages makes that level an array.
    EXPECT_TRUE(readUntil(fd, got, R"(event: patch)" "\n" R"(data: {"path":"/Rome","data":{"Chat":{"Messages":["amina_hi"]}}})"));
    ASSERT_EQ(http->Delete("/Lobby5/Rome/Game.json?auth=" + amina.token)->status, 200);
    // A removal is announced as null at the path that was removed.
    EXPECT_TRUE(readUntil(fd, got, R"(data: {"path":"/Rome/Game","data":null})"));
    EXPECT_TRUE(readUntil(fd, got, "event: keep-alive\ndata: null\n", std::chrono::seconds(3)));
    ::close(fd);
}

TEST_F(Server, a_thousand_open_streams_cost_no_thread_each) {
    // The test alone holds a thousand sockets. The 200 on top leave room for its other files;
    // where the shell does not allow that many, the test is skipped, not failed.
    if (raiseDescriptorLimit() < 1200) GTEST_SKIP() << "this shell allows fewer than 1200 open files";
    start({"--threads", "2"});
    auto amina = signIn("amina");
    // Taken after a request has been served, so that the count does not change merely because the
    // server was still starting up.
    int before = threadsOf(db->pid());
    std::vector<int> sockets;
    std::string request = "GET /Lobby5.json?auth=" + amina.token +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
    for (int i = 0; i < 1000; ++i) {
        int fd = connectTo(db->port());
        ASSERT_GE(fd, 0) << "stream " << i;
        ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        sockets.push_back(fd);
    }
    // Every stream is open (its first event came) before the write.
    for (int fd : sockets) {
        // A buffer for this one wait. Whatever is left of the first event is read later into
        // `got`, where it cannot be mistaken for the write below.
        std::string first;
        ASSERT_TRUE(readUntil(fd, first, "event: put"));
    }
    ASSERT_EQ(put("/Lobby5/Rome/Game/roomInfo/Name.json", "\"Rome\"", amina.token), 200);
    // Counts instead of stopping at the first silent stream, so that a failure tells how many of
    // the thousand heard the write.
    int heard = 0;
    for (int fd : sockets) {
        std::string got;
        if (readUntil(fd, got, R"("path":"/Rome/Game/roomInfo/Name","data":"Rome")")) ++heard;
    }
    EXPECT_EQ(heard, 1000);
    EXPECT_EQ(threadsOf(db->pid()), before);
    for (int fd : sockets) ::close(fd);
}

// Follows one node through create, three refused writes, replace and remove while a stream on the
// lobby listens. Afterwards the stream, the journal and the snapshot are searched for the value of
// the refused writes.
TEST_F(Server, conditional_writes_apply_only_at_the_version_read_and_a_refused_one_leaves_no_trace) {
    start();
    auto amina = signIn("amina");
    const std::string node = "/Lobby5/Rome/Game/roomInfo.json?auth=" + amina.token;
    // The header asks for the node's version, which comes back in ETag. If the request fails the
    // result is a text that matches no version.
    auto versionOf = [&](const std::string& target) {
        auto res = http->Get(target, {{"X-Firebase-ETag", "true"}});
        return res && res->status == 200 ? res->get_header_value("ETag") : "<no answer>";
    };
    auto conditional = [&](const std::string& method, const std::string& target, const std::string& body,
                           const std::string& etag) {
        httplib::Request req;
        req.method = method;
        req.path = target;
        req.body = body;
        req.headers = {{"if-match", etag}};
        return http->send(req);
    };

    // A node that does not exist has the version "null_etag". Sent as a condition, it means: write
    // only if nothing is there yet.
    EXPECT_EQ(versionOf(node), "null_etag");
    int fd = connectTo(db->port());
    ASSERT_GE(fd, 0);
    std::string request = "GET /Lobby5.json?auth=" + amina.token +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string events;
    // Waited for before the first write, so the stream is certain to be open when the create
    // happens.
    ASSERT_TRUE(readUntil(fd, events, "data: {\"path\":\"/\",\"data\":null}"));

    auto created = conditional("PUT", node, R"({"Name":"Rome"})", "null_etag");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status, 200) << created->body;
    std::string first = versionOf(node);
    EXPECT_NE(first, "null_etag");

    // Someone else created it meanwhile: the stale "absent" is refused with what is there now.
    struct Refusal {
        const char* method;
        std::string body, etag;
    };
    // In turn: the claim that the node is absent, a version it does not have, and the same wrong
    // version in quotes on a DELETE.
    for (const auto& c : {Refusal{"PUT", R"({"Name":"Other"})", "null_etag"},
                          Refusal{"PUT", R"({"Name":"Other"})", "0123456789abcdef0123456789abcdef"},
                          Refusal{"DELETE", "", "\"0123456789abcdef0123456789abcdef\""}}) {
        auto res = conditional(c.method, node, c.body, c.etag);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 412) << c.method << " " << c.etag;
        // A refusal carries the present value and its version, so a client can try again without
        // reading first.
        EXPECT_EQ(res->body, R"({"Name":"Rome"})");
        EXPECT_EQ(res->get_header_value("ETag"), first);
    }
    auto replaced = conditional("PUT", node, R"({"Name":"Rome","Admin":"amina"})", first);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->status, 200);
    // A version is a digest of the value: a quoted tag names the same one.
    auto removed = conditional("DELETE", node, "", "\"" + versionOf(node) + "\"");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, 200);
    // Cuts the query off the target, since get() adds the token itself.
    EXPECT_EQ(get(node.substr(0, node.find('?')), amina.token), "null");

    // The refusals were never streamed: the stream saw create, replace, remove and nothing else.
    ASSERT_TRUE(readUntil(fd, events, "data: {\"path\":\"/Rome/Game/roomInfo\",\"data\":null}"));
    EXPECT_EQ(events.find("Other"), std::string::npos) << events;
    size_t notices = 0;
    for (size_t at = events.find("event: put"); at != std::string::npos; at = events.find("event: put", at + 1)) ++notices;
    // The four are the first event with null, the create, the replace and the remove. A fifth
    // would mean that a refused write had been announced.
    EXPECT_EQ(notices, 4u) << events;
    ::close(fd);
    // Stopping first makes the server write its snapshot, so that both files can be searched.
    db->stop();
    EXPECT_EQ(readAll(folder + "/journal-0.log").find("Other"), std::string::npos);
    EXPECT_EQ(readAll(folder + "/database-1.json").find("Other"), std::string::npos);
    // Starts a new process on the same folder. The lambdas reach the client through the fixture,
    // so from here on they talk to the new server.
    start();

    // Conditions change nothing in who may write.
    auto omar = signIn("omar");
    // The backup does not exist, so the condition itself holds. It is the rules that turn this
    // write away.
    auto foreign = conditional("PUT", "/New_Data_Saved/" + amina.uid + ".json?auth=" + omar.token, "{}", "null_etag");
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 401);
    // Another profile may write to this room, so the 400 comes from combining a condition with
    // PATCH.
    auto patch = conditional("PATCH", "/Lobby5/Rome.json?auth=" + omar.token, R"({"a":1})", "null_etag");
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->status, 400);
}

TEST_F(Server, every_answer_carries_an_http_date) {
    start();
    // Gathers answers of different kinds: an open read, a read refused for want of a token, an
    // unknown path and an accepted write. The date must not depend on how a request ended.
    std::vector<httplib::Result> answers;
    answers.push_back(http->Get("/chabakaData.json"));
    answers.push_back(http->Get("/Lobby5.json"));
    answers.push_back(http->Get("/nowhere"));
    answers.push_back(http->Put("/Lobby5/x.json?auth=" + signIn("amina").token, "1", "application/json"));
    std::time_t now = std::time(nullptr);
    for (auto& res : answers) {
        ASSERT_TRUE(res);
        std::string date = res->get_header_value("Date");
        std::tm parsed{};
        // Returns where parsing stopped. Anything but the end of the string means that the date is
        // in another form or has something trailing.
        const char* end = ::strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parsed);
        ASSERT_TRUE(end && *end == '\0') << res->status << " Date: " << date;
        // timegm() reads the fields as UTC, so the time zone of the machine plays no part. Five
        // seconds allow for a slow run.
        EXPECT_LT(std::abs(static_cast<long>(::timegm(&parsed) - now)), 5L) << date;
    }
}

TEST_F(Server, of_writers_racing_from_one_version_exactly_one_wins) {
    start();
    auto amina = signIn("amina");
    const std::string node = "/Lobby5/Race/Game/player_Winer.json?auth=" + amina.token;
    // The first round races to create the node, the other four to replace what the last winner
    // wrote.
    for (int round = 0; round < 5; ++round) {
        std::string etag = "null_etag";
        if (round > 0) etag = http->Get(node, {{"X-Firebase-ETag", "true"}})->get_header_value("ETag");
        std::atomic<int> won{0}, refused{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < 8; ++w) {
            writers.emplace_back([&, w] {
                // Every thread has a connection of its own; through one shared client the requests
                // would go out one after another and there would be no race.
                httplib::Client client("127.0.0.1", db->port());
                httplib::Request req;
                req.method = "PUT";
                req.path = node;
                // Round and writer are both in the value, "p2-5" for example. A version is a
                // digest of the value, so a winner repeating the old text would leave the version
                // unchanged and let a second writer through.
                req.body = R"({"WinerName":"p)" + std::to_string(round) + "-" + std::to_string(w) + "\"}";
                req.headers = {{"if-match", etag}};
                auto res = client.send(req);
                if (res && res->status == 200) ++won;
                if (res && res->status == 412) ++refused;
            });
        }
        for (auto& t : writers) t.join();
        EXPECT_EQ(won.load(), 1) << "round " << round;
        // One win and seven refusals make eight: every writer was answered, and none with any
        // other status.
        EXPECT_EQ(refused.load(), 7) << "round " << round;
    }
}

TEST_F(Server, the_shipped_rules_let_players_touch_rooms_new_reports_and_their_own_backup_only) {
    folder = folderFor("data");
    std::string seeds = folderFor("seeds");
    // Players may not write these public nodes nor touch an existing report, so both have to come
    // from a seed.
    writeFile(seeds + "/root.json", R"({"chabakaData":{"level":[{"chabaka":[{"Name":"g0"}]}]},"Firebase_Controller":{"Version":12},)"
                                    R"("Lobby5":{"Rome":{"Game":{"roomInfo":{"Name":"Rome"}}}},"Error":{"omar_1":{"Email":"o"}}})");
    start({"--seed", seeds + "/root.json"});
    auto amina = signIn("amina");
    auto omar = signIn("omar");
    struct Case {
        const Session* who;  // nullptr: a visitor
        const char* method;
        std::string path, body;
        int status;
    };
    const std::string mine = "/New_Data_Saved/" + amina.uid, theirs = "/New_Data_Saved/" + omar.uid;
    // Runs top to bottom, and some rows rely on earlier ones: Paris is made, then removed, then
    // refused to a visitor. A PATCH on the lobby is judged by the rooms it names, so adding Oslo
    // passes while a PUT, which would replace every room, does not. A report may be created, but
    // not changed, removed or written as null.
    const Case cases[] = {
        {nullptr, "GET", "/chabakaData/level/0.json", "", 200},
        {nullptr, "GET", "/Firebase_Controller.json", "", 200},
        {&amina, "PUT", "/chabakaData/level/0.json", "{}", 401},
        {&amina, "PATCH", "/Firebase_Controller.json", R"({"Version":13})", 401},
        {&amina, "DELETE", "/Firebase_Controller.json", "", 401},
        {nullptr, "GET", "/Lobby5.json", "", 401},
        {&amina, "GET", "/Lobby5.json", "", 200},
        {&amina, "PUT", "/Lobby5/Paris/Game/roomInfo.json", R"({"Name":"Paris"})", 200},
        {&amina, "PATCH", "/Lobby5/Rome.json", R"({"Chat/Messages/0":"amina_hi"})", 200},
        {&amina, "PATCH", "/Lobby5.json", R"({"Oslo/Game/roomInfo/Name":"Oslo"})", 200},
        {&amina, "DELETE", "/Lobby5/Paris.json", "", 200},
        {nullptr, "PUT", "/Lobby5/Paris/Game/roomInfo.json", R"({"Name":"Paris"})", 401},
        {&amina, "PUT", "/Lobby5.json", R"({"Mine":{"Game":1}})", 401},
        {&amina, "DELETE", "/Lobby5.json", "", 401},
        {&amina, "PATCH", "/.json", R"({"Lobby5":null})", 401},
        {&amina, "PUT", "/Error/amina_3_12_5.json", R"({"Email":"a"})", 200},
        {&amina, "PATCH", "/Error.json", R"({"amina_4_1_1":{"Email":"a"}})", 200},
        {&amina, "PUT", "/Error/omar_1.json", R"({"Email":"forged"})", 401},
        {&amina, "PUT", "/Error/omar_1/Email.json", R"("forged")", 401},
        {&amina, "DELETE", "/Error/omar_1.json", "", 401},
        {&amina, "PUT", "/Error/amina_5_0_0.json", "null", 401},
        {&amina, "DELETE", "/Error.json", "", 401},
        {&amina, "PUT", "/Error.json", R"({"x":{"Email":"a"}})", 401},
        {&amina, "GET", "/Error.json", "", 401},
        {nullptr, "PUT", "/Error/visitor_1.json", R"({"Email":"v"})", 401},
        {&amina, "PUT", mine + ".json", R"({"levelInfos":[{"chabakaInfos":[]}]})", 200},
        {&amina, "GET", mine + ".json", "", 200},
        {&amina, "GET", theirs + ".json", "", 401},
        {&amina, "PUT", theirs + "/levelInfos.json", "[]", 401},
        {&amina, "DELETE", theirs + ".json", "", 401},
        {&amina, "GET", "/New_Data_Saved.json", "", 401},
        {&amina, "PUT", "/Elsewhere.json", "1", 401},
    };
    for (const auto& c : cases) {
        httplib::Request req;
        req.method = c.method;
        // A visitor's request has no auth parameter at all, as opposed to an empty one.
        req.path = c.path + (c.who ? "?auth=" + c.who->token : "");
        req.body = c.body;
        auto res = http->send(req);
        ASSERT_TRUE(res) << c.method << " " << c.path;
        EXPECT_EQ(res->status, c.status) << (c.who ? c.who->uid : "visitor") << " " << c.method << " " << c.path << " "
                                         << c.body << " -> " << res->body;
    }
    EXPECT_EQ(get("/Error/omar_1/Email.json"), "<401>");
    auto lobby = Json::parse(get("/Lobby5.json", amina.token));
    // Rome outlived the refused DELETE and PUT on the lobby, Oslo came in through the PATCH, and
    // Paris went with its own DELETE.
    EXPECT_TRUE(lobby.contains("Rome") && lobby.contains("Oslo") && !lobby.contains("Paris")) << lobby.dump();

    // A stream is a read like any other.
    int fd = connectTo(db->port());
    ASSERT_GE(fd, 0);
    std::string request = "GET " + theirs + ".json?auth=" + amina.token +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string got;
    EXPECT_TRUE(readUntil(fd, got, "Permission denied"));
    // The refusal must be an ordinary 401 answer, not a stream that opens and then reports an
    // error.
    EXPECT_EQ(got.rfind("HTTP/1.1 401", 0), 0u) << got;
    ::close(fd);
}

TEST_F(Server, nothing_deeper_than_a_snapshot_can_hold_is_taken_and_the_deepest_allowed_survives_a_restart) {
    start();
    auto amina = signIn("amina");
    const std::string backup = "/New_Data_Saved/" + amina.uid;  // 2 keys
    // Joins `count` keys into a path: keys(0, 3) gives "k0/k1/k2".
    auto keys = [](int from, int count) {
        std::string out;
        for (int i = from; i < from + count; ++i) out += (out.empty() ? "" : "/") + std::string("k") + std::to_string(i);
        return out;
    };
    // Wraps a number in `levels` objects: nested(2) gives {"n":{"n":1}}.
    auto nested = [](int levels) {
        std::string out = "1";
        for (int i = 0; i < levels; ++i) out = R"({"n":)" + out + "}";
        return out;
    };
    struct Case {
        const char* label;
        const char* method;
        std::string target, body;
        int status;
    };
    // The limit is 32 keys from the root, counted over URL, PATCH key and value together. The
    // backup uses 2, so a PATCH key of 30 fits and one of 31 does not. Likewise 2 + 29 + 2 and 2 +
    // 20 + 11 both come to 33 and are refused, while "b" with 29 levels below it makes 3 + 29 =
    // 32.
    const Case cases[] = {
        {"a key 40 levels deep inside a PATCH", "PATCH", backup + ".json", R"({")" + keys(0, 40) + R"(":1})", 400},
        {"a PATCH key one level too deep", "PATCH", backup + ".json", R"({")" + keys(0, 31) + R"(":1})", 400},
        {"a PATCH value one level too deep", "PATCH", backup + ".json", R"({")" + keys(0, 29) + R"(":)" + nested(2) + "}", 400},
        {"a URL one level too deep", "PUT", backup + "/" + keys(0, 31) + ".json", "1", 400},
        {"a URL one level too deep, read", "GET", backup + "/" + keys(0, 31) + ".json", "", 400},
        {"a value one level too deep", "PUT", backup + "/" + keys(0, 20) + ".json", nested(11), 400},
        {"the deepest PATCH key", "PATCH", backup + ".json", R"({")" + keys(0, 30) + R"(":"deepest"})", 200},
        {"the deepest nesting", "PUT", backup + "/b.json", nested(29), 200},
    };
    for (const auto& c : cases) {
        httplib::Request req;
        req.method = c.method;
        req.path = c.target + "?auth=" + amina.token;
        req.body = c.body;
        auto res = http->send(req);
        ASSERT_TRUE(res) << c.label;
        EXPECT_EQ(res->status, c.status) << c.label << " -> " << res->body;
    }
    std::string before = get(backup + ".json", amina.token);
    // Makes sure the comparison after the restarts is between full values and not between two
    // error texts.
    ASSERT_NE(before.find("deepest"), std::string::npos);
    // A clean stop writes a snapshot of all of it; the server must load it again.
    restart(false);
    EXPECT_TRUE(fs::exists(folder + "/database-1.json"));
    EXPECT_EQ(get(backup + ".json", amina.token), before);
    // Loads the tree a second time, now after a kill, when the server had no chance to write it
    // out anew.
    restart(true);
    EXPECT_EQ(get(backup + ".json", amina.token), before);
}

TEST_F(Server, a_write_the_disk_refuses_is_answered_500_and_never_seen) {
    folder = folderFor("data");
    // Built by hand instead of through start(), because the limit has to be set before the process
    // runs.
    db = std::make_unique<SahmDb>(folder);
    db->limitFileSize(64 << 10);
    ASSERT_TRUE(db->start()) << readAll(db->logFile());
    http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    auto amina = signIn("amina");
    const std::string node = "/Lobby5/Full/Game/roomInfo/Name.json";
    int fd = connectTo(db->port());
    ASSERT_GE(fd, 0);
    std::string request = "GET " + node + "?auth=" + amina.token +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string events;
    ASSERT_TRUE(readUntil(fd, events, "event: put"));

    // One node written over and over: the journal fills, the tree stays small.
    auto valueOf = [](int i) { return "\"v" + std::to_string(i) + "-" + std::string(2000, 'x') + "\""; };
    int saved = -1, refused = -1;
    for (int i = 0; i < 200 && refused < 0; ++i) {
        int status = put(node, valueOf(i), amina.token);
        // `saved` ends as the last write that was answered 200, and `refused` as the first
        // answered 500, which also ends the loop.
        if (status == 200) saved = i;
        else if (status == 500) refused = i;
        else FAIL() << "status " << status;
    }
    ASSERT_GE(saved, 0);
    ASSERT_GT(refused, saved) << "the disk never filled";
    // The refused value must not be readable: the node still shows the last one that reached the
    // disk.
    EXPECT_EQ(get(node, amina.token), valueOf(saved));
    EXPECT_EQ(put("/Lobby5/Other/Game/roomInfo/Name.json", "\"more" + std::string(3000, 'y') + "\"", amina.token), 500);
    EXPECT_EQ(get("/Lobby5/Other.json", amina.token), "null");
    // Writes that reshape the tree, refused together: the tree is as it was.
    const std::string room = "/Lobby5/" + std::string(60, 'R');
    // Shorter and shorter values, from 2000 letters down to one, use up what room is left in the
    // journal. Some may still be saved, so their answers are not checked, and the tree is read for
    // comparison after them.
    for (int size = 2000; size > 0; size /= 2) put(node, "\"" + std::string(static_cast<size_t>(size), 's') + "\"", amina.token);
    std::string before = get("/Lobby5.json", amina.token);
    struct Refused {
        const char* method;
        std::string path, body;
    };
    // Each of these would change the shape of the tree: a child below a plain value, a PATCH with
    // a new branch, a new room, a removal and a replacement. Undoing them has to bring back values
    // and remove branches made on the way.
    const Refused reshaping[] = {
        {"PUT", "/Lobby5/Full/Game/roomInfo/Name/inner.json", "1"},
        {"PATCH", "/Lobby5/Full/Game.json", R"({"roomInfo/Name/x":1,"fresh/a":2})"},
        {"PUT", room + "/a/b.json", "1"},
        {"DELETE", "/Lobby5/Full/Game/roomInfo.json", ""},
        {"PATCH", room + ".json", R"({"a":1})"},
        {"PUT", "/Lobby5/Full/Game/roomInfo.json", R"({"Name":"replaced"})"},
    };
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (const auto& w : reshaping) {
        // Sent from six threads at once so that several writes can be pending when the disk
        // refuses.
        writers.emplace_back([&, w] {
            httplib::Client client("127.0.0.1", db->port());
            httplib::Request req;
            req.method = w.method;
            req.path = w.path + "?auth=" + amina.token;
            req.body = w.body;
            auto res = client.send(req);
            if (res && res->status == 500) ++failures;
        });
    }
    for (auto& t : writers) t.join();
    EXPECT_EQ(failures.load(), 6);
    EXPECT_EQ(get("/Lobby5.json", amina.token), before);

    std::string lastSaved = "\"data\":\"v" + std::to_string(saved) + "-";
    ASSERT_TRUE(readUntil(fd, events, lastSaved));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Waits for a text that is not expected, and so just collects whatever the stream still sends
    // for another 100 ms. The searches below then cover late events too.
    readUntil(fd, events, "never", std::chrono::milliseconds(100));
    EXPECT_EQ(events.find("\"data\":\"v" + std::to_string(refused) + "-"), std::string::npos);
    EXPECT_EQ(events.find("more"), std::string::npos);
    ::close(fd);

    // The snapshot of a clean stop holds what was saved, and only that.
    ASSERT_EQ(db->stop(), 0) << readAll(db->logFile());
    EXPECT_NE(readAll(db->logFile()).find("cannot write the journal"), std::string::npos);
    // Zero lifts the limit for the next start, which is why the last write of the test is accepted
    // again.
    db->limitFileSize(0);
    ASSERT_TRUE(db->start()) << readAll(db->logFile());
    http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    EXPECT_EQ(get("/Lobby5.json", amina.token), before);
    EXPECT_EQ(get("/Lobby5/Other.json", amina.token), "null");
    EXPECT_EQ(put(node, "\"after\"", amina.token), 200);
}

TEST_F(Server, leftovers_of_a_stop_mid_snapshot_are_removed_at_start_and_the_threshold_is_an_option) {
    folder = folderFor("data");
    fs::create_directories(folder);
    // The first two names are a snapshot's and the secret's with a temporary ending. The third has
    // the same kind of ending on a name that is not the server's, so it must be left alone.
    writeFile(folder + "/database-3.json.tmp-AbC123", std::string(4096, 'x'));
    writeFile(folder + "/auth-secret.tmp-Q1w2E3", "half");
    writeFile(folder + "/notes.tmp-keepme", "not the server's");
    start({"--snapshot-after", "1"});
    EXPECT_FALSE(fs::exists(folder + "/database-3.json.tmp-AbC123"));
    EXPECT_FALSE(fs::exists(folder + "/auth-secret.tmp-Q1w2E3"));
    EXPECT_TRUE(fs::exists(folder + "/notes.tmp-keepme"));
    EXPECT_NE(readAll(db->logFile()).find("removed " + folder + "/database-3.json.tmp-AbC123"), std::string::npos);

    auto amina = signIn("amina");
    // 1200 KiB in a single write is enough to pass a threshold of 1, where the default took two
    // writes of 9 MiB in the test above.
    ASSERT_EQ(put("/Lobby5/Big/Chat/Messages/0.json", "\"" + std::string(1200u << 10, 'c') + "\"", amina.token), 200);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(folder + "/database-1.json") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(fs::exists(folder + "/database-1.json"));
    for (const char* bad : {"--snapshot-after 0", "--stream-memory x"}) {
        EXPECT_EQ(runToEnd(bad).first, 2) << bad;
    }
}

TEST_F(Server, stalled_readers_are_cut_off_once_all_streams_together_hold_too_much) {
    start({"--stream-memory", "8"});
    auto amina = signIn("amina");
    std::string request = "GET /Lobby5/Flood.json?auth=" + amina.token +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
    // Uses EXPECT because the lambda returns a value; the ASSERT macros leave with a bare return
    // and would not compile here.
    auto open = [&] {
        int fd = connectTo(db->port());
        EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        return fd;
    };
    std::vector<int> stalled;
    // Nothing reads from these eight until all the writes are done, so what is owed to them piles
    // up in the server.
    for (int i = 0; i < 8; ++i) stalled.push_back(open());
    // One reader that keeps up must keep its stream.
    int live = open();
    std::atomic<bool> done{false};
    std::atomic<size_t> heard{0};
    std::thread reader([&] {
        char buffer[65536];
        // Polls in short slices so that `done` is noticed while the stream is quiet.
        while (!done) {
            pollfd p{live, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::read(live, buffer, sizeof buffer);
            if (n <= 0) break;
            heard += static_cast<size_t>(n);
        }
    });
    std::string chunk = "\"" + std::string(512u << 10, 'f') + "\"";
    // 40 MB owed to each: more than the kernel's socket buffers take in.
    for (int i = 0; i < 80; ++i) ASSERT_EQ(put("/Lobby5/Flood/Chat/Messages/" + std::to_string(i) + ".json", chunk, amina.token), 200);
    // Every stalled stream was closed: draining it ends in an end of file.
    for (int fd : stalled) {
        bool ended = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char buffer[65536];
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            // What the kernel had already taken in is read first, then comes the end of file or a
            // reset. Either counts as closed; a stream still open leaves `ended` false when the
            // ten seconds are over.
            ended = ::read(fd, buffer, sizeof buffer) <= 0;
        }
        EXPECT_TRUE(ended);
        ::close(fd);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // 80 values of 512 KiB are 41,943,040 bytes. Headers and event framing are counted in `heard`
    // as well, so the full amount is a lower bound.
    while (heard < 80u * (512u << 10) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(heard.load(), 80u * (512u << 10));
    // The live stream stays open, so without this flag the reader would go on polling and join()
    // would not return. The socket is closed after the join, when no thread uses it any more.
    done = true;
    reader.join();
    ::close(live);
    EXPECT_NE(readAll(db->logFile()).find("closing a slow one"), std::string::npos);
}

namespace {

// Counts the entries of /proc/PID/fd: files, sockets and whatever else the process holds open. The
// number means something in comparison with an earlier one.
int openFilesOf(pid_t pid) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// Polls `holds` for up to `limit`.
template <class Check>
bool becomes(Check holds, std::chrono::milliseconds limit) {
    // The condition is tried before the clock is looked at, so it is tested at least once, even
    // with a limit of zero.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

TEST_F(Server, a_request_that_outstays_its_time_loses_its_connection_and_a_busy_one_keeps_it) {
    start({"--idle-timeout", "1"});
    auto amina = signIn("amina");
    // Half a request, then nothing: closed once its time is up.
    int stalled = connectTo(db->port());
    ASSERT_GE(stalled, 0);
    // Announces a body of 10 bytes and sends 3, which leaves the server waiting for the rest.
    std::string half = "PUT /Lobby5/Slow.json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\n\"ab";
    ASSERT_EQ(::write(stalled, half.data(), half.size()), static_cast<ssize_t>(half.size()));
    std::string ignored;
    EXPECT_FALSE(readUntil(stalled, ignored, "HTTP/1.1", std::chrono::seconds(5)));
    // The connection is closed without any answer, since the request was never complete.
    EXPECT_TRUE(ignored.empty()) << ignored;
    ::close(stalled);

    // Requests one after another on one connection, for longer than the
    // time of any one: each step has its own time, so it stays open.
    int busy = connectTo(db->port());
    ASSERT_GE(busy, 0);
    // Eight rounds with a pause of 300 ms take at least 2.4 seconds, more than twice the timeout
    // of one second.
    for (int i = 0; i < 8; ++i) {
        std::string body = "\"v" + std::to_string(i) + "\"";
        std::string request = "PUT /Lobby5/Busy/Game/roomInfo/Name.json?auth=" + amina.token +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
        ASSERT_EQ(::write(busy, request.data(), request.size()), static_cast<ssize_t>(request.size())) << i;
        std::string answer;
        // The answer to a PUT repeats the value, so waiting for the body's text means waiting for
        // the end of this answer. The next request then starts on a quiet connection.
        ASSERT_TRUE(readUntil(busy, answer, body)) << "request " << i << " got " << answer;
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ::close(busy);
    EXPECT_EQ(get("/Lobby5/Busy/Game/roomInfo/Name.json", amina.token), "\"v7\"");
}

TEST_F(Server, a_refused_request_lingers_a_moment_then_lets_its_connection_go) {
    // A refusal's linger is shorter than the time a request may take, and ends first.
    start({"--idle-timeout", "60"});
    // Every thread has served a connection (each makes its own files once).
    for (int i = 0; i < 4; ++i) {
        httplib::Client client("127.0.0.1", db->port());
        ASSERT_TRUE(client.Get("/chabakaData.json"));
    }
    // The baseline is taken after the warm-up, so that files opened once per thread do not look
    // like a leaked connection.
    int before = openFilesOf(db->pid());
    int fd = connectTo(db->port());
    ASSERT_GE(fd, 0);
    std::string request = "GET /chabakaData.json HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(9000, 'p') +
                          "\r\n\r\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string answer;
    ASSERT_TRUE(readUntil(fd, answer, "HTTP/1.1 431"));
    // The client keeps its end open while it waits, so the server has to close the connection by
    // itself. The 15 seconds are well below the 60 allowed for a request, so the ordinary timeout
    // cannot be what closed it.
    EXPECT_TRUE(becomes([&] { return openFilesOf(db->pid()) == before; }, std::chrono::seconds(15)))
        << openFilesOf(db->pid()) << " open files, " << before << " before";
    ::close(fd);
}

TEST_F(Server, notices_of_writers_on_many_connections_reach_streams_on_every_thread_once_each_and_in_order) {
    start({"--threads", "3"});
    auto amina = signIn("amina");
    // Each stream has to receive 4 times 40, or 160, notices. With twelve streams on three
    // threads, notices have to cross from the thread that took the write to the others.
    constexpr int streams = 12, writers = 4, writes = 40;
    std::string request = "GET /Lobby5.json?auth=" + amina.token +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
    std::vector<int> sockets;
    std::vector<std::string> got(streams);
    for (int i = 0; i < streams; ++i) {
        // Plain connections in between, so the streams' own turns land unevenly.
        if (i % 2) {
            ASSERT_EQ(get("/Lobby5/None.json", amina.token), "null");
        }
        int fd = connectTo(db->port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        sockets.push_back(fd);
    }
    // All streams must have their first event before the writers begin; one opened later would
    // start from a newer state and lack the early notices.
    for (int i = 0; i < streams; ++i) ASSERT_TRUE(readUntil(sockets[i], got[i], "event: put")) << "stream " << i;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            httplib::Client client("127.0.0.1", db->port());
            for (int n = 0; n < writes; ++n) {
                // Every writer has a room of its own and waits for each answer before it writes
                // again. This fixes the order of its notices, while those of different writers may
                // mix freely.
                auto res = client.Put("/Lobby5/W" + std::to_string(w) + "/Game/roomInfo/Name.json?auth=" + amina.token,
                                      "\"w" + std::to_string(w) + "n" + std::to_string(n) + "\"", "application/json");
                if (!res || res->status != 200) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(failures.load(), 0);
    for (int i = 0; i < streams; ++i) {
        for (int w = 0; w < writers; ++w) {
            // The last value of each writer, "w0n39" for the first. Once it has come, all the
            // earlier ones must be in the buffer too, if the order was kept.
            std::string last = "\"data\":\"w" + std::to_string(w) + "n" + std::to_string(writes - 1) + "\"";
            ASSERT_TRUE(readUntil(sockets[i], got[i], last)) << "stream " << i << " writer " << w;
        }
        for (int w = 0; w < writers; ++w) {
            size_t at = 0;
            for (int n = 0; n < writes; ++n) {
                // The closing quote belongs to the search text: without it "w0n3" would also be
                // found in "w0n39".
                std::string value = "\"data\":\"w" + std::to_string(w) + "n" + std::to_string(n) + "\"";
                // Searches onward from the previous notice, so one that came too early is missed
                // here and reported the same way as one that was lost.
                size_t found = got[i].find(value, at);
                ASSERT_NE(found, std::string::npos) << "stream " << i << " lost or reordered " << value;
                EXPECT_EQ(got[i].find(value, found + 1), std::string::npos) << "stream " << i << " twice " << value;
                at = found;
            }
        }
        ::close(sockets[i]);
    }
}
