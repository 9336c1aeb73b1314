/*
 * Drives the account screen of a launched start scene by tapping its buttons, then checks the
 * status text, account_Path.json, the shared state and the session. Sign-in may finish some frames
 * after a tap, so its results are awaited with runUntil. Settings and saved files are prepared
 * before launch(), and a sign-in that should reach the service first waits for demo().auth. The
 * browser flow runs over real HTTP against a small local provider, which redirects to the game and
 * then serves the token.
 */
#include "account/Account_Manager.h"
#include "account/DisplayName.h"
#include "account/GoogleSignInDemo.h"

#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"
#include "platform/net/TestServer.h"
#include "support/StartScene.h"

#include <nlohmann/json.hpp>

using namespace sahm;
using sahm::test::progressOf;

namespace {

// Used both as the signin.webClientId setting and as the token's aud claim, so the token is
// addressed to the client that asked for it.
constexpr const char* clientId = "sahm-test.apps.example";

// Just enough of a Google identity provider for the browser flow: consent, code, token.
class FakeGoogle {
public:
    FakeGoogle() {
        // The answer is read when the request arrives, so a test can change it between launches
        // without building a new provider.
        server.http.Get("/authorize", [this](const httplib::Request& req, httplib::Response& res) {
            std::string target = req.get_param_value("redirect_uri") + "?state=" +
                                 net::urlEncode(req.get_param_value("state"));
            // Text other than "consent" becomes the error code: "access_denied" ends the address
            // with &error=access_denied and no code is sent.
            target += answer == "consent" ? "&code=the-code" : "&error=" + answer;
            res.set_redirect(target);
        });
        server.http.Post("/token", [](const httplib::Request&, httplib::Response& res) {
            auto now = std::chrono::duration_cast<std::chrono::seconds>(clock::now().time_since_epoch()).count();
            nlohmann::json claims = {{"aud", clientId}, {"sub", "google-7"}, {"email", "sara@example.org"},
                                     {"name", "sara LEE jones"}, {"exp", now + 3600}};
            std::string idToken = net::base64UrlEncode(R"({"alg":"RS256"})") + "." +
                                  net::base64UrlEncode(claims.dump()) + ".signature";
            res.set_content(nlohmann::json{{"id_token", idToken}, {"access_token", "a"}, {"expires_in", 3600},
                                           {"refresh_token", "r"}}
                                .dump(),
                            "application/json");
        });
        server.start();
    }

    // Plays the browser: follows the consent redirect back to the game's loopback address.
    signin::BrowserOpener browser() {
        return [](const std::string& url) {
            // The search starts at index 7, past the two slashes of the scheme, so it stops at the
            // slash that begins the path. The text before it names the host; the text from it on
            // is path and query.
            size_t path = url.find('/', std::string("http://").size());
            httplib::Client provider(url.substr(0, path));
            // httplib does not follow redirects by default, which leaves the Location header here
            // to be read and followed by hand.
            auto consent = provider.Get(url.substr(path));
            if (!consent) return false;
            std::string back = consent->get_header_value("Location");
            size_t loopback = back.find('/', std::string("http://").size());
            httplib::Client game(back.substr(0, loopback));
            game.Get(back.substr(loopback));
            return true;
        };
    }

    std::string answer = "consent";
    // Declared after answer, so it is destroyed first and the handler that reads answer goes
    // before the string does.
    sahm::testing::TestServer server;
};

class SignIn : public test::StartScene {
protected:
    GoogleSignInDemo& demo() { return component<GoogleSignInDemo>("Canvas/AccountScreen"); }
    std::string status() { return text("Canvas/AccountScreen/InfoBox/InfoText"); }
    bool statusHas(const std::string& line) { return status().find(line) != std::string::npos; }
    // Gives nothing when the file is missing or cannot be parsed. A signed-out account still
    // counts as stored, so callers use isSignedIn to tell the two apart.
    std::optional<Account> storedAccount() {
        auto text = files::readFile(folder.file("account_Path.json"));
        Account account;
        if (!text || !fromJson(*text, account)) return std::nullopt;
        return account;
    }

    // Opens the registration panel and fills it in, but leaves the submit to the caller. A failed
    // ASSERT here leaves only this helper; the calling test carries on.
    void fillProfile(const std::string& name, const std::string& email) {
        ASSERT_TRUE(tap(std::string(login) + "SigninButton"));
        ASSERT_TRUE(find("Canvas/AccountScreen/RegistrationPanel").activeSelf());
        component<InputField>(std::string(registration) + "NameField").setText(name);
        component<InputField>(std::string(registration) + "EmailField").setText(email);
    }
};

}  // namespace

