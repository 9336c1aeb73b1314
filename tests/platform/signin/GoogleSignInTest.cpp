/*
 * Runs the sign-in client end to end against an in-process identity provider and a simulated
 * browser. The client hands its opener an authorize URL; the browser fetches it, follows the
 * redirect to the client's loopback address, and the client trades the code at the token endpoint.
 * Tests set switches on the provider and browser before a flow, wait for the callback through
 * drainUntil, then read back what both recorded. The provider numbers its codes and tokens, so
 * expected values such as refresh-2 depend on the order of calls within a test. The last two tests
 * check the browser opener and the PKCE helper on their own.
 */
#include "platform/signin/GoogleSignIn.h"

#include "platform/engine/Clock.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"
#include "platform/net/TestServer.h"
#include "platform/signin/Pkce.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/sha.h>

#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

using namespace sahm;
using namespace sahm::signin;
using sahm::testing::drainUntil;
using sahm::testing::TestServer;

namespace {

// The client's config, the provider's checks and the default token audience share this value, so a
// test changes only one of them to get a mismatch.
constexpr const char* clientId = "sahm-desktop.apps.example";

// The 32-byte digest becomes 43 characters of unpadded base64url, the length /authorize insists
// on. The view is given its size because a digest may contain zero bytes.
std::string sha256Url(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return net::base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// An identity provider as RFC 6749 + 7636 describe it, keeping just enough to check the client.
class FakeProvider {
public:
    // What a code is bound to when it is handed out. The token request has to match both parts
    // again.
    struct Grant {
        std::string challenge, redirectUri;
    };

    // Each handler holds the mutex for its whole run, because httplib serves requests on its own
    // worker threads.
    FakeProvider() {
        server.http.Get("/authorize", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // Recorded before the checks, so a refused request can be inspected too.
            lastAuthorization = req.params;
            std::string redirect = req.get_param_value("redirect_uri");
            // A 400 carries no redirect, so the browser stops here and the client is left to its
            // timeout.
            if (req.get_param_value("client_id") != clientId || req.get_param_value("response_type") != "code" ||
                req.get_param_value("code_challenge_method") != "S256" ||
                req.get_param_value("code_challenge").size() != 43 || !redirect.starts_with("http://127.0.0.1:")) {
                res.status = 400;
                return;
            }
            std::string state = req.get_param_value("state");
            std::string target = redirect + "?";
            // Any other answer is passed on as the OAuth error code: "access_denied" gives
            // "?error=access_denied&state=...".
            if (answer == "consent") {
                std::string code = "auth-code-" + std::to_string(++codes);
                std::string challenge = req.get_param_value("code_challenge");
                // A stolen code is bound to the challenge of a different verifier. The redirect
                // still looks normal, and the mismatch only shows at the token endpoint.
                grants[code] = {stolenCode ? sha256Url("someone else's verifier") : challenge, redirect};
                // The state was decoded when it was read, so it must be encoded again to reach the
                // client unchanged.
                target += "code=" + net::urlEncode(code) + "&state=" + net::urlEncode(state) + "&scope=email";
            } else {
                target += "error=" + answer + "&state=" + net::urlEncode(state);
            }
            res.set_redirect(target);
        });
        server.http.Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            auto form = net::formDecode(req.body);
            // A missing field reads as empty, so an absent code simply matches no grant.
            auto field = [&](const char* name) { return net::formValue(form, name).value_or(""); };
            if (field("client_id") != clientId) return refuse(res, "invalid_client");
            if (field("grant_type") == "authorization_code") {
                auto grant = grants.find(field("code"));
                // Hashing the verifier must give the challenge sent to /authorize, and the
                // redirect address must be the same string as before.
                if (grant == grants.end() || grant->second.redirectUri != field("redirect_uri") ||
                    sha256Url(field("code_verifier")) != grant->second.challenge)
                    return refuse(res, "invalid_grant");
                // A code works once; a second exchange finds no grant and gets invalid_grant.
                grants.erase(grant);
                std::string refresh = "refresh-" + std::to_string(++refreshes);
                liveRefreshTokens.insert(refresh);
                return issue(res, refresh);
            }
            if (field("grant_type") == "refresh_token") {
                if (!liveRefreshTokens.contains(field("refresh_token"))) return refuse(res, "invalid_grant");
                // The empty argument leaves the refresh token out of the answer, so the client has
                // to go on with the one it already holds.
                return issue(res, "");
            }
            refuse(res, "unsupported_grant_type");
        });
        server.http.Post("/revoke", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            std::string token = net::formValue(net::formDecode(req.body), "token").value_or("");
            // Recorded before the lookup, so the list counts every revocation request, including
            // those that are refused.
            revoked.push_back(token);
            // erase returns how many entries it removed; 0 means the token is unknown or already
            // revoked.
            if (liveRefreshTokens.erase(token) == 0) return refuse(res, "invalid_token");
            res.set_content("{}", "application/json");
        });
        // Started last, when all routes are registered.
        server.start();
    }

    // The endpoints come from the running server, so a config belongs to one provider instance.
    // Five seconds bounds a flow whose browser never returns; tests that wait for the timeout
    // shorten it.
    SignInConfig config(const std::string& tokenFile) const {
        SignInConfig config;
        config.authorizationEndpoint = server.url("/authorize");
        config.tokenEndpoint = server.url("/token");
        config.revocationEndpoint = server.url("/revoke");
        config.clientId = clientId;
        config.tokenFile = tokenFile;
        config.browserTimeout = std::chrono::seconds(5);
        return config;
    }

    // Not recursive: issue and refuse run with it already held and must not lock it again.
    std::mutex mutex;
    // "consent" hands out a code; any other text is returned as the error of the redirect.
    std::string answer = "consent";
    // Goes into the aud claim. Changing it yields a token that is well formed but meant for
    // another app.
    std::string audience = clientId;
    bool stolenCode = false;
    httplib::Params lastAuthorization;
    std::map<std::string, Grant> grants;
    std::set<std::string> liveRefreshTokens;
    std::vector<std::string> revoked;
    int codes = 0, refreshes = 0, idTokens = 0;
    // Declared last so that it is destroyed first, before the state its handlers use.
    TestServer server;

