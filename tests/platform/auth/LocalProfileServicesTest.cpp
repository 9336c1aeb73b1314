#include "platform/auth/EmbeddedProfileAuth.h"
#include "platform/auth/LanProfileAuth.h"
#include "platform/auth/TokenProvider.h"

#include "platform/engine/Clock.h"
#include "platform/engine/Log.h"
#include "platform/net/TestServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>

using namespace sahm;
using namespace sahm::auth;
using namespace std::chrono;
using sahm::testing::closedAddress;
using sahm::testing::drainUntil;
using sahm::testing::TestServer;

namespace {

const std::string serverSecret = "the LAN server's secret, 32 bytes";

// The endpoint as sahm-db serves it, built on the same authority.
class FakeLanServer {
public:
    FakeLanServer() {
        server.http.Post("/auth/local", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            auto body = nlohmann::json::parse(req.body, nullptr, false);
            std::string name = body.is_object() ? body.value("displayName", "") : "";
            std::string email = body.is_object() ? body.value("email", "") : "";
            if (std::string_view problem = profileProblem(name, email); !problem.empty() || refuseAll) {
                res.status = 400;
                res.set_content(nlohmann::json{{"error", {{"code", 400}, {"message", refuseAll ? "CLOSED" : problem}}}}.dump(),
                                "application/json");
                return;
            }
            User user = authority.signIn(name, email, minutes(20));
            res.set_content(nlohmann::json{{"localId", user.id}, {"displayName", user.displayName},
                                           {"email", user.email}, {"photoUrl", ""},
                                           {"idToken", user.idToken}, {"expiresIn", "1200"}}
                                .dump(),
                            "application/json");
        });
        server.start();
    }

    LocalProfileAuthority authority{serverSecret};
    std::atomic<int> requests{0};
    std::atomic<bool> refuseAll{false};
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

    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    // Declared before the client, so the client's kept-alive connections close first.
    FakeLanServer lan;
    net::HttpClient client;
};

TEST_F(LocalProfiles, the_lan_server_signs_a_profile_that_it_can_verify_later) {
    LanProfileAuth auth(lan.server.url("/"), client);
    AuthResult first = signIn(auth, "Amina", "Amina@Example.org");
    ASSERT_TRUE(first.ok()) << first.error->message;
    EXPECT_EQ(first.user->email, "amina@example.org");
    EXPECT_EQ(first.user->displayName, "Amina");
    EXPECT_EQ(first.user->expiresAt, clock->now() + minutes(20));
    EXPECT_EQ(lan.authority.verify(first.user->idToken), first.user->id);
    EXPECT_EQ(signIn(auth, "Amina", "amina@example.org").user->id, first.user->id);

    AuthResult renewed;
    std::thread([&] { renewed = auth.refreshNow(*first.user); }).join();
    ASSERT_TRUE(renewed.ok());
    EXPECT_EQ(renewed.user->id, first.user->id);
}

TEST_F(LocalProfiles, the_lan_client_reports_refusals_and_a_missing_server) {
    LanProfileAuth auth(lan.server.url(), client);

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

    LanProfileAuth offline(closedAddress(), client);
    EXPECT_EQ(signIn(offline, "Amina", "amina@example.org").error->kind, AuthError::Kind::Network);
    LanProfileAuth unset("", client);
    EXPECT_EQ(signIn(unset, "Amina", "amina@example.org").error->kind, AuthError::Kind::NotConfigured);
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
        ++refreshes;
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
    clock->advance(minutes(54));
    EXPECT_EQ(tokens.databaseToken(), "token-0");
    EXPECT_EQ(service->refreshes.load(), 0);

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
    tokens.setUser(User{"uid", "Amina", "amina@example.org", "", "token-0", "", clock->now() + minutes(2)});

    LogCapture log;
    EXPECT_EQ(tokens.databaseToken(), "token-0");
    EXPECT_EQ(tokens.databaseToken(), "token-0");
    EXPECT_EQ(service->refreshes.load(), 1) << "a failure pauses renewals instead of retrying on every request";
    EXPECT_TRUE(log.contains("could not be renewed"));
    EXPECT_FALSE(log.contains("token-0"));

    clock->advance(minutes(2));
    EXPECT_EQ(tokens.databaseToken(), std::nullopt);
    service->failing = false;
    clock->advance(seconds(30));
    EXPECT_EQ(tokens.databaseToken(), "token-3");
}

}  // namespace
