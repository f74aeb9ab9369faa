// Bitmaps: cleared 32-bit storage through exec, refused sizes, and the blit into a raster
// port's bitmap clipped on every side.
#include <gtest/gtest.h>

#include "host/display/display_host.h"
#include "host/exec/faults.h"

namespace {

// Allocates bitmaps through the graphics interface, blits between them and reads their pixels
// directly. Gfx() supplies the interface for each call. Allocation tests compare the census of
// live allocations around their calls, so a leak shows as a changed count. The blit test numbers
// the source's pixels, which lets a copied pixel tell where it came from.
GraphicsIFace* Gfx() { return HostGraphicsInterface(); }

TEST(DisplayBitmaps, AllocatesClearedRowsOfFourBytes) {
    auto before = host::faults::Live();
    BitMap* bitmap = Gfx()->AllocBitMap(33, 7, 16, BMF_DISPLAYABLE, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width, 33u);
    EXPECT_EQ(bitmap->Height, 7u);
    EXPECT_EQ(bitmap->BytesPerRow, 33u * 4);
    EXPECT_EQ(bitmap->Depth, 16u);
    for (uint32_t i = 0; i < 33 * 7; ++i) ASSERT_EQ(bitmap->Pixels[i], 0u);
    Gfx()->FreeBitMap(bitmap);
    Gfx()->FreeBitMap(nullptr);
    EXPECT_EQ(host::faults::Live().allocations, before.allocations);
}

// 100000 x 100000 pixels of four bytes need 40,000,000,000 bytes, more than 32 bits can count.
TEST(DisplayBitmaps, RefusesEmptyHugeOrUnallocatableSizes) {
    EXPECT_EQ(Gfx()->AllocBitMap(0, 10, 24, 0, nullptr), nullptr);
    EXPECT_EQ(Gfx()->AllocBitMap(10, 0, 24, 0, nullptr), nullptr);
    EXPECT_EQ(Gfx()->AllocBitMap(100000, 100000, 24, 0, nullptr), nullptr);
    // The refusal is tied to a size: 64 * 64 * 4 = 16384 bytes, exactly the pixels of the bitmap
    // asked for next.
    host::faults::FailAllocationOfSize(64 * 64 * 4);
    auto before = host::faults::Live();
    EXPECT_EQ(Gfx()->AllocBitMap(64, 64, 24, 0, nullptr), nullptr);
    EXPECT_EQ(host::faults::Live().allocations, before.allocations);
    // Without this the armed failure could reach allocations of later tests.
    host::faults::Reset();
}

struct BlitCase {
    int sx, sy, dx, dy, width, height;
    int expectedCopied;
};

class DisplayBlit : public ::testing::TestWithParam<BlitCase> {};

TEST_P(DisplayBlit, CopiesOnlyWhatLiesInBothBitmaps) {
    const BlitCase& c = GetParam();
    BitMap* source = Gfx()->AllocBitMap(4, 4, 24, 0, nullptr);
    BitMap* target = Gfx()->AllocBitMap(3, 3, 24, 0, nullptr);
    // The opaque alpha keeps source pixel 0 different from the target's cleared zero, which the
    // count below takes as not copied.
    for (uint32_t i = 0; i < 16; ++i) source->Pixels[i] = 0xff000000u | i;
    RastPort port{target};
    Gfx()->BltBitMapRastPort(source, c.sx, c.sy, &port, c.dx, c.dy, c.width, c.height, MINTERM_COPY);
    int copied = 0;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            uint32_t p = target->Pixels[y * 3 + x];
            if (p == 0) continue;
            ++copied;
            // Each copied pixel came from its place shifted by the blit's offset.
            EXPECT_EQ(p & 0xff, uint32_t((y - c.dy + c.sy) * 4 + (x - c.dx + c.sx))) << x << "," << y;
        }
    }
    EXPECT_EQ(copied, c.expectedCopied);
    Gfx()->FreeBitMap(source);
    Gfx()->FreeBitMap(target);
}

// A negative source start also shifts the target: {-1, 0, 0, 0, 2, 1} loses column -1, so source
// column 0 lands at x = 1. With dx = dy = -2, source columns and rows 2 and 3 land on 0 and 1,
// four pixels.
INSTANTIATE_TEST_SUITE_P(Rectangles, DisplayBlit,
                         ::testing::Values(BlitCase{0, 0, 0, 0, 2, 2, 4}, BlitCase{0, 0, 0, 0, 10, 10, 9},
                                           BlitCase{2, 2, 0, 0, 10, 10, 4}, BlitCase{-1, 0, 0, 0, 2, 1, 1},
                                           BlitCase{0, 0, -2, -2, 4, 4, 4}, BlitCase{0, 0, 2, 2, 4, 4, 1},
                                           BlitCase{0, 0, 3, 0, 4, 4, 0}, BlitCase{1, 1, 1, 1, 0, 5, 0}));

}  // namespace
