/*
 * Checks sign-in, token renewal and the dependency check of IdentityToolkitAuth against an HTTP
 * server running inside the test process. The fake answers with fixed users and tokens, so
 * expectations compare literals it sent with what the client made of them. Sign-in and the
 * dependency check deliver through callbacks, which the fixture's helpers wait for with drainUntil
 * before handing back a plain value. Expiry is measured on a fixed wall clock that moves only when
 * a test advances it.
 */
#include "platform/auth/IdentityToolkit.h"

#include "platform/engine/Clock.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"
#include "platform/net/TestServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace sahm;
using namespace sahm::auth;
using sahm::testing::closedAddress;
using sahm::testing::drainUntil;
using sahm::testing::TestServer;

namespace {

constexpr const char* apiKey = "AIzaTEST-KEY-1234";

// Answers as the hosted service does, and only to the right key and body.
class FakeIdentityToolkit {
public:
    FakeIdentityToolkit() {
        server.http.Post("/v1/accounts:signInWithIdp", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.get_param_value("key") != apiKey) return error(res, 400, "API key not valid. Please pass a valid API key.");
            // Parsing without exceptions turns malformed text into a discarded value, which is not
            // an object, so the next check answers it with 400.
            auto body = nlohmann::json::parse(req.body, nullptr, false);
            // The defaults are chosen to fail: a body that lacks either field is refused like one
            // with a wrong value.
            if (!body.is_object() || body.value("returnSecureToken", false) != true ||
                body.value("requestUri", "") != "http://localhost")
                return error(res, 400, "INVALID_REQUEST");
            // postBody is a form-encoded string carried inside the JSON, so it needs a second
            // decoding before the provider and token can be read.
            auto post = net::formDecode(body.value("postBody", ""));
            if (net::formValue(post, "providerId") != "google.com") return error(res, 400, "INVALID_PROVIDER_ID");
            if (net::formValue(post, "id_token") != "google-id-token.good")
                return error(res, 400, "INVALID_IDP_RESPONSE : Invalid Idp Response: the Google id_token is not allowed");
            nlohmann::json user = {{"localId", "uid-amina"},       {"email", "amina@example.org"},
                                   {"displayName", "amina SALEH"}, {"photoUrl", "https://pics.example/a.png"},
                                   {"idToken", "service-id-token.1"}, {"refreshToken", "service-refresh.1"},
                                   {"expiresIn", "3600"}};
            res.set_content(user.dump(), "application/json");
        });
        server.http.Post("/v1/token", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.get_param_value("key") != apiKey) return error(res, 400, "API key not valid.");
            auto form = net::formDecode(req.body);
            // Only the refresh token from the first sign-in is honoured, however often it comes;
            // presenting service-refresh.2 would be refused.
            if (net::formValue(form, "grant_type") != "refresh_token" ||
                net::formValue(form, "refresh_token") != "service-refresh.1")
                return error(res, 400, "INVALID_REFRESH_TOKEN");
            // This route uses other field names than sign-in and sends no name, e-mail or picture,
            // so a renewed user can only get those from the user passed to the refresh.
            nlohmann::json answer = {{"id_token", "service-id-token.2"}, {"refresh_token", "service-refresh.2"},
                                     {"expires_in", "1800"}, {"user_id", "uid-amina"}, {"token_type", "Bearer"}};
            res.set_content(answer.dump(), "application/json");
        });
        server.start();
    }

    IdentityToolkitConfig config() const {
        return {server.url("/v1"), server.url("/v1"), apiKey, "http://localhost"};
    }

    TestServer server;

private:
    // Builds {"error":{"code":400,"message":"..."}} and repeats the code as the HTTP status; the
    // tests expect the client to report both the code and the message.
    static void error(httplib::Response& res, int code, const std::string& message) {
        res.status = code;
        res.set_content(nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump(), "application/json");
    }
};

class IdentityToolkit : public ::testing::Test {
protected:
    void SetUp() override {
        clock->setUtc(2024, 5, 1, 9);
        clock::setWall(clock);
    }
    void TearDown() override {
        clock::setWall(nullptr);
        // Nothing that passed through the service may reach the log.
        for (const char* secret : {apiKey, "google-id-token", "service-id-token", "service-refresh"})
            EXPECT_FALSE(log.contains(secret)) << secret;
    }

    // Turns the callback interface into a plain return value. A wait that ends without an answer
    // is recorded as a failure and yields a default AuthResult; EXPECT is used since ASSERT needs
    // a function returning void.
    AuthResult signIn(IdentityToolkitAuth& auth, std::string idToken) {
        std::optional<AuthResult> result;
        auth.signIn({idToken, "", ""}, [&](AuthResult r) { result = std::move(r); });
        EXPECT_TRUE(drainUntil([&] { return result.has_value(); }));
        return result.value_or(AuthResult{});
    }

    DependencyCheck check(IdentityToolkitConfig config) {
        IdentityToolkitAuth auth(config, client);
        std::optional<DependencyCheck> result;
        auth.checkDependencies([&](DependencyCheck c) { result = c; });
        EXPECT_TRUE(drainUntil([&] { return result.has_value(); }));
        return result.value_or(DependencyCheck{});
    }

    // Members are built in this order and destroyed in reverse: the capture is in place before the
    // fake starts, and the client goes before the server it talks to.
    LogCapture log;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    FakeIdentityToolkit service;
    net::HttpClient client;
};

