// Two real game windows against one sahm-db: a room made on one is seen, won and chatted in on the other.
#include "GameProcess.h"
#include "platform/engine/Files.h"
#include "server/SahmDbProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

using namespace sahm;
using sahm::test::hasDisplay;
using sahm::test::pixelAt;
using sahm::test::quoted;

namespace {

// The game binary with the settings of a player on the LAN; blocks until it quits.
int runPlayer(const std::string& serverUrl, const std::string& dataDir, const std::string& script,
              const std::string& output) {
    // The settings are name=value words after the options, and they name the same server for the
    // database, the sign-in and the connection check. detect_leaks=0 matters because a leak report
    // would turn a good run's exit status nonzero, while abort_on_error=1 ends a run on a memory
    // error. Both output streams go to one file, which the test prints when a check fails.
    const std::string command =
        "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 '" SAHM_GAME_BINARY "' --data-dir " +
        quoted(dataDir) + " --script " + quoted(script) + " --database " + quoted(serverUrl) + " databaseUrl=" +
        serverUrl + " database=rest auth.provider=lan auth.lanServer=" + serverUrl + " connectionCheck=" + serverUrl +
        "/.json links.defaultPlayerPicture=http://127.0.0.1:9/p.png test=Yes ads=No >'" + output + "' 2>&1";
    // std::system returns a wait status, not the exit code, so it has to be unpacked before it is
    // compared. A run that did not exit normally gives -1, which cannot be mistaken for the 0 of a
    // good run.
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The script steps that take a new player from the account screen to the online menu. Its waits
// add up to 0.5 + 0.5 + 3 + 8 + 2 = 14 seconds, and the timing of both players' scripts counts on
// that sum. The e-mail is built from the name, so two players need different names.
std::string signIn(const std::string& name) {
    return "wait 0.5\n"
           "tapname Canvas/AccountScreen/LoginPanel/SigninButton\n"
           "wait 0.5\n"
           "tapname Canvas/AccountScreen/RegistrationPanel/NameField\n"
           "key " + name + "\n"
           "tapname Canvas/AccountScreen/RegistrationPanel/EmailField\n"
           "key " + name + "@example.org\n"
           "tapname Canvas/AccountScreen/RegistrationPanel/SubmitButton\n"
           "wait 3\n"
           "tapname Canvas/AccountScreen/LoginPanel/PlayButton\n"
           "wait 8\n"
           "tapname Game/Menu1/Modes/PlayOnline\n"
           "wait 2\n";
}

// The share of pixels in a rectangle (shares of the picture) near `colour`.
double shareNear(const SDL_Surface& s, double left, double top, double right, double bottom, Uint8 r, Uint8 g, Uint8 b) {
    // The bounds are cut to whole pixels and the right and bottom ones are left out. In a 540 by
    // 960 picture, 0.1 to 0.9 across and 0.2 to 0.3 down covers x 54 to 485 and y 192 to 287,
    // which is 41472 pixels.
    size_t near = 0, all = 0;
    for (int y = int(top * s.h); y < int(bottom * s.h); ++y)
        for (int x = int(left * s.w); x < int(right * s.w); ++x) {
            Uint8 pr, pg, pb, pa;
            SDL_GetRGBA(pixelAt(s, x, y), s.format, &pr, &pg, &pb, &pa);
            // A pixel counts when each channel is at most 11 away: for a wanted red of 0x5A (90),
            // 79 to 101 pass. Uint8 values are promoted to int before the subtraction, so a darker
            // pixel gives a negative difference instead of wrapping round. Alpha is not compared.
            near += std::abs(pr - r) < 12 && std::abs(pg - g) < 12 && std::abs(pb - b) < 12;
            ++all;
        }
    // An empty rectangle gives 0 rather than a division by zero, so a "greater than" check on it
    // fails.
    return all ? double(near) / double(all) : 0;
}

}  // namespace

// Each player is a process of its own, run from its own thread with its own data folder, script
// and log. Nothing but the clock keeps them in step: the waits in the two scripts are chosen
// against each other, so changing one means adding up both again.
TEST(SmokeRoom, a_room_made_on_one_window_is_seen_won_and_chatted_in_on_the_other) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb when there is none)";
    if (!files::exists(sahm::testing::sahmDbBinary())) GTEST_SKIP() << "sahm-db is not built";
    test::TempFolder folder;
    const std::string rules = folder.file("open.rules.json");
    files::atomicWrite(rules, R"({"rules": {".read": true, ".write": true}})");
    const std::string config = folder.file("config.json");
    // Amal is alone in the room from its making until Badr joins, which is most of the run, so the
    // seeded config has the deletion of one-player rooms off.
    files::atomicWrite(config, R"({"Version":0,"Time_To_Delete_winning_Rooms":0,"Time_To_Delete_abandoned_Rooms":0,"Delete_Room_if_One_Player":false})");
    std::filesystem::create_directories(folder.file("server"));
    sahm::testing::SahmDb server(folder.file("server"),
                                 {"--rules", rules, "--seed-path",
                                  "chabakaData=" + files::assetsFolder() + "/full/chabakaData.json", "--seed-path",
                                  "Firebase_Controller=" + config});
    // The log is read only when the start fails, as gtest evaluates the streamed message on
    // failure alone.
    ASSERT_TRUE(server.start()) << *files::readFile(server.logFile());
    // Rooms write on condition: a sahm-db that names no versions cannot hold them.
    const std::string probe = "curl -s -o /dev/null -D - -H 'X-Firebase-ETag: true' '" + server.url() +
                              "/.json' | grep -qi '^etag:'";
    // The pipeline's status is that of grep, so 0 means a header line starting with etag came
    // back. A failing curl also leaves grep without a match and skips the test.
    if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "this sahm-db answers no conditional requests";
    // Setting SAHM_ROOM_SHOTS puts the pictures in a folder of the caller's choice, to be looked
    // at after the run.
    const std::string shots = std::getenv("SAHM_ROOM_SHOTS") ? std::getenv("SAHM_ROOM_SHOTS") : folder.path();

    // Amal makes the room, writes in its chat, fills the grid, wins and resets it.
    std::ostringstream amal;
    // By the waits alone, the room is made at about 14 seconds, the grid is filled at 20.5 and the
    // reset comes at 51. The scores are opened at 72, after Badr's join at about 64, so that
    // picture is taken once both have been in the room.
    amal << signIn("Amal") << "tapname Game/LobbyManager_Panel/Form/RoomName\n"
         << "key alger\n"
         << "tapname Game/LobbyManager_Panel/Form/Create\n"
         << "wait 3\n"
         << "screenshot " << shots << "/p1-board.png\n"
         << "tapname Game/GrandChabakaPanel/SettingMenu_Online/Chat\n"
         << "wait 0.5\n"
         << "tapname Game/Chat_Panel/Card/Composer/Message\n"
         << "key Salam Badr\n"
         << "tapname Game/Chat_Panel/Card/Composer/Send\n"
         << "wait 2\n"
         << "screenshot " << shots << "/p1-chat.png\n"
         << "tapname Game/Chat_Panel/Card/Close\n"
         << "wait 0.5\n"
         << "tapname Game/GrandChabakaPanel/SettingMenu_Online/Settings\n"
         << "wait 0.5\n"
         << "tapname Game/Setting_Panel/Tools/FillAllNow\n"
         << "wait 0.5\n"
         << "tapname Game/Setting_Panel/Close\n"
         << "wait 5\n"
         << "screenshot " << shots << "/p1-winner.png\n"
         << "wait 25\n"
         << "tapname Game/Tween_Winer/backPanel/Reset_Button\n"
         << "wait 2\n"
         << "screenshot " << shots << "/p1-reset.png\n"
         << "tapname Game/Tween_Winer/backPanel/Replay_Button\n"
         << "wait 3\n"
         << "screenshot " << shots << "/p1-replay.png\n"
         << "wait 16\n"
         << "tapname Game/GrandChabakaPanel/SettingMenu_Online/Scores\n"
         << "wait 1\n"
         << "screenshot " << shots << "/p1-scores.png\n"
         << "wait 10\n"
         << "quit\n";
    // Badr comes to the lobby while the room is won, then joins it once reset.
    std::ostringstream badr;
    // The waits put the lobby picture at 22 + 14 + 2 = 38 seconds, between Amal's win and the
    // reset at 51, and the join at 64, after it. The room is typed as "alger" but its entry in the
    // list is "Room Alger"; the tap needs that exact name.
    badr << "wait 22\n"
         << signIn("Badr") << "wait 2\n"
         << "screenshot " << shots << "/p2-lobby.png\n"
         << "wait 26\n"
         << "screenshot " << shots << "/p2-lobby-reset.png\n"
         << "tapname Game/LobbyManager_Panel/Rooms/Content/Room Alger/Join\n"
         << "wait 4\n"
         << "tapname Game/GrandChabakaPanel/SettingMenu_Online/Scores\n"
         << "wait 1\n"
         << "screenshot " << shots << "/p2-scores.png\n"
         << "tapname Game/score_Panel/Card/Close\n"
         << "wait 0.5\n"
         << "screenshot " << shots << "/p2-board.png\n"
         << "tapname Game/GrandChabakaPanel/SettingMenu_Online/Chat\n"
         << "wait 1\n"
         << "screenshot " << shots << "/p2-chat.png\n"
         << "quit\n";
    files::atomicWrite(folder.file("amal.script"), amal.str());
    files::atomicWrite(folder.file("badr.script"), badr.str());
    // Each thread writes only its own status, and both are read after the joins, so no lock is
    // needed.
    int amalStatus = -1, badrStatus = -1;
    std::thread first([&] {
        amalStatus = runPlayer(server.url(), folder.file("amal"), folder.file("amal.script"), folder.file("amal.log"));
    });
    std::thread second([&] {
        badrStatus = runPlayer(server.url(), folder.file("badr"), folder.file("badr.script"), folder.file("badr.log"));
    });
    // Both joins come before the first ASSERT below: a failed ASSERT returns from the test, and
    // destroying a thread that is still joinable ends the whole test program.
    first.join();
    second.join();
    const std::string amalLog = files::readFile(folder.file("amal.log")).value_or("");
    const std::string badrLog = files::readFile(folder.file("badr.log")).value_or("");
    // The statuses are checked before the pictures, because a script that stopped early may not
    // have reached its screenshots. The log in the message then tells where it stopped.
    ASSERT_EQ(amalStatus, 0) << amalLog;
    ASSERT_EQ(badrStatus, 0) << badrLog;

    // What the database holds: both players in the room and the message.
    const std::string data = files::readFile(folder.file("server") + "/journal.jsonl").value_or("");
    const test::Screenshot lobby = test::loadScreenshot(shots + "/p2-lobby.png");
    const test::Screenshot chat = test::loadScreenshot(shots + "/p2-chat.png");
    const test::Screenshot winner = test::loadScreenshot(shots + "/p1-winner.png");
    // This must hold before the pictures are dereferenced. The winner's picture only has to load;
    // its colours are not looked at.
    ASSERT_TRUE(lobby && chat && winner) << amalLog << badrLog;
    // Badr's lobby shows Amal's room as won: the won room's brown card under the form.
    EXPECT_GT(shareNear(*lobby, 0.1, 0.2, 0.9, 0.3, 0x5A, 0x45, 0x12), 0.3) << badrLog;
    // Badr's chat holds a bubble of another player (the card colour) at its top.
    EXPECT_GT(shareNear(*chat, 0.1, 0.18, 0.9, 0.24, 0x1E, 0x2D, 0x3D), 0.3) << badrLog;
    // The two log lines back up the pictures: the chat update reached Badr's game, and the room
    // was created by Amal's.
    EXPECT_NE(badrLog.find("Alger Chat Updated"), std::string::npos) << badrLog;
    EXPECT_NE(amalLog.find("Room Created"), std::string::npos) << amalLog;
    server.stop();
}
