/*
 * Checks what the account screen shows for a stored account, a missing one and a broken one, and
 * how its logo, spinner, store object and panels behave. A test first prepares the account file,
 * settings or clock, then launches the scene, since the launch is what reads them. Pictures come
 * from a local HTTP server whose handler records each request, so downloads are awaited by running
 * frames until a condition holds. The last tests drive the hiding components and the panel switch
 * directly.
 */
#include "account/Account_Manager.h"
#include "account/HideIf.h"
#include "account/HideIfConnected.h"
#include "account/HideIfNoConnected.h"
#include "account/UIManager.h"
#include "extras/Spinners.h"

#include "platform/engine/Log.h"
#include "platform/net/TestServer.h"
#include "platform/shaper/Shaper.h"
#include "support/Png.h"
#include "support/StartScene.h"

#include <atomic>

using namespace sahm;

namespace {

// Start scene with a picture server of its own. The counter is atomic because the server answers
// outside the test's thread.
class AccountScreen : public test::StartScene {
protected:
    void SetUp() override {
        StartScene::SetUp();
        // The captured group leaves out the leading slash: a request for /sara.png is recorded as
        // "sara.png".
        pictures.http.Get(R"(/(.*\.png))", [this](const httplib::Request& req, httplib::Response& res) {
            ++downloads;
            lastPicture = req.matches[1];
            res.set_content(test::sandPng(4, 3), "image/png");
        });
        pictures.start();
        // Accounts without a photo link fall back to this address, so the default picture is also
        // served locally and can be counted.
        settings().set("links.defaultPlayerPicture", pictures.url("/default.png"));
    }

    // Must run before launch to have an effect. An empty photo stands for an account without a
    // picture link.
    void storeAccount(const std::string& name, const std::string& email, const std::string& photo = "") {
        Account account{name, email, "uid-42", photo};
        files::atomicWrite(folder.file("account_Path.json"), toJson(account));
    }

    // Looks at the whole hierarchy, so an active button under a hidden parent counts as not shown.
    bool shown(const std::string& name) { return find(std::string(login) + name).activeInHierarchy(); }
    Account_Manager& manager() { return component<Account_Manager>("Canvas/AccountScreen"); }
    Image& logo() { return component<Image>(std::string(login) + "User_Logo"); }

    sahm::testing::TestServer pictures;
    std::atomic<int> downloads{0};
    std::string lastPicture;
};

}  // namespace

TEST_F(AccountScreen, a_first_start_writes_the_empty_account_and_shows_the_disconnected_view) {
    for (const char* test : {"No", "Yes"}) {
        SCOPED_TRACE(test);
        // The launch writes this file, so the second round needs it removed to be a first start
        // again.
        std::filesystem::remove(folder.file("account_Path.json"));
        settings().set("test", test);
        launch();
        EXPECT_EQ(files::readFile(folder.file("account_Path.json")),
                  "{\"UserName\":\"\",\"UserEmail\":\"\",\"UserID\":\"\",\"UserImageUrl\":\"\"}");
        EXPECT_EQ(text(std::string(login) + "Hello"), "");
        EXPECT_FALSE(manager().Hello_anim->enabled());
        EXPECT_TRUE(shown("SigninButton"));
        EXPECT_TRUE(shown("PlayDirectButton"));
        // Without an account, the play button depends on the test switch alone: hidden for "No",
        // shown for "Yes".
        EXPECT_EQ(shown("PlayButton"), std::string(test) == "Yes");
        EXPECT_EQ(logo().spriteName(), "account/disconnected");
        EXPECT_EQ(logo().color, Color::black());
        EXPECT_FALSE(state().GameIsReady);
        EXPECT_EQ(state().FBCP.get(), &find("Canvas/FBCP"));
        EXPECT_EQ(state().DSP.get(), &find("Canvas/DSP"));
    }
}

TEST_F(AccountScreen, a_stored_account_with_name_and_email_shows_the_connected_view_and_the_picture) {
    storeAccount("Sara Lee", "sara@example.org", pictures.url("/sara.png"));
    launch();
    EXPECT_EQ(text(std::string(login) + "Hello"), "Sara Lee" + Account_Manager::welcome);
    EXPECT_TRUE(manager().Hello_anim->enabled());
    EXPECT_FALSE(shown("SigninButton"));
    EXPECT_TRUE(shown("PlayButton"));
    EXPECT_TRUE(shown("PlayDirectButton"));
    EXPECT_EQ(state().UserName, "Sara Lee");
    EXPECT_EQ(state().UserEmail, "sara@example.org");
    EXPECT_EQ(state().UserID, "uid-42");

    // The placeholder (already white, its colours its own) gives way to the download.
    ASSERT_TRUE(runUntil([&] { return logo().spriteName() == "account/photo"; }));
    EXPECT_EQ(logo().color, Color::white());
    EXPECT_EQ(lastPicture, "sara.png");
    ASSERT_TRUE(logo().sprite);
    // 4 by 3 is the size the picture server sends, which shows that the sprite holds the
    // downloaded image.
    EXPECT_EQ(logo().sprite->width, 4);
    EXPECT_EQ(logo().sprite->height, 3);
    EXPECT_EQ(state().My_Logo, logo().sprite);
}

