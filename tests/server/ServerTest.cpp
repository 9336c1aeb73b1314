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

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Session {
    std::string uid, token;
};

class Server : public ::testing::Test {
protected:
    // A server that refuses a body mid-upload closes the socket under the client.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
    // A server that does not stop cleanly found a fault in itself (a sanitizer's, too).
    void TearDown() override {
        if (db && db->running()) {
            EXPECT_EQ(db->stop(), 0) << readAll(db->logFile());
        }
    }

    // Each test gets folders of its own, gone with it.
    std::string folderFor(const std::string& name) { return temps.emplace_back(std::make_unique<TempFolder>(name))->path(); }

    void start(std::vector<std::string> args = {}) {
        if (folder.empty()) folder = folderFor("data");
        db = std::make_unique<SahmDb>(folder, std::move(args));
        ASSERT_TRUE(db->start()) << readAll(db->logFile());
        http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    }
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
        if (!res || res->status != 200) return {};
        auto body = Json::parse(res->body);
        if (body.contains("profileSecret")) secrets[name] = body["profileSecret"];
        return {body["localId"], body["idToken"]};
    }

    int put(const std::string& path, const std::string& body, const std::string& token = "") {
        auto res = http->Put(path + (token.empty() ? "" : "?auth=" + token), body, "application/json");
        return res ? res->status : -1;
    }
    std::string get(const std::string& path, const std::string& token = "") {
        auto res = http->Get(path + (token.empty() ? "" : "?auth=" + token));
        return res && res->status == 200 ? res->body : "<" + std::to_string(res ? res->status : -1) + ">";
    }

    std::vector<std::unique_ptr<TempFolder>> temps;
    std::string folder;
    std::unique_ptr<SahmDb> db;
    std::unique_ptr<httplib::Client> http;
    std::map<std::string, std::string> secrets;
};

// A raw connection, for what a library would hide: event streams and many sockets.
int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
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
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (received.find(expected) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        received.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

int threadsOf(pid_t pid) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

}  // namespace

TEST(ServerCommandLine, help_prints_the_usage_and_bad_options_are_refused) {
    auto [helpCode, help] = runToEnd("--help");
    EXPECT_EQ(helpCode, 0);
    EXPECT_NE(help.find("--seed-path PATH=FILE"), std::string::npos);
    for (const char* bad : {"--port 70000", "--port", "--threads 0", "--frobnicate"}) {
        auto [code, text] = runToEnd(bad);
        EXPECT_EQ(code, 2) << bad;
        EXPECT_NE(text.find("usage: sahm-db"), std::string::npos) << bad;
    }
}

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
        httplib::Request req;
        req.method = c.method;
        req.path = c.target;
        req.body = c.body;
        auto res = http->send(req);
        ASSERT_TRUE(res) << c.method << " " << c.target;
        EXPECT_EQ(res->status, c.status) << c.method << " " << c.target << " " << c.body << " -> " << res->body;
        if (c.status >= 400) {
            EXPECT_TRUE(Json::parse(res->body).contains("error")) << res->body;
        }
    }
    EXPECT_EQ(get("/Lobby5/Rome/Game.json", amina.token), R"({"roomInfo":{"Admin":"amina","Name":"Rome"}})");
}

TEST_F(Server, oversized_bodies_and_headers_are_refused_and_the_server_goes_on) {
    start();
    auto amina = signIn("amina");
    std::string huge = "\"" + std::string(17u << 20, 'x') + "\"";
    EXPECT_EQ(put("/Lobby5/Big.json", huge, amina.token), 413);

    httplib::Headers headers{{"X-Padding", std::string(9000, 'p')}};
    auto res = http->Get("/chabakaData.json", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 431);

    EXPECT_EQ(put("/Lobby5/Small.json", R"({"Game":{"roomInfo":{"Name":"Small"}}})", amina.token), 200);
    EXPECT_EQ(get("/Lobby5/Small/Game/roomInfo/Name.json", amina.token), "\"Small\"");
}

