/*
 * Tests how a newer puzzle catalogue gets from the database to the phone, through the download
 * button or straight through the global state. The phone's files and the database are filled
 * before the launch, because starting the game compares the two and records the last level and
 * grid of each. A successful download must replace the catalogue in memory and on disk and add
 * progress slots; a failed or empty one must leave both copies alone. A hook on the database tree
 * slows, counts or refuses operations, and the tests run frames until the result is in.
 */
#include "storage/LoadNew.h"

#include "platform/engine/Log.h"
#include "support/StartScene.h"

#include <atomic>

using namespace sahm;
using sahm::test::catalogueOf;
using sahm::test::progressOf;

namespace {

class CatalogueDownload : public test::StartScene {
protected:
    // Plays until the game scene, where the download button lives; the phone
    // holds the catalogue {3, 4} and the database a grown one.
    void playWithGrownCatalogue() {
        files::atomicWrite(folder.file("chabakaData.json"), toJson(catalogueOf({3, 4})));
        files::atomicWrite(folder.file("CharactersSaved2.json"), toJson(progressOf({3, 4})));
        write("chabakaData", toJson(catalogueOf({3, 4, 2})));
        launch();
        state().Passe();
        ASSERT_TRUE(runUntil([&] { return inGame(); }));
        // Level numbers are indices: the database has three levels, so its last one is 2, while
        // the phone's last is 1.
        ASSERT_EQ(state().NewLastLevel, 2);
    }

    // The main menu's download button as the game scene holds it.
    LoadNew& downloadButton() {
        GameObject& object = engine->create("LoadNew");
        object.AddComponent<Image>();
        Button& button = object.AddComponent<Button>();
        LoadNew& loadNew = object.AddComponent<LoadNew>();
        GameObject& info = object.addChild("Info");
        loadNew.info = &info.AddComponent<Text>();
        loadNew.sliderObject = object.addChild("Slider");
        loadNew.sliderObject->SetActive(false);
        // The listener holds a checked reference, not a bare pointer, so a click after the
        // component is gone does nothing.
        Ref<LoadNew> self(loadNew);
        button.onClick.AddListener([self] {
            if (self) self->LoadJson();
        });
        frames(2);
        return loadNew;
    }

    void countCatalogueReads(std::chrono::milliseconds latency = {}) {
        // The hook sees every operation but counts only reads of the catalogue. Its return value
        // decides whether the operation fails, so while failReads is set it refuses operations of
        // any kind on any path.
        tree->setFaults({latency, [this](db::LocalTree::Operation op, const db::Path& path) {
                             if (op == db::LocalTree::Operation::Read && path.str() == "/chabakaData") ++reads;
                             return failReads.load();
                         }});
    }

    // Atomic, so that the hook may run on another thread while the test reads the count or changes
    // the flag.
    std::atomic<int> reads{0};
    std::atomic<bool> failReads{false};
};

}  // namespace

TEST_F(CatalogueDownload, the_button_installs_the_grown_catalogue_and_the_next_start_finds_nothing_new) {
    playWithGrownCatalogue();
    LoadNew& loadNew = downloadButton();
    EXPECT_EQ(loadNew.info->text, LoadNew::newGridsText);
    // Slow enough to see the button while it loads.
    countCatalogueReads(std::chrono::milliseconds(300));

    ASSERT_TRUE(ui::tapObject(*engine, loadNew.gameObject()));
    frames(1);
    EXPECT_EQ(loadNew.info->text, LoadNew::loadingText);
    // A second press while loading does nothing: the button takes no taps.
    EXPECT_FALSE(ui::tapObject(*engine, loadNew.gameObject()));
    ASSERT_TRUE(runUntil([&] { return !loadNew.gameObject().activeSelf(); }));
    // The refused second press must not have started another read.
    EXPECT_EQ(reads.load(), 1);

    EXPECT_EQ(state().chabakaData.level.size(), 3u);
    EXPECT_EQ(files::readFile(folder.file("chabakaData.json")), toJson(catalogueOf({3, 4, 2})));
    EXPECT_EQ(state().OldLastLevel, 2);
    // The new last level holds two grids, so its last grid has index 1.
    EXPECT_EQ(state().OldLastChabaka, 1);
    EXPECT_FALSE(loadNew.sliderObject->activeSelf());
    EXPECT_TRUE(loadNew.GetComponent<Button>()->interactable);
    ASSERT_EQ(state().playerData.levelInfos.size(), 3u) << "the new level gets progress slots";
    EXPECT_EQ(state().playerData.levelInfos[2].chabakaInfos.size(), 2u);

    // Removes the delay before the game starts over with the files just installed.
    tree->setFaults({});
    engine->scenes.LoadScene("Persistent");
    frames(2);
    state().Passe();
    ASSERT_TRUE(runUntil([&] { return inGame(); }));
    // Phone and database now end at the same level and grid, which is how the start tells that
    // there is nothing new.
    EXPECT_EQ(state().NewLastLevel, state().OldLastLevel);
    EXPECT_EQ(state().NewLastChabaka, state().OldLastChabaka);
}

TEST_F(CatalogueDownload, a_failed_or_empty_download_keeps_the_catalogue_and_the_button_waiting) {
    playWithGrownCatalogue();
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty answer" : "failed read");
        // The first round makes the read itself fail. In the second the read succeeds, but the
        // catalogue it brings has no levels.
        failReads = !empty;
        countCatalogueReads();
        if (empty) write("chabakaData", "{\"level\":[]}");
        // Each round needs its own button, because the one before is left loading and takes no
        // more taps.
        LoadNew& loadNew = downloadButton();
        ASSERT_TRUE(ui::tapObject(*engine, loadNew.gameObject()));
        settle();
        frames(3);
        EXPECT_EQ(state().chabakaData.level.size(), 2u);
        EXPECT_EQ(files::readFile(folder.file("chabakaData.json")), toJson(catalogueOf({3, 4})));
        EXPECT_TRUE(loadNew.gameObject().activeSelf());
        EXPECT_TRUE(loadNew.sliderObject->activeSelf());
        EXPECT_EQ(loadNew.info->text, LoadNew::loadingText);
        EXPECT_FALSE(loadNew.GetComponent<Button>()->interactable);
    }
}

TEST_F(CatalogueDownload, the_global_state_downloads_without_any_display) {
    launch();
    // A smaller catalogue than before: the download replaces the old one as a whole and does not
    // merge the two.
    write("chabakaData", toJson(catalogueOf({2})));
    LogCapture log;
    state().LoadChabakaFromFirebase();
    ASSERT_TRUE(runUntil([&] { return log.contains("ChabakaData Loaded From Firebase"); }));
    EXPECT_EQ(toJson(state().chabakaData), toJson(catalogueOf({2})));
    EXPECT_EQ(files::readFile(folder.file("chabakaData.json")), toJson(catalogueOf({2})));

    // Valid JSON without a catalogue in it. The one installed a moment ago must survive in memory
    // and on disk.
    write("chabakaData", "null");
    state().LoadChabakaFromFirebase();
    // A rejected download is not expected to log success, so the test lets the work settle instead
    // of waiting for a message.
    settle();
    frames(2);
    EXPECT_EQ(toJson(state().chabakaData), toJson(catalogueOf({2})));
    EXPECT_EQ(files::readFile(folder.file("chabakaData.json")), toJson(catalogueOf({2})));
}
