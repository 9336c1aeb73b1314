#include "app/Letterbox.h"
#include "app/Offscreen.h"
#include "board/CareauxQuestionsManager.h"
#include "board/Separator.h"
#include "flow/GameSceneFixture.h"
#include "platform/shaper/Shaper.h"
#include "records/Catalogue.h"

#include <SDL_ttf.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

using namespace sahm;
using namespace sahm::app;

namespace {

// Every grid the game ships or serves, each distinct grid once, one level a
// file; `origin` names where each came from.
ChabakaData shippedGrids(std::vector<std::vector<std::string>>& origin) {
    ChabakaData all;
    std::set<std::tuple<int32_t, int32_t, std::vector<std::string>, std::vector<std::string>>> seen;
    for (const char* name : {"full", "starter", "hosted"}) {
        const auto text = files::readFile(files::assetsFolder() + "/" + name + "/chabakaData.json");
        ChabakaData file;
        EXPECT_TRUE(text && fromJson(*text, file)) << name;
        Levels level;
        origin.emplace_back();
        for (size_t l = 0; l < file.level.size(); ++l)
            for (size_t g = 0; g < file.level[l].chabaka.size(); ++g) {
                const Chabaka& grid = file.level[l].chabaka[g];
                if (!seen.insert({grid.HorizontalCareaux, grid.VerticalCareaux, grid.TypeCareau, grid.Question}).second)
                    continue;
                level.chabaka.push_back(grid);
                origin.back().push_back(std::string(name) + " level " + std::to_string(l) + " grid " +
                                        std::to_string(g));
            }
        all.level.push_back(std::move(level));
    }
    return all;
}

class ClueFit : public test::GameSceneFixture {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    static void TearDownTestSuite() { TTF_Quit(); }
};

struct Window {
    int width, height;
};

Rect inset(const Rect& r, float by) { return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }
bool within(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The share of its cell a clue has: the whole cell, or its slice of a stacked one.
Rect shareOf(const GameObject& clue) {
    const Rect& cell = clue.parent()->transform.worldRect;
    const RectTransform& t = clue.transform;
    return {cell.x + t.anchorMin.x * cell.width, cell.y + t.anchorMin.y * cell.height,
            (t.anchorMax.x - t.anchorMin.x) * cell.width, (t.anchorMax.y - t.anchorMin.y) * cell.height};
}

}  // namespace

// Best fit fills the rectangle it is given; what is drawn must then stay inside
// the clue's share of its cell, clear of the cell's rounded edges and of the
// line between stacked clues, for every clue of every shipped grid, at the
// phone's window and at a desktop's. With SAHM_CLUE_LIST set to a file, the
// clues that cannot be drawn whole in their cell are written there.
TEST_F(ClueFit, every_clue_of_every_shipped_grid_is_drawn_inside_its_cell_in_both_windows) {
    std::vector<std::vector<std::string>> origin;
    const ChabakaData grids = shippedGrids(origin);
    launch(grids);
    demarage->Menu1->SetActive(false);
    demarage->GrandChabakaPanel->SetActive(true);
    std::ostringstream cutShort;

    for (const Window window : {Window{540, 960}, Window{1280, 720}}) {
        const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
        SCOPED_TRACE(size);
        ui::setCanvasSize(*engine, Letterbox::canvasFor(window.width, window.height));
        Offscreen screen(window.width, window.height);
        frames(3);
        screen.draw(*engine);
        // One window pixel of clear ground: ink that reaches the edge reads as cut.
        const float pixel = 1 / screen.renderer().letterbox().scale();
        int clues = 0, outside = 0, notWhole = 0;
        std::ostringstream report;
        for (size_t level = 0; level < grids.level.size(); ++level)
            for (size_t number = 0; number < grids.level[level].chabaka.size(); ++number) {
                const Chabaka& grid = grids.level[level].chabaka[number];
                wide().LevelNumber = int32_t(level);
                wide().ChabakaNumber = int32_t(number);
                demarage->rdmPref->SetupPref();
                letTheBoardBuild();
                frames(2);
                ui::layout(*engine);
                for (CareauxQuestionsManager* question : questions()) {
                    GameObject& object = question->gameObject();
                    const Text* text = object.GetComponent<Text>();
                    if (!text || text->text.empty()) continue;
                    ++clues;
                    const auto ink = screen.renderer().inkOf(object, *text);
                    bool clear = ink && within(ink->box, inset(shareOf(object), pixel));
                    for (const Separator* line : object.parent()->GetComponentsInChildren<Separator>())
                        if (const Image* image = line->image.get(); clear && image)
                            clear = !overlaps(ink->box, inset(image->gameObject().transform.worldRect, -pixel));
                    if (ink && !ink->whole) {
                        ++notWhole;
                        cutShort << size << " " << origin[level][number] << " (" << grid.HorizontalCareaux
                                 << "x" << grid.VerticalCareaux << ") question " << question->QuestionNumber << ": "
                                 << question->Question_Her << "\n";
                    }
                    if (clear || ++outside > 10) continue;
                    report << "\n  " << origin[level][number] << " " << object.name << ": "
                           << question->Question_Her;
                    if (ink)
                        report << " (ink " << ink->box.x << "," << ink->box.y << " " << ink->box.width << "x"
                               << ink->box.height << " in " << shareOf(object).x << "," << shareOf(object).y << " "
                               << shareOf(object).width << "x" << shareOf(object).height << ")";
                }
                // As leaving a grid does; each grid opened is saved with the
                // whole progress, which stays small.
                board().ClearBoard();
                record(int(level), int(number)) = ChabakaInfo{};
                // Lets the texture cache drop the grids already looked at.
                if (number % 50 == 49) screen.draw(*engine);
            }
        EXPECT_GT(clues, 16000);
        EXPECT_EQ(outside, 0) << outside << " of " << clues << " clues draw ink outside their room:" << report.str();
        // Nearly every clue fits whole; the few that cannot show in full when selected.
        EXPECT_LT(notWhole, clues / 20);
    }
    if (const char* list = std::getenv("SAHM_CLUE_LIST")) std::ofstream(list) << cutShort.str();
}
