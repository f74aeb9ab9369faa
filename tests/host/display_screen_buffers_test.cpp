// Screen buffers on our own screen: each change goes on view on the presenting thread, which
// then sends its two messages to the ports they name; without ports nothing is sent.
#include <SDL2/SDL.h>

#include "host/display/mode_ids.h"
#include "host/display/screens.h"
#include "platform/exec.h"
#include "tests/host/display_fixture.h"

namespace {

class ScreenBuffers : public HeadlessDisplay {
protected:
    void SetUp() override {
        // The base goes first: the screen below needs its video driver and mode list, and its
        // count of live ports must be taken before the two made here.
        HeadlessDisplay::SetUp();
        uint32_t mode = host::display::ModeIdOf({1280, 720, 16});
        const TagItem tags[] = {{SA_DisplayID, mode}, {TAG_DONE, 0}};
        screen_ = intuition_->OpenScreenTags(nullptr, tags);
        ASSERT_NE(screen_, nullptr);
        disp_ = IExec->CreateMsgPort();
        safe_ = IExec->CreateMsgPort();
    }
    void TearDown() override {
        // The screen closes before the ports go, so no change still under way can send to a
        // deleted port. The base comes last, as it checks that ports and allocations are back to
        // their earlier numbers.
        intuition_->CloseScreen(screen_);
        IExec->DeleteMsgPort(disp_);
        IExec->DeleteMsgPort(safe_);
        HeadlessDisplay::TearDown();
    }

    IntuitionIFace* intuition_ = HostIntuitionInterface();
    Screen* screen_ = nullptr;
    MsgPort* disp_ = nullptr;
    MsgPort* safe_ = nullptr;
};

TEST_F(ScreenBuffers, TheScreenHasTheModesSizeAndItsOwnBitmap) {
    EXPECT_EQ(screen_->Width, 1280);
    EXPECT_EQ(screen_->Height, 720);
    ASSERT_NE(screen_->RastPort.BitMap, nullptr);
    EXPECT_EQ(screen_->RastPort.BitMap->Depth, 16u);
}

// The pixel at (x, y) of what the screen's window shows.
uint32_t ShownPixel(Screen* screen, int x, int y) {
    host::display::HostScreen* host = host::display::FindScreen(screen);
    // Changes are shown on another thread, so the window is read only after Finish has let them
    // through.
    host->surface->Finish();
    SDL_Surface* shown = SDL_GetWindowSurface(host->surface->window());
    if (shown == nullptr) return 0;
    // The pitch is in bytes and may include padding, so it is divided by 4 to step in pixels. The
    // mask drops the top byte, which carries no colour.
    return static_cast<const uint32_t*>(shown->pixels)[size_t(y) * (shown->pitch / 4) + x] & 0xffffffu;
}

TEST_F(ScreenBuffers, EachChangeSendsItsMessagesOnceTheBufferIsOnView) {
    // With SB_SCREEN_BITMAP the buffer stands for the bitmap the screen already has; with 0,
    // below, it gets one of its own in the same size.
    ScreenBuffer* own = intuition_->AllocScreenBuffer(screen_, nullptr, SB_SCREEN_BITMAP);
    ScreenBuffer* other = intuition_->AllocScreenBuffer(screen_, nullptr, 0);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(own->sb_BitMap, screen_->RastPort.BitMap);
    EXPECT_NE(other->sb_BitMap, own->sb_BitMap);
    EXPECT_EQ(other->sb_BitMap->Width, 1280u);
    other->sb_DBufInfo->dbi_DispMessage.mn_ReplyPort = disp_;
    other->sb_DBufInfo->dbi_SafeMessage.mn_ReplyPort = safe_;
    // Two rounds with the same buffer show that its messages can be sent again once they have been
    // taken off their ports.
    for (uint32_t colour : {0x00336699u, 0x00cc8844u}) {
        // The last pixel of the first row and the first of the last, at 719 * 1280 = 920320: a
        // wrong row length or a flipped picture would miss them.
        other->sb_BitMap->Pixels[1279] = colour;  // top right
        other->sb_BitMap->Pixels[719 * 1280] = colour + 1;  // bottom left
        intuition_->ChangeScreenBuffer(screen_, other);
        // WaitPort only returns the message and leaves it queued; GetMsg removes it, so the next
        // round waits for a new one.
        EXPECT_EQ(IExec->WaitPort(safe_), &other->sb_DBufInfo->dbi_SafeMessage);
        EXPECT_EQ(IExec->GetMsg(safe_), &other->sb_DBufInfo->dbi_SafeMessage);
        EXPECT_EQ(IExec->WaitPort(disp_), &other->sb_DBufInfo->dbi_DispMessage);
        EXPECT_EQ(IExec->GetMsg(disp_), &other->sb_DBufInfo->dbi_DispMessage);
        EXPECT_EQ(ShownPixel(screen_, 1279, 0), colour);
        EXPECT_EQ(ShownPixel(screen_, 0, 719), colour + 1);
    }
    // Back to the screen's own bitmap with no ports: nothing comes back.
    intuition_->ChangeScreenBuffer(screen_, own);
    // Nothing was drawn in the screen's own bitmap, so it shows black. This read also waits for
    // the change to finish, so the empty ports below mean that nothing was sent, not that it is
    // late.
    EXPECT_EQ(ShownPixel(screen_, 1279, 0), 0u);
    EXPECT_EQ(IExec->GetMsg(disp_), nullptr);
    EXPECT_EQ(IExec->GetMsg(safe_), nullptr);
    intuition_->FreeScreenBuffer(screen_, other);
    intuition_->FreeScreenBuffer(screen_, own);
    EXPECT_NE(screen_->RastPort.BitMap->Pixels, nullptr);  // the own bitmap stays with the screen
}

// A frame large enough to be copied on view in bands lands whole, every pixel where it was.
TEST_F(ScreenBuffers, ALargeFrameGoesOnViewWhole) {
    const uint32_t mode = host::display::ModeIdOf({1920, 1080, 32});
    const TagItem tags[] = {{SA_DisplayID, mode}, {TAG_DONE, 0}};
    Screen* large = intuition_->OpenScreenTags(nullptr, tags);
    ASSERT_NE(large, nullptr);
    ScreenBuffer* buffer = intuition_->AllocScreenBuffer(large, nullptr, 0);
    ASSERT_NE(buffer, nullptr);
    BitMap& bitmap = *buffer->sb_BitMap;
    const size_t stride = bitmap.BytesPerRow / 4;
    // The colour mixes column and row, so a shifted band or row shows up: (1, 0) holds 0x3779b1
    // and (0, 1) holds 0x009e37.
    for (uint32_t y = 0; y < bitmap.Height; ++y)
        for (uint32_t x = 0; x < bitmap.Width; ++x)
            bitmap.Pixels[y * stride + x] = (x * 2654435761u ^ y * 40503u) & 0xffffff;
    intuition_->ChangeScreenBuffer(large, buffer);
    host::display::HostScreen* host = host::display::FindScreen(large);
    host->surface->Finish();
    SDL_Surface* shown = SDL_GetWindowSurface(host->surface->window());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->w, 1920);
    ASSERT_EQ(shown->h, 1080);
    // Bitmap and window are each indexed by their own row length, as the two need not be padded
    // alike.
    for (int y = 0; y < shown->h; ++y)
        for (int x = 0; x < shown->w; ++x)
            ASSERT_EQ(static_cast<const uint32_t*>(shown->pixels)[size_t(y) * (shown->pitch / 4) + x] & 0xffffffu,
                      bitmap.Pixels[y * stride + x])
                << x << ", " << y;
    // TearDown closes only screen_, so this second screen and its buffer are released here, the
    // buffer first.
    intuition_->FreeScreenBuffer(large, buffer);
    intuition_->CloseScreen(large);
}