private:
    // Builds an ID token of three dot-separated parts. The last part is a counter, .sig-1 and then
    // .sig-2, so a test can tell which exchange produced the token it got.
    void issue(httplib::Response& res, const std::string& refresh) {
        auto now = std::chrono::duration_cast<std::chrono::seconds>(clock::now().time_since_epoch()).count();
        nlohmann::json claims = {{"iss", "https://accounts.example"}, {"aud", audience}, {"sub", "google-sub-42"},
                                 {"email", "sara@example.org"},       {"name", "sara LEE jones"},
                                 {"picture", "https://pics.example/s.png"}, {"iat", now}, {"exp", now + 3600}};
        std::string idToken = net::base64UrlEncode(R"({"alg":"RS256"})") + "." +
                              net::base64UrlEncode(claims.dump()) + ".sig-" + std::to_string(++idTokens);
        nlohmann::json body = {{"access_token", "access-token-x"}, {"id_token", idToken}, {"expires_in", 3599},
                               {"token_type", "Bearer"}};
        if (!refresh.empty()) body["refresh_token"] = refresh;
        res.set_content(body.dump(), "application/json");
    }
    // The error code travels in the JSON body; the client passes it on as its result message.
    static void refuse(httplib::Response& res, const char* error) {
        res.status = 400;
        res.set_content(nlohmann::json{{"error", error}}.dump(), "application/json");
    }
};

// Plays the browser: follows the provider's redirect back to the game's loopback address.
struct Browser {
    // Ignore claims the browser opened but visits nothing, Fail reports that it could not open,
    // and ForgeStateFirst sends a request with a wrong state ahead of the real one.
    enum class Act { Follow, Ignore, Fail, ForgeStateFirst };
    Act act = Act::Follow;
    std::string openedUrl;
    // Stays 0 when no forged request was made and becomes -1 when one got no answer.
    int forgedStatus = 0;

