/*
 * Drives tweens by stepping an engine by hand and checks where each value stands after a known
 * amount of game time. Tests start tweens on engine objects, advance in frames of a tenth of a
 * second, and compare the result with the interpolation worked out by hand. Completion callbacks
 * count or record their calls, so a missing or repeated one shows. The easing tests call the curve
 * function directly, without an engine.
 */
#include "platform/engine/Engine.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sahm;
namespace tw = sahm::tween;

namespace {

// A tenth of a second is not exact in binary; the tweens must still end on
// the frame their time is reached.
constexpr double kFrame = 0.1;

// Each test gets its own engine. The object is created by it, so the engine must be declared
// first.
struct Tweens : ::testing::Test {
    Engine engine;
    GameObject& object = engine.create("Object");

    void frames(int count, double seconds = kFrame) {
        for (int i = 0; i < count; ++i) engine.step(seconds);
    }
};

}  // namespace

TEST_F(Tweens, scale_waits_for_its_delay_reads_its_start_then_and_completes_once_on_time) {
    int completions = 0;
    object.transform.localScale = {0, 0};
    // 0.3 s of delay and 0.6 s of tweening end on the ninth frame.
    tw::scale(object, 1.0f, 0.6, {.delay = 0.3, .onComplete = [&] { ++completions; }});

    frames(2);
    object.transform.localScale = {0.4f, 0.4f};  // changed during the delay: the tween starts from here
    // The third frame uses up the delay, so the scale has not moved yet.
    frames(1);
    EXPECT_FLOAT_EQ(object.transform.localScale.x, 0.4f);
    frames(3);
    // Half of the 0.6 s has passed: halfway from 0.4 to 1.0 is 0.7.
    EXPECT_NEAR(object.transform.localScale.x, 0.7f, 1e-4);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(tw::isTweening(object));

    frames(3);  // 0.9 s after the call
    EXPECT_FLOAT_EQ(object.transform.localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(object.transform.localScale.y, 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tw::isTweening(object));
    // More frames must not run the completion again.
    frames(5);
    EXPECT_EQ(completions, 1);
}

TEST_F(Tweens, move_rotation_alpha_and_values_reach_their_targets) {
    GameObject& faded = engine.create("Faded");
    auto& group = faded.AddComponent<CanvasGroup>();
    group.alpha = 0;
    GameObject& text = engine.create("Text");
    auto& label = text.AddComponent<Text>();
    label.color.a = 1;
    object.transform.localRotation = 30;
    std::vector<float> seen;

    tw::moveLocal(object, {0, -38}, 0.5);
    tw::rotateAround(object, -360, 0.5);
    // The same call fades a CanvasGroup through its alpha and a Text through its color, depending
    // on what the object carries.
    tw::alpha(faded, 1, 0.5);
    tw::alpha(text, 0, 0.5);
    tw::value(object, 10, 20, 0.5, [&](float v) { seen.push_back(v); });
    frames(5);

    EXPECT_EQ(object.transform.anchoredPosition, (Vec2{0, -38}));
    // The angle is relative to the start and is not wrapped: 30 - 360 = -330.
    EXPECT_FLOAT_EQ(object.transform.localRotation, -330);
    EXPECT_FLOAT_EQ(group.alpha, 1);
    EXPECT_FLOAT_EQ(label.color.a, 0);
    // One call for each frame and none for the start value: the first is 10 + 10 * 0.2 = 12, the
    // last lands on 20.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_NEAR(seen[0], 12, 1e-4);
    EXPECT_FLOAT_EQ(seen.back(), 20);
}

TEST_F(Tweens, no_duration_sets_the_value_inside_the_call) {
    bool done = false;
    object.transform.localRotation = 10;
    // No frame is stepped in this test, so both the value and the completion must be handled
    // before the call returns.
    tw::TweenId id = tw::scale(object, Vec2{2, 3}, 0, {.onComplete = [&] { done = true; }});
    tw::rotateAround(object, -180, 0);
    // 0 stands for no running tween, since nothing is left to cancel or ask about.
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(object.transform.localScale, (Vec2{2, 3}));
    EXPECT_FLOAT_EQ(object.transform.localRotation, -170);
    EXPECT_TRUE(done);
    EXPECT_FALSE(tw::isTweening(object));
}

TEST_F(Tweens, loops_restart_or_swing_back_and_forever_never_completes) {
    GameObject& wheel = engine.create("Wheel");
    GameObject& swing = engine.create("Swing");
    GameObject& thrice = engine.create("Thrice");
    int swingDone = 0, thriceDone = 0, wheelDone = 0;
    // With no loop count given, this one runs forever.
    tw::rotateAround(wheel, -360, 1.0, {.loop = tw::Loop::Restart, .onComplete = [&] { ++wheelDone; }});
    // Each direction counts as one pass, so two loops go out and back and finish at the start.
    tw::moveLocal(swing, {100, 0}, 1.0, {.loop = tw::Loop::PingPong, .loops = 2, .onComplete = [&] { ++swingDone; }});
    tw::scale(thrice, 2.0f, 1.0, {.loop = tw::Loop::Restart, .loops = 3, .onComplete = [&] { ++thriceDone; }});

    frames(15);  // 1.5 s: the second pass is half way
    // Halfway through the second pass the wheel has restarted and stands at -180, the swing is on
    // its way back at 50, and the scale is again between 1 and 2.
    EXPECT_NEAR(wheel.transform.localRotation, -180, 1e-3);
    EXPECT_NEAR(swing.transform.anchoredPosition.x, 50, 1e-3);
    EXPECT_NEAR(thrice.transform.localScale.x, 1.5, 1e-4);

    frames(5);  // 2 s
    EXPECT_NEAR(swing.transform.anchoredPosition.x, 0, 1e-3);
    EXPECT_EQ(swingDone, 1);
    // Two of its three passes are done.
    EXPECT_EQ(thriceDone, 0);

    // Twelve seconds in all. The three-pass tween ended at 3 s and must have stayed at its target
    // since.
    frames(100);
    EXPECT_EQ(thriceDone, 1);
    EXPECT_FLOAT_EQ(thrice.transform.localScale.x, 2);
    EXPECT_EQ(wheelDone, 0);
    EXPECT_TRUE(tw::isTweening(wheel));
    EXPECT_NEAR(wheel.transform.localRotation, 0, 1e-2);  // twelve whole turns, each from the start
}

TEST_F(Tweens, game_time_follows_the_time_scale_and_real_time_ignores_it) {
    GameObject& real = engine.create("Real");
    tw::moveLocal(object, {10, 0}, 1.0);
    tw::moveLocal(real, {10, 0}, 1.0, {.ignoreTimeScale = true});
    engine.setTimeScale(0.5);
    frames(5);
    // Half a second at half speed is 0.25 s of game time, so the object covers 2.5 of 10 while the
    // other covers 5.
    EXPECT_NEAR(object.transform.anchoredPosition.x, 2.5, 1e-4);
    EXPECT_NEAR(real.transform.anchoredPosition.x, 5, 1e-4);
    // At zero the game-time tween stands still, while the real-time one finishes its second half.
    engine.setTimeScale(0);
    frames(5);
    EXPECT_NEAR(object.transform.anchoredPosition.x, 2.5, 1e-4);
    EXPECT_FLOAT_EQ(real.transform.anchoredPosition.x, 10);
}

TEST_F(Tweens, cancel_stops_where_it_stands_and_a_destroyed_object_drops_its_tweens) {
    GameObject& doomed = engine.create("Doomed");
    bool cancelledDone = false, doomedDone = false;
    tw::moveLocal(object, {10, 0}, 1.0, {.onComplete = [&] { cancelledDone = true; }});
    tw::TweenId other = tw::scale(object, 3.0f, 1.0);
    tw::scale(doomed, 3.0f, 1.0, {.onComplete = [&] { doomedDone = true; }});
    frames(3);
    // Cancelling by object drops both of its tweens, the move and the scale, and leaves the values
    // where they are after 0.3 s.
    tw::cancel(object);
    Destroy(doomed);
    // Well past the end of all three tweens, so a completion that was still pending would have run
    // by now.
    frames(20);

    EXPECT_NEAR(object.transform.anchoredPosition.x, 3, 1e-4);
    EXPECT_FALSE(tw::isTweening(object));
    EXPECT_FALSE(tw::isTweening(engine, other));
    EXPECT_FALSE(cancelledDone);
    EXPECT_FALSE(doomedDone);
}

TEST_F(Tweens, inactive_objects_keep_tweening_and_tweens_outlive_a_scene_load) {
    engine.scenes.registerScene("Next", [](Engine& e) { e.create("Fresh"); });
    GameObject& kept = engine.create("Kept");
    // Keeps the object through the scene load below.
    DontDestroyOnLoad(kept);
    kept.SetActive(false);
    bool done = false;
    tw::scale(kept, 0.0f, 1.0, {.delay = 0.5, .onComplete = [&] { done = true; }});
    engine.scenes.LoadScene("Next");
    // 0.5 s of delay and 1 s of tweening, all of it after the load and while the object is
    // inactive.
    frames(15);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(kept.transform.localScale.x, 0);
}

TEST_F(Tweens, a_completion_can_chain_the_next_tween) {
    std::vector<std::string> order;
    // The next tween is added while the engine is still finishing this one, so starting a tween
    // from a completion has to work in the middle of a step.
    tw::scale(object, 2.0f, 0.5, {.onComplete = [&] {
                  order.push_back("grown");
                  tw::moveLocal(object, {0, 100}, 0.5, {.onComplete = [&] { order.push_back("moved"); }});
              }});
    frames(5);
    EXPECT_EQ(order, (std::vector<std::string>{"grown"}));
    // The chained tween needs its full half second from here, so it lands on the tenth frame.
    frames(5);
    EXPECT_EQ(order, (std::vector<std::string>{"grown", "moved"}));
    EXPECT_EQ(object.transform.anchoredPosition, (Vec2{0, 100}));
}

TEST(Easing, every_curve_starts_at_zero_and_lands_on_one) {
    // Walks the enum by number, which reaches every curve only while Spring is the last value and
    // there are no gaps.
    for (int c = 0; c <= static_cast<int>(tw::Ease::Spring); ++c) {
        auto curve = static_cast<tw::Ease>(c);
        EXPECT_FLOAT_EQ(tw::ease(curve, 0), 0) << c;
        EXPECT_FLOAT_EQ(tw::ease(curve, 1), 1) << c;
        // Input past the end is held at 1, as when a frame overshoots the duration.
        EXPECT_FLOAT_EQ(tw::ease(curve, 1.5f), 1) << c;
    }
}

TEST(Easing, named_curves_have_their_known_shapes) {
    struct Case {
        tw::Ease curve;
        float at;
        float expected;
    };
    // Worked by hand from the usual formulas: InQuad is 0.5 * 0.5 = 0.25, InOutCubic at 0.25 is 4
    // * 0.25^3 = 0.0625, OutCirc is the square root of 1 - 0.25, and InSine is 1 - cos(45
    // degrees).
    const Case cases[] = {
        {tw::Ease::Linear, 0.25f, 0.25f},     {tw::Ease::InQuad, 0.5f, 0.25f},
        {tw::Ease::OutQuad, 0.5f, 0.75f},     {tw::Ease::InOutCubic, 0.5f, 0.5f},
        {tw::Ease::InOutCubic, 0.25f, 0.0625f}, {tw::Ease::InQuart, 0.5f, 0.0625f},
        {tw::Ease::OutCirc, 0.5f, 0.8660254f}, {tw::Ease::InSine, 0.5f, 0.2928932f},
        {tw::Ease::OutBounce, 0.5f, 0.765625f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(tw::ease(c.curve, c.at), c.expected, 1e-4) << static_cast<int>(c.curve) << " at " << c.at;
}

TEST(Easing, spring_elastic_and_back_overshoot_before_settling) {
    for (tw::Ease curve : {tw::Ease::Spring, tw::Ease::OutElastic, tw::Ease::OutBack}) {
        float highest = 0;
        // Samples from 0.01 to 0.99, leaving out the ends, where the value is fixed.
        for (int i = 1; i < 100; ++i) highest = std::max(highest, tw::ease(curve, i / 100.0f));
        EXPECT_GT(highest, 1.05f) << static_cast<int>(curve);
        // By the last hundredth the curve must have settled, so the final step to 1 does not show
        // as a jump.
        EXPECT_NEAR(tw::ease(curve, 0.99f), 1, 0.02f) << static_cast<int>(curve);
    }
}
