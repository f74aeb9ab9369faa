// Frame capture: one opaque PNG per interval, starting one interval after the first frame.
#include <filesystem>

#include "host/display/capture.h"
#include "tests/support/temp_dir.h"
#include <gtest/gtest.h>

namespace {

// Offers hand-made bitmaps to a capture at chosen times, then reads back the PNG files or the
// error text it left. Each capture that opens lives in an inner scope, so it is destroyed before
// its results are checked. File names carry the frame number passed to Offer, which tells which
// offers were saved. Files() sorts the names because directory iteration has no fixed order.
std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// With an interval of 1.0, frame 3 at 1.0 s is the first one due and frame 5 at 2.1 s the next.
// Frame 4 at 1.4 s and frame 6 at 2.5 s come too soon after a saved one.
TEST(DisplayCapture, OneFramePerIntervalFromTheFirstIntervalOn) {
    TempDir folder;
    std::vector<uint32_t> pixels(8 * 4, 0x00808090u);  // alpha 0, as the clear colour leaves it
    // One red pixel at (2, 1). The offered rectangle starts at (1, 1), so it must turn up as the
    // second pixel of the image's first row.
    pixels[1 * 8 + 2] = 0x00ff0000u;
    BitMap bitmap{8, 4, 8 * 4, 24, pixels.data()};
    {
        auto capture = host::display::Capture::Open(folder.path(), 1.0, nullptr);
        ASSERT_NE(capture, nullptr);
        const double seconds[] = {0.0, 0.5, 1.0, 1.4, 2.1, 2.5};
        for (int frame = 0; frame < 6; ++frame) capture->Offer(bitmap, 1, 1, 4, 2, seconds[frame], frame + 1);
    }
    EXPECT_EQ(Files(folder.path()), (std::vector<std::string>{"frame-000003.png", "frame-000005.png"}));
    host::Image image;
    std::string reason;
    ASSERT_TRUE(host::ReadPng(folder.path() + "/frame-000003.png", image, &reason)) << reason;
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 2u);
    // The colour is unchanged while alpha goes from 0 to 0xff, so the saved picture is opaque.
    EXPECT_EQ(image.pixels[0], 0xff808090u);
    EXPECT_EQ(image.pixels[1], 0xffff0000u);  // (2, 1) of the bitmap
}

// A 100 x 100 rectangle at (2, 2) of a 4 x 4 bitmap leaves 2 x 2 pixels. With interval 0 even the
// offer at 0.0 s is saved, where a longer interval would only start counting.
TEST(DisplayCapture, ClipsToTheBitmapAndIntervalZeroTakesEveryFrame) {
    TempDir folder;
    std::vector<uint32_t> pixels(4 * 4, 0xff102030u);
    BitMap bitmap{4, 4, 4 * 4, 32, pixels.data()};
    {
        auto capture = host::display::Capture::Open(folder.path(), 0.0, nullptr);
        ASSERT_NE(capture, nullptr);
        capture->Offer(bitmap, 2, 2, 100, 100, 0.0, 1);
        capture->Offer(bitmap, 5, 0, 2, 2, 0.1, 2);  // wholly outside: nothing
    }
    ASSERT_EQ(Files(folder.path()), (std::vector<std::string>{"frame-000001.png"}));
    host::Image image;
    ASSERT_TRUE(host::ReadPng(folder.path() + "/frame-000001.png", image, nullptr));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
}

// A regular file stands where the parent folder should be, so the path below it cannot be created.
// The reason has to name that path.
TEST(DisplayCapture, AFolderThatCannotBeMadeIsRefusedWithItsReason) {
    TempDir folder;
    std::string file = folder.write("taken", "a file, not a folder");
    std::string reason;
    EXPECT_EQ(host::display::Capture::Open(file + "/frames", 1.0, &reason), nullptr);
    EXPECT_NE(reason.find(file + "/frames"), std::string::npos) << reason;
}

TEST(DisplayCapture, AFailedWriteIsSaidOnceAndEndsTheCapture) {
    TempDir folder;
    std::vector<uint32_t> pixels(4 * 4, 0xff102030u);
    BitMap bitmap{4, 4, 4 * 4, 32, pixels.data()};
    // Capturing starts before the capture opens and ends after it is destroyed, so a message from
    // its destructor would be counted too.
    testing::internal::CaptureStderr();
    {
        auto capture = host::display::Capture::Open(folder.path() + "/frames", 0.0, nullptr);
        ASSERT_NE(capture, nullptr);
        // This removes only an empty folder, so it has to come before the first frame is written.
        std::filesystem::remove(folder.path() + "/frames");  // the folder goes after the check
        for (int frame = 1; frame <= 3; ++frame) capture->Offer(bitmap, 0, 0, 4, 4, frame * 0.1, frame);
    }
    std::string said = testing::internal::GetCapturedStderr();
    // Three offers meet the missing folder, yet one newline is expected: the first failure stops
    // the later attempts and their messages.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no more frames saved"), std::string::npos) << said;
}

}  // namespace
