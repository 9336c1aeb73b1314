/*
 * Exercises the sign-in paths that need no hosted service, and the provider that hands out tokens
 * for a signed-in user. LanProfileAuth talks over HTTP to a fake server, which signs with a
 * LocalProfileAuthority and ties each e-mail to the device that first used it; EmbeddedProfileAuth
 * signs with an authority in the same process. SessionTokenProvider is tested apart from both,
 * over a scripted service that counts and fails renewals on demand. The two simulated devices
 * differ only in the secrets file they are given.
 */
#include "platform/auth/EmbeddedProfileAuth.h"
#include "platform/auth/LanProfileAuth.h"
#include "platform/auth/TokenProvider.h"

#include "platform/engine/Clock.h"
#include "platform/engine/Log.h"
#include "platform/net/TestServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

using namespace sahm;
using namespace sahm::auth;
using namespace std::chrono;
using sahm::testing::closedAddress;
using sahm::testing::drainUntil;
using sahm::testing::TestServer;

namespace {

const std::string serverSecret = "the LAN server's secret, 32 bytes";

// The endpoint as sahm-db serves it, built on the same authority: an e-mail's
// first sign-in is answered with a new profile secret, every later one must present it.
class FakeLanServer {
public:
    FakeLanServer() {
        server.http.Post("/auth/local", [this](const httplib::Request& req, httplib::Response& res) {
            // Counted before any check, so a zero proves that the client sent nothing, not that
            // the server refused it.
            ++requests;
            auto body = nlohmann::json::parse(req.body, nullptr, false);
            std::string name = body.is_object() ? body.value("displayName", "") : "";
            std::string email = body.is_object() ? body.value("email", "") : "";
            std::string presented = body.is_object() ? body.value(profileSecretField, "") : "";
            if (std::string_view problem = profileProblem(name, email); !problem.empty() || refuseAll) {
                res.status = 400;
                res.set_content(nlohmann::json{{"error", {{"code", 400}, {"message", refuseAll ? "CLOSED" : problem}}}}.dump(),
                                "application/json");
                return;
            }
            // Guards secrets and minting, which handler threads share with reset on the test's
            // thread. The refusal above touches neither.
            std::lock_guard lock(mutex);
            std::string& secret = secrets[normalizeEmail(email)];
            bool minted = secret.empty();
            if (minted) {
                // The counter is not reset with a profile, so a secret made after a reset differs
                // from the one the former device still holds.
                secret = "secret-" + std::to_string(++minting);
            } else if (presented != secret) {
                // Here error is a bare string, while the 400 above nests code and message in an
                // object; the client must read its message from either form.
                res.status = 403;
                res.set_content(R"({"error":"This e-mail's profile belongs to another device"})", "application/json");
                return;
            }
            // The twenty minutes match the 1200 seconds in expiresIn; the two have to change
            // together, or the client's expiry and the token's own would drift apart.
            User user = authority.signIn(name, email, minutes(20));
            nlohmann::json answer{{"localId", user.id},       {"displayName", user.displayName}, {"email", user.email},
                                  {"photoUrl", ""},           {"idToken", user.idToken},         {"expiresIn", "1200"}};
            // The secret is sent once, when it is made. A device that fails to keep it is locked
            // out until a reset.
            if (minted) answer[profileSecretField] = secret;
            res.set_content(answer.dump(), "application/json");
        });
        server.start();
    }

    // What the server's owner does with sahm-db reset-profile.
    void reset(const std::string& email) {
        // Erases by the key as given, so the caller passes the normalized e-mail. The profile's id
        // survives, because the authority derives it from the e-mail and its own secret.
        std::lock_guard lock(mutex);
        secrets.erase(email);
    }

    LocalProfileAuthority authority{serverSecret};
    std::atomic<int> requests{0};
    std::atomic<bool> refuseAll{false};
    std::mutex mutex;
    std::map<std::string, std::string> secrets;
    int minting = 0;
    // Declared last, so it is destroyed before the authority, mutex and map that its handlers use.
    TestServer server;
};

class LocalProfiles : public ::testing::Test {
protected:
    void SetUp() override {
        clock->setUtc(2024, 6, 1, 8);
        clock::setWall(clock);
    }
    void TearDown() override { clock::setWall(nullptr); }

