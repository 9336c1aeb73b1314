/*
 * Plays the start scene as a user would, by tapping buttons and filling fields, and checks both
 * its geometry and its data path. The layout tests switch panels on, lay them out and compare
 * world rectangles with the canvas. The two playthroughs sign in, reach the game, record a grid
 * result and poll the database until the saved count comes back, first from a local file and then
 * from a real server process. Each test calls launch() before it touches the scene, and the
 * services handed over there decide which database the game talks to.
 */
#include "scenes/PersistentScene.h"

#include "account/UIManager.h"
#include "extras/Spinners.h"
#include "platform/ui/Media.h"
#include "flow/Demarage.h"
#include "platform/engine/Log.h"
#include "platform/net/TestServer.h"
#include "platform/ui/Layout.h"
#include "records/FirebaseController.h"
#include "server/SahmDbProcess.h"
#include "storage/DataSaved_Loader.h"
#include "support/StartScene.h"

using namespace sahm;
using sahm::test::catalogueOf;
using sahm::test::progressOf;

namespace {

// The helpers that use ASSERT return void, as GoogleTest requires. A fatal failure inside one ends
// that helper and not the calling test, so callers that depend on the outcome wrap it in
// ASSERT_NO_FATAL_FAILURE.
class PersistentScene : public test::StartScene {
protected:
    // The comparisons are strict, so rectangles that merely share an edge do not overlap: with x 0
    // and width 100 beside x 100, the test 100 < 0 + 100 is false.
    bool overlap(const Rect& a, const Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }

    // The buttons and fields a player can reach on a panel, laid out.
    std::vector<GameObject*> controls(const std::string& panel) {
        // Layout runs first because callers read worldRect from the returned objects, and a panel
        // switched on or a canvas resized just before would otherwise still show old rectangles.
        ui::layout(*engine);
        std::vector<GameObject*> found;
        for (Button* b : find(panel).GetComponentsInChildren<Button>()) found.push_back(&b->gameObject());
        for (InputField* f : find(panel).GetComponentsInChildren<InputField>()) found.push_back(&f->gameObject());
        return found;
    }

    // Every control of a panel inside the canvas, big enough for a finger, none over another.
    void expectControlsFit(const char* what, const std::string& root, Vec2 canvas) {
        SCOPED_TRACE(what);
        auto reachable = controls(root);
        // An empty list would skip the loop below and let a wrong path or a hidden panel pass
        // unnoticed.
        ASSERT_FALSE(reachable.empty());
        for (size_t i = 0; i < reachable.size(); ++i) {
            const Rect& r = reachable[i]->transform.worldRect;
            const std::string& name = reachable[i]->name;
            EXPECT_GE(r.x, 0) << name;
            EXPECT_GE(r.y, 0) << name;
            EXPECT_LE(r.x + r.width, canvas.x) << name;
            EXPECT_LE(r.y + r.height, canvas.y) << name;
            EXPECT_GE(r.height, 90) << name << " is too small for a finger";
            // Starting at i + 1 compares each pair once and no control with itself: three controls
            // give 0-1, 0-2 and 1-2.
            for (size_t j = i + 1; j < reachable.size(); ++j)
                EXPECT_FALSE(overlap(r, reachable[j]->transform.worldRect)) << name << " covers " << reachable[j]->name;
        }
    }

