/*
 * Loads DDS files written to a temporary folder through KOV_LoadTexture and checks the returned
 * index, the WS texture table, the recorded Warp3D calls and the printed lines. The recorder's
 * answer to W3D_Query, set before the load, picks the path: 4096 has the texels decoded to 5-6-5,
 * while 1 or the default hands the DXT1 blocks over as they are. The fixture's TearDown frees what
 * the table holds and compares the live allocations, so a load that fails must also have released
 * its own memory.
 */
#include <filesystem>

#include "assets/textures.h"
#include "tests/assets/assets_fixture.h"

namespace {

using TexturesTest = AssetsTest;
using ::testing::HasSubstr;

// A missing tag is reported as a failure of its own, so the 0 returned then can't pass for a real
// 0. Data is cut to 32 bits, which is why pointers are cut the same way before they are compared.
uint32_t tag(const RasterCall& call, uint32_t name) {
    for (const TagItem& item : call.tags)
        if (item.ti_Tag == name) return uint32_t(item.ti_Data);
    ADD_FAILURE() << "no tag " << std::hex << name;
    return 0;
}

TEST_F(TexturesTest, BlockPathHandsOverTheImageAndEveryLevel) {
    const std::string path = write("t.dds", dxt1File(16, 8, 5));
    ASSERT_EQ(KOV_LoadTexture(path.c_str()), 0);
    EXPECT_EQ(WS->textureCount, 1u);
    EXPECT_STREQ(WS->textures[0]->name, path.c_str());
    const std::vector<std::string> expected = {"W3D_Query", "W3D_AllocTexObjTags", "W3D_UpdateTexImage",
                                               "W3D_UpdateTexImage", "W3D_UpdateTexImage", "W3D_UpdateTexImage",
                                               "W3D_UpdateTexImage", "W3D_SetWrapMode", "W3D_SetFilter"};
    // An ASSERT, since the checks below pick calls by position: 1 is the allocation, 2 to 6 the
    // levels, 7 the wrap mode, 8 the filter.
    ASSERT_EQ(raster_.names(), expected);
    const RasterCall& alloc = raster_.calls[1];
    ASSERT_EQ(alloc.tags.size(), 6u);
    const uint32_t order[] = {W3D_ATO_IMAGE, W3D_ATO_FORMAT, W3D_ATO_WIDTH, W3D_ATO_HEIGHT, W3D_ATO_MIPMAP, TAG_DONE};
    for (size_t i = 0; i < 6; i++) EXPECT_EQ(alloc.tags[i].ti_Tag, order[i]);
    EXPECT_EQ(tag(alloc, W3D_ATO_IMAGE), uint32_t(reinterpret_cast<uintptr_t>(WS->textures[0]->image)));
    EXPECT_EQ(tag(alloc, W3D_ATO_FORMAT), uint32_t(W3D_DXT1));
    EXPECT_EQ(tag(alloc, W3D_ATO_WIDTH), 16u);
    EXPECT_EQ(tag(alloc, W3D_ATO_HEIGHT), 8u);
    EXPECT_EQ(tag(alloc, W3D_ATO_MIPMAP), 0u);
    // Levels 16x8, 8x4, 4x2, 2x1, 1x1: 8, 2, 1, 1, 1 blocks.
    const uintptr_t image = reinterpret_cast<uintptr_t>(WS->textures[0]->image);
    // At 8 bytes a block, level 1 starts at 8 x 8 = 64, level 2 at 64 + 2 x 8 = 80, and the last
    // two follow 8 bytes apart, since a level smaller than 4x4 still takes a whole block.
    const uintptr_t offsets[] = {0, 64, 80, 88, 96};
    for (int n = 0; n < 5; n++) {
        const RasterCall& update = raster_.calls[2 + n];
        EXPECT_EQ(update.args[0], reinterpret_cast<uintptr_t>(WS->textures[0]->handle));
        EXPECT_EQ(update.args[1], image + offsets[n]) << "level " << n;
        EXPECT_EQ(update.args[2], uintptr_t(n));
        EXPECT_EQ(update.args[3], 0u);
    }
    const RasterCall& wrap = raster_.calls[7];
    EXPECT_EQ(wrap.args[1], uintptr_t(W3D_REPEAT));
    EXPECT_EQ(wrap.args[2], uintptr_t(W3D_REPEAT));
    EXPECT_EQ(wrap.args[3], 0u);
    const RasterCall& filter = raster_.calls[8];
    EXPECT_EQ(filter.args[1], uintptr_t(W3D_LINEAR_MIP_LINEAR));
    EXPECT_EQ(filter.args[2], uintptr_t(W3D_LINEAR));
}

// Both files have the same name and the same bytes, so the directory alone tells them apart: a
// lookup by file name or by contents would return 0 for the second.
TEST_F(TexturesTest, TheSamePathIsLoadedOnceAndTwoPathsGiveTwoTextures) {
    const std::string path = write("a/t.dds", dxt1File(4, 4, 1));
    write("b/t.dds", dxt1File(4, 4, 1));
    EXPECT_EQ(KOV_LoadTexture(path.c_str()), 0);
    EXPECT_EQ(KOV_LoadTexture(path.c_str()), 0);
    EXPECT_EQ(callsNamed("W3D_AllocTexObjTags"), 1u);
    EXPECT_EQ(KOV_LoadTexture((files_.path() + "/a/../b/t.dds").c_str()), 1);
    EXPECT_EQ(WS->textureCount, 2u);
}

// A full chain from 8192 has 14 levels. Dropping the first leaves 4096 down to 1, which is 13
// uploads, and the texture object takes the size of the first level kept.
TEST_F(TexturesTest, LevelsAbove4096AreSkipped) {
    const std::string path = write("big.dds", dxt1File(8192, 8192, 14));
    ASSERT_EQ(KOV_LoadTexture(path.c_str()), 0);
    const RasterCall* alloc = raster_.find("W3D_AllocTexObjTags");
    EXPECT_EQ(tag(*alloc, W3D_ATO_WIDTH), 4096u);
    EXPECT_EQ(tag(*alloc, W3D_ATO_HEIGHT), 4096u);
    EXPECT_EQ(callsNamed("W3D_UpdateTexImage"), 13u);
}

TEST_F(TexturesTest, KeptDataStartsAfterTheSkippedLevels) {
    // Level 0 of 8192 x 8192 is 2048 x 2048 blocks: the kept data starts at 128 + 33,554,432.
    std::string data(dxt1ChainBytes(8192, 8192, 2), '\0');
    // The first byte of level 1. Every other byte is zero, so finding it at image[0] shows that
    // exactly level 0 was skipped.
    data[2048 * 2048 * 8] = '\x7e';
    const std::string path = write("big.dds", ddsFile(8192, 8192, 2, data));
    ASSERT_EQ(KOV_LoadTexture(path.c_str()), 0);
    EXPECT_EQ(WS->textures[0]->image[0], 0x7e);
    EXPECT_EQ(callsNamed("W3D_UpdateTexImage"), 1u);
}

// 4096 itself is within the limit: all 13 levels, 4096 down to 1, are uploaded.
TEST_F(TexturesTest, A4096TextureKeepsAllItsLevels) {
    const std::string path = write("t.dds", dxt1File(4096, 4096, 13));
    ASSERT_EQ(KOV_LoadTexture(path.c_str()), 0);
    EXPECT_EQ(callsNamed("W3D_UpdateTexImage"), 13u);
}

TEST_F(TexturesTest, LevelCountZeroUploadsNoLevel) {
    const std::string path = write("t.dds", dxt1File(8, 8, 1));
    std::string file = dxt1File(8, 8, 1);
    // Byte 28 is the low byte of the little-endian level count. The count was 1, so clearing it
    // makes the whole field 0 while the pixel data stays in place.
    file[28] = 0;
    write("t.dds", file);
    ASSERT_EQ(KOV_LoadTexture(path.c_str()), 0);
    EXPECT_EQ(callsNamed("W3D_UpdateTexImage"), 0u);
    // The texture is still registered and gets its filter, though no level was handed over.
    EXPECT_EQ(callsNamed("W3D_SetFilter"), 1u);
}

TEST_F(TexturesTest, DecodingPathUsesTheFourColourPalette) {
    raster_.results["W3D_Query"] = 4096;
    // c0 pure red, c1 pure blue, then texels 0..15 with indices 0, 1, 2, 3, 0, 1, ...
    const std::string block = {'\x00', '\xF8', '\x1F', '\x00', '\xE4', '\xE4', '\xE4', '\xE4'};
    // The header names 3 levels, but only the 8 bytes of level 0 follow. The load must still
    // succeed, because decoding needs no other level from the file.
    const std::string path = write("t.dds", ddsFile(4, 4, 3, block));
    ASSERT_EQ(KOV_LoadTexture(path.c_str()), 0);
    const uint16_t* texels = reinterpret_cast<const uint16_t*>(WS->textures[0]->image);
    // Index 2 is (2 c0 + c1) / 3 for each channel: red 62 / 3 = 20, blue 31 / 3 = 10, so 20 << 11
    // | 10 = 0xA00A. Index 3 swaps the weights: 10 << 11 | 20 = 0x5014.
    const uint16_t expected[4] = {0xF800, 0x001F, 0xA00A, 0x5014};
    for (int k = 0; k < 16; k++) EXPECT_EQ(texels[k], expected[k % 4]) << "texel " << k;
    const RasterCall* alloc = raster_.find("W3D_AllocTexObjTags");
    EXPECT_EQ(tag(*alloc, W3D_ATO_FORMAT), uint32_t(W3D_R5G6B5));
    EXPECT_EQ(tag(*alloc, W3D_ATO_MIPMAP), 7u);  // 2 x max(4, 4) - 1
    EXPECT_EQ(callsNamed("W3D_UpdateTexImage"), 0u);
}

TEST_F(TexturesTest, DecodingKeepsTheFourColourModeWhenC0IsNotAboveC1) {
    raster_.results["W3D_Query"] = 4096;
    // c0 blue < c1 red: the three-colour mode would make index 3 black; here it is a third.
    const std::string block = {'\x1F', '\x00', '\x00', '\xF8', '\xFF', '\x00', '\x00', '\x00'};
    const std::string path = write("t.dds", ddsFile(4, 4, 1, block));
    ASSERT_EQ(KOV_LoadTexture(path.c_str()), 0);
    const uint16_t* texels = reinterpret_cast<const uint16_t*>(WS->textures[0]->image);
    EXPECT_EQ(texels[0], 0xA00A);  // index 3: c0/3 + 2 c1/3
}

TEST_F(TexturesTest, DecodingClipsTilesToAnImageThatIsNotAMultipleOfFour) {
    raster_.results["W3D_Query"] = 4096;
    // 6 x 5: 2 x 2 blocks; block k has c0 = k + 1 and every index 0.
    std::string data;
    // The first two bytes are c0, low byte first, and index 0 selects c0 unchanged, so each
    // decoded texel holds the number of the block it came from.
    for (char k = 1; k <= 4; k++) data += std::string{k, 0, 0, 0, 0, 0, 0, 0};
    const std::string path = write("t.dds", ddsFile(6, 5, 1, data));
    ASSERT_EQ(KOV_LoadTexture(path.c_str()), 0);
    // Rows are 6 texels long, not padded to 8: columns 6 and 7 of the right-hand blocks and rows 5
    // to 7 of the lower ones are cut off. A decoder that wrote whole tiles would spill into the
    // next row and past the 30 texels.
    const uint16_t* texels = reinterpret_cast<const uint16_t*>(WS->textures[0]->image);
    EXPECT_EQ(texels[0], 1);
    EXPECT_EQ(texels[5], 2);          // row 0, column 5: second block
    EXPECT_EQ(texels[4 * 6 + 0], 3);  // row 4: third block
    EXPECT_EQ(texels[4 * 6 + 5], 4);  // the last texel of the image
}

TEST_F(TexturesTest, TheFiveRefusalsPrintTheirLineAndFail) {
    const struct {
        int32_t code;
        const char* line;
    } cases[] = {
        {W3D_ILLEGALINPUT, "KOV_LoadTexture(); W3D_ILLEGALINPUT\n"},
        {W3D_NOMEMORY, "KOV_LoadTexture(); W3D_NOMEMORY\n"},
        {W3D_UNSUPPORTEDTEXSIZE, "KOV_LoadTexture(); W3D_UNSUPPORTEDTEXSIZE\n"},
        {W3D_NOPALETTE, "KOV_LoadTexture(); W3D_NOPALETTE\n"},
        {W3D_UNSUPPORTEDTEXFMT, "KOV_LoadTexture(); W3D_UNSUPPORTEDTEXFMT\n"},
    };
    const std::string path = write("t.dds", dxt1File(4, 4, 1));
    // One path serves all the cases because a refused texture isn't registered; if it were, the
    // next load would find it in the table and return 0 without allocating.
    for (const auto& c : cases) {
        raster_.results["W3D_AllocTexObjTags"] = c.code;
        testing::internal::CaptureStdout();
        EXPECT_EQ(KOV_LoadTexture(path.c_str()), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(WS->textureCount, 0u);
    }
    EXPECT_EQ(callsNamed("W3D_SetFilter"), 0u);
}

// A code outside the five above still yields a valid index, but with a null handle. Wrap mode and
// filter are skipped for lack of an object to set them on, and a material using this texture binds
// none.
TEST_F(TexturesTest, AnotherErrorCodeRegistersTheTextureWithoutWrapAndFilter) {
    raster_.results["W3D_AllocTexObjTags"] = -5;
    const std::string path = write("t.dds", dxt1File(4, 4, 1));
    testing::internal::CaptureStdout();
    EXPECT_EQ(KOV_LoadTexture(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(WS->textures[0]->handle, nullptr);
    EXPECT_EQ(callsNamed("W3D_SetWrapMode"), 0u);
}

TEST_F(TexturesTest, BadFilesAreRefusedWithALineNamingThem) {
    // cut.dds ends inside level 0, which alone takes 256 blocks or 2048 bytes. huge.dds and
    // levels.dds also hold too little data, yet the line must name the header value at fault. In
    // 32 bits the size of huge.dds, 2^59 bytes, would wrap to 0 and seem to fit.
    const struct {
        const char* name;
        std::string contents;
        const char* why;
    } cases[] = {
        {"short.dds", std::string(100, 'D'), "100 bytes, shorter than a 128-byte DDS header"},
        {"nodds.dds", "XXXX" + dxt1File(4, 4, 1).substr(4), "not a DDS file"},
        {"empty.dds", ddsFile(4, 4, 1, ""), "truncated"},
        {"cut.dds", dxt1File(64, 64, 7).substr(0, 128 + 1000), "truncated"},
        {"zero.dds", dxt1File(0, 4, 1), "out of range"},
        {"huge.dds", ddsFile(0x40000000, 0x40000000, 1, std::string(64, 0)), "out of range"},
        {"levels.dds", ddsFile(4, 4, 40, std::string(64, 0)), "mipmap levels"},
    };
    for (const auto& c : cases) {
        const std::string path = write(c.name, c.contents);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(KOV_LoadTexture(path.c_str()), -1) << c.name;
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_THAT(error, HasSubstr(path + ": ")) << c.name;
        EXPECT_THAT(error, HasSubstr(c.why)) << c.name;
    }
    // Files that cannot be read at all: the cause, not their header.
    std::filesystem::create_directory(files_.path() + "/folder.dds");
    // /dev/zero opens and reads without ever ending, so it has to be refused for its kind before
    // its contents are read.
    const struct {
        std::string path;
        const char* why;
    } unreadable[] = {
        {files_.path() + "/missing.dds", "can't open: No such file or directory"},
        {files_.path() + "/folder.dds", "can't open: Is a directory"},
        {"/dev/zero", "can't open: not a plain file"},
    };
    for (const auto& c : unreadable) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(KOV_LoadTexture(c.path.c_str()), -1) << c.path;
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_THAT(error, HasSubstr(c.path + ": " + c.why));
    }
    EXPECT_EQ(WS->textureCount, 0u);
    // A W3D_Query may have been recorded, but no texture object may have been asked for.
    EXPECT_TRUE(raster_.calls.empty() || callsNamed("W3D_AllocTexObjTags") == 0);
}

TEST_F(TexturesTest, TheTableRefusesA257thTexture) {
    const std::string file = dxt1File(4, 4, 1);
    for (int i = 0; i < MAX_TEXTURES; i++) {
        // Each texture needs its own path, since a path already in the table returns its old index
        // and fills no slot.
        const std::string name = std::to_string(i) + ".dds";
        ASSERT_EQ(KOV_LoadTexture(write(name, file).c_str()), i);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(KOV_LoadTexture(write("last.dds", file).c_str()), -1);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("last.dds: texture table full"));
    EXPECT_EQ(WS->textureCount, uint32_t(MAX_TEXTURES));
}

TEST_F(TexturesTest, FailedAllocationsLeaveTheTableAsItWas) {
    const std::string path = write("t.dds", dxt1File(8, 8, 4));
    for (bool decoded : {false, true}) {
        raster_.results["W3D_Query"] = decoded ? 4096 : 1;
        // Both allocations of each path fail in turn. If the second were not reached, the load
        // would succeed and the check for -1 would fail; when it does fail, the first block must
        // be released.
        for (int n = 0; n < 2; n++) {
            host::faults::FailNth(host::faults::Kind::Allocation, n);
            testing::internal::CaptureStderr();
            EXPECT_EQ(KOV_LoadTexture(path.c_str()), -1) << "allocation " << n;
            EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("out of memory"));
            host::faults::Reset();
            EXPECT_EQ(WS->textureCount, 0u);
        }
    }
}

TEST_F(TexturesTest, FreeingReleasesImageAndObjectOnceAndKeepsTheCount) {
    const std::string path = write("t.dds", dxt1File(4, 4, 1));
    ASSERT_EQ(KOV_LoadTexture(path.c_str()), 0);
    // Taken before the free, which clears the slot.
    const uintptr_t handle = reinterpret_cast<uintptr_t>(WS->textures[0]->handle);
    KOV_FreeTexture(0);
    // A second free of the same slot and the indices just outside the table must do nothing; the
    // single W3D_FreeTexObj below confirms it.
    KOV_FreeTexture(0);
    KOV_FreeTexture(-1);
    KOV_FreeTexture(MAX_TEXTURES);
    EXPECT_EQ(WS->textures[0], nullptr);
    // The count is also the next index to hand out, so lowering it could give a slot in use to a
    // new texture. The lookup by path must therefore step over empty slots.
    EXPECT_EQ(WS->textureCount, 1u);
    ASSERT_EQ(callsNamed("W3D_FreeTexObj"), 1u);
    EXPECT_EQ(raster_.find("W3D_FreeTexObj")->args[0], handle);
    // Indices are never reused.
    EXPECT_EQ(KOV_LoadTexture(path.c_str()), 1);
}

// The file is read only as far as its levels go: a 4x4 texture followed by 3 GiB (a sparse
// file, no disk used) loads, in both paths, without the tail being read.
TEST_F(TexturesTest, BytesPastTheLevelsAreNeverRead) {
    for (uint32_t answer : {1u, 4096u}) {
        raster_.results["W3D_Query"] = answer;
        // Each answer gets its own file name; with a shared one the second load would return the
        // first texture without reading anything.
        const std::string path = write("tail" + std::to_string(answer) + ".dds", dxt1File(4, 4, 3));
        // The levels end at 128 + 3 x 8 = 152 bytes; the rest of the file is the hole that this
        // call adds.
        std::filesystem::resize_file(path, 3ull << 30);
        EXPECT_GE(KOV_LoadTexture(path.c_str()), 0) << "query answer " << answer;
    }
}

}  // namespace