    static AuthResult signIn(AuthService& auth, const std::string& name, const std::string& email) {
        std::optional<AuthResult> result;
        auth.signIn({"", name, email}, [&](AuthResult r) { result = std::move(r); });
        EXPECT_TRUE(drainUntil([&] { return result.has_value(); }));
        return result.value_or(AuthResult{});
    }

    // The data folders of two devices.
    std::string secretsFile(const std::string& device) const { return folder.file(device + "-lan_profiles.json"); }

    test::TempFolder folder;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    // Declared before the client, so the client's kept-alive connections close first.
    FakeLanServer lan;
    net::HttpClient client;
};

TEST_F(LocalProfiles, the_lan_server_signs_a_profile_that_it_can_verify_later) {
    LanProfileAuth auth(lan.server.url("/"), secretsFile("this"), client);
    AuthResult first = signIn(auth, "Amina", "Amina@Example.org");
    ASSERT_TRUE(first.ok()) << first.error->message;
    EXPECT_EQ(first.user->email, "amina@example.org");
    EXPECT_EQ(first.user->displayName, "Amina");
    EXPECT_EQ(first.user->expiresAt, clock->now() + minutes(20));
    EXPECT_EQ(lan.authority.verify(first.user->idToken), first.user->id);
    // The fake answers 403 to a known e-mail without its secret, so this succeeds only because the
    // first answer's secret was kept and sent back, although the address is now written in another
    // case.
    EXPECT_EQ(signIn(auth, "Amina", "amina@example.org").user->id, first.user->id);

    AuthResult renewed;
    // The fake has no separate renewal route, so a refresh that reaches it is another sign-in and
    // has to present the kept secret too.
    std::thread([&] { renewed = auth.refreshNow(*first.user); }).join();
    ASSERT_TRUE(renewed.ok());
    EXPECT_EQ(renewed.user->id, first.user->id);
}

TEST_F(LocalProfiles, the_lan_client_reports_refusals_and_a_missing_server) {
    LanProfileAuth auth(lan.server.url(), secretsFile("this"), client);

    AuthResult badEmail = signIn(auth, "Amina", "not-an-address");
    ASSERT_TRUE(badEmail.error);
    EXPECT_EQ(badEmail.error->message, "INVALID_EMAIL");
    EXPECT_EQ(lan.requests.load(), 0) << "a profile that cannot be made is refused before the trip";

    lan.refuseAll = true;
    AuthResult closed = signIn(auth, "Amina", "amina@example.org");
    ASSERT_TRUE(closed.error);
    EXPECT_EQ(closed.error->kind, AuthError::Kind::Service);
    EXPECT_EQ(closed.error->code, 400);
    EXPECT_EQ(closed.error->message, "CLOSED");

    LanProfileAuth offline(closedAddress(), secretsFile("this"), client);
    EXPECT_EQ(signIn(offline, "Amina", "amina@example.org").error->kind, AuthError::Kind::Network);
    LanProfileAuth unset("", secretsFile("this"), client);
    EXPECT_EQ(signIn(unset, "Amina", "amina@example.org").error->kind, AuthError::Kind::NotConfigured);
}

TEST_F(LocalProfiles, a_lan_profile_is_kept_by_the_device_that_made_it) {
    namespace fs = std::filesystem;
    LanProfileAuth here(lan.server.url(), secretsFile("this"), client);
    LanProfileAuth there(lan.server.url(), secretsFile("other"), client);

    LogCapture log;
    AuthResult first = signIn(here, "Amina", " Amina@Example.org ");
    ASSERT_TRUE(first.ok()) << first.error->message;
    auto kept = files::readFile(secretsFile("this"));
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find("secret-1"), std::string::npos);
    // Masking with perms::all and comparing for equality rejects any extra bit: the file must be
    // exactly 0600, as it holds what proves ownership of the profile.
    EXPECT_EQ(fs::status(secretsFile("this")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    AuthResult again = signIn(here, "Amina", "amina@example.org");
    ASSERT_TRUE(again.ok()) << again.error->message;
    EXPECT_EQ(again.user->id, first.user->id);

    // The second device has no secret to present, so the server refuses it; the refusal must also
    // leave no secrets file behind.
    AuthResult stranger = signIn(there, "Amina", "amina@example.org");
    ASSERT_TRUE(stranger.error);
    EXPECT_EQ(stranger.error->kind, AuthError::Kind::Service);
    EXPECT_EQ(stranger.error->code, 403);
    EXPECT_EQ(stranger.error->message, "This e-mail's profile belongs to another device");
    EXPECT_FALSE(files::exists(secretsFile("other")));

    // After the owner's reset the next device to sign in holds the profile, with the same id.
    lan.reset("amina@example.org");
    AuthResult moved = signIn(there, "Amina", "amina@example.org");
    ASSERT_TRUE(moved.ok()) << moved.error->message;
    EXPECT_EQ(moved.user->id, first.user->id);
    // The first device still presents secret-1, but after the reset the second device's sign-in
    // minted secret-2, so ownership has moved.
    EXPECT_EQ(signIn(here, "Amina", "amina@example.org").error->code, 403);
    EXPECT_TRUE(signIn(there, "Amina", "amina@example.org").ok());

    // A second profile on the same device joins the first in its file.
    ASSERT_TRUE(signIn(here, "Omar", "omar@example.org").ok());
    // The repeat is what proves Omar's secret was stored: without it the server would answer 403.
    EXPECT_TRUE(signIn(here, "Omar", "omar@example.org").ok());
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("secret-"), std::string::npos) << line.text;
}

TEST_F(LocalProfiles, a_damaged_secrets_file_is_kept_and_no_profile_is_made_beside_it) {
    // The cases are a number where a secret belongs, cut-off JSON, an array, and an object without
    // servers. Even {} counts as damage and must stay as it is, not be filled in like a new file.
    for (const char* damaged : {"{\"servers\": {\"http://x\": {\"a@b.c\": 7}}}", "{\"servers\": [", "[]", "{}"}) {
        SCOPED_TRACE(damaged);
        ASSERT_TRUE(files::atomicWrite(secretsFile("this"), damaged));
        LanProfileAuth auth(lan.server.url(), secretsFile("this"), client);
        AuthResult refused = signIn(auth, "Amina", "amina@example.org");
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->kind, AuthError::Kind::NotConfigured);
        EXPECT_EQ(files::readFile(secretsFile("this")), damaged);
    }
    EXPECT_EQ(lan.requests.load(), 0) << "no secret is asked for that could not be kept";
}

TEST_F(LocalProfiles, offline_profiles_are_signed_in_process_and_checked_like_the_servers) {
    auto authority = std::make_shared<const LocalProfileAuthority>("this machine's own secret key!!!");
    EmbeddedProfileAuth auth(authority);
    AuthResult result = signIn(auth, " Omar ", "omar@example.org");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.user->displayName, "Omar");
    EXPECT_EQ(authority->verify(result.user->idToken), result.user->id);

