// The registration panel's local profile against a sahm-db on the LAN: each e-mail held by one device.
#include "account/Account_Manager.h"
#include "account/GoogleSignInDemo.h"

#include "platform/auth/AuthSettings.h"
#include "server/SahmDbProcess.h"
#include "support/StartScene.h"

#include <filesystem>

using namespace sahm;
namespace fs = std::filesystem;

namespace {

// Runs a real server process for each test, on a folder separate from the game's data, so a device
// can change its data folder while the server keeps its profiles.
class LanProfile : public test::StartScene {
protected:
    void SetUp() override {
        StartScene::SetUp();
        ASSERT_TRUE(server.start()) << files::readFile(server.logFile()).value_or("");
        settings().set("auth.provider", "lan");
        settings().set("auth.lanServer", server.url());
    }
    void TearDown() override {
        StartScene::TearDown();
        // The scene is torn down first, so the game is gone before its server stops. A server that
        // is no longer running is not stopped twice.
        if (server.running()) {
            EXPECT_EQ(server.stop(), 0) << files::readFile(server.logFile()).value_or("");
        }
    }

    // A run of the game on the data folder in use, signing in on the LAN server.
    void launchOnLan() {
        // The services are replaced in the launch callback, and the session is built on the same
        // auth service that the screen uses.
        launch([](GameServices& s) {
            s.authService = auth::makeAuthService(settings());
            s.session = std::make_shared<auth::SessionTokenProvider>(s.authService);
            connectSession(s);
        });
        // The form can only be used once the demo has its auth object, which may take some frames.
        ASSERT_TRUE(runUntil([&] { return demo().auth != nullptr; })) << status();
    }

    // Fills the registration panel and waits for the service's answer on the status text.
    void submit(const std::string& name, const std::string& email, const std::string& awaited) {
        // A failed ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_TRUE(tap(std::string(login) + "SigninButton"));
        component<InputField>(std::string(registration) + "NameField").setText(name);
        component<InputField>(std::string(registration) + "EmailField").setText(email);
        ASSERT_TRUE(tap(std::string(registration) + "SubmitButton"));
        ASSERT_TRUE(runUntil([&] { return statusHas(awaited); })) << status();
    }

    GoogleSignInDemo& demo() { return component<GoogleSignInDemo>("Canvas/AccountScreen"); }
    std::string status() { return text("Canvas/AccountScreen/InfoBox/InfoText"); }
    bool statusHas(const std::string& line) { return status().find(line) != std::string::npos; }
    // Reads from the data folder in use, not the fixture's own, so it follows the switch to
    // another device. A missing file and an unreadable one both give nothing.
    std::optional<Account> storedAccount() {
        auto text = files::readFile(files::dataFolder() + "/account_Path.json");
        Account account;
        if (!text || !fromJson(*text, account)) return std::nullopt;
        return account;
    }

    // Declared before the server, which takes its path: members are built in this order and
    // destroyed in reverse, so the folder outlives the process.
    sahm::testing::TempFolder serverFolder{"lan"};
    sahm::testing::SahmDb server{serverFolder.path()};
};

constexpr const char* refusal =
    "\n\nError code = 403 Message = This e-mail's profile belongs to another device: sign in there, "
    "or ask the server's owner to reset it";

}  // namespace

