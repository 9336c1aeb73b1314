// A test that runs the game headless: a data folder of its own, a host that
// stands in for the operating system, and a clock the test sets.
#pragma once

#include "platform/engine/Clock.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/Host.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace sahm::test {

class HeadlessGameTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 50;

    TempFolder folder;
    HeadlessHost hostHere;
    InstalledHost installedHost{hostHere};
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
};

}  // namespace sahm::test
