/*
 * Steps three spinning components through frames of unequal length and checks their angles and
 * what stops them.
 */
#include "extras/Spinners.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

using namespace sahm;

TEST(Spinners, each_turns_by_its_angle_every_frame_and_stops_by_its_rule) {
    Engine engine;
    GameObject& plain = engine.create("rota");
    plain.AddComponent<rota>();
    GameObject& parent = engine.create("Parent");
    GameObject& follower = engine.create("rotatee");
    auto& watching = follower.AddComponent<rotatee>();
    watching.parentt = parent;
    GameObject& photo = engine.create("Photo");
    auto& picture = photo.AddComponent<RawImage>();
    GameObject& waiting = engine.create("rotateetwo");
    waiting.AddComponent<rotateetwo>().parentt = &picture;

    // Different frame lengths: the angle is per frame, not per second.
    engine.step(0.01);
    engine.step(0.5);
    // Angles run backwards and wrap at 360: 2 degrees a frame gives 360 - 2 * 2 = 356 here, and 3
    // a frame gives 360 - 2 * 3 = 354 for the other two.
    EXPECT_FLOAT_EQ(plain.transform.localRotation, 356);
    EXPECT_FLOAT_EQ(follower.transform.localRotation, 354);
    EXPECT_FLOAT_EQ(watching.aa, 354);
    EXPECT_FLOAT_EQ(waiting.transform.localRotation, 354);

    // Hiding the parent freezes one spinner at its angle, while a texture arriving deactivates the
    // other's own object.
    parent.SetActive(false);
    picture.texture = std::make_shared<Picture>();
    engine.step(0.1);
    EXPECT_FLOAT_EQ(follower.transform.localRotation, 354);
    EXPECT_FLOAT_EQ(watching.aa, 354);
    EXPECT_FALSE(waiting.activeSelf());
    EXPECT_FLOAT_EQ(plain.transform.localRotation, 354);

    for (int i = 0; i < 1000; ++i) engine.step(0.016);
    EXPECT_GE(plain.transform.localRotation, 0);
    EXPECT_LT(plain.transform.localRotation, 360);
    // 354 - 2000 is -1646, and five full turns bring it back into range at 154.
    EXPECT_NEAR(plain.transform.localRotation, 354 - 2000 + 5 * 360, 1e-2);
}
