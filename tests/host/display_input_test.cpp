// Input: SDL events of a desktop window become IntuiMessages of the classes the window asked
// for; the close button is Esc; a resize follows the window's limits; messages are freed
// once replied, or when the window closes.
#include <SDL2/SDL.h>

#include <deque>

#include "host/display/input.h"
#include "host/display/windows.h"
#include "platform/exec.h"
#include "tests/host/display_fixture.h"
#include "tests/host/sdl_events.h"

namespace {

// Feeds SDL events to an open window and checks the messages that reach its port. Push() queues an
// event, and Take() pumps the queue, then empties the port into plain arrays. SetUp pumps and
// drains once, so a test sees only what its own events cause. TearDown closes the window before
// the base class compares its counts, which makes a message left unfreed by the close a failure.
class DisplayInput : public HeadlessDisplay {
protected:
    void SetUp() override {
        HeadlessDisplay::SetUp();
        const TagItem tags[] = {{WA_InnerWidth, 640},
                                {WA_InnerHeight, 360},
                                {WA_MinWidth, 320},
                                {WA_MinHeight, 180},
                                {WA_MaxWidth, 1920},
                                {WA_MaxHeight, 1080},
                                {WA_SizeGadget, 1},
                                {WA_IDCMP, IDCMP_MOUSEBUTTONS | IDCMP_MOUSEMOVE | IDCMP_DELTAMOVE | IDCMP_VANILLAKEY},
                                {WA_Flags, WFLG_REPORTMOUSE},
                                {TAG_DONE, 0}};
        window_ = HostIntuitionInterface()->OpenWindowTags(nullptr, tags);
        ASSERT_NE(window_, nullptr);
        host_ = host::display::FindWindowOfRastPort(window_->RPort);
        ASSERT_NE(host_, nullptr);
        host::display::PumpInput();  // whatever opening the window queued
        while (Message* message = IExec->GetMsg(window_->UserPort)) IExec->ReplyMsg(message);
    }
    void TearDown() override {
        HostIntuitionInterface()->CloseWindow(window_);
        HeadlessDisplay::TearDown();
    }

    // Events name their window by this SDL id, and one with a different id is not posted here.
    uint32_t id() const { return host_->surface->id(); }

    // SDL copies the event into its queue, so a local is enough. A result of 0 means an event
    // filter dropped it and a negative one is an error; both fail the test.
    void Push(SDL_Event event) {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // Pumps, then takes every message: class, code, x, y; replied unless told not to.
    std::vector<std::array<int, 4>> Take(bool reply = true) {
        host::display::PumpInput();
        std::vector<std::array<int, 4>> taken;
        // The cast relies on the exec message being at the start of IntuiMessage, since GetMsg
        // returns a pointer to that part.
        while (auto* m = reinterpret_cast<IntuiMessage*>(IExec->GetMsg(window_->UserPort))) {
            EXPECT_EQ(m->IDCMPWindow, window_);
            // The fields are copied before the reply, because a replied message belongs to the
            // sender again and may be freed.
            taken.push_back({int(m->Class), m->Code, m->MouseX, m->MouseY});
            if (reply) IExec->ReplyMsg(&m->ExecMessage);
        }
        return taken;
    }

    Window* window_ = nullptr;
    host::display::HostWindow* host_ = nullptr;
};

using Taken = std::vector<std::array<int, 4>>;

// A program therefore needs only one test, for character 27, to handle both ways of leaving.
TEST_F(DisplayInput, EscAndTheCloseButtonAreVanillaKey27) {
    Push(KeyDown(id(), SDLK_ESCAPE));
    Push(WindowEvent(id(), SDL_WINDOWEVENT_CLOSE));
    Taken taken = Take();
    ASSERT_EQ(taken.size(), 2u);
    for (const auto& message : taken) {
        EXPECT_EQ(message[0], int(IDCMP_VANILLAKEY));
        EXPECT_EQ(message[1], 27);
    }
}

// Four events give two messages. The two-byte UTF-8 character and the arrow key have no
// single-byte code, while Return arrives as 13.
TEST_F(DisplayInput, TypedCharactersAndControlKeys) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id();
    SDL_strlcpy(text.text.text, "Q", sizeof text.text.text);
    Push(text);
    SDL_strlcpy(text.text.text, "\xc3\xa9", sizeof text.text.text);  // not a single byte: dropped
    Push(text);
    Push(KeyDown(id(), SDLK_RETURN));
    Push(KeyDown(id(), SDLK_LEFT));  // no character
    Taken taken = Take();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0][1], 'Q');
    EXPECT_EQ(taken[1][1], 13);
}

// The window asked for IDCMP_DELTAMOVE, so the move message carries the relative step (3, -4). The
// absolute position (100, 50) goes to the window's own fields instead. A release is the button's
// code with 0x80 added: 0x69 becomes 0xe9.
TEST_F(DisplayInput, MouseButtonsAndDeltaMoves) {
    Push(MouseButton(id(), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    Push(MouseButton(id(), SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 20));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = id();
    motion.motion.x = 100;
    motion.motion.y = 50;
    motion.motion.xrel = 3;
    motion.motion.yrel = -4;
    Push(motion);
    Taken taken = Take();
    EXPECT_EQ(taken, (Taken{{int(IDCMP_MOUSEBUTTONS), 0x68, 10, 20},
                            {int(IDCMP_MOUSEBUTTONS), 0x69 | 0x80, 10, 20},
                            {int(IDCMP_MOUSEMOVE), 0, 3, -4}}));
    EXPECT_EQ(window_->GZZMouseX, 100);
    EXPECT_EQ(window_->GZZMouseY, 50);
}

TEST_F(DisplayInput, ResizesFollowTheWindowsLimits) {
    Push(WindowEvent(id(), SDL_WINDOWEVENT_SIZE_CHANGED, 800, 450));
    // Called for its pump, which applies the resize; the messages themselves do not matter here.
    Take();
    EXPECT_EQ(window_->GZZWidth, 800);
    EXPECT_EQ(window_->GZZHeight, 450);
    // Each axis is limited separately: 5000 comes down to the maximum width 1920, while 10 goes up
    // to the minimum height 180.
    Push(WindowEvent(id(), SDL_WINDOWEVENT_SIZE_CHANGED, 5000, 10));
    Take();
    EXPECT_EQ(window_->GZZWidth, 1920);
    EXPECT_EQ(window_->GZZHeight, 180);
}

// The id matches no window of this test, so even Esc, which otherwise gives a message, must leave
// the port empty.
TEST_F(DisplayInput, EventsOfOtherWindowsAreNotPosted) {
    Push(KeyDown(id() + 1000, SDLK_ESCAPE));
    EXPECT_TRUE(Take().empty());
}

TEST_F(DisplayInput, RepliedMessagesAreFreedAtTheNextPumpAndTheRestAtClose) {
    Push(KeyDown(id(), SDLK_ESCAPE));
    Push(KeyDown(id(), SDLK_ESCAPE));
    EXPECT_EQ(Take().size(), 2u);  // both replied
    // Replying does not free a message at once. This second pump collects the two replied ones,
    // after which the sent list is empty.
    host::display::PumpInput();
    EXPECT_TRUE(host_->sent.empty());
    Push(KeyDown(id(), SDLK_ESCAPE));
    // Pumped without Take(), so the message stays in the port unreplied and this pump cannot free
    // it.
    host::display::PumpInput();
    EXPECT_EQ(host_->sent.size(), 1u);  // still queued: freed by CloseWindow in TearDown
}

}  // namespace