    struct Case {
        const char* name;
        const char* email;
        const char* problem;
    };
    // The last case carries a line break, with which a name could pass for a log line of its own.
    for (const Case& c : {Case{"Omar", "", "INVALID_EMAIL"}, Case{"Omar", "@example.org", "INVALID_EMAIL"},
                          Case{"Omar", "omar@", "INVALID_EMAIL"}, Case{"Omar", "o@m@r", "INVALID_EMAIL"},
                          Case{"Omar", "omar @example.org", "INVALID_EMAIL"},
                          Case{"Omar\n[error] forged", "omar@example.org", "INVALID_DISPLAY_NAME"}}) {
        AuthResult refused = signIn(auth, c.name, c.email);
        ASSERT_TRUE(refused.error) << c.email;
        EXPECT_EQ(refused.error->message, c.problem) << c.name << " / " << c.email;
    }

    EmbeddedProfileAuth without(nullptr);
    std::optional<DependencyCheck> check;
    without.checkDependencies([&](DependencyCheck c) { check = c; });
    ASSERT_TRUE(drainUntil([&] { return check.has_value(); }));
    EXPECT_EQ(check->status, DependencyStatus::UnavailableMissing);
    EXPECT_EQ(signIn(without, "Omar", "omar@example.org").error->kind, AuthError::Kind::NotConfigured);
}

