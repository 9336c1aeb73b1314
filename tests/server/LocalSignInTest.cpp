// sahm-db's local sign-in from the outside: the profile rules, the profile secrets and their reset.
#include "server/SahmDbProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace sahm::testing;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact for the comparisons below. A file that cannot be opened reads
// as an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A status of -1 means no response arrived at all, so comparing it with an HTTP code fails cleanly
// instead of dereferencing a missing result.
struct Answer {
    int status = -1;
    Json body;
};

class LocalSignIn : public ::testing::Test {
protected:
    // Writing to a connection the server has closed raises SIGPIPE, which by default ends the
    // whole test program. Ignored, it becomes an ordinary failed request.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override {
        // A test may have stopped the server itself; stop() would then return -1 and fail the
        // check.
        if (db.running()) {
            EXPECT_EQ(db.stop(), 0) << readAll(db.logFile());
        }
    }

    // Can be called again after a stop: SahmDb asks for the port it had before, and a new client
    // replaces the one whose connection died with the old process. It has to run before post(),
    // which uses the client unchecked.
    void start() {
        ASSERT_TRUE(db.start()) << readAll(db.logFile());
        http = std::make_unique<httplib::Client>("127.0.0.1", db.port());
    }

    Answer post(const std::string& body) {
        auto res = http->Post("/auth/local", body, "application/json");
        if (!res) return {};
        // With exceptions turned off, a reply that is not JSON gives a discarded value instead of
        // throwing, and its status can still be checked.
        return {res->status, Json::parse(res->body, nullptr, false)};
    }
    // Without a secret the field is left out altogether, which is how a device that has never
    // signed in presents itself.
    Answer signIn(const std::string& email, const std::string& secret = "") {
        Json body = {{"displayName", "Amina"}, {"email", email}};
        if (!secret.empty()) body["profileSecret"] = secret;
        return post(body.dump());
    }

    // Declared before db, so it is destroyed after it: the server is stopped before its folder and
    // log are removed.
    TempFolder folder{"profiles"};
    SahmDb db{folder.path()};
    std::unique_ptr<httplib::Client> http;
};

}  // namespace

