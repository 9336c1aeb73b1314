#include "extras/Share.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/host/HeadlessHost.h"

#include <gtest/gtest.h>

using namespace sahm;

namespace {

struct Sharing : ::testing::Test {
    HeadlessHost hostHere;
    InstalledHost installedHost{hostHere};
    Engine engine;
    Share* share = nullptr;

    void SetUp() override {
        hostHere.captureSucceeds = true;
        share = &engine.create("Share button").AddComponent<Share>();
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(0.05);
    }
};

}  // namespace

TEST_F(Sharing, a_press_captures_at_twice_the_size_and_puts_the_text_on_the_clipboard_once) {
    LogCapture log;
    share->ShareBtnPress();
    share->ShareBtnPress();  // a second press while one runs starts nothing
    EXPECT_TRUE(share->isProcessing);
    frames(20);
    ASSERT_EQ(hostHere.captures().size(), 1u);
    EXPECT_EQ(hostHere.captures()[0].first, files::dataFolder() + "/screenshot.png");
    EXPECT_EQ(hostHere.captures()[0].second, 2);
    EXPECT_EQ(hostHere.clipboardText().rfind(Share::shareText, 0), 0u);
    EXPECT_TRUE(log.contains("LinkStore = "));
    // The window kept the focus: the share is over and the button works again.
    frames(30);
    EXPECT_FALSE(share->isProcessing);
}

TEST_F(Sharing, the_share_waits_for_the_focus_to_come_back_but_never_past_its_limit) {
    hostHere.setFocused(false);
    EXPECT_FALSE(share->isFocus);
    share->ShareBtnPress();
    frames(40);
    EXPECT_TRUE(share->isProcessing);
    hostHere.setFocused(true);
    frames(2);
    EXPECT_FALSE(share->isProcessing);

    // Focus that never comes back: the button is free again after the limit.
    hostHere.setFocused(false);
    share->ShareBtnPress();
    frames(int((Share::kLongestWait + 2.0) / 0.05));
    EXPECT_FALSE(share->isProcessing);
    EXPECT_EQ(hostHere.captures().size(), 2u);
}
