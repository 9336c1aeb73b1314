/*
 * Drives HeadlessHost directly and then reads back what it recorded: opened links, captures,
 * clipboard text and quits. Where the log text matters, a LogCapture made before the calls
 * collects it. The installation test goes through the global host() instead, which nested
 * InstalledHost scopes switch and then restore.
 */
#include "platform/host/HeadlessHost.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sahm;

TEST(Host, only_web_addresses_reach_the_browser_and_the_log_keeps_no_query) {
    HeadlessHost headless;
    LogCapture log;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "--help", "https://a.example/x y",
                            "mailto:someone@example.org", "", "https://a.example/\x7f"})
        EXPECT_FALSE(headless.openLink(url)) << url;
    EXPECT_EQ(log.count("refused to open"), 7u);
    EXPECT_TRUE(headless.openedLinks().empty());

    EXPECT_TRUE(headless.openLink("https://store.example/app?token=secret#part"));
    EXPECT_TRUE(headless.openLink("http://a.example/"));
    EXPECT_EQ(headless.openedLinks(),
              (std::vector<std::string>{"https://store.example/app?token=secret#part", "http://a.example/"}));
    // The list of opened links keeps the full address, token included, while no log line may hold
    // the query's value.
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
}

TEST(Host, focus_listeners_hear_each_change_once_and_may_leave_while_told) {
    HeadlessHost headless;
    std::vector<std::string> heard;
    // Declared ahead of the first listener because its callback captures this by reference; the
    // real id is known after the second registration.
    int second = 0;
    const int first = headless.addFocusListener([&](bool focused) {
        heard.push_back(std::string("first ") + (focused ? "in" : "out"));
        headless.removeFocusListener(second);
    });
    second = headless.addFocusListener([&](bool) { heard.push_back("second"); });

    EXPECT_TRUE(headless.windowFocused());
    headless.setFocused(true);  // no change, no notice
    EXPECT_TRUE(heard.empty());
    headless.setFocused(false);
    EXPECT_FALSE(headless.windowFocused());
    // The first listener is told first and removes the second during that same notice, so delivery
    // has to cope with its list changing midway.
    EXPECT_EQ(heard, std::vector<std::string>{"first out"}) << "a listener removed during the notice is not told";

    headless.removeFocusListener(first);
    headless.setFocused(true);
    EXPECT_EQ(heard.size(), 1u);
}

TEST(Host, an_installed_host_serves_for_its_lifetime_and_the_previous_comes_back) {
    HeadlessHost outer, inner;
    Host& before = host();
    {
        InstalledHost a(outer);
        EXPECT_EQ(&host(), &outer);
        {
            InstalledHost b(inner);
            // Reaches the innermost host, so inner counts one quit; the call after this scope
            // closes gives outer its one.
            host().quit();
        }
        EXPECT_EQ(&host(), &outer);
        host().quit();
    }
    EXPECT_EQ(&host(), &before);
    EXPECT_EQ(inner.quits(), 1);
    EXPECT_EQ(outer.quits(), 1);

    // With none installed the process's own host answers and keeps nothing.
    EXPECT_TRUE(host().openLink("https://a.example/"));
    host().play(AudioClip{"tone", 22050, {}}, 1);
    // The cast to a reference throws std::bad_cast if the process's own host is of another type,
    // which fails the test.
    EXPECT_TRUE(dynamic_cast<HeadlessHost&>(host()).openedLinks().empty());
    EXPECT_TRUE(dynamic_cast<HeadlessHost&>(host()).soundsPlayed().empty());
}

TEST(Host, captures_and_the_clipboard_are_kept_with_their_answers) {
    HeadlessHost headless;
    LogCapture log;
    EXPECT_FALSE(headless.captureScreen("/tmp/a.png", 0));
    EXPECT_EQ(log.count("is not made"), 1u);
    headless.captureSucceeds = true;
    EXPECT_TRUE(headless.captureScreen("/tmp/b.png", 3));
    // A refused capture is recorded too, and its requested 0 is kept as 1.
    EXPECT_EQ(headless.captures(),
              (std::vector<std::pair<std::string, int>>{{"/tmp/a.png", 1}, {"/tmp/b.png", 3}}));

    EXPECT_TRUE(headless.setClipboardText("نص"));
    EXPECT_EQ(headless.clipboardText(), "نص");
    headless.clipboardWorks = false;
    EXPECT_FALSE(headless.setClipboardText("other"));
    EXPECT_EQ(headless.clipboardText(), "نص");
}