TEST_F(SignIn, a_local_profile_signs_in_stores_the_account_and_restores_the_backup) {
    // The id is taken from the lower-case address although the form below is given capitals; equal
    // ids show that the address is normalised first.
    const std::string id = authority->idFor("sara@example.org");
    PlayerData backup = progressOf({3, 4});
    // This one counter sets the backup apart from the progress given to the running game, so
    // seeing 5 later shows that the backup was restored.
    backup.levelInfos[1].chabakaInfos[0].TotalCorrectCharacters = 5;
    write("New_Data_Saved/" + id, toJson(backup));
    launch();
    ASSERT_TRUE(runUntil([&] { return demo().auth != nullptr; }));
    state().playerData = progressOf({3, 4});

    fillProfile("sara LEE jones", "Sara@Example.org");
    ASSERT_TRUE(tap(std::string(registration) + "SubmitButton"));
    ASSERT_TRUE(runUntil([&] { return statusHas("Sign In Successful."); })) << status();
    EXPECT_TRUE(statusHas("\nCalling Profile SignIn\nSign In Successful."));

    auto account = storedAccount();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->UserName, "Sara Lee");
    EXPECT_EQ(account->UserEmail, "sara@example.org");
    EXPECT_EQ(account->UserID, id);
    EXPECT_EQ(account->UserImageUrl, "");
    EXPECT_EQ(state().UserID, id);
    EXPECT_TRUE(find("Canvas/AccountScreen/LoginPanel").activeSelf());
    EXPECT_FALSE(find(std::string(login) + "SigninButton").activeSelf());
    auto user = engine->state<GameServices>().session->user();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, id);

    ASSERT_TRUE(runUntil([&] { return state().playerData.levelInfos[1].chabakaInfos[0].TotalCorrectCharacters == 5; }));
}

TEST_F(SignIn, a_refused_profile_only_adds_a_status_line) {
    launch();
    ASSERT_TRUE(runUntil([&] { return demo().auth != nullptr; }));
    const auto before = files::readFile(folder.file("account_Path.json"));
    fillProfile("Sara", "not an address");
    ASSERT_TRUE(tap(std::string(registration) + "SubmitButton"));
    ASSERT_TRUE(runUntil([&] { return statusHas("Error code"); }));
    EXPECT_TRUE(statusHas("\n\nError code = 400 Message = INVALID_EMAIL"));
    EXPECT_EQ(files::readFile(folder.file("account_Path.json")), before);
    EXPECT_TRUE(find("Canvas/AccountScreen/RegistrationPanel").activeSelf());
    EXPECT_FALSE(engine->state<GameServices>().session->user());
}

TEST_F(SignIn, signing_out_stores_the_empty_account_and_empties_the_identity) {
    files::atomicWrite(folder.file("account_Path.json"), toJson(Account{"Sara Lee", "sara@example.org", "u1", ""}));
    launch();
    EXPECT_EQ(state().UserName, "Sara Lee");
    ASSERT_TRUE(tap(std::string(login) + "SignOutButton"));
    EXPECT_TRUE(statusHas("Calling SignOut"));
    // Signing out writes an account with four empty fields instead of deleting the file, and no
    // wait is needed after the tap.
    EXPECT_EQ(files::readFile(folder.file("account_Path.json")),
              "{\"UserName\":\"\",\"UserEmail\":\"\",\"UserID\":\"\",\"UserImageUrl\":\"\"}");
    EXPECT_EQ(state().UserName + state().UserEmail + state().UserID + state().UserImageUrl, "");
    EXPECT_TRUE(find(std::string(login) + "SigninButton").activeSelf());
}