TEST_F(ScreenBuffers, BuffersAndTheScreenMayGoWhileChangesAreStillOnTheirWay) {
    ScreenBuffer* buffers[] = {intuition_->AllocScreenBuffer(screen_, nullptr, SB_SCREEN_BITMAP),
                               intuition_->AllocScreenBuffer(screen_, nullptr, 0),
                               intuition_->AllocScreenBuffer(screen_, nullptr, 0)};
    // Goes three times round the three buffers without waiting, then frees them at once. TearDown
    // closes the screen just after, and the base's count finds anything left behind.
    for (int change = 0; change < 9; ++change) intuition_->ChangeScreenBuffer(screen_, buffers[change % 3]);
    for (ScreenBuffer* buffer : buffers) intuition_->FreeScreenBuffer(screen_, buffer);
}

TEST_F(ScreenBuffers, TheDesktopScreenHasNoBuffersAndIsNeverClosed) {
    Screen* desktop = intuition_->LockPubScreen("Workbench");
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->Width, 1920);
    EXPECT_EQ(desktop->Height, 1080);
    EXPECT_EQ(intuition_->AllocScreenBuffer(desktop, nullptr, 0), nullptr);
    // Closing the desktop must have no effect: the default public screen, asked for with a null
    // name, is still the same one and keeps its size.
    intuition_->CloseScreen(desktop);
    EXPECT_EQ(intuition_->LockPubScreen(nullptr), desktop);
    EXPECT_EQ(desktop->Width, 1920);
    EXPECT_EQ(intuition_->LockPubScreen("Another"), nullptr);
}

}  // namespace