// Counts refreshes and fails them on demand; the provider's rules are what is under test.
class ScriptedService final : public AuthService {
public:
    void checkDependencies(std::function<void(DependencyCheck)>) override {}
    void signIn(const Credential&, AuthCallback) override {}
    void refresh(const User&, AuthCallback) override {}
    AuthResult refreshNow(const User& user) override {
        // The count rises before the outcome is decided, so failed attempts use up token numbers
        // too.
        ++refreshes;
        // Keeps a renewal open long enough for the other callers to arrive during it; with an
        // instant answer the shared-refresh test would rarely see them overlap.
        std::this_thread::sleep_for(milliseconds(20));
        if (failing) return AuthResult::failure(AuthError::Kind::Network, 0, "no route");
        User renewed = user;
        renewed.idToken = "token-" + std::to_string(refreshes.load());
        renewed.expiresAt = clock::now() + hours(1);
        return AuthResult::success(renewed);
    }
    std::atomic<int> refreshes{0};
    std::atomic<bool> failing{false};
};

TEST_F(LocalProfiles, the_database_token_is_renewed_five_minutes_before_it_expires) {
    auto service = std::make_shared<ScriptedService>();
    SessionTokenProvider tokens(service);
    EXPECT_EQ(tokens.databaseToken(), std::nullopt);

    User user{"uid", "Amina", "amina@example.org", "", "token-0", "", clock->now() + hours(1)};
    tokens.setUser(user);
    EXPECT_EQ(tokens.databaseToken(), "token-0");
    // At 54 minutes six remain, which is more than the five-minute margin, so the old token is
    // served without a renewal.
    clock->advance(minutes(54));
    EXPECT_EQ(tokens.databaseToken(), "token-0");
    EXPECT_EQ(service->refreshes.load(), 0);

    // At 56 minutes four remain and the token is due.
    clock->advance(minutes(2));
    std::vector<std::thread> callers;
    std::vector<std::optional<std::string>> seen(4);
    for (int i = 0; i < 4; ++i) callers.emplace_back([&, i] { seen[i] = tokens.databaseToken(); });
    for (auto& t : callers) t.join();
    EXPECT_EQ(service->refreshes.load(), 1) << "callers that find the token due share one refresh";
    for (const auto& token : seen) EXPECT_EQ(token, "token-1");

    tokens.setUser(std::nullopt);
    EXPECT_EQ(tokens.databaseToken(), std::nullopt);
}

TEST_F(LocalProfiles, a_failed_renewal_keeps_the_old_token_until_it_runs_out) {
    auto service = std::make_shared<ScriptedService>();
    SessionTokenProvider tokens(service);
    service->failing = true;
    // Two minutes of life is already inside the five-minute margin, so the first request attempts
    // a renewal at once and fails.
    tokens.setUser(User{"uid", "Amina", "amina@example.org", "", "token-0", "", clock->now() + minutes(2)});

    LogCapture log;
    EXPECT_EQ(tokens.databaseToken(), "token-0");
    EXPECT_EQ(tokens.databaseToken(), "token-0");
    EXPECT_EQ(service->refreshes.load(), 1) << "a failure pauses renewals instead of retrying on every request";
    EXPECT_TRUE(log.contains("could not be renewed"));
    EXPECT_FALSE(log.contains("token-0"));

    // Lands exactly on the expiry, where the old token no longer counts. This request makes the
    // second failed attempt, so the success thirty seconds later is the third and yields token-3;
    // the pause after a failure must be over by then.
    clock->advance(minutes(2));
    EXPECT_EQ(tokens.databaseToken(), std::nullopt);
    service->failing = false;
    clock->advance(seconds(30));
    EXPECT_EQ(tokens.databaseToken(), "token-3");
}

}  // namespace