TEST_F(Server, the_local_sign_in_answers_a_profile_whose_token_opens_its_own_backup) {
    start();
    auto res = http->Post("/auth/local", R"({"displayName":"Amina","email":"Amina@Example.org"})", "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    auto body = Json::parse(res->body);
    for (const char* key : {"localId", "displayName", "email", "photoUrl", "idToken", "expiresIn"}) {
        EXPECT_TRUE(body.contains(key) && body[key].is_string()) << key;
    }
    EXPECT_EQ(body["displayName"], "Amina");
    EXPECT_EQ(body["photoUrl"], "");
    EXPECT_EQ(body["expiresIn"], "3600");
    secrets["amina"] = body["profileSecret"];
    EXPECT_EQ(signIn("amina").uid, body["localId"]);

    std::string backup = "/New_Data_Saved/" + body["localId"].get<std::string>() + ".json";
    EXPECT_EQ(put(backup, R"({"levelInfos":[{"chabakaInfos":[]}]})", body["idToken"]), 200);
    EXPECT_EQ(put(backup, "{}", signIn("omar").token), 401);

    auto noEmail = http->Post("/auth/local", R"({"displayName":"x"})", "application/json");
    ASSERT_TRUE(noEmail);
    EXPECT_EQ(noEmail->status, 400);
    auto wrongMethod = http->Get("/auth/local");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 405);
    // The secret that signs tokens is its owner's alone.
    EXPECT_EQ(fs::status(folder + "/auth-secret").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Server, seeds_load_at_the_first_start_only) {
    folder = folderFor("data");
    std::string seeds = folderFor("seeds");
    writeFile(seeds + "/root.json", R"({"chabakaData":{"level":[{"chabaka":[{"Name":"g0"}]}]},"Firebase_Controller":{"Version":12}})");
    writeFile(seeds + "/room.json", R"({"roomInfo":{"Name":"Demo"}})");
    std::vector<std::string> args{"--seed", seeds + "/root.json", "--seed-path", "Lobby5/Demo/Game=" + seeds + "/room.json"};
    start(args);
    EXPECT_EQ(get("/chabakaData/level/0/chabaka/0/Name.json"), "\"g0\"");
    EXPECT_EQ(get("/Firebase_Controller/Version.json"), "12");
    auto amina = signIn("amina");
    EXPECT_EQ(get("/Lobby5/Demo/Game/roomInfo/Name.json", amina.token), "\"Demo\"");

    EXPECT_EQ(put("/Lobby5/Demo.json", "null", amina.token), 200);
    writeFile(seeds + "/root.json", R"({"Firebase_Controller":{"Version":99}})");
    restart(false);
    EXPECT_EQ(get("/Firebase_Controller/Version.json"), "12");
    EXPECT_EQ(get("/Lobby5/Demo.json", amina.token), "null");
}

TEST_F(Server, a_seed_that_is_not_json_stops_the_start) {
    std::string seeds = folderFor("seeds");
    writeFile(seeds + "/broken.json", "{\"chabakaData\": [");
    auto [code, out] = runToEnd("--port 0 --data " + folderFor("data") + " --seed " + seeds + "/broken.json");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("broken.json"), std::string::npos) << out;
}

TEST_F(Server, a_rules_file_replaces_the_built_in_rules_and_a_bad_one_stops_the_start) {
    std::string rules = folderFor("rules");
    writeFile(rules + "/open.json", R"({"rules": {".read": true, "Scratch": {".write": true}}})");
    start({"--rules", rules + "/open.json"});
    EXPECT_EQ(put("/Scratch/x.json", "1"), 200);
    EXPECT_EQ(get("/Scratch/x.json"), "1");
    EXPECT_EQ(put("/Lobby5/x.json", "1", signIn("amina").token), 401);

    writeFile(rules + "/bad.json", R"json({"rules": {".read": "data.child('x').exists()"}})json");
    auto [code, out] = runToEnd("--port 0 --data " + folderFor("other") + " --rules " + rules + "/bad.json");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("bad.json"), std::string::npos) << out;
    EXPECT_NE(out.find("not supported"), std::string::npos) << out;
}