    // Signs in on the registration panel, then plays with internet until the game scene.
    void signInAndPlay(const std::string& name, const std::string& email) {
        ASSERT_TRUE(tap(std::string(login) + "SigninButton"));
        component<InputField>(std::string(registration) + "NameField").setText(name);
        component<InputField>(std::string(registration) + "EmailField").setText(email);
        ASSERT_TRUE(tap(std::string(registration) + "SubmitButton"));
        // On a busy machine the authentication service may still be starting:
        // the screen then asks to try again, and so does the player.
        int frames = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                // Success is judged from the name and e-mail held in the game's state, not from
                // what the panel displays.
                if (isSignedIn(Account{state().UserName, state().UserEmail, "", ""})) return true;
                // The counter advances once per unsuccessful poll, so the message is looked at on
                // polls 60, 120 and so on. That leaves a resubmitted form time to be answered
                // before it is sent again.
                if (++frames % 60 == 0 && text("Canvas/AccountScreen/InfoBox/InfoText").find("try again") != std::string::npos)
                    tap(std::string(registration) + "SubmitButton");
                return false;
            },
            std::chrono::seconds(30)))
            << text("Canvas/AccountScreen/InfoBox/InfoText");
        ASSERT_TRUE(tap(std::string(login) + "PlayButton"));
        ASSERT_TRUE(runUntil([&] { return inGame(); }, std::chrono::seconds(20)))
            << text(std::string(loadingPanel) + "Info");
    }

    // Stands in for playing a grid: writes its result straight into the player's data, then saves.
    // The save takes no arguments, so the counts and the current level and grid must be in place
    // before it. Indexes count from zero: leaveGrid(1, 3, 2) records 2 correct characters out of 4
    // for grid 3 of level 1, and both entries must already exist.
    void leaveGrid(int level, int grid, int correct) {
        state().playerData.levelInfos[level].chabakaInfos[grid].TotalCharacters = 4;
        state().playerData.levelInfos[level].chabakaInfos[grid].TotalCorrectCharacters = correct;
        Demarage::shared(*engine).LevelNumber = level;
        Demarage::shared(*engine).ChabakaNumber = grid;
        state().Save_One_DataSaved_In_Firebase();
    }
};

}  // namespace

TEST_F(PersistentScene, every_control_fits_the_portrait_canvas_without_covering_another) {
    launch();
    find(std::string(login) + "Store").SetActive(true);
    frames(150);  // the sibling apps pop in one after the other
    // Each check gathers controls under one root, so panels left open by earlier steps under other
    // roots are not compared with the one being measured.
    auto check = [&](const char* what, const std::string& root) { expectControlsFit(what, root, ui::kCanvasSize); };
    check("the login panel with the sibling apps", "Canvas/AccountScreen");
    component<UIManager>("Canvas/AccountScreen").OpenRegistrationPanel();
    // The root is still the whole account screen, so any login control gathered along with the
    // registration panel has to fit beside it too.
    check("the registration panel", "Canvas/AccountScreen");
    find("Canvas/FBCP").SetActive(true);
    find("Canvas/FBCP/Updater").SetActive(true);
    check("the update prompt", "Canvas/FBCP/Updater");
    find("Canvas/DSP").SetActive(true);
    find("Canvas/DSP/Loading_Panel/RetryButton").SetActive(true);
    check("the loading panel", "Canvas/DSP");
    find("Canvas/RestorePanel").SetActive(true);
    check("the restore panel", "Canvas/RestorePanel");
}

TEST_F(PersistentScene, a_landscape_canvas_is_covered_by_the_ground_and_the_panels_and_keeps_their_controls_apart) {
    launch();
    // Keeps the height at 1920 and widens to 16:9, which gives about 3413 by 1920.
    const Vec2 canvas{1920.0f * 16 / 9, 1920};
    ui::setCanvasSize(*engine, canvas);
    find(std::string(login) + "Store").SetActive(true);
    frames(150);
    for (const char* layer : {"Canvas/Background", "Canvas/AccountScreen/RegistrationPanel", "Canvas/FBCP/Updater",
                              "Canvas/DSP/Loading_Panel", "Canvas/RestorePanel"}) {
        // Walks from the layer up to its topmost parent, switching each one on, so that no
        // inactive ancestor keeps the layer out of the layout.
        for (GameObject* o = &find(layer); o; o = o->parent()) o->SetActive(true);
        ui::layout(*engine);
        const Rect r = find(layer).transform.worldRect;
        // A tolerance of one unit absorbs floating-point rounding; the canvas width itself is not
        // a whole number.
        EXPECT_NEAR(r.x, 0, 1) << layer;
        EXPECT_NEAR(r.width, canvas.x, 1) << layer;
        EXPECT_NEAR(r.height, canvas.y, 1) << layer;
    }
    // The loop left all these layers on. The registration panel sits under the account screen, so
    // its controls would be gathered with the login panel's in the last check.
    find("Canvas/AccountScreen/RegistrationPanel").SetActive(false);
    find("Canvas/FBCP").SetActive(false);
    find("Canvas/DSP").SetActive(false);
    find("Canvas/RestorePanel").SetActive(false);
    expectControlsFit("the login panel with the sibling apps", "Canvas/AccountScreen", canvas);
}

