// The display host on SDL's offscreen driver, for the host's own display tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/display/display_host.h"
#include "host/exec/faults.h"

class HeadlessDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // 1280x720x16 stands here twice, so the host also meets a duplicate mode.
        setenv("QUORVEX_MODES", "1920x1080x32,1280x720x16,1280x720x16,640x480x8,800x600x24", 1);
        unsetenv("QUORVEX_MODE");
        // A derived fixture calls this SetUp before it makes ports or screens and this TearDown
        // after it frees them, or the two counts differ.
        before_ = host::faults::Live();
    }
    void TearDown() override {
        auto after = host::faults::Live();
        EXPECT_EQ(after.ports, before_.ports);
        EXPECT_EQ(after.allocations, before_.allocations);
        unsetenv("QUORVEX_MODE");
        unsetenv("QUORVEX_MODES");
    }

private:
    host::faults::Census before_;
};