TEST_F(LanProfile, another_device_with_the_same_email_is_refused_until_the_servers_owner_resets_it) {
    ASSERT_NO_FATAL_FAILURE(launchOnLan());
    // The capitals are deliberate: later sign-ins write the address in lower case and must still
    // reach the same profile.
    ASSERT_NO_FATAL_FAILURE(submit("Sara", "Sara@Example.org", "Sign In Successful."));
    auto account = storedAccount();
    ASSERT_TRUE(account);
    const std::string id = account->UserID;
    ASSERT_FALSE(id.empty());
    const std::string secrets = folder.file("lan_profiles.json");
    // Only the owner may read or write the secrets; the mask limits the comparison to the
    // permission bits.
    EXPECT_EQ(fs::status(secrets).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const auto kept = files::readFile(secrets);

    // The same device again, at its next start and through the form: its secret goes along.
    ASSERT_NO_FATAL_FAILURE(launchOnLan());
    auto session = engine->state<GameServices>().session;
    // The session finds its user again without the form being filled in.
    ASSERT_TRUE(runUntil([&] { return session->user().has_value(); }));
    EXPECT_EQ(session->user()->id, id);
    ASSERT_TRUE(tap(std::string(login) + "SignOutButton"));
    ASSERT_NO_FATAL_FAILURE(submit("Sara", "sara@example.org", "Sign In Successful."));
    EXPECT_EQ(storedAccount()->UserID, id);
    // Signing in again must reuse the stored secret, so the file stays identical.
    EXPECT_EQ(files::readFile(secrets), kept);

    // Another device, with a data folder of its own.
    {
        // Creating this folder also makes it the data folder in use, so the next launch starts
        // with no account and no secret.
        test::TempFolder other;
        ASSERT_NO_FATAL_FAILURE(launchOnLan());
        ASSERT_NO_FATAL_FAILURE(submit("Sara", "sara@example.org", "Error code"));
        EXPECT_TRUE(statusHas(refusal)) << status();
        EXPECT_FALSE(isSignedIn(*storedAccount()));
        EXPECT_FALSE(engine->state<GameServices>().session->user());
        // A refused device is left without a secrets file.
        EXPECT_FALSE(files::exists(other.file("lan_profiles.json")));

        // The game ends before its server stops, and the reset command then works on the server's
        // folder while no server is using it.
        engine.reset();
        ASSERT_EQ(server.stop(), 0);
        auto [code, out] = sahm::testing::runToEnd("reset-profile --data " + serverFolder.path() + " sara@example.org");
        ASSERT_EQ(code, 0) << out;
        // The LAN address in the settings is not set again, so the restarted server has to answer
        // at the same one.
        ASSERT_TRUE(server.start());

        ASSERT_NO_FATAL_FAILURE(launchOnLan());
        ASSERT_NO_FATAL_FAILURE(submit("Sara", "sara@example.org", "Sign In Successful."));
        EXPECT_EQ(storedAccount()->UserID, id) << "the profile and its backup stay the player's";
        EXPECT_TRUE(files::exists(other.file("lan_profiles.json")));
        // Ends the game before the closing brace removes the folder it runs on.
        engine.reset();
    }
    // Back to the first device, whose secrets file still holds what it had before the reset.
    files::setDataFolder(folder.path());

    // The first device's secret is the old one now.
    ASSERT_NO_FATAL_FAILURE(launchOnLan());
    ASSERT_TRUE(tap(std::string(login) + "SignOutButton"));
    ASSERT_NO_FATAL_FAILURE(submit("Sara", "sara@example.org", "Error code"));
    EXPECT_TRUE(statusHas(refusal)) << status();
}

TEST_F(LanProfile, the_offline_profile_still_signs_in_on_this_machine_alone) {
    // Overrides the LAN provider chosen in SetUp; the server still runs but this profile does not
    // need it.
    settings().set("auth.provider", "local");
    launch([](GameServices& s) {
        s.authService = auth::makeAuthService(settings());
        s.session = std::make_shared<auth::SessionTokenProvider>(s.authService);
        connectSession(s);
    });
    ASSERT_TRUE(runUntil([&] { return demo().auth != nullptr; })) << status();
    ASSERT_NO_FATAL_FAILURE(submit("Sara", "sara@example.org", "Sign In Successful."));
    const std::string id = storedAccount()->UserID;
    ASSERT_TRUE(tap(std::string(login) + "SignOutButton"));
    // Waits for the whole sequence, because the success line of the first sign-in may still be in
    // the status text and would match at once.
    ASSERT_NO_FATAL_FAILURE(submit("Sara", "sara@example.org", "Calling SignOut\nCalling Profile SignIn\nSign In Successful."));
    EXPECT_EQ(storedAccount()->UserID, id);
    EXPECT_FALSE(files::exists(folder.file("lan_profiles.json")));
}