TEST_F(AccountScreen, what_the_view_shows_follows_the_stored_account_and_the_test_switch) {
    // A connected view needs both name and e-mail: "Omar" without an e-mail stays signed out and
    // asks for no picture. Once connected, an empty photo link asks for default.png, unless the
    // test switch is "Yes".
    struct Case {
        const char* what;
        std::string name, email, photo, test;
        bool connected;
        std::string picture;  // the picture asked for; empty: none
    } cases[] = {
        {"a name without an e-mail", "Omar", "", "", "No", false, ""},
        {"no photo link: the default picture", "Omar", "omar@example.org", "", "No", true, "default.png"},
        {"a test build downloads nothing", "Omar", "omar@example.org", "", "Yes", true, ""},
        {"an Arabic name is shaped", "سارة", "sara@example.org", "", "No", true, "default.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeAccount(c.name, c.email, c.photo);
        settings().set("test", c.test);
        // The server lives through all the cases, so what the previous case recorded is cleared
        // before the next launch.
        downloads = 0;
        lastPicture.clear();
        launch();
        EXPECT_EQ(!shown("SigninButton"), c.connected);
        if (c.connected) {
            // The expected text goes through the same shaping as the screen's, so the Arabic name
            // is compared in its shaped form.
            EXPECT_EQ(text(std::string(login) + "Hello"), shape(c.name) + Account_Manager::welcome);
        }
        frames(20);
        if (!c.picture.empty()) {
            ASSERT_TRUE(runUntil([&] { return downloads > 0; }));
        }
        // Leaves time for an unwanted request to reach the server; without the pause, a case that
        // expects no picture could pass too early.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        frames(5);
        EXPECT_EQ(lastPicture, c.picture);
    }
}

TEST_F(AccountScreen, a_picture_that_does_not_arrive_leaves_the_logo_as_it_was) {
    storeAccount("Sara Lee", "sara@example.org", sahm::testing::closedAddress() + "gone.png");
    // Capturing starts before the launch so that the failure message cannot be missed.
    LogCapture log;
    launch();
    ASSERT_TRUE(runUntil([&] { return log.contains("could not be downloaded"); }));
    frames(3);
    // The account is connected, yet the logo keeps the disconnected sprite because no picture
    // replaced it.
    EXPECT_EQ(logo().spriteName(), "account/disconnected");
    EXPECT_FALSE(state().My_Logo);
}

TEST_F(AccountScreen, a_spinner_turns_over_the_picture_until_it_arrives_and_stops_when_it_cannot_come) {
    // A picture held back until the test lets it go (ten seconds at most).
    sahm::testing::TestServer slow;
    // Shared with the server's thread, which holds its answer until the test sets this.
    std::atomic<bool> release{false};
    slow.http.Get("/slow/sara", [&](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 1000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content(test::sandPng(4, 3), "image/png");
    });
    slow.start();
    const std::string spinnerPath = std::string(login) + "User_Logo/Spinner";

    storeAccount("Sara Lee", "sara@example.org", slow.url("/slow/sara"));
    launch();
    GameObject& spinner = find(spinnerPath);
    RawImage& photo = component<RawImage>(std::string(login) + "User_Logo/Photo");
    frames(2);
    ASSERT_TRUE(spinner.activeInHierarchy());
    EXPECT_EQ(spinner.GetComponent<rotateetwo>()->parentt.get(), &photo);
    // The angle is sampled once and compared three frames later: any change proves that the
    // spinner turns while the answer is held back.
    const float angle = spinner.transform.localRotation;
    frames(3);
    EXPECT_NE(spinner.transform.localRotation, angle);
    EXPECT_FALSE(photo.texture);
    EXPECT_EQ(photo.color.a, 0);  // an empty raw image would draw a plain square
    release = true;
    ASSERT_TRUE(runUntil([&] { return logo().spriteName() == "account/photo"; }));
    // One more frame lets the spinner react to the picture that has just arrived.
    frames(1);
    EXPECT_FALSE(spinner.activeSelf());
    EXPECT_EQ(photo.texture, logo().sprite);
    EXPECT_EQ(photo.color, Color::white());

    // A failed download shows the drawn player, in its own colours, and no spinner.
    storeAccount("Sara Lee", "sara@example.org", sahm::testing::closedAddress() + "gone.png");
    LogCapture log;
    launch();
    ASSERT_TRUE(runUntil([&] { return log.contains("could not be downloaded"); }));
    frames(2);
    // Objects are looked up again by path, since the references taken above belong to the first
    // launch.
    EXPECT_FALSE(find(spinnerPath).activeSelf());
    EXPECT_EQ(logo().spriteName(), "account/disconnected");
    EXPECT_EQ(logo().color, Color::white());
    EXPECT_FALSE(component<RawImage>(std::string(login) + "User_Logo/Photo").texture);
}

TEST_F(AccountScreen, the_store_object_shows_from_week_29_on) {
    // Counting weeks from Sunday with 1 January in week 1, 14 July 2024 is a Sunday and day 196,
    // which opens week 29, while 13 July still closes week 28. The other two cases are the ends of
    // the year: 31 December shows the object, 1 January hides it.
    struct Case {
        int month, day;
        bool shown;
    } cases[] = {{7, 13, false}, {7, 14, true}, {12, 31, true}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day));
        // Noon keeps the calendar day the same in time zones up to eleven hours from UTC.
        clock->setUtc(2024, c.month, c.day, 12);
        launch();
        EXPECT_EQ(find(std::string(login) + "Store").activeSelf(), c.shown);
    }
}

