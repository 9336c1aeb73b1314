#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Settings.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Layout.h"
#include "scenes/MainMenuScene.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace sahm;

// The title screen in a landscape window: its ground reaches the window's
// sides, its card and title stay centred; back in a phone's window it is the
// phone's screen again.
TEST(TitleScreenLandscape, the_ground_spans_the_canvas_and_the_card_stays_centred_at_any_shape) {
    test::TempFolder folder;
    HeadlessHost hostHere;
    InstalledHost installedHost{hostHere};
    settings() = Settings::load(files::assetsFolder() + "/settings.json");
    Engine engine;
    ui::install(engine);
    registerMainMenuScene(engine);
    engine.scenes.LoadScene("Main Menu");
    for (int i = 0; i < 100; ++i) engine.step(1.0 / 50);  // the card has grown
    for (Vec2 canvas : {Vec2{1920.0f * 16 / 9, 1920}, ui::kCanvasSize}) {
        SCOPED_TRACE(canvas.x);
        ui::setCanvasSize(engine, canvas);
        ui::layout(engine);
        const Rect ground = engine.Find("Main Menu")->transform.worldRect;
        EXPECT_NEAR(ground.x, 0, 1);
        EXPECT_NEAR(ground.width, canvas.x, 1);
        for (const char* part : {"Main Menu/BackPanel", "Main Menu/Title"}) {
            const Rect r = engine.Find(part)->transform.worldRect;
            EXPECT_NEAR(r.x + r.width / 2, canvas.x / 2, 1) << part;
            EXPECT_GE(r.x, 0) << part;
        }
    }
}
