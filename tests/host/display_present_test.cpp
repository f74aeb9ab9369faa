// A frame smaller than the window it goes to, as on a display that kept a larger mode than the
// screen asked for: centred on black, whatever the window held before. Bands the window holds in
// the colour the next frame has there are left as they are, and only those.
#include <SDL2/SDL.h>

#include <vector>

#include "host/display/present_target.h"
#include "host/display/video.h"
#include "host/raster/bitmap_content.h"
#include "tests/host/display_fixture.h"

namespace {

class DisplayPresent : public HeadlessDisplay {};

TEST_F(DisplayPresent, ASmallerFrameIsCentredOnBlack) {
    ASSERT_NE(host::display::Video::Get(), nullptr);
    SDL_Window* window = SDL_CreateWindow("present", 0, 0, 64, 40, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    SDL_Surface* framebuffer = SDL_GetWindowSurface(window);
    ASSERT_NE(framebuffer, nullptr);
    SDL_FillRect(framebuffer, nullptr, SDL_MapRGB(framebuffer->format, 200, 10, 10));  // stale
    {
        std::unique_ptr<host::display::PresentTarget> target = host::display::PresentTarget::Make(window, false, false);
        ASSERT_NE(target, nullptr);
        std::vector<uint32_t> pixels(32 * 20, 0xff3366ccu);
        BitMap bitmap{32, 20, 32 * 4, 32, pixels.data()};
        for (int frame = 0; frame < 2; ++frame) {  // the second keeps what the first cleared
            ASSERT_TRUE(target->Copy(bitmap, 0, 0, 32, 20));
            target->Show();
            framebuffer = SDL_GetWindowSurface(window);
            ASSERT_EQ(framebuffer->format->BytesPerPixel, 4);
            auto shown = [&](int x, int y) {
                uint8_t r, g, b;
                SDL_GetRGB(static_cast<const uint32_t*>(framebuffer->pixels)[y * (framebuffer->pitch / 4) + x],
                           framebuffer->format, &r, &g, &b);
                return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
            };
            EXPECT_EQ(shown(16, 10), 0x3366ccu) << "the frame's top-left";
            EXPECT_EQ(shown(47, 29), 0x3366ccu) << "its bottom-right";
            for (auto [x, y] : {std::pair{0, 0}, {15, 10}, {48, 29}, {16, 9}, {63, 39}, {30, 35}})
                EXPECT_EQ(shown(x, y), 0u) << x << "," << y << " frame " << frame;
        }
    }
    SDL_DestroyWindow(window);
}

// Frames of 64 x 16 pixels (two tiles of two bands each) into a window of their size, the bitmap's
// record saying which bands hold one colour all over, as the rasterizer leaves it.
TEST_F(DisplayPresent, OnlyBandsTheWindowDoesNotHoldAreCopied) {
    constexpr int kWidth = 64, kHeight = 16;
    constexpr uint32_t kClear = 0xff808090u, kOther = 0xff102030u, kModel = 0xff3366ccu;
    ASSERT_NE(host::display::Video::Get(), nullptr);
    SDL_Window* window = SDL_CreateWindow("bands", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    std::vector<uint32_t> pixels(kWidth * kHeight);
    BitMap bitmap{kWidth, kHeight, kWidth * 4, 32, pixels.data()};
    auto bandOf = [](int x, int y) { return (y / 8) * 2 + x / 32; };
    // Per frame: each band's colour, and whether the record knows it; the model is drawn at (5, 3).
    struct Frame {
        uint32_t colour[4];
        bool known[4];
        bool model;
        const char* what;
    };
    const Frame frames[] = {
        {{kClear, kClear, kClear, kClear}, {true, true, true, true}, false, "the first frame, all copied"},
        {{kClear, kClear, kClear, kClear}, {false, true, true, true}, true, "the model drawn in band 0"},
        {{kClear, kClear, kClear, kClear}, {true, true, true, true}, false, "band 0 clear again: copied"},
        {{kClear, kOther, kClear, kClear}, {true, true, true, true}, false, "band 1 of another colour"},
        {{kClear, kClear, kClear, kClear}, {true, true, true, true}, false, "and back"},
    };
    {
        std::unique_ptr<host::display::PresentTarget> target = host::display::PresentTarget::Make(window, false, false);
        ASSERT_NE(target, nullptr);
        for (const Frame& frame : frames) {
            auto content = host::raster::ContentOf(bitmap, 0);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = frame.colour[bandOf(x, y)];
            if (frame.model) pixels[3 * kWidth + 5] = kModel;
            for (int band = 0; band < 4; ++band) {
                const int tileX = band % 2, row = band / 2;
                content->Filled(tileX, row, {tileX * 32, row * 8, tileX * 32 + 32, row * 8 + 8}, frame.colour[band]);
                if (!frame.known[band]) content->Drawn(tileX, row);
            }
            ASSERT_TRUE(target->Copy(bitmap, 0, 0, kWidth, kHeight));
            target->Show();
            SDL_Surface* framebuffer = SDL_GetWindowSurface(window);
            ASSERT_EQ(framebuffer->format->BytesPerPixel, 4);
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint8_t r, g, b;
                    SDL_GetRGB(static_cast<const uint32_t*>(framebuffer->pixels)[y * (framebuffer->pitch / 4) + x],
                               framebuffer->format, &r, &g, &b);
                    wrong += (uint32_t(r) << 16 | uint32_t(g) << 8 | b) != (pixels[y * kWidth + x] & 0xffffffu);
                }
            EXPECT_EQ(wrong, 0) << frame.what;
        }
        // A framebuffer SDL makes afresh holds nothing of what was shown.
        SDL_SetWindowSize(window, kWidth, kHeight + 8);
        SDL_SetWindowSize(window, kWidth, kHeight);
        SDL_Surface* framebuffer = SDL_GetWindowSurface(window);
        SDL_FillRect(framebuffer, nullptr, SDL_MapRGB(framebuffer->format, 200, 10, 10));
        framebuffer->userdata = nullptr;
        ASSERT_TRUE(target->Copy(bitmap, 0, 0, kWidth, kHeight));
        uint8_t r, g, b;
        SDL_GetRGB(static_cast<const uint32_t*>(framebuffer->pixels)[0], framebuffer->format, &r, &g, &b);
        EXPECT_EQ(uint32_t(r) << 16 | uint32_t(g) << 8 | b, kClear & 0xffffffu) << "after a new framebuffer";
    }
    host::raster::ForgetContent(&bitmap);
    SDL_DestroyWindow(window);
}

}  // namespace