    // The opener refers to this object, so the Browser must outlive it, and a change of act also
    // reaches openers already handed out. The whole visit happens inside the call.
    BrowserOpener opener() {
        return [this](const std::string& url) {
            openedUrl = url;
            if (act == Act::Fail) return false;
            if (act == Act::Ignore) return true;
            size_t pathStart = url.find('/', std::string("http://").size());
            // httplib does not follow redirects by default, which is what lets the code below read
            // the Location header itself.
            httplib::Client provider(url.substr(0, pathStart));
            auto consent = provider.Get(url.substr(pathStart));
            // Still true: the browser did open, even though the page led nowhere.
            if (!consent || consent->status != 302) return true;
            std::string location = consent->get_header_value("Location");
            size_t loopbackPath = location.find('/', std::string("http://").size());
            httplib::Client loopback(location.substr(0, loopbackPath));
            if (act == Act::ForgeStateFirst) {
                std::string forged = location;
                // Replaces everything after "state=" to the end, so "state=abc&scope=email"
                // becomes "state=forged" and the code in front of it stays real.
                forged.replace(forged.find("state=") + 6, std::string::npos, "forged");
                auto refused = loopback.Get(forged.substr(loopbackPath));
                forgedStatus = refused ? refused->status : -1;
            }
            loopback.Get(location.substr(loopbackPath));
            return true;
        };
    }
};

// A test's GoogleSignIn is a local of the test body, so it is gone before TearDown checks the log
// and removes the folder.
class SignIn : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart. The folder is only cleared, not
        // created, so a first sign-in has to make it before it can store its token.
        folder = std::filesystem::temp_directory_path() /
                 ("sahm-signin-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        tokenFile = (folder / "google_signin.json").string();
    }
    void TearDown() override {
        // These are the fixed beginnings of the codes, tokens and signatures the provider makes
        // up, plus the forged state. Finding one in the log means that a secret was written there.
        for (const char* secret : {"auth-code-", "refresh-", "sig-", "access-token", "forged"})
            EXPECT_FALSE(log.contains(secret)) << secret;
        std::filesystem::remove_all(folder);
    }

    // Turns a callback call into a blocking one. If no result arrives, the test is marked failed
    // and gets a default result, so it can carry on without reading an empty optional.
    static SignInResult await(const std::function<void(SignInCallback)>& start) {
        std::optional<SignInResult> result;
        start([&](SignInResult r) { result = std::move(r); });
        EXPECT_TRUE(drainUntil([&] { return result.has_value(); }));
        return result.value_or(SignInResult{});
    }

    SignInResult interactive(GoogleSignIn& google) {
        return await([&](SignInCallback done) { google.signIn(std::move(done)); });
    }
    SignInResult silent(GoogleSignIn& google) {
        return await([&](SignInCallback done) { google.signInSilently(std::move(done)); });
    }

    // Declared first, so it is built before the provider and the HTTP client and outlives both.
    LogCapture log;
    std::filesystem::path folder;
    std::string tokenFile;
    FakeProvider provider;
    Browser browser;
    net::HttpClient client;
};

TEST_F(SignIn, the_browser_flow_returns_the_account_and_keeps_its_refresh_token_private) {
    GoogleSignIn google(provider.config(tokenFile), browser.opener(), client);
    SignInResult result = interactive(google);
    ASSERT_TRUE(result.ok()) << signInStatusName(result.status) << " " << result.message;
    EXPECT_EQ(result.user.userId, "google-sub-42");
    // The odd capitals must survive: the name is passed on as the provider gave it.
    EXPECT_EQ(result.user.displayName, "sara LEE jones");
    EXPECT_EQ(result.user.email, "sara@example.org");
    EXPECT_EQ(result.user.photoUrl, "https://pics.example/s.png");
    EXPECT_TRUE(result.user.idToken.ends_with(".sig-1"));

    EXPECT_TRUE(browser.openedUrl.starts_with(provider.server.url("/authorize?")));
    EXPECT_EQ(provider.lastAuthorization.find("scope")->second, "openid email profile");
    EXPECT_GE(provider.lastAuthorization.find("state")->second.size(), 22u);

    struct stat info {};
    ASSERT_EQ(::stat(tokenFile.c_str(), &info), 0);
    // The mask drops the file type bits. Only the owner may read or write the file, because it
    // holds the refresh token as plain text, as the next check shows.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_NE(files::readFile(tokenFile)->find("refresh-1"), std::string::npos);
    EXPECT_TRUE(google.hasStoredAccount());
}