TEST_F(LocalSignIn, a_profile_is_held_by_the_device_that_made_it_until_the_owner_resets_it) {
    start();
    Answer first = signIn("amina@example.org");
    ASSERT_EQ(first.status, 200);
    const std::string uid = first.body["localId"], secret = first.body["profileSecret"];
    EXPECT_EQ(secret.size(), 64u) << "256 bits, as hex";
    // Ends at "auth=" so that the token of whichever sign-in is current can be appended, first for
    // the write and much later for the read.
    std::string backup = "/New_Data_Saved/" + uid + ".json?auth=";
    ASSERT_EQ(http->Put(backup + first.body["idToken"].get<std::string>(), R"({"levelInfos":[{"chabakaInfos":[{"TotalCorrectCharacters":7}]}]})",
                        "application/json")->status, 200);

    // Different capitals must lead to the same profile, hence the same id below.
    Answer again = signIn("Amina@Example.org", secret);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["localId"], uid);
    EXPECT_FALSE(again.body.contains("profileSecret")) << "a secret is handed over once";

    // Knowing the e-mail is not enough, however it is written.
    const std::vector<std::pair<std::string, std::string>> strangers = {
        {"amina@example.org", ""}, {" AMINA@Example.org ", ""}, {"amina@example.org", "00"},
        {"amina@example.org", secret.substr(1) + "0"}};
    // The attempts cover no secret, another spelling of the address, a short secret and one of the
    // right length: dropping the first of 64 characters and adding a 0 gives 64 again.
    for (const auto& [email, given] : strangers) {
        Answer taken = signIn(email, given);
        EXPECT_EQ(taken.status, 403) << email << " / " << given;
        EXPECT_EQ(taken.body["error"], "This e-mail's profile belongs to another device: sign in there, "
                                       "or ask the server's owner to reset it");
    }
    // A secret of the wrong type is a malformed request, answered with 400 and not with the 403 of
    // a wrong secret.
    EXPECT_EQ(post(Json{{"email", "amina@example.org"}, {"profileSecret", 7}}.dump()).status, 400);

    // Only a salted hash is kept, readable by the server's owner alone.
    std::string kept = readAll(folder / "profiles.json");
    // The address is stored readable and in lower case, though it was also sent in other
    // spellings.
    EXPECT_NE(kept.find("amina@example.org"), std::string::npos);
    EXPECT_EQ(kept.find(secret), std::string::npos);
    // The mask keeps the nine read, write and execute bits, which must equal 0600 exactly.
    EXPECT_EQ(fs::status(folder / "profiles.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A serving server holds the profiles: a reset beside it would be written over.
    auto [busy, busyOut] = runToEnd("reset-profile --data " + folder.path() + " amina@example.org");
    // Exit code 1 reports a reset that was refused or found nothing; wrong usage gives 2, as the
    // last test shows.
    EXPECT_EQ(busy, 1);
    EXPECT_NE(busyOut.find("stop it first"), std::string::npos) << busyOut;

    ASSERT_EQ(db.stop(), 0);
    start();
    EXPECT_EQ(signIn("amina@example.org", secret).status, 200) << "the secret outlives a restart";
    EXPECT_EQ(signIn("amina@example.org").status, 403);
    ASSERT_EQ(db.stop(), 0);

    // The command passes through a shell, so the single quotes are what carries the leading blank
    // to the program, which must trim it and ignore case.
    auto [reset, resetOut] = runToEnd("reset-profile --data " + folder.path() + " ' Amina@Example.org'");
    EXPECT_EQ(reset, 0) << resetOut;
    EXPECT_NE(resetOut.find("amina@example.org"), std::string::npos) << resetOut;
    // The first reset removed the secret, so a second one has nothing left to do and says so.
    auto [twice, twiceOut] = runToEnd("reset-profile --data " + folder.path() + " amina@example.org");
    EXPECT_EQ(twice, 1);
    EXPECT_NE(twiceOut.find("holds no profile secret for amina@example.org"), std::string::npos) << twiceOut;

    // The next device in makes a new secret and keeps the id, and with it the backup.
    start();
    Answer moved = signIn("amina@example.org");
    ASSERT_EQ(moved.status, 200);
    EXPECT_EQ(moved.body["localId"], uid);
    ASSERT_TRUE(moved.body.contains("profileSecret"));
    EXPECT_NE(moved.body["profileSecret"], secret);
    EXPECT_EQ(signIn("amina@example.org", secret).status, 403);
    // Uses the path built from the first id with the new device's token, so it succeeds only if
    // the id and its access rights both survived the reset.
    auto read = http->Get(backup + moved.body["idToken"].get<std::string>());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->body, R"({"levelInfos":[{"chabakaInfos":[{"TotalCorrectCharacters":7}]}]})");
}

