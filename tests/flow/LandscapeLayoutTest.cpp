/*
 * Checks how the "Game" scene's screens, lists, notice, keyboard and board are placed when the
 * canvas is wider than high, and that the phone's layout returns afterwards. Each test starts from
 * a freshly launched scene, resizes the canvas, switches panels on by hand instead of tapping
 * through the menus, steps frames so that layout runs, then reads world rectangles. The order
 * matters: a rectangle read before a frame has passed still describes the earlier shape or state.
 * Panels opened for a measurement are mostly closed again, so that one screen does not affect the
 * next.
 */
#include "flow/GameSceneFixture.h"

#include "platform/ui/LayoutGroups.h"

#include <map>

using namespace sahm;
using sahm::test::GameSceneFixture;

namespace {

// 1920 * 16 / 9 is about 3413 wide. The wide canvases in these tests are all 1920 high, so only
// the width varies between them.
const Vec2 kLandscape{1920.0f * 16 / 9, 1920};

// Holds the measuring helpers. They return rectangles by value, so a result stays valid as a
// snapshot after the canvas or the panel changes.
class Landscape : public GameSceneFixture {
protected:
    // The base SetUp must come first, as it prepares the settings and the clock; launch then
    // starts the engine, since none exists yet. If launch fails fatally, GoogleTest skips the test
    // body, so the tests can rely on demarage being set.
    void SetUp() override {
        GameSceneFixture::SetUp();
        launch(test::catalogueOf({5, 5}));
    }
    // Changing the canvas size moves nothing by itself here: the frames that follow let layout
    // settle, and callers can read rectangles straight after.
    void shape(Vec2 canvas) {
        ui::setCanvasSize(*engine, canvas);
        frames(2);
    }
    Rect rectOf(const std::string& path) { return find(path).transform.worldRect; }
    // Every object laid out now, by path.
    std::map<std::string, Rect> laidOut() {
        // Keys carry the child index, as in "Game/Menu1#0", so siblings that share a name do not
        // overwrite each other. The walk stops at an inactive object, which leaves out its whole
        // subtree.
        std::map<std::string, Rect> out;
        std::function<void(GameObject&, const std::string&)> visit = [&](GameObject& o, const std::string& path) {
            if (!o.activeInHierarchy()) return;
            out[path] = o.transform.worldRect;
            for (size_t i = 0; i < o.childCount(); ++i)
                visit(*o.child(i), path + "/" + o.child(i)->name + "#" + std::to_string(i));
        };
        visit(find("Game"), "Game");
        return out;
    }
    // Opens a closed panel for one frame so layout places it.
    // Opens a closed panel (and its closed part) for one frame so layout places it.
    Rect shownRect(const std::string& panel, const std::string& part = "") {
        GameObject& p = find(panel);
        GameObject& q = part.empty() ? p : find(panel + "/" + part);
        // Both states are read before either object is activated, so each gets its own state back.
        // With no part, q is p itself, and the two restores below write the same value twice.
        const bool was = p.activeSelf(), partWas = q.activeSelf();
        p.SetActive(true);
        q.SetActive(true);
        frames(1);
        const Rect r = q.transform.worldRect;
        q.SetActive(partWas);
        p.SetActive(was);
        return r;
    }
};

// Looks at the horizontal extent only, so a bar or banner that is much lower than the canvas
// passes too.
void expectSpans(const Rect& r, Vec2 canvas, const std::string& what) {
    EXPECT_NEAR(r.x, 0, 1) << what;
    EXPECT_NEAR(r.width, canvas.x, 1) << what;
}

// The rectangle must lie within the canvas on all four sides, give or take one unit, but only its
// horizontal centre is compared. A card may sit high or low.
void expectCentredInside(const Rect& r, Vec2 canvas, const std::string& what) {
    EXPECT_GE(r.x, -1) << what;
    EXPECT_LE(r.x + r.width, canvas.x + 1) << what;
    EXPECT_GE(r.y, -1) << what;
    EXPECT_LE(r.y + r.height, canvas.y + 1) << what;
    EXPECT_NEAR(r.x + r.width / 2, canvas.x / 2, 1) << what << " is centred";
}

// The comparisons are strict, so rectangles that merely touch do not overlap: one spanning x 0 to
// 10 and one starting at x 10 give false.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

TEST_F(Landscape, every_screen_and_veil_spans_the_canvas_and_the_panels_sit_centred_over_them) {
    // The same scene goes from the phone canvas to the wide one without a relaunch, so this also
    // covers refitting screens that were already laid out.
    for (Vec2 canvas : {ui::kCanvasSize, kLandscape}) {
        SCOPED_TRACE(canvas.x);
        shape(canvas);
        for (const char* screen : {"Game", "Game/Menu1", "Game/TypeChabakaPanael", "Game/stagesPanel",
                                   "Game/LobbyManager_Panel", "Game/GrandChabakaPanel", "Game/Setting_Panel",
                                   "Game/Error_Sender_Panel", "Game/HowToPanel", "Game/Rating_Panel",
                                   "Game/score_Panel", "Game/Chat_Panel", "Game/Tween_Losser", "Game/Wait_Panel"})
            expectSpans(shownRect(screen), canvas, screen);
        // The toolbars over the board, offline and in a room.
        for (const char* bar : {"SettingMenu", "SettingMenu_Online"})
            expectSpans(shownRect("Game/GrandChabakaPanel", bar), canvas, bar);
        for (const char* card : {"Game/score_Panel", "Game/Chat_Panel", "Game/Error_Sender_Panel", "Game/HowToPanel",
                                 "Game/Rating_Panel"})
            expectCentredInside(shownRect(card, "Card"), canvas, card);
        expectCentredInside(shownRect("Game/Setting_Panel", "Choices"), canvas, "the appearance choices");
        // The loser's card rises into place: centred across, whatever its height.
        const Rect loser = shownRect("Game/Tween_Losser", "backPanel");
        EXPECT_NEAR(loser.x + loser.width / 2, canvas.x / 2, 1) << "the loser's card";
        // The banner is checked only if it exists at this moment; its absence is not a failure.
        if (GameObject* banner = engine->Find("HouseAds/HouseBanner"))
            expectSpans(banner->transform.worldRect, canvas, "the banner");
    }
}

// Both the settings and the notice stay active for the whole test, so each call to shape lays them
// out together and their rectangles can be compared directly.
TEST_F(Landscape, the_report_notice_leaves_the_settings_uncovered_only_where_there_is_room_beside_them) {
    GameObject& settingsPanel = find("Game/Setting_Panel");
    settingsPanel.SetActive(true);
    find("Game/ErrorNotice").SetActive(true);
    frames(1);
    // The phone's screen has no room beside them: the notice stays over the first rows.
    EXPECT_TRUE(overlap(rectOf("Game/ErrorNotice"), rectOf("Game/Setting_Panel/Choices")));
    // These canvases are about 3413 and 2560 wide.
    for (float aspect : {16.0f / 9, 4.0f / 3}) {
        const Vec2 canvas{1920 * aspect, 1920};
        shape(canvas);
        const Rect notice = rectOf("Game/ErrorNotice");
        EXPECT_FALSE(overlap(notice, rectOf("Game/Setting_Panel/Choices"))) << aspect;
        EXPECT_LE(notice.x + notice.width, canvas.x) << aspect;
        EXPECT_GE(notice.width, 600) << aspect << ": as wide as its text";
    }
    // A window barely wider than high has no such room: the notice keeps the phone's place.
    shape({1920 * 1.05f, 1920});
    const Rect notice = rectOf("Game/ErrorNotice");
    // The canvas is 2016 wide here, yet the notice keeps 0.8 * 1080 = 864 units and is centred on
    // 1008, so it runs from x 576 to 1440.
    EXPECT_NEAR(notice.width, 0.8f * 1080, 1);
    EXPECT_NEAR(notice.x + notice.width / 2, 1920 * 1.05f / 2, 1);
}

// Works in three passes: record the phone layout, reshape to two wide canvases and check the
// columns, then return to the phone canvas and compare with the record. The record must be taken
// before the first call to shape.
TEST_F(Landscape, lists_take_more_columns_in_a_wide_canvas_and_a_phone_canvas_gets_its_own_places_back) {
    // Every object on show in the menu, the level blocks and the stage list.
    std::map<std::string, Rect> portrait;
    const char* screens[] = {"Game/Menu1", "Game/TypeChabakaPanael", "Game/stagesPanel", "Game/LobbyManager_Panel"};
    for (const char* screen : screens) {
        find(screen).SetActive(true);
        frames(1);
        // merge keeps the entry already present, so for an object visible under several screens,
        // such as "Game" itself, the first rectangle recorded is the one compared later.
        portrait.merge(laidOut());
        find(screen).SetActive(false);
    }
    // Compares the y of the two rectangles, so it suits neighbours of equal height; it reads their
    // current places and needs both laid out.
    const auto sameRow = [&](const std::string& a, const std::string& b) {
        return std::abs(rectOf(a).y - rectOf(b).y) < 1;
    };
    // On the phone the lists stack as they always have: the modes 760 wide,
    // 36 apart, the level blocks 900 wide, 24 apart, centred on the canvas.
    struct Stacked {
        const char *screen, *first, *next;
        float width, height, gap;
    };
    for (const Stacked& s : {Stacked{"Game/Menu1", "Game/Menu1/Modes/Play_All", "Game/Menu1/Modes/Today", 760, 150, 36},
                             Stacked{"Game/TypeChabakaPanael", "Game/TypeChabakaPanael/Blocks/Bloc1",
                                     "Game/TypeChabakaPanael/Blocks/Bloc2", 900, 196, 24}}) {
        find(s.screen).SetActive(true);
        frames(1);
        const Rect a = rectOf(s.first), b = rectOf(s.next);
        EXPECT_NEAR(a.x, (ui::kCanvasSize.x - s.width) / 2, 0.01) << s.first;
        EXPECT_NEAR(a.width, s.width, 0.01) << s.first;
        EXPECT_NEAR(a.height, s.height, 0.01) << s.first;
        EXPECT_NEAR(b.x, a.x, 0.01) << s.next;
        // y grows upwards and marks the lower edge, so the gap runs from the first item's bottom
        // to the next one's top. For the modes, 150 high and 36 apart, the second item's y is 186
        // below the first's.
        EXPECT_NEAR(a.y - (b.y + b.height), s.gap, 0.01) << s.next;
        find(s.screen).SetActive(false);
    }
    struct Pair {
        const char* screen;
        const char *first, *next;  // neighbours in reading order: side by side only when wide
    };
    // Stage 0 and Stage 8 are not direct neighbours: with buttons filled in order, they share a
    // row only when it holds at least nine.
    const Pair pairs[] = {{"Game/Menu1", "Game/Menu1/Modes/Play_All", "Game/Menu1/Modes/Today"},
                          {"Game/Menu1", "Game/Menu1/Links/Sound", "Game/Menu1/Links/Quit"},
                          {"Game/TypeChabakaPanael", "Game/TypeChabakaPanael/Blocks/Bloc1",
                           "Game/TypeChabakaPanael/Blocks/Bloc2"},
                          {"Game/stagesPanel", "Game/stagesPanel/Scroll/Content/Stage 0",
                           "Game/stagesPanel/Scroll/Content/Stage 8"}};
    // A window barely wider than high as well as a wide one: the lists fit in both.
    for (Vec2 canvas : {kLandscape, Vec2{1920 * 1.05f, 1920}}) {
        SCOPED_TRACE(canvas.x);
        shape(canvas);
        for (const Pair& p : pairs) {
            find(p.screen).SetActive(true);
            frames(1);
            EXPECT_TRUE(sameRow(p.first, p.next)) << p.next;
            // Read from the right, as the grid and the text run.
            EXPECT_GT(rectOf(p.first).x, rectOf(p.next).x) << p.next;
            find(p.screen).SetActive(false);
        }
        for (const char* list : {"Game/Menu1/Modes", "Game/Menu1/Links", "Game/TypeChabakaPanael/Blocks",
                                 "Game/stagesPanel/Scroll", "Game/LobbyManager_Panel/Rooms",
                                 "Game/LobbyManager_Panel/Form"}) {
            // The search starts at index 5, just past "Game/", and so finds the second slash.
            // "Game/Menu1/Modes" splits into the screen "Game/Menu1" and the part "Modes", the two
            // arguments shownRect takes.
            const std::string screen = std::string(list).substr(0, std::string(list).find('/', 5));
            expectCentredInside(shownRect(screen, std::string(list).substr(screen.size() + 1)), canvas, list);
        }
        EXPECT_EQ(find("Game/LobbyManager_Panel/Rooms/Content").GetComponent<GridLayoutGroup>()->constraintCount, 2);
    }

    shape(ui::kCanvasSize);
    for (const char* screen : screens) {
        find(screen).SetActive(true);
        frames(1);
        // Here `was` is the rectangle measured now, and it->second the one recorded at the start.
        // Paths absent from the record are skipped, so an object that newly appears or has
        // vanished is not reported; only shared paths are compared, to 0.01.
        for (const auto& [path, was] : laidOut())
            if (auto it = portrait.find(path); it != portrait.end()) {
                EXPECT_NEAR(was.x, it->second.x, 0.01) << path;
                EXPECT_NEAR(was.y, it->second.y, 0.01) << path;
                EXPECT_NEAR(was.width, it->second.width, 0.01) << path;
                EXPECT_NEAR(was.height, it->second.height, 0.01) << path;
            }
        find(screen).SetActive(false);
    }
    for (const Pair& p : pairs) {
        find(p.screen).SetActive(true);
        frames(1);
        EXPECT_FALSE(sameRow(p.first, p.next)) << p.next << " on a phone: one column, or a row too short for it";
        find(p.screen).SetActive(false);
    }
}

// Opens a grid by setting the panels and the class-wide numbers directly, then running SetupPref.
// The board needs its frames to build before anything is measured, and the keyboard is switched on
// by hand because no question has been tapped.
TEST_F(Landscape, the_board_and_every_key_fit_a_window_of_any_landscape_shape_and_refit_as_it_changes) {
    demarage->Menu1->SetActive(false);
    demarage->GrandChabakaPanel->SetActive(true);
    wide().LevelNumber = 0;
    wide().ChabakaNumber = 1;
    demarage->rdmPref->SetupPref();
    letTheBoardBuild();
    demarage->panelClavier->SetActive(true);
    // 16:9, 4:3 and a window barely wider than high, one after the other while the grid is open.
    for (float aspect : {16.0f / 9, 4.0f / 3, 1.05f}) {
        SCOPED_TRACE(aspect);
        const Vec2 canvas{1920 * aspect, 1920};
        shape(canvas);
        frames(2);  // the board refits a frame after the room it has changed
        const Rect keyboard = demarage->panelClavier->transform.worldRect;
        for (size_t i = 0; i < demarage->panelClavier->childCount(); ++i) {
            GameObject& key = *demarage->panelClavier->child(i);
            // Hidden keys take no part in the check. Visible ones are held to the keyboard's left,
            // right and bottom edges.
            if (!key.activeInHierarchy()) continue;
            const Rect r = key.transform.worldRect;
            EXPECT_GE(r.x, keyboard.x - 1) << key.name;
            EXPECT_LE(r.x + r.width, keyboard.x + keyboard.width + 1) << key.name;
            EXPECT_GE(r.y, keyboard.y - 1) << key.name;
        }
        EXPECT_GE(keyboard.x, 0);
        // The board's parent is the room it must fit in. Checking the board against this area, and
        // the area's right edge against the canvas, ties the two together at each width: about
        // 3413, 2560 and 2016.
        const Rect area = board().gameObject().parent()->transform.worldRect;
        const Rect own = board().transform().worldRect;
        EXPECT_GE(own.x, area.x - 1);
        EXPECT_LE(own.x + own.width, area.x + area.width + 1);
        EXPECT_GE(own.y, area.y - 1);
        EXPECT_LE(own.y + own.height, area.y + area.height + 1);
        EXPECT_LE(area.x + area.width, canvas.x);
    }
}
