// A frame smaller than the window it goes to, as on a display that kept a larger mode than the
// screen asked for: centred on black, whatever the window held before.
#include <SDL2/SDL.h>

#include <vector>

#include "host/display/present_target.h"
#include "host/display/video.h"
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

}  // namespace