TEST_F(LocalSignIn, sign_ins_that_break_the_profile_rules_are_refused_with_400_and_why) {
    start();
    const std::string badEmail = "INVALID_EMAIL: the e-mail needs one @ with a name before it and a domain after it, "
                                 "no blanks or control characters, and at most 254 bytes";
    const std::string badName = "INVALID_DISPLAY_NAME: the name may hold no control characters and at most 100 bytes";
    struct Case {
        std::string body, error;
    } cases[] = {
        {Json{{"displayName", "Amina"}, {"email", "no-at-sign"}}.dump(), badEmail},
        {Json{{"displayName", "Amina"}, {"email", "a@b@c"}}.dump(), badEmail},
        {Json{{"displayName", "Amina"}, {"email", "@"}}.dump(), badEmail},
        {Json{{"displayName", "Amina"}, {"email", "amina @example.org"}}.dump(), badEmail},
        {Json{{"displayName", "Amina"}, {"email", std::string(289, 'a') + "@example.org"}}.dump(), badEmail},
        {Json{{"displayName", "Amina"}}.dump(), badEmail},
        {Json{{"displayName", "Amina\a"}, {"email", "amina@example.org"}}.dump(), badName},
        {Json{{"displayName", std::string(5000, 'n')}, {"email", "amina@example.org"}}.dump(), badName},
        {Json{{"displayName", "Amina"}, {"email", 5}}.dump(), "Invalid data; email must be text"},
        {Json{{"displayName", Json::array({"Amina"})}, {"email", "amina@example.org"}}.dump(), "Invalid data; displayName must be text"},
        {"[\"amina@example.org\"]", "Invalid data; a sign-in needs a JSON object"},
        {"{\"email\": ", "Invalid data; the sign-in is not valid JSON"},
        // Refused before it is built: 16 MB of '[' once took the server to a gigabyte.
        {std::string(16u << 20, '['), "Invalid data; the sign-in is nested deeper than 32 levels"},
    };
    for (const Case& c : cases) {
        Answer refused = post(c.body);
        // Some bodies run to 16 MB, so a failure prints just their first 80 characters.
        EXPECT_EQ(refused.status, 400) << c.body.substr(0, 80);
        EXPECT_EQ(refused.body["error"], c.error) << c.body.substr(0, 80);
    }
    // Two quotes around 17 MiB of text make 17,825,794 bytes. The 16 MiB case above still got a
    // 400 from the parser, so the limit lies between the two sizes.
    EXPECT_EQ(post("\"" + std::string(17u << 20, 'x') + "\"").status, 413) << "the body limit of every request";
    // The oversized request may have left its connection closed or half used, so the next sign-in
    // starts on a new one.
    http = std::make_unique<httplib::Client>("127.0.0.1", db.port());
    // Has to come before the sign-in below, which succeeds and creates the file.
    EXPECT_FALSE(fs::exists(folder / "profiles.json")) << "no refused sign-in makes a profile";
    // "@example.org" is 12 bytes, so 242 + 12 = 254 hits the limit exactly, while the refused case
    // above has 289 + 12 = 301.
    EXPECT_EQ(signIn(std::string(242, 'a') + "@example.org").status, 200) << "254 bytes is still an e-mail";
}

TEST_F(LocalSignIn, damaged_profile_secrets_stop_the_start_rather_than_open_every_profile) {
    start();
    ASSERT_EQ(signIn("amina@example.org").status, 200);
    // The file is rewritten below, so no running server may still hold the profiles.
    ASSERT_EQ(db.stop(), 0);
    const std::string file = folder / "profiles.json";
    std::string good = readAll(file);
    // Three kinds of damage: JSON cut in half, valid JSON of the wrong shape, and the right shape
    // with a salt and hash of just two digits.
    for (const std::string& damaged : std::vector<std::string>{good.substr(0, good.size() / 2), "[]",
                                       R"({"profiles":{"amina@example.org":{"salt":"00","hash":"11"}}})"}) {
        // The temporary stream closes at the end of this statement, so the damaged bytes are in
        // the file before the server reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        // runToEnd returns when the program exits, so a server that accepted the damaged file
        // would keep the test waiting here.
        auto [code, out] = runToEnd("--port 0 --data " + folder.path());
        EXPECT_EQ(code, 1) << damaged;
        EXPECT_NE(out.find("move it away"), std::string::npos) << out;
        // The refused start must leave the file untouched, so that its owner can still recover it.
        EXPECT_EQ(readAll(file), damaged);
    }
}

TEST(LocalSignInCommandLine, reset_profile_needs_one_email_and_no_serving_option) {
    TempFolder folder("reset");
    // In turn: no address, a folder but no address, an option meant for serving, and two
    // addresses.
    for (const std::string& args : std::vector<std::string>{"reset-profile", "reset-profile --data " + folder.path(),
                                   "reset-profile --port 1 a@example.org", "reset-profile a@example.org b@example.org"}) {
        auto [code, out] = runToEnd(args);
        EXPECT_EQ(code, 2) << args;
        EXPECT_NE(out.find("usage: sahm-db"), std::string::npos) << out;
    }
    // Well-formed this time, so the empty folder leads to 1 for nothing to reset, not 2 for wrong
    // usage.
    auto [code, out] = runToEnd("reset-profile --data " + folder.path() + " a@example.org");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("holds no profile secret for a@example.org"), std::string::npos) << out;
}