TEST_F(Server, answered_writes_survive_a_kill_and_an_unfinished_last_line_is_dropped) {
    start();
    auto amina = signIn("amina");
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(put("/Lobby5/R" + std::to_string(i) + "/Game/roomInfo/Name.json", "\"R" + std::to_string(i) + "\"", amina.token), 200);
    }
    db->kill();
    // What a kill in the middle of an append leaves behind.
    std::ofstream(folder + "/journal-0.log", std::ios::app) << R"({"op":"set","path":"/Lobby5/Half","da)";
    ASSERT_TRUE(db->start()) << readAll(db->logFile());
    http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    auto lobby = Json::parse(get("/Lobby5.json", amina.token));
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
    EXPECT_EQ(readAll(folder + "/journal-0.log"), journal);
}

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
    std::string chunk = "\"" + std::string(9u << 20, 'c') + "\"";
    ASSERT_EQ(put("/Lobby5/Big/Chat/Messages/0.json", chunk, amina.token), 200);
    ASSERT_EQ(put("/Lobby5/Big/Chat/Messages/1.json", chunk, amina.token), 200);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The old journal goes just after the new snapshot appears: both are waited for.
    while ((!fs::exists(folder + "/database-1.json") || fs::exists(folder + "/journal-0.log")) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(folder + "/database-1.json"));
    EXPECT_FALSE(fs::exists(folder + "/journal-0.log"));
    ASSERT_EQ(put("/Lobby5/Big/Game/roomInfo/Name.json", "\"Big\"", amina.token), 200);
    db->kill();

    ASSERT_TRUE(db->start()) << readAll(db->logFile());
    http = std::make_unique<httplib::Client>("127.0.0.1", db->port());
    EXPECT_EQ(get("/Lobby5/Big/Game/roomInfo/Name.json", amina.token), "\"Big\"");
    EXPECT_EQ(get("/Lobby5/Big/Chat/Messages/1.json", amina.token).size(), chunk.size());
    EXPECT_EQ(fs::status(folder + "/database-1.json").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Server, an_event_stream_sends_the_node_then_puts_patches_and_keep_alives) {
    start({"--keep-alive", "1"});
    auto amina = signIn("amina");
    ASSERT_EQ(put("/Lobby5/Rome/Game/roomInfo.json", R"({"Name":"Rome"})", amina.token), 200);
    int fd = connectTo(db->port());
    ASSERT_GE(fd, 0);
    std::string request = "GET /Lobby5.json?auth=" + amina.token +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string got;
    EXPECT_TRUE(readUntil(fd, got, R"(event: put)" "\n" R"(data: {"path":"/","data":{"Rome":{"Game":{"roomInfo":{"Name":"Rome"}}}}})"));
    EXPECT_NE(got.find("Content-Type: text/event-stream"), std::string::npos);

    httplib::Request patch;
    patch.method = "PATCH";
    patch.path = "/Lobby5/Rome.json?auth=" + amina.token;
    patch.body = R"({"Chat/Messages/0":"amina_hi"})";
    ASSERT_EQ(http->send(patch)->status, 200);
    EXPECT_TRUE(readUntil(fd, got, R"(event: patch)" "\n" R"(data: {"path":"/Rome","data":{"Chat":{"Messages":["amina_hi"]}}})"));
    ASSERT_EQ(http->Delete("/Lobby5/Rome/Game.json?auth=" + amina.token)->status, 200);
    EXPECT_TRUE(readUntil(fd, got, R"(data: {"path":"/Rome/Game","data":null})"));
    EXPECT_TRUE(readUntil(fd, got, "event: keep-alive\ndata: null\n", std::chrono::seconds(3)));
    ::close(fd);
}

TEST_F(Server, a_thousand_open_streams_cost_no_thread_each) {
    if (raiseDescriptorLimit() < 1200) GTEST_SKIP() << "this shell allows fewer than 1200 open files";
    start({"--threads", "2"});
    auto amina = signIn("amina");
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
    std::string first;
    ASSERT_TRUE(readUntil(sockets.back(), first, "event: put"));
    ASSERT_EQ(put("/Lobby5/Rome/Game/roomInfo/Name.json", "\"Rome\"", amina.token), 200);
    int heard = 0;
    for (int fd : sockets) {
        std::string got;
        if (readUntil(fd, got, R"("path":"/Rome/Game/roomInfo/Name","data":"Rome")")) ++heard;
    }
    EXPECT_EQ(heard, 1000);
    EXPECT_EQ(threadsOf(db->pid()), before);
    for (int fd : sockets) ::close(fd);
}