TEST_F(IdentityToolkit, a_google_identity_token_becomes_a_user_with_a_database_token) {
    IdentityToolkitAuth auth(service.config(), client);
    AuthResult result = signIn(auth, "google-id-token.good");
    ASSERT_TRUE(result.ok()) << result.error->message;
    const User& user = *result.user;
    EXPECT_EQ(user.id, "uid-amina");
    EXPECT_EQ(user.displayName, "amina SALEH");
    EXPECT_EQ(user.email, "amina@example.org");
    EXPECT_EQ(user.photoUrl, "https://pics.example/a.png");
    EXPECT_EQ(user.idToken, "service-id-token.1");
    EXPECT_EQ(user.refreshToken, "service-refresh.1");
    // The fake sends its lifetime as the string "3600", which the client converts and counts from
    // the fixed 09:00, giving 10:00.
    EXPECT_EQ(user.expiresAt, clock->now() + std::chrono::hours(1));
}

TEST_F(IdentityToolkit, a_refused_token_reports_the_services_code_and_message) {
    IdentityToolkitAuth auth(service.config(), client);
    AuthResult refused = signIn(auth, "google-id-token.stale");
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->kind, AuthError::Kind::Service);
    EXPECT_EQ(refused.error->code, 400);
    // rfind with position 0 can match only at the start, so this is a prefix test; the explanation
    // after the code is left free.
    EXPECT_EQ(refused.error->message.rfind("INVALID_IDP_RESPONSE", 0), 0u);

    IdentityToolkitConfig wrongKey = service.config();
    wrongKey.apiKey = "AIzaTEST-KEY-wrong";
    IdentityToolkitAuth withWrongKey(wrongKey, client);
    EXPECT_EQ(signIn(withWrongKey, "google-id-token.good").error->code, 400);

    IdentityToolkitConfig unreachable = service.config();
    unreachable.endpoint = closedAddress() + "v1";
    IdentityToolkitAuth offline(unreachable, client);
    EXPECT_EQ(signIn(offline, "google-id-token.good").error->kind, AuthError::Kind::Network);

    IdentityToolkitConfig unset;
    IdentityToolkitAuth unconfigured(unset, client);
    EXPECT_EQ(signIn(unconfigured, "google-id-token.good").error->kind, AuthError::Kind::NotConfigured);
    EXPECT_EQ(signIn(auth, "").error->kind, AuthError::Kind::BadAnswer);
}

TEST_F(IdentityToolkit, a_refresh_renews_both_tokens_and_keeps_the_profile) {
    IdentityToolkitAuth auth(service.config(), client);
    User user = *signIn(auth, "google-id-token.good").user;
    // Moves to 09:50, so the new expiry shows its starting point: 1800 seconds from the refresh is
    // 10:20, while from the sign-in it would be 09:30.
    clock->advance(std::chrono::minutes(50));

    std::optional<AuthResult> renewed;
    auth.refresh(user, [&](AuthResult r) { renewed = std::move(r); });
    ASSERT_TRUE(drainUntil([&] { return renewed.has_value(); }));
    ASSERT_TRUE(renewed->ok());
    EXPECT_EQ(renewed->user->idToken, "service-id-token.2");
    EXPECT_EQ(renewed->user->refreshToken, "service-refresh.2");
    EXPECT_EQ(renewed->user->expiresAt, clock->now() + std::chrono::minutes(30));
    EXPECT_EQ(renewed->user->displayName, "amina SALEH");
    EXPECT_EQ(renewed->user->photoUrl, "https://pics.example/a.png");

    // refreshNow returns its result instead of calling back; it runs on a second thread, joined
    // before the result is read. It reuses user, which still holds service-refresh.1, as the fake
    // would refuse the renewed user's token.
    AuthResult fromThread;
    std::thread([&] { fromThread = auth.refreshNow(user); }).join();
    EXPECT_EQ(fromThread.user->idToken, "service-id-token.2");

    User revoked = user;
    revoked.refreshToken = "service-refresh.revoked";
    AuthResult refused;
    std::thread([&] { refused = auth.refreshNow(revoked); }).join();
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->message, "INVALID_REFRESH_TOKEN");
}

TEST_F(IdentityToolkit, the_dependency_check_needs_settings_and_an_answer) {
    IdentityToolkitConfig noKey = service.config();
    noKey.apiKey.clear();
    IdentityToolkitConfig notWeb = service.config();
    notWeb.endpoint = "file:///etc";
    IdentityToolkitConfig unreachable = service.config();
    unreachable.endpoint = closedAddress() + "v1";

    // The fake answers 404 on the bare address: an answer all the same.
    DependencyCheck reachable = check(service.config());
    EXPECT_TRUE(reachable.available());

    // A missing key is a finished check with a negative status, in contrast to the unreachable
    // server below, where the check itself does not complete and error says why.
    DependencyCheck missing = check(noKey);
    EXPECT_TRUE(missing.completed);
    EXPECT_STREQ(dependencyStatusName(missing.status), "UnavailableMissing");

    EXPECT_STREQ(dependencyStatusName(check(notWeb).status), "UnavailableInvalid");

    DependencyCheck offline = check(unreachable);
    EXPECT_FALSE(offline.completed);
    EXPECT_FALSE(offline.error.empty());
}

}  // namespace