TEST_F(SignIn, a_redirect_with_a_wrong_state_is_refused_and_the_real_one_still_counts) {
    browser.act = Browser::Act::ForgeStateFirst;
    GoogleSignIn google(provider.config(tokenFile), browser.opener(), client);
    SignInResult result = interactive(google);
    EXPECT_EQ(browser.forgedStatus, 400);
    // The refusal is logged without the received value; TearDown would fail on "forged".
    EXPECT_TRUE(log.contains("wrong state"));
    EXPECT_TRUE(result.ok()) << result.message;
}

TEST_F(SignIn, a_code_without_its_verifier_is_worthless) {
    provider.stolenCode = true;
    GoogleSignIn google(provider.config(tokenFile), browser.opener(), client);
    SignInResult result = interactive(google);
    EXPECT_EQ(result.outcome, SignInResult::Outcome::Failed);
    EXPECT_EQ(result.status, SignInStatusCode::Error);
    // The browser part succeeds here; the failure comes from the token endpoint, whose error code
    // becomes the message.
    EXPECT_EQ(result.message, "invalid_grant");
    EXPECT_FALSE(google.hasStoredAccount());
}

TEST_F(SignIn, each_way_a_browser_flow_can_end_short_maps_to_its_result) {
    struct Case {
        const char* what;
        std::string answer;
        Browser::Act act;
        std::string audience;
        SignInResult::Outcome outcome;
        SignInStatusCode status;
    };
    using O = SignInResult::Outcome;
    using S = SignInStatusCode;
    // Only the player's own refusal counts as Canceled; the rest are failures, told apart by
    // status. In the last case the exchange succeeds and a refresh token is issued, yet the wrong
    // audience must keep it from being stored.
    std::vector<Case> cases = {
        {"player refuses consent", "access_denied", Browser::Act::Follow, clientId, O::Canceled, S::Canceled},
        {"provider fails", "server_error", Browser::Act::Follow, clientId, O::Failed, S::Error},
        {"browser never comes back", "consent", Browser::Act::Ignore, clientId, O::Failed, S::Timeout},
        {"no browser", "consent", Browser::Act::Fail, clientId, O::Failed, S::InternalError},
        {"token for another app", "consent", Browser::Act::Follow, "other-app", O::Failed, S::InvalidAccount},
    };
    for (const Case& c : cases) {
        provider.answer = c.answer;
        provider.audience = c.audience;
        browser.act = c.act;
        SignInConfig config = provider.config(tokenFile);
        // The Ignore case waits this out in full, so it is kept short.
        config.browserTimeout = std::chrono::milliseconds(200);
        GoogleSignIn google(config, browser.opener(), client);
        SignInResult result = interactive(google);
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.message;
        EXPECT_FALSE(google.hasStoredAccount()) << c.what;
    }

    // A default config still gets an answer through the callback, so the caller is not left
    // waiting.
    GoogleSignIn unset(SignInConfig{}, browser.opener(), client);
    EXPECT_EQ(interactive(unset).status, SignInStatusCode::DeveloperError);
}

TEST_F(SignIn, cancelling_or_starting_again_ends_the_waiting_sign_in_as_canceled) {
    browser.act = Browser::Act::Ignore;
    GoogleSignIn google(provider.config(tokenFile), browser.opener(), client);
    std::vector<SignInResult> results;
    google.signIn([&](SignInResult r) { results.push_back(std::move(r)); });
    // Gives the first sign-in time to start waiting for its browser, so the second call interrupts
    // a flow under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    google.signIn([&](SignInResult r) { results.push_back(std::move(r)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    google.cancel();
    // The second signIn ends the first flow and cancel ends the second, so each callback reports
    // once. Without them both flows would wait for the five-second timeout.
    ASSERT_TRUE(drainUntil([&] { return results.size() == 2; }));
    for (const auto& r : results) EXPECT_EQ(r.outcome, SignInResult::Outcome::Canceled);
}