TEST_F(SignIn, a_google_account_goes_through_the_browser_then_the_service) {
    FakeGoogle google;
    settings().set("auth.provider", "hosted");
    settings().set("signin.webClientId", clientId);
    settings().set("signin.authorizationEndpoint", google.server.url("/authorize"));
    settings().set("signin.tokenEndpoint", google.server.url("/token"));
    settings().set("signin.revocationEndpoint", google.server.url("/revoke"));
    // The status line shows the name as Google sent it, while the stored account holds the
    // shortened form. The server_error line is just a beginning, since the search accepts more
    // text after it.
    struct Case {
        std::string answer;
        std::string line;
        bool signedIn;
    } cases[] = {
        {"consent", "\nCalling SignIn\nWelcome: sara LEE jones!\nEmail = sara@example.org\nSign In Successful.", true},
        {"access_denied", "\nCalling SignIn\nCanceled", false},
        {"server_error", "\nCalling SignIn\nGot Error: Error ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Without this, the account and sign-in saved by the consent case could be picked up by
        // the launches that follow.
        std::filesystem::remove(folder.file("account_Path.json"));
        std::filesystem::remove(folder.file("google_signin.json"));
        google.answer = c.answer;
        launch();
        demo().browserOpener = google.browser();
        ASSERT_TRUE(runUntil([&] { return demo().auth != nullptr; }));
        ASSERT_TRUE(tap(std::string(login) + "SigninButton"));
        ASSERT_TRUE(runUntil([&] { return statusHas(c.line); })) << status();
        auto account = storedAccount();
        ASSERT_TRUE(account);
        EXPECT_EQ(isSignedIn(*account), c.signedIn);
        if (c.signedIn) {
            EXPECT_EQ(account->UserName, "Sara Lee");
        }
    }
}

TEST_F(SignIn, without_the_service_the_sign_in_says_so_and_changes_nothing) {
    // With a null argument the service never becomes available, so the wait is for the status
    // text; demo().auth stays null.
    launch([](GameServices& s) { s.authService = std::make_shared<auth::EmbeddedProfileAuth>(nullptr); });
    ASSERT_TRUE(runUntil([&] { return statusHas("UnavailableMissing"); }));
    EXPECT_TRUE(statusHas("Could not resolve all authentication dependencies: UnavailableMissing"));
    EXPECT_FALSE(demo().auth);
    fillProfile("Sara", "sara@example.org");
    ASSERT_TRUE(tap(std::string(registration) + "SubmitButton"));
    EXPECT_TRUE(statusHas("not ready"));
    frames(5);
    EXPECT_FALSE(isSignedIn(*storedAccount()));
}

TEST_F(SignIn, a_player_signed_in_at_an_earlier_run_gets_a_session_without_a_restore) {
    const std::string id = authority->idFor("sara@example.org");
    files::atomicWrite(folder.file("account_Path.json"), toJson(Account{"Sara Lee", "sara@example.org", id, ""}));
    write("New_Data_Saved/" + id, toJson(progressOf({9})));
    launch();
    // Live progress differs from the {9} in the backup, so a restore would be visible in the last
    // comparison.
    state().playerData = progressOf({3, 4});
    auto session = engine->state<GameServices>().session;
    ASSERT_TRUE(runUntil([&] { return session->user().has_value(); }));
    EXPECT_EQ(session->user()->id, id);
    settle();
    frames(3);
    EXPECT_EQ(toJson(state().playerData), toJson(progressOf({3, 4})));
}

TEST(DisplayName, at_most_two_words_each_capitalised) {
    // Case handling goes beyond ASCII: é gains its capital, while Arabic words, having no case,
    // are just cut to two. An empty name falls back on the part of the address before the @, and a
    // blank name without an address gives an empty result.
    struct Case {
        std::string name, email, expected;
    } cases[] = {
        {"sara LEE jones", "", "Sara Lee"},
        {"OMAR", "", "Omar"},
        {"  élodie   DUPONT ", "", "Élodie Dupont"},
        {"سارة أحمد علي", "", "سارة أحمد"},
        {"", "amina.k@example.org", "Amina.k"},
        {"   ", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(normalizeDisplayName(c.name, c.email), c.expected) << c.name;
}

TEST_F(SignIn, a_failure_that_is_no_sign_in_error_says_it_was_unexpected) {
    launch();
    signin::SignInResult failure;
    failure.outcome = signin::SignInResult::Outcome::Failed;
    failure.unexpected = true;
    failure.message = "bad_alloc";
    // Calling the handler directly reaches both failure branches without a provider. An unexpected
    // failure prints its message straight after the prefix; otherwise the status name and a space
    // come first.
    demo().OnAuthenticationFinished(failure);
    EXPECT_TRUE(statusHas("\nGot Unexpected Exception?!?bad_alloc")) << status();
    failure.unexpected = false;
    failure.status = signin::SignInStatusCode::NetworkError;
    failure.message = "offline";
    demo().OnAuthenticationFinished(failure);
    EXPECT_TRUE(statusHas(std::string("\nGot Error: ") + signin::signInStatusName(signin::SignInStatusCode::NetworkError) +
                          " offline"))
        << status();
}