TEST_F(AccountScreen, an_account_file_that_cannot_be_written_still_gives_a_view) {
    files::atomicWrite(folder.file("plain"), "a file where the data folder would go");
    // No folder can be created beneath a regular file, so the write fails whatever rights the user
    // running the test has.
    files::setDataFolder(folder.file("plain") + "/inside");
    LogCapture log;
    launch();
    EXPECT_TRUE(log.contains("the account could not be saved"));
    EXPECT_TRUE(shown("SigninButton"));
    // The data folder is a global setting, so it is put back before the fixture is torn down.
    files::setDataFolder(folder.path());
}

// A missing file is replaced by an empty account, but an unreadable one is left byte for byte as
// found. The text here breaks off inside a string, so it cannot parse.
TEST_F(AccountScreen, a_broken_account_file_reads_as_signed_out_and_stays_until_a_sign_in) {
    files::atomicWrite(folder.file("account_Path.json"), "{\"UserName\": \"Sa");
    launch();
    EXPECT_TRUE(shown("SigninButton"));
    EXPECT_EQ(files::readFile(folder.file("account_Path.json")), "{\"UserName\": \"Sa");
}

TEST_F(AccountScreen, hiding_components_act_on_their_build_and_way_of_playing) {
    launch();
    // Tries one component on a fresh object: two frames let it act, then the active flag is read
    // before the object is destroyed. The last frame lets the destruction finish before the next
    // probe.
    auto hides = [&](auto&& add) {
        GameObject& object = engine->create("Probe");
        add(object);
        frames(2);
        bool hidden = !object.activeSelf();
        Destroy(object);
        frames(1);
        return hidden;
    };
    using P = Persistent;
    // HideIf spares only the Google Android row. The other two components are opposites in this
    // table: HideIfConnected hides in the rows with internet, HideIfNoConnected in the one
    // without.
    struct Case {
        const char* what;
        P::Store store;
        P::AdsType adsType;
        P::Play_Method method;
        bool hideIf, hideIfConnected, hideIfNoConnected;
    } cases[] = {
        {"Google Android, without internet", P::Store::Google, P::AdsType::Android, P::Play_Method::Without_Internet,
         false, false, true},
        {"Samsung, with internet", P::Store::Samsung, P::AdsType::Android, P::Play_Method::With_Internet, true, true,
         false},
        {"iOS", P::Store::Google, P::AdsType::Ios, P::Play_Method::With_Internet, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is set before the probes are created, so the components find it when they
        // start.
        state().store = c.store;
        state().adsType = c.adsType;
        state().play_Method = c.method;
        EXPECT_EQ(hides([](GameObject& o) { o.AddComponent<HideIf>(); }), c.hideIf);
        EXPECT_EQ(hides([](GameObject& o) { o.AddComponent<HideIfConnected>(); }), c.hideIfConnected);
        EXPECT_EQ(hides([](GameObject& o) { o.AddComponent<HideIfNoConnected>(); }), c.hideIfNoConnected);
    }
}

TEST_F(AccountScreen, the_first_ui_manager_stays_the_instance_and_switches_the_panels) {
    launch();
    UIManager* first = UIManager::Instance(*engine);
    ASSERT_EQ(first, &component<UIManager>("Canvas/AccountScreen"));
    GameObject& other = engine->create("Other");
    other.AddComponent<UIManager>();
    // Gives the second manager a frame in which it could have taken over the instance.
    frames(1);
    EXPECT_EQ(UIManager::Instance(*engine), first);

    // Opening either panel must also close the other, so both flags are checked after each call.
    first->OpenRegistrationPanel();
    EXPECT_TRUE(find("Canvas/AccountScreen/RegistrationPanel").activeSelf());
    EXPECT_FALSE(find("Canvas/AccountScreen/LoginPanel").activeSelf());
    first->OpenLoginPanel();
    EXPECT_FALSE(find("Canvas/AccountScreen/RegistrationPanel").activeSelf());
    EXPECT_TRUE(find("Canvas/AccountScreen/LoginPanel").activeSelf());
}
