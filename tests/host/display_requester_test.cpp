// The mode requester: keys and clicks choose a mode or cancel, its close button and a quit end
// the program, and a list longer than the window shows a scroll bar whose thumb follows it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "host/display/mode_requester.h"
#include "tests/host/sdl_events.h"

namespace {

using host::display::Mode;
using host::display::ModeChoice;
using host::display::ModeRequester;

constexpr uint32_t kWindow = 7;
// Where the requester's list starts and how tall a row is, as it draws them.
constexpr int kListTop = 36, kRowHeight = 24;

std::vector<Mode> Modes(int count) {
    std::vector<Mode> modes;
    for (int i = 0; i < count; ++i) modes.push_back({640 + 64 * i, 480 + 36 * i, 32});
    return modes;
}

SDL_Event Key(SDL_Keycode key, uint32_t window = kWindow) { return KeyDown(window, key); }
SDL_Event Close(uint32_t window) { return WindowEvent(window, SDL_WINDOWEVENT_CLOSE); }

SDL_Event Click(int x, int y, int clicks = 1) {
    return MouseButton(kWindow, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y, clicks);
}

ModeChoice Answer(int modeCount, const std::vector<SDL_Event>& events) {
    ModeRequester requester(Modes(modeCount));
    for (const SDL_Event& event : events) {
        if (!requester.done()) requester.Handle(event, kWindow);
    }
    EXPECT_TRUE(requester.done());
    return requester.choice();
}

int RowMiddle(int row) { return kListTop + row * kRowHeight + kRowHeight / 2; }

TEST(DisplayRequester, KeysChooseOrCancel) {
    ModeChoice down = Answer(4, {Key(SDLK_DOWN), Key(SDLK_DOWN), Key(SDLK_UP), Key(SDLK_DOWN), Key(SDLK_RETURN)});
    EXPECT_EQ(down.kind, ModeChoice::kChosen);
    EXPECT_EQ(down.mode, Modes(4)[2]);
    ModeChoice end = Answer(14, {Key(SDLK_END), Key(SDLK_KP_ENTER)});
    EXPECT_EQ(end.mode, Modes(14)[13]);
    ModeChoice page = Answer(14, {Key(SDLK_PAGEDOWN), Key(SDLK_PAGEDOWN), Key(SDLK_PAGEUP), Key(SDLK_RETURN)});
    EXPECT_EQ(page.mode, Modes(14)[3]);  // down to 10, on to the last, 13, then a page back
    EXPECT_EQ(Answer(4, {Key(SDLK_DOWN), Key(SDLK_ESCAPE)}).kind, ModeChoice::kCancelled);
    // Keys of another window do nothing.
    EXPECT_EQ(Answer(4, {Key(SDLK_DOWN, kWindow + 1), Key(SDLK_RETURN)}).mode, Modes(4)[0]);
}

TEST(DisplayRequester, ClicksChooseARowThenOkOrCancel) {
    ModeRequester requester(Modes(4));
    int ok = requester.height() - 12 - kRowHeight / 2;  // the buttons' row, above the margin
    ModeChoice picked = Answer(4, {Click(100, RowMiddle(1)), Click(40, ok)});
    EXPECT_EQ(picked.kind, ModeChoice::kChosen);
    EXPECT_EQ(picked.mode, Modes(4)[1]);
    EXPECT_EQ(Answer(4, {Click(100, RowMiddle(3), 2)}).mode, Modes(4)[3]);  // a double click
    EXPECT_EQ(Answer(4, {Click(100, RowMiddle(2)), Click(requester.width() - 40, ok)}).kind, ModeChoice::kCancelled);
}

TEST(DisplayRequester, ItsCloseButtonOrAQuitEndsTheProgram) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(Answer(4, {quit}).kind, ModeChoice::kQuit);
    EXPECT_EQ(Answer(4, {Close(kWindow + 1), Close(kWindow)}).kind, ModeChoice::kQuit);
    ModeRequester requester(Modes(4));
    requester.Handle(Close(kWindow + 1), kWindow);
    EXPECT_FALSE(requester.done());
}

// The colours down the column of the scroll bar, one per row of the list.
std::vector<uint32_t> ScrollColumn(const ModeRequester& requester) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, requester.width(), requester.height(), 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    requester.Draw(renderer);
    SDL_RenderPresent(renderer);
    std::vector<uint32_t> column;
    int x = requester.width() - 12 - 4;  // inside the margin, where the bar is
    for (int row = 0; row < 10; ++row) {
        column.push_back(static_cast<const uint32_t*>(surface->pixels)[size_t(RowMiddle(row)) * (surface->pitch / 4) + x]);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    return column;
}

TEST(DisplayRequester, ALongListShowsAScrollBarWhoseThumbFollowsTheRowsInView) {
    ModeRequester requester(Modes(14));
    std::vector<uint32_t> atTop = ScrollColumn(requester);
    requester.Handle(Key(SDLK_END), kWindow);
    std::vector<uint32_t> atEnd = ScrollColumn(requester);
    // Ten of fourteen rows in view: the thumb covers the bar's top two thirds, then its bottom.
    EXPECT_EQ(atTop[0], atEnd[9]);
    EXPECT_NE(atTop[0], atTop[9]);
    EXPECT_EQ(atTop[9], atEnd[0]);
    // A list that fits has no bar: the column shows the rows themselves, as further left.
    ModeRequester shortList(Modes(10));
    std::vector<uint32_t> none = ScrollColumn(shortList);
    EXPECT_EQ(none[0], 0xff466eaau);  // the selected row's colour
    EXPECT_EQ(none[5], none[9]);
    EXPECT_NE(none[5], atTop[0]);
    EXPECT_NE(none[5], atTop[9]);
}

}  // namespace
