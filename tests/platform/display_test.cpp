// The workspace opens a window on the desktop when the requester is cancelled and a screen of
// its own in the chosen mode otherwise, with the tag lists, rasterizer set-up and projection
// the engine relies on; closing releases all of it and never the desktop screen.
#include "tests/platform/display_fixture.h"

namespace {

using Tags = std::vector<TagItem>;

// Tag data stores a pointer as an integer, so an expected pointer is converted the same way before
// it goes into a tag list.
uintptr_t ptr(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// Order counts, and so does the closing TAG_DONE, which the copied lists keep. The size is
// asserted first so that the loop stays within both lists. That assertion leaves only this helper,
// and the calling test carries on after it.
void expectTags(const Tags& actual, const Tags& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].ti_Tag, expected[i].ti_Tag) << "tag " << i;
        EXPECT_EQ(actual[i].ti_Data, expected[i].ti_Data) << "tag " << i << " (" << std::hex << actual[i].ti_Tag << ")";
    }
}

using WindowMode = WorkspaceTest;
using ScreenMode = WorkspaceTest;

TEST_F(WindowMode, CancellingGivesTwoThirdsOfTheDesktopAndKeepsTheInitialSizeUntilTheFirstSwitch) {
    Open(kCancel);
    EXPECT_EQ(windowed, 1);
    // 2560x1440 is neither the desktop size nor the window size. In window mode these fields hold
    // their initial values after opening, so they can't be used yet as the size of the window.
    EXPECT_EQ(WS->width, 2560u);
    EXPECT_EQ(WS->height, 1440u);
    EXPECT_EQ(WS->depth, 24u);
    ASSERT_NE(WS->window, nullptr);
    // GZZWidth and GZZHeight measure the inside of the borders: 1920 * 2 / 3 = 1280 and 1080 * 2 /
    // 3 = 720.
    EXPECT_EQ(WS->window->GZZWidth, 1280);
    EXPECT_EQ(WS->window->GZZHeight, 720);
    EXPECT_EQ(WS->screen->Width, 1920);
    EXPECT_EQ(WS->screen->Height, 1080);
    // Buffers and ports belong to screen mode. In window mode they stay null, and the picture goes
    // to the separate bitmap checked below.
    for (ScreenBuffer* buffer : WS->buffers) EXPECT_EQ(buffer, nullptr);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(DispPort[n], nullptr);
        EXPECT_EQ(SafePort[n], nullptr);
    }
    ASSERT_NE(bitmap, nullptr);
    // The bitmap takes the desktop's size, not the window's. That is also the largest inner size
    // the window tags allow, so a window of any permitted size fits within it.
    EXPECT_EQ(bitmap->Width, 1920u);
    EXPECT_EQ(bitmap->Height, 1080u);
    EXPECT_EQ(bitmap->Depth, 24u);
    // The two capacities are the arguments that Open passes to KOV_OpenWorkSpace.
    EXPECT_EQ(WS->vertexCapacity, 500000u);
    EXPECT_EQ(WS->indexCapacity, 500000u);
    EXPECT_EQ(WS->matrix, &WS->matrixStack[0]);
    EXPECT_EQ(WS->stackTop, &WS->matrixStack[0]);
}

