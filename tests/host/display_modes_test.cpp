// The mode requester's interface: the modes on offer, the scripted answer, and the attributes
// of the mode it names.
#include "tests/host/display_fixture.h"

namespace {

using DisplayModes = HeadlessDisplay;

// Asks for a mode with various limits while QUORVEX_MODE scripts the answer, then looks up
// attributes of the returned id. The modes on offer come from the fixture's QUORVEX_MODES. An
// answer counts only if it is listed there and meets the request's tags; otherwise the request
// yields INVALID_ID, as a cancel does. These default limits accept depths from 16 to 32 bits.
const TagItem kDemoTags[] = {{P96MA_MaxWidth, 65535}, {P96MA_MaxHeight, 65535}, {P96MA_MinDepth, 16},
                             {P96MA_MaxDepth, 32},    {P96MA_WindowTitle, 0},   {TAG_DONE, 0}};

uint32_t Request(const TagItem* tags = kDemoTags) { return HostP96Interface()->p96RequestModeIDTags(tags); }

// The fixture clears QUORVEX_MODE, and with no one to choose, the request returns as cancelled.
TEST_F(DisplayModes, HeadlessWithoutAnAnswerCancels) { EXPECT_EQ(Request(), INVALID_ID); }

TEST_F(DisplayModes, TheAnswerNamesAModeWithItsSizeAndDepth) {
    setenv("QUORVEX_MODE", "800x600x24", 1);
    uint32_t mode = Request();
    ASSERT_NE(mode, INVALID_ID);
    P96IFace* p96 = HostP96Interface();
    EXPECT_EQ(p96->p96GetModeIDAttr(mode, P96IDA_WIDTH), 800u);
    EXPECT_EQ(p96->p96GetModeIDAttr(mode, P96IDA_HEIGHT), 600u);
    EXPECT_EQ(p96->p96GetModeIDAttr(mode, P96IDA_DEPTH), 24u);
    // Ids are stable across requests, so a caller may keep one and compare it later.
    EXPECT_EQ(Request(), mode);  // the same mode, the same id
    setenv("QUORVEX_MODE", "1920x1080x32", 1);
    EXPECT_NE(Request(), mode);
}

TEST_F(DisplayModes, AnAnswerOutsideTheOfferCancels) {
    setenv("QUORVEX_MODE", "640x480x8", 1);  // listed, but under 16 bits
    EXPECT_EQ(Request(), INVALID_ID);
    setenv("QUORVEX_MODE", "1024x768x32", 1);  // not listed
    EXPECT_EQ(Request(), INVALID_ID);
    setenv("QUORVEX_MODE", "1920x1080x32", 1);
    // The answer is still 1920x1080x32: too wide for this limit of 1280, but accepted by the next
    // request, which only asks for at least 24 bits.
    const TagItem small[] = {{P96MA_MaxWidth, 1280}, {TAG_DONE, 0}};
    EXPECT_EQ(Request(small), INVALID_ID);
    const TagItem deep[] = {{P96MA_MinDepth, 24}, {TAG_DONE, 0}};
    EXPECT_NE(Request(deep), INVALID_ID);
    // Listed and wide enough, but 16 bits is under the minimum of 24.
    setenv("QUORVEX_MODE", "1280x720x16", 1);
    EXPECT_EQ(Request(deep), INVALID_ID);
    setenv("QUORVEX_MODE", "cancel", 1);
    EXPECT_EQ(Request(), INVALID_ID);
}

// An unknown id reads as 0 for an attribute, so a caller can tell it from a real size or depth.
TEST_F(DisplayModes, UnknownIdsHaveNoAttributes) {
    EXPECT_EQ(HostP96Interface()->p96GetModeIDAttr(INVALID_ID, P96IDA_WIDTH), 0u);
    EXPECT_EQ(HostP96Interface()->p96GetModeIDAttr(12345, P96IDA_DEPTH), 0u);
}

}  // namespace