TEST_F(PersistentScene, the_start_scene_runs_offline_on_its_own_database_from_sign_in_to_the_game) {
    launch([&](GameServices& s) { s = localGameServices(settings(), folder.file("embedded.json")); });
    // The seeded configuration carries the game's own version: the loader strip goes away.
    ASSERT_TRUE(runUntil([&] { return !find("Canvas/FBCP").activeSelf(); }));
    EXPECT_EQ(state().etat_FBC, Persistent::Etat_FBC::Loaded);

    // Without this wrapper a failed sign-in would end only the helper, and the test would go on
    // with an empty user id.
    ASSERT_NO_FATAL_FAILURE(signInAndPlay("Amina", "amina@example.org"));
    const std::string id = state().UserID;
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(toJson(state().chabakaData), toJson(catalogueOf({3, 4})));
    EXPECT_TRUE(files::exists(folder.file("chabakaData.json")));

    leaveGrid(1, 3, 2);
    auto database = state().database;
    std::optional<PlayerData> backup;
    // Each unsuccessful poll asks the database again, and the callback leaves its answer in backup
    // for a later poll to judge. An answer that predates the save holds another count and just
    // leads to one more round.
    ASSERT_TRUE(runUntil([&] {
        if (backup && backup->levelInfos[1].chabakaInfos[3].TotalCorrectCharacters == 2) return true;
        database->at("New_Data_Saved").child(id).get([&](const db::ReadResult& r) {
            PlayerData read;
            // A failed read, a missing record or unreadable JSON leaves backup as it was, so the
            // loop keeps asking until its time runs out.
            if (r.ok && r.snapshot.exists && fromJson(r.snapshot.json, read)) backup = read;
        });
        return false;
    }));

    // The next run starts from the phone's files and signs nobody out.
    engine.reset();
    // Names the same embedded.json as the first launch, so the new engine finds the database the
    // old one left behind.
    launch([&](GameServices& s) { s = localGameServices(settings(), folder.file("embedded.json")); });
    EXPECT_EQ(state().UserID, id);
    // Goes on to the game without touching the registration panel, which works only if the player
    // was restored from disk.
    state().Passe();
    ASSERT_TRUE(runUntil([&] { return inGame(); }));
}

