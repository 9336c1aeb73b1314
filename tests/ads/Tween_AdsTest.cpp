/*
 * Checks the timed pop-in of three promotion buttons by stepping 0.1 s frames and reading their
 * scales. The store button grows first, app1 starts after delais and app2 half a second later;
 * disabling the panel puts the scales back to 0 and stops what has not started.
 */
#include "ads/Tween_Ads.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

using namespace sahm;

TEST(Tween_Ads, every_enabling_pops_the_three_buttons_in_again_and_a_close_stops_the_rest) {
    Engine engine;
    GameObject& panel = engine.create("Promotions");
    // Switched off before the component is added, so the first enabling is the one the loop makes.
    panel.SetActive(false);
    auto& promo = panel.AddComponent<Tween_Ads>();
    promo.delais = 0.4f;
    promo.store = panel.addChild("Store");
    promo.app1 = panel.addChild("App1");
    promo.app2 = panel.addChild("App2");
    for (GameObject* b : {promo.store.get(), promo.app1.get(), promo.app2.get()}) b->transform.localScale = {0, 0};
    auto scale = [](const ObjectRef& o) { return o->transform.localScale.x; };
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) engine.step(0.1);
    };

    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        panel.SetActive(true);
        step(6);  // store done; app1 on its way (delais 0.4)
        EXPECT_FLOAT_EQ(scale(promo.store), 1);
        EXPECT_NE(scale(promo.app1), 0);
        EXPECT_FLOAT_EQ(scale(promo.app2), 0);
        step(10);  // app2 follows app1 by half a second
        EXPECT_FLOAT_EQ(scale(promo.app1), 1);
        EXPECT_FLOAT_EQ(scale(promo.app2), 1);
        panel.SetActive(false);
        EXPECT_FLOAT_EQ(scale(promo.store), 0);
        EXPECT_FLOAT_EQ(scale(promo.app1), 0);
        EXPECT_FLOAT_EQ(scale(promo.app2), 0);
    }

    panel.SetActive(true);
    // At 0.2 s neither app1 nor app2 has started; the 2 s after the close would reveal a start
    // still pending.
    step(2);
    panel.SetActive(false);
    step(20);
    EXPECT_FLOAT_EQ(scale(promo.store), 0);
    EXPECT_FLOAT_EQ(scale(promo.app1), 0);
    EXPECT_FLOAT_EQ(scale(promo.app2), 0);
}