TEST_F(WindowMode, TagListsInOrder) {
    Open(kCancel);
    const uintptr_t sw = 1920, sh = 1080;
    // The multiplication has to come before the integer division: 1920 * 2 / 3 is 1280, while 2 /
    // 3 on its own would be 0.
    expectTags(displayLog.windowTags, {{WA_InnerWidth, sw * 2 / 3},
                                       {WA_InnerHeight, sh * 2 / 3},
                                       {WA_MinWidth, 320},
                                       {WA_MinHeight, 180},
                                       {WA_MaxWidth, sw},
                                       {WA_MaxHeight, sh},
                                       {WA_GimmeZeroZero, 1},
                                       {WA_Activate, 1},
                                       {WA_DragBar, 1},
                                       {WA_SizeGadget, 1},
                                       {WA_SizeBBottom, 1},
                                       {WA_RMBTrap, 1},
                                       {WA_IDCMP, 0x300018},
                                       {WA_Flags, 0x200},
                                       {TAG_DONE, 0}});
    const RasterCall* create = raster().find("W3D_CreateContextTags");
    ASSERT_NE(create, nullptr);
    // The context draws into the separate bitmap and gets no W3D_CC_MODEID, which appears only in
    // the screen mode list.
    expectTags(create->tags, {{W3D_CC_BITMAP, ptr(bitmap)},
                              {W3D_CC_YOFFSET, 0},
                              {W3D_CC_DRIVERTYPE, 2},
                              {W3D_CC_FAST, 0},
                              {TAG_DONE, 0}});
    // The log is emptied in set-up, and a logged call would leave at least a TAG_DONE, so an empty
    // list means that no screen was opened.
    EXPECT_TRUE(displayLog.screenTags.empty());
}

TEST_F(WindowMode, ClosingLeavesTheDesktopScreenOpen) {
    Open(kCancel);
    // The pointer is saved now because WS is null once the workspace is closed.
    Screen* desktop = WS->screen;
    KOV_CloseWorkSpace(nullptr);
    EXPECT_EQ(WS, nullptr);
    EXPECT_TRUE(displayLog.closedScreens.empty());
    // Locking the public screen by name must give the same screen as before. Each lock needs its
    // unlock, hence the last line of the test.
    EXPECT_EQ(IIntuition->LockPubScreen("Workbench"), desktop);
    EXPECT_EQ(desktop->Width, 1920);
    IIntuition->UnlockPubScreen("Workbench", desktop);
}

TEST_F(ScreenMode, TheChosenModeGivesItsSizeAndDepthAndAStill16By9Projection) {
    Open(kFullHd);
    EXPECT_EQ(windowed, 0);
    EXPECT_EQ(WS->width, 1920u);
    EXPECT_EQ(WS->height, 1080u);
    // The depth is the third number of the chosen mode, whereas window mode reports 24 on the same
    // desktop.
    EXPECT_EQ(WS->depth, 32u);
    // The bounds hold at the near distance of 1. Height runs from -1 to 1 and width is scaled by
    // 1920 / 1080 = 1.7777778.
    EXPECT_FLOAT_EQ(WS->frustumLeft, -1.7777778f);
    EXPECT_FLOAT_EQ(WS->frustumRight, 1.7777778f);
    EXPECT_FLOAT_EQ(WS->frustumBottom, -1.0f);
    EXPECT_FLOAT_EQ(WS->frustumTop, 1.0f);
    EXPECT_FLOAT_EQ(WS->frustumNear, 1.0f);
    EXPECT_FLOAT_EQ(WS->frustumFar, 3000.0f);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(WS->screen->Width, 1920);
    EXPECT_EQ(WS->window->GZZWidth, 1920);
    EXPECT_EQ(WS->window->GZZHeight, 1080);
}

TEST_F(ScreenMode, ThreeBuffersWithTheirMessagesWiredToTheirOwnPorts) {
    Open(kFullHd);
    ASSERT_NE(WS->buffers[0], nullptr);
    // Buffer 0 wraps the bitmap the screen was opened with. Closing depends on this, as it has to
    // put that bitmap back on display.
    EXPECT_EQ(WS->buffers[0]->sb_BitMap, WS->screen->RastPort.BitMap);
    for (int n = 0; n < 3; ++n) {
        ASSERT_NE(WS->buffers[n], nullptr);
        ASSERT_NE(DispPort[n], nullptr);
        ASSERT_NE(SafePort[n], nullptr);
        EXPECT_EQ(WS->buffers[n]->sb_DBufInfo->dbi_DispMessage.mn_ReplyPort, DispPort[n]);
        // A safe message reports that the buffer shown before may be drawn into again. With the
        // buffers shown in turn, that is the previous one, so the messages of buffers 0, 1 and 2
        // go to safe ports 2, 0 and 1.
        EXPECT_EQ(WS->buffers[n]->sb_DBufInfo->dbi_SafeMessage.mn_ReplyPort, SafePort[(n + 2) % 3]);
        EXPECT_EQ(WS->buffers[n]->sb_BitMap->Width, 1920u);
        // Comparing with the earlier buffers only covers each pair once: 1 with 0, then 2 with 0
        // and 1.
        for (int m = 0; m < n; ++m) EXPECT_NE(WS->buffers[n]->sb_BitMap, WS->buffers[m]->sb_BitMap);
    }
}