TEST_F(PersistentScene, with_sahm_db_the_same_game_signs_in_and_backs_up_grid_by_grid_on_the_server) {
    if (!files::exists(sahm::testing::sahmDbBinary())) GTEST_SKIP() << "sahm-db is not built";
    const std::string serverFolder = folder.file("server");
    // SahmDb does not create the folder it is given, so it has to exist before the server starts.
    std::filesystem::create_directories(serverFolder);
    Firebase_Controller config;
    config.Version = 3;
    files::atomicWrite(folder.file("seed-catalogue.json"), toJson(catalogueOf({3, 4})));
    files::atomicWrite(folder.file("seed-config.json"), toJson(config));
    sahm::testing::SahmDb server(serverFolder, {"--seed-path", "chabakaData=" + folder.file("seed-catalogue.json"),
                                                "--seed-path", "Firebase_Controller=" + folder.file("seed-config.json")});
    ASSERT_TRUE(server.start()) << *files::readFile(server.logFile());

    // The connection check asks a well-known address; here one that always answers.
    sahm::testing::TestServer internet;
    internet.http.Get("/generate_204", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    internet.start();
    // Both URLs contain ports known only once the servers run, and makeGameServices reads these
    // settings at launch, so this block has to stay between the two.
    settings().set("connectionCheck", internet.url("/generate_204"));
    settings().set("database", "rest");
    settings().set("databaseUrl", server.url());
    settings().set("auth.provider", "lan");
    settings().set("auth.lanServer", server.url());
    launch([&](GameServices& s) { s = makeGameServices(settings()); });
    // Guards against a silent fallback to the local database, with which the rest could pass
    // without reaching the server.
    ASSERT_FALSE(engine->state<GameServices>().localDatabase());
    ASSERT_TRUE(runUntil([&] { return state().etat_FBC == Persistent::Etat_FBC::Loaded; }));

    ASSERT_NO_FATAL_FAILURE(signInAndPlay("Youssef", "youssef@example.org"));
    const std::string id = state().UserID;
    leaveGrid(0, 2, 3);

    // Another phone signed in as the same player reads the backup back whole.
    GameServices other = makeGameServices(settings());
    std::optional<auth::AuthResult> signedIn;
    other.authService->signIn({"", "Youssef", "youssef@example.org"}, [&](auth::AuthResult r) { signedIn = r; });
    ASSERT_TRUE(runUntil([&] { return signedIn.has_value(); }));
    ASSERT_TRUE(signedIn->ok());
    EXPECT_EQ(signedIn->user->id, id);
    // The read below goes out under this session's user. The visitor further down skips this step
    // and is refused.
    other.session->setUser(*signedIn->user);
    std::optional<PlayerData> backup;
    ASSERT_TRUE(runUntil([&] {
        if (backup && backup->levelInfos[0].chabakaInfos[2].TotalCorrectCharacters == 3) return true;
        other.database->at("New_Data_Saved").child(id).get([&](const db::ReadResult& r) {
            PlayerData read;
            if (r.ok && r.snapshot.exists && fromJson(r.snapshot.json, read)) backup = read;
        });
        // Spaces out the requests, since each unsuccessful poll sends another one to the server.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return false;
    }, std::chrono::seconds(20)));
    // The save concerned one grid of level 0, yet the record read back must hold both levels.
    EXPECT_EQ(backup->levelInfos.size(), 2u);

    // A visitor who never signed in cannot read it.
    GameServices visitor = makeGameServices(settings());
    std::optional<db::ReadResult> refused;
    visitor.database->at("New_Data_Saved").child(id).get([&](const db::ReadResult& r) { refused = r; });
    // Waits for an actual answer, so that the check below sees a refusal and not mere silence.
    ASSERT_TRUE(runUntil([&] { return refused.has_value(); }));
    EXPECT_FALSE(refused->ok);

    // Every client lets go of its connections before the server is asked to stop.
    engine.reset();
    other = GameServices{};
    visitor = GameServices{};
    // Zero means the server ended by itself after SIGTERM. One that hangs is killed after five
    // seconds and reports 128 + 9 = 137.
    EXPECT_EQ(server.stop(), 0);
}

TEST_F(PersistentScene, every_waiting_spinner_turns_by_itself_while_shown) {
    launch([&](GameServices& s) { s = localGameServices(settings(), folder.file("embedded.json")); });
    for (const char* path : {"Canvas/FBCP/Strip/Spinner", "Canvas/DSP/Loading_Panel/Spinner",
                             "Canvas/RestorePanel/Card/Spinner"}) {
        GameObject& spinner = find(path);
        EXPECT_NE(spinner.GetComponent<rota>(), nullptr) << path;
        EXPECT_EQ(spinner.GetComponent<Animator>(), nullptr) << path;  // one animation, not two fighting
    }
    GameObject& restoring = find("Canvas/RestorePanel/Card/Spinner");
    // The panel goes on before its spinner, so the spinner is really shown when the frame runs.
    find("Canvas/RestorePanel").SetActive(true);
    restoring.SetActive(true);
    const float before = restoring.transform.localRotation;
    frames(1);
    // A single frame has to change the angle; direction and speed are left open.
    EXPECT_NE(restoring.transform.localRotation, before);
}