TEST_F(SignIn, a_later_start_signs_in_silently_until_the_grant_is_gone) {
    {
        // Goes out of scope before the next client is built, which leaves the token file as the
        // only link between them.
        GoogleSignIn first(provider.config(tokenFile), browser.opener(), client);
        ASSERT_TRUE(interactive(first).ok());
    }
    GoogleSignIn later(provider.config(tokenFile), browser.opener(), client);
    browser.openedUrl.clear();
    SignInResult again = silent(later);
    ASSERT_TRUE(again.ok()) << again.message;
    EXPECT_EQ(again.user.email, "sara@example.org");
    // The second signature shows that the token came from a new refresh exchange and was not kept
    // from the first sign-in.
    EXPECT_TRUE(again.user.idToken.ends_with(".sig-2"));
    EXPECT_TRUE(browser.openedUrl.empty()) << "a silent sign-in never opens the browser";

    // Acts as if the grant were withdrawn at the provider: the next refresh gets invalid_grant.
    provider.liveRefreshTokens.clear();
    SignInResult revoked = silent(later);
    EXPECT_EQ(revoked.status, SignInStatusCode::SignInRequired);
    EXPECT_FALSE(later.hasStoredAccount()) << "a dead grant is forgotten, not retried at every start";
    EXPECT_EQ(silent(later).status, SignInStatusCode::SignInRequired);
}

TEST_F(SignIn, a_broken_token_file_asks_for_a_new_sign_in) {
    // SetUp leaves the folder missing, so the test makes it before planting the file.
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(files::atomicWritePrivate(tokenFile, "{ not json"));
    GoogleSignIn google(provider.config(tokenFile), browser.opener(), client);
    // A file that does not parse counts as no account and is noted in the log, so the player can
    // sign in again.
    EXPECT_EQ(silent(google).status, SignInStatusCode::SignInRequired);
    EXPECT_TRUE(log.contains("unreadable"));
}

TEST_F(SignIn, disconnect_revokes_the_grant_and_sign_out_only_forgets_it) {
    GoogleSignIn google(provider.config(tokenFile), browser.opener(), client);
    ASSERT_TRUE(interactive(google).ok());
    google.signOut();
    EXPECT_FALSE(std::filesystem::exists(tokenFile));
    EXPECT_TRUE(provider.revoked.empty());
    // The refresh token is still live at the provider: signing out touches only this machine.
    EXPECT_EQ(provider.liveRefreshTokens.size(), 1u);

    // The second sign-in gets refresh-2, the token disconnect must revoke. refresh-1 is no longer
    // known to the client.
    ASSERT_TRUE(interactive(google).ok());
    std::optional<DisconnectResult> result;
    google.disconnect([&](DisconnectResult r) { result = r; });
    ASSERT_TRUE(drainUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->revoked) << result->message;
    EXPECT_EQ(provider.revoked, std::vector<std::string>{"refresh-2"});
    EXPECT_FALSE(std::filesystem::exists(tokenFile));

    // Without the reset, the wait below would end at once on the old result.
    result.reset();
    google.disconnect([&](DisconnectResult r) { result = r; });
    ASSERT_TRUE(drainUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->revoked);
    // Still one entry: with nothing stored, no request went out, yet the callback came.
    EXPECT_EQ(provider.revoked.size(), 1u);
}

TEST(SystemBrowser, only_web_addresses_are_handed_to_the_browser) {
    LogCapture log;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "--help", "https://a.example/x y",
                            "mailto:someone@example.org", ""})
        EXPECT_FALSE(openInSystemBrowser(url)) << url;
    // One log line for each of the six refused addresses.
    EXPECT_EQ(log.count("refused to open"), 6u);
}

TEST(Pkce, the_challenge_is_the_url_safe_sha256_of_a_fresh_verifier) {
    // The example pair of RFC 7636, appendix B.
    EXPECT_EQ(pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    Pkce first = makePkce(), second = makePkce();
    // 43 characters is the shortest verifier RFC 7636 allows, and what 32 bytes take in unpadded
    // base64url.
    EXPECT_EQ(first.verifier.size(), 43u);
    EXPECT_NE(first.verifier, second.verifier);
    EXPECT_EQ(first.challenge, pkceChallenge(first.verifier));
}

}  // namespace