TEST_F(ScreenMode, TagListsInOrder) {
    Open(kFullHd);
    // The requester takes its answer from the environment that Open has set, so asking again
    // yields the mode the workspace was given.
    uint32_t mode = IP96->p96RequestModeIDTags(nullptr);
    // The address of the title isn't known here, so that entry is compared with itself, and the
    // text behind it is checked separately below.
    expectTags(displayLog.screenTags, {{SA_Width, 1920},
                                       {SA_Height, 1080},
                                       {SA_Depth, 32},
                                       {SA_DisplayID, mode},
                                       {SA_Type, 2},
                                       {SA_Title, displayLog.screenTags[5].ti_Data},
                                       {TAG_DONE, 0}});
    EXPECT_STREQ(reinterpret_cast<const char*>(displayLog.screenTags[5].ti_Data), "Quorvex");
    expectTags(displayLog.windowTags, {{WA_Width, 1920},
                                       {WA_Height, 1080},
                                       {WA_CustomScreen, ptr(WS->screen)},
                                       {WA_GimmeZeroZero, 1},
                                       {WA_Activate, 1},
                                       {WA_Borderless, 1},
                                       {WA_RMBTrap, 1},
                                       {WA_IDCMP, 0x300018},
                                       {WA_Flags, 0x200},
                                       {TAG_DONE, 0}});
    const RasterCall* create = raster().find("W3D_CreateContextTags");
    ASSERT_NE(create, nullptr);
    // Here the context gets the mode as well as a bitmap, and the bitmap is the screen's own, the
    // one in buffer 0.
    expectTags(create->tags, {{W3D_CC_MODEID, mode},
                              {W3D_CC_BITMAP, ptr(WS->screen->RastPort.BitMap)},
                              {W3D_CC_YOFFSET, 0},
                              {W3D_CC_DRIVERTYPE, 2},
                              {W3D_CC_FAST, 0},
                              {TAG_DONE, 0}});
}

TEST_F(ScreenMode, ClosingShowsTheScreensOwnBitmapWithoutMessagesAndClosesTheScreen) {
    Open(kFullHd);
    // Both pointers are saved before closing clears WS. Afterwards they are only compared as
    // addresses, never followed.
    Screen* screen = WS->screen;
    ScreenBuffer* own = WS->buffers[0];
    KOV_CloseWorkSpace(nullptr);
    ASSERT_FALSE(displayLog.changes.empty());
    // The last change must return to buffer 0, so that the screen's own bitmap is on display when
    // the screen closes.
    EXPECT_EQ(displayLog.changes.back(), own);
    ASSERT_EQ(displayLog.closedScreens.size(), 1u);
    EXPECT_EQ(displayLog.closedScreens[0], screen);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(DispPort[n], nullptr);
        EXPECT_EQ(SafePort[n], nullptr);
        EXPECT_EQ(Disp[n], 1);
        EXPECT_EQ(Safe[n], 1);
    }
}

