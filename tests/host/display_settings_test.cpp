// The display's host settings: sizes and modes as the QUORVEX_ variables write them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/display/settings.h"

namespace {

using host::display::Mode;
using host::display::ParseMode;
using host::display::ParseSize;

TEST(DisplaySettings, SizesAreTwoPositiveNumbers) {
    ASSERT_TRUE(ParseSize("1920x1080"));
    // A capital X separates the two numbers as well as a small one does. Width comes first, so the
    // next line reads 2 as the height of 1x2.
    EXPECT_EQ(ParseSize("3840X2160")->width, 3840);
    EXPECT_EQ(ParseSize("1x2")->height, 2);
    // Both sides must be there and above zero, with no sign, space or third number. The
    // seven-digit width is refused too, although it is positive, so a side also has an upper
    // limit.
    for (const char* bad : {"", "1920", "1920x", "x1080", "0x100", "100x0", "-5x10", "10x10x10", "10 x10", "10x10 ",
                            "9999999x10", "axb"}) {
        EXPECT_FALSE(ParseSize(bad)) << '"' << bad << '"';
    }
}

TEST(DisplaySettings, ModesHaveADepthOf8To32) {
    auto mode = ParseMode("1280x720x16");
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, (Mode{1280, 720, 16}));
    EXPECT_TRUE(ParseMode("640x480x8"));
    // The depth cannot be left out, and 7 and 33 fall just outside the range. A fourth number
    // makes the text bad instead of being ignored.
    for (const char* bad : {"1280x720", "1280x720x7", "1280x720x33", "1280x720x16x1", "x720x16"}) {
        EXPECT_FALSE(ParseMode(bad)) << '"' << bad << '"';
    }
}

TEST(DisplaySettings, TheModeAnswerAndTheListOfModes) {
    setenv("QUORVEX_MODE", "cancel", 1);
    EXPECT_TRUE(host::display::ModeAnswerSetting().given);
    EXPECT_TRUE(host::display::ModeAnswerSetting().cancel);
    setenv("QUORVEX_MODE", "800x600x24", 1);
    EXPECT_EQ(host::display::ModeAnswerSetting().mode, (Mode{800, 600, 24}));
    setenv("QUORVEX_MODE", "", 1);
    EXPECT_FALSE(host::display::ModeAnswerSetting().given);
    // The bad entry in the middle is dropped alone; the modes around it keep their order.
    setenv("QUORVEX_MODES", "800x600x24,bad,640x480x16", 1);
    EXPECT_EQ(host::display::ModesSetting(), (std::vector<Mode>{{800, 600, 24}, {640, 480, 16}}));
    // The environment belongs to the whole process, so a variable left set would reach the tests
    // that run later.
    unsetenv("QUORVEX_MODE");
    unsetenv("QUORVEX_MODES");
}

TEST(DisplaySettings, CaptureIntervalDefaultsToOneSecond) {
    unsetenv("QUORVEX_CAPTURE_INTERVAL");
    EXPECT_EQ(host::display::CaptureIntervalSetting(), 1.0);
    setenv("QUORVEX_CAPTURE_INTERVAL", "0.25", 1);
    EXPECT_EQ(host::display::CaptureIntervalSetting(), 0.25);
    // A negative interval gives the default of 1.0, as if the variable were unset.
    setenv("QUORVEX_CAPTURE_INTERVAL", "-1", 1);
    EXPECT_EQ(host::display::CaptureIntervalSetting(), 1.0);
    unsetenv("QUORVEX_CAPTURE_INTERVAL");
}

TEST(DisplaySettings, FrameSharesOnlyWithOne) {
    unsetenv("QUORVEX_FRAME_SHARES");
    EXPECT_FALSE(host::display::FrameSharesSetting());
    // 11 shows that the whole text must be 1, not just its first character.
    for (const auto& [text, on] : {std::pair{"1", true}, {"0", false}, {"", false}, {"yes", false}, {"11", false}}) {
        setenv("QUORVEX_FRAME_SHARES", text, 1);
        EXPECT_EQ(host::display::FrameSharesSetting(), on) << '"' << text << '"';
    }
    unsetenv("QUORVEX_FRAME_SHARES");
}

}  // namespace
