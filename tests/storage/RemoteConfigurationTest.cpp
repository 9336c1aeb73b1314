/*
 * Checks how the start scene reacts to the Firebase_Controller node, with the application at
 * version 3. A test writes the node before launching, because the launch triggers the read, then
 * waits for the state to report it loaded or lets everything settle when no load is expected. What
 * the player sees is judged by the FBCP panel and the Updater inside it.
 */
#include "storage/Firebase_Manager.h"

#include "platform/engine/Log.h"
#include "records/FirebaseController.h"
#include "support/StartScene.h"

using namespace sahm;

namespace {

class RemoteConfiguration : public test::StartScene {
protected:
    static std::string configuration(int version) {
        Firebase_Controller config;
        config.Version = version;
        config.Time_To_Delete_winning_Rooms = 45;
        config.Time_To_Delete_abandoned_Rooms = 20;
        config.Delete_Room_if_One_Player = true;
        return toJson(config);
    }
    // True only if the object and all its parents are active, so the Updater counts as hidden
    // whenever FBCP is.
    bool shown(const std::string& path) { return find(path).activeInHierarchy(); }
};

}  // namespace

TEST_F(RemoteConfiguration, the_game_goes_on_unless_the_remote_version_is_newer) {
    // The application is version 3.
    struct Case {
        int remote;
        bool prompt;
    } cases[] = {{2, false}, {3, false}, {4, true}};
    // The prompt needs a strictly newer version: 2 and 3 let the game go on and hide the whole
    // panel, 4 shows it with the Updater.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        write("Firebase_Controller", configuration(c.remote));
        LogCapture log;
        launch();
        ASSERT_TRUE(runUntil([&] { return state().etat_FBC == Persistent::Etat_FBC::Loaded; }));
        EXPECT_EQ(state().FBC.Version, c.remote);
        EXPECT_EQ(state().FBC.Time_To_Delete_winning_Rooms, 45);
        EXPECT_TRUE(state().FBC.Delete_Room_if_One_Player);
        EXPECT_EQ(shown("Canvas/FBCP"), c.prompt);
        EXPECT_EQ(shown("Canvas/FBCP/Updater"), c.prompt);
        ASSERT_EQ(log.count("Firebase_Controller Loaded"), 1u);
        for (const auto& line : log.lines()) {
            if (line.text == "Firebase_Controller Loaded") {
                // This message reports success yet is expected at Error level; logging it at
                // another level fails the test.
                EXPECT_EQ(line.level, LogLevel::Error);
            }
        }
    }
}

TEST_F(RemoteConfiguration, the_update_prompt_opens_the_store_page_or_quits) {
    write("Firebase_Controller", configuration(9));
    launch();
    ASSERT_TRUE(runUntil([&] { return shown("Canvas/FBCP/Updater"); }));

    ASSERT_TRUE(tap("Canvas/FBCP/Updater/Card/UpdateButton"));
    EXPECT_EQ(hostHere.openedLinks(), std::vector<std::string>{settings().getString("links.app")});
    // The update button quits as well as opening the link. The test host merely counts quits, so
    // the game keeps running and the other button can be tapped next, adding a quit but no link.
    EXPECT_EQ(hostHere.quits(), 1);
    ASSERT_TRUE(tap("Canvas/FBCP/Updater/Card/QuitButton"));
    EXPECT_EQ(hostHere.quits(), 2);
    EXPECT_EQ(hostHere.openedLinks().size(), 1u);
}

TEST_F(RemoteConfiguration, without_a_configuration_everything_stays_as_it_was) {
    struct Case {
        const char* what;
        std::string version;
        bool failRead;
        bool stored;
    } cases[] = {
        {"the read fails", "3", true, true},
        {"there is no configuration", "3", false, false},
        {"the application version is not a whole number", "3.1", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Version 9 would bring up the prompt if it were used, so a hidden Updater shows that the
        // stored configuration had no effect.
        write("Firebase_Controller", c.stored ? configuration(9) : "null");
        settings().set("version", c.version);
        if (c.failRead)
            tree->setFaults({{}, [](db::LocalTree::Operation op, const db::Path& path) {
                                 // The fault is limited to reads of this one node, leaving the
                                 // rest of the start and the sign-in working.
                                 return op == db::LocalTree::Operation::Read && path.str() == "/Firebase_Controller";
                             }});
        launch();
        settle();
        frames(5);
        EXPECT_EQ(state().etat_FBC, Persistent::Etat_FBC::Not_Loaded);
        EXPECT_EQ(state().FBC.Version, 0);
        // Unlike after a load that finds no newer version, the panel stays up here, without the
        // Updater.
        EXPECT_TRUE(shown("Canvas/FBCP"));
        EXPECT_FALSE(shown("Canvas/FBCP/Updater"));
        // The player can still sign in and play meanwhile.
        EXPECT_TRUE(tap(std::string(login) + "PlayDirectButton"));
        // Clear the fault so that the following cases fail to load for their own reason.
        tree->setFaults({});
    }
}