// The rasterizer set-up after the display, the same in both modes.
class FixedSetUp : public WorkspaceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FixedSetUp, HintsDepthBufferStatesAndCompareModeInOrder) {
    Open(GetParam());
    std::vector<std::pair<std::string, std::vector<uintptr_t>>> expected;
    // Ten hints, numbered 1 to 10, each with the value 3.
    for (uintptr_t k = 1; k <= 10; ++k) expected.push_back({"W3D_Hint", {k, 3}});
    expected.push_back({"W3D_AllocZBuffer", {}});
    expected.push_back({"W3D_WaitIdle", {}});
    expected.push_back({"W3D_LockHardware", {}});
    expected.push_back({"W3D_ClearZBuffer", {}});
    expected.push_back({"W3D_UnLockHardware", {}});
    const std::pair<uintptr_t, uintptr_t> states[] = {
        {0x2, 1}, {0x2000, 2}, {0, 0}, {0x8000000, 1}, {0, 0}, {0x80000, 1}, {0x4000, 2}, {0x400, 1},
        {0x10000000, 1}, {0x200, 1}, {0x800000, 1}, {0x100, 1}, {0x800, 1}, {0x20000000, 1}, {0x80200007, 1}};
    // The two zero rows are the blend mode and the front face, set between the states.
    for (const auto& [state, action] : states) {
        // A zero row is told apart by the call before it. The first follows state 0x2000 and
        // becomes the blend mode, the second follows 0x8000000 and becomes the front face.
        if (state != 0) {
            expected.push_back({"W3D_SetState", {state, action}});
        } else if (expected.back().first == "W3D_SetState" && expected.back().second[0] == 0x2000) {
            expected.push_back({"W3D_SetBlendMode", {7, 8}});
        } else {
            expected.push_back({"W3D_SetFrontFace", {1}});
        }
    }
    expected.push_back({"W3D_SetZCompareMode", {5}});

    // The assertion also keeps the index i + 1 below within the recorded calls.
    ASSERT_EQ(raster().calls.size(), expected.size() + 1);  // after W3D_CreateContextTags
    EXPECT_EQ(raster().calls[0].name, "W3D_CreateContextTags");
    for (size_t i = 0; i < expected.size(); ++i) {
        const RasterCall& call = raster().calls[i + 1];
        EXPECT_EQ(call.name, expected[i].first) << "call " << i + 1;
        // The clear depth is a floating-point number, recorded in values and not in args, so it is
        // checked after the loop.
        if (call.name != "W3D_ClearZBuffer") {
            EXPECT_EQ(call.args, expected[i].second) << call.name;
        }
    }
    const RasterCall* clear = raster().find("W3D_ClearZBuffer");
    ASSERT_NE(clear, nullptr);
    // 0.5 is the limit of depth for far vertices whichever sign ztrick has, since a vertex gets
    // 0.5 + ztrick / distance.
    EXPECT_EQ(clear->values, std::vector<double>{0.5});
    EXPECT_EQ(ZBuffer, 1);
}

// Both answers are held to one list, so a call made in only one mode after the context is created
// fails one of the runs.
INSTANTIATE_TEST_SUITE_P(BothModes, FixedSetUp, ::testing::Values(kCancel, kFullHd));

TEST_F(WindowMode, ClosingTwiceFreesEverythingOnceAndPrintsOnlyItsMessage) {
    Open(kCancel);
    testing::internal::CaptureStdout();
    KOV_CloseWorkSpace(nullptr);
    // The second close finds no workspace, yet still prints its message. A null message prints
    // nothing.
    KOV_CloseWorkSpace("bye");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bye\n");
    EXPECT_EQ(WS, nullptr);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(ZBuffer, 0);
    std::vector<std::string> teardown;
    for (const RasterCall& call : raster().calls) {
        if (call.name == "W3D_FreeZBuffer" || call.name == "W3D_DestroyContext") teardown.push_back(call.name);
    }
    // The depth buffer belongs to the context, so it is freed first. One entry of each shows that
    // the second close repeats neither.
    EXPECT_EQ(teardown, (std::vector<std::string>{"W3D_FreeZBuffer", "W3D_DestroyContext"}));
}

}  // namespace
