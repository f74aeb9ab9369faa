// Texture objects: what is refused, how DXT1 and R5G6B5 decode, the levels, filters and the
// mip level each pixel takes.
#include <algorithm>
#include <cstdlib>

#include "host/raster/texture.h"
#include "host/w3d/texture_chain.h"
#include "raster_scene.h"

namespace raster_test {

namespace {

// Takes textures from creation to the pixel they end up on. Most tests open a Session with a small
// target, make a texture through the Warp3D tag call or the session's helper, and then check an
// error code, a stored texel or a drawn pixel; the decoder and OwedLevels tests call the host::w3d
// functions directly. A drawing test turns texture mapping on and binds before it draws a Quad,
// and reads the pixel last. In the mip tests the size of the square picks the level, and the
// levels' colours tell which one was sampled.
struct AllocCase {
    const char* name;
    bool image;
    uint32_t format, width, height;
    int32_t error;
};

class TextureAllocation : public ::testing::TestWithParam<AllocCase> {};

TEST_P(TextureAllocation, ChecksItsTags) {
    const AllocCase& c = GetParam();
    // Room for 64x64 texels at two bytes each, 8192 bytes, which covers the image of each case
    // that succeeds. A 64x8192 DXT1 image would take 262144 bytes, so that size has to be refused
    // before the image is read.
    std::vector<uint8_t> data(R5G6B5LevelBytes(64, 64));
    const TagItem tags[] = {{W3D_ATO_IMAGE, c.image ? reinterpret_cast<uintptr_t>(data.data()) : 0},
                            {W3D_ATO_FORMAT, c.format},
                            {W3D_ATO_WIDTH, c.width},
                            {W3D_ATO_HEIGHT, c.height},
                            {TAG_DONE, 0}};
    Session s(HostWarp3DInterface(), 4, 4);
    // A value that no case expects, so a call that leaves error unwritten fails the comparison,
    // for the successes too.
    uint32_t error = 12345;
    W3D_Texture* texture = s.W3D().W3D_AllocTexObjTags(s.Context(), &error, tags);
    EXPECT_EQ(int32_t(error), c.error) << c.name;
    EXPECT_EQ(texture != nullptr, c.error == W3D_SUCCESS) << c.name;
    // A refused case passes null here, so the free has to accept a null texture.
    s.W3D().W3D_FreeTexObj(s.Context(), texture);
}

// The last argument makes each case's name the suffix of its test. GoogleTest takes only letters,
// digits and underscores there, and the names within a suite must differ, so a new case needs a
// name of that form.
INSTANTIATE_TEST_SUITE_P(Cases, TextureAllocation,
                         ::testing::Values(AllocCase{"valid", true, W3D_R5G6B5, 64, 32, W3D_SUCCESS},
                                           AllocCase{"dxt1", true, W3D_DXT1, 64, 64, W3D_SUCCESS},
                                           AllocCase{"no_image", false, W3D_DXT1, 64, 64, W3D_ILLEGALINPUT},
                                           AllocCase{"unknown_format", true, 5, 64, 64, W3D_UNSUPPORTEDTEXFMT},
                                           AllocCase{"zero_width", true, W3D_DXT1, 0, 64, W3D_UNSUPPORTEDTEXSIZE},
                                           AllocCase{"not_a_power_of_two", true, W3D_DXT1, 48, 64, W3D_SUCCESS},
                                           AllocCase{"odd_sides", true, W3D_R5G6B5, 61, 13, W3D_SUCCESS},
                                           AllocCase{"one_texel", true, W3D_DXT1, 1, 1, W3D_SUCCESS},
                                           AllocCase{"too_high", true, W3D_DXT1, 64, 8192, W3D_UNSUPPORTEDTEXSIZE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextureLevels, UploadsReadExactlyTheirBlocksAndNotPastTheChain) {
    // 8x2 has levels 8x2, 4x1, 2x1, 1x1: two blocks, then one each. Every buffer is exactly that
    // long, so an over-read shows in the sanitizer build.
    Session s(HostWarp3DInterface(), 4, 4);
    // DXT1 stores 4x4 texels in a block of 8 bytes and rounds each side up to whole blocks: 8x2 is
    // two blocks wide and one high, so 16 bytes.
    auto level0 = std::make_unique<uint8_t[]>(16);
    std::fill_n(level0.get(), 16, 0x55);
    const TagItem tags[] = {{W3D_ATO_IMAGE, reinterpret_cast<uintptr_t>(level0.get())},
                            {W3D_ATO_FORMAT, W3D_DXT1},
                            {W3D_ATO_WIDTH, 8},
                            {W3D_ATO_HEIGHT, 2},
                            {W3D_ATO_MIPMAP, 0},
                            {TAG_DONE, 0}};
    uint32_t error = 1;
    W3D_Texture* texture = s.W3D().W3D_AllocTexObjTags(s.Context(), &error, tags);
    ASSERT_NE(texture, nullptr);
    // Levels 4x1, 2x1 and 1x1 each round up to one block. The buffer is freed at the end of its
    // pass, so an upload that kept the pointer and read it later would show in the sanitizer build
    // as well.
    for (int32_t level = 1; level <= 3; ++level) {
        auto block = std::make_unique<uint8_t[]>(8);
        std::fill_n(block.get(), 8, 0xaa);
        EXPECT_EQ(s.W3D().W3D_UpdateTexImage(s.Context(), texture, block.get(), level, nullptr), W3D_SUCCESS);
    }
    // A full block, so the first two calls below can be refused for their level alone. The chain
    // ends at level 3, which makes 4 the first level past it; the third call has a good level and
    // no image.
    uint8_t block[8] = {};
    EXPECT_EQ(s.W3D().W3D_UpdateTexImage(s.Context(), texture, block, 4, nullptr), W3D_ILLEGALINPUT);
    EXPECT_EQ(s.W3D().W3D_UpdateTexImage(s.Context(), texture, block, -1, nullptr), W3D_ILLEGALINPUT);
    EXPECT_EQ(s.W3D().W3D_UpdateTexImage(s.Context(), texture, nullptr, 1, nullptr), W3D_ILLEGALINPUT);
    s.W3D().W3D_FreeTexObj(s.Context(), texture);
}

TEST(TextureSettings, RefuseUnknownFiltersAndWraps) {
    Session s(HostWarp3DInterface(), 4, 4);
    W3D_Texture* t = s.Texture(W3D_R5G6B5, 4, 4, {SolidR5G6B5(4, 4, 0)});
    // Each of these calls has one argument at fault and the rest valid, so a refusal can be traced
    // to that argument.
    EXPECT_EQ(s.W3D().W3D_SetFilter(s.Context(), t, 4, W3D_LINEAR), W3D_ILLEGALINPUT);
    // The filters come as minification, then magnification. A magnified texture has no smaller
    // level to go to, so a mip filter is refused in the second place.
    EXPECT_EQ(s.W3D().W3D_SetFilter(s.Context(), t, W3D_LINEAR, W3D_LINEAR_MIP_LINEAR), W3D_ILLEGALINPUT);
    EXPECT_EQ(s.W3D().W3D_SetWrapMode(s.Context(), t, 2, W3D_REPEAT, nullptr), W3D_ILLEGALINPUT);
    EXPECT_EQ(s.W3D().W3D_SetFilter(s.Context(), nullptr, W3D_LINEAR, W3D_LINEAR), W3D_ILLEGALINPUT);
}

// One DXT1 block and what it decodes to: c0 and c1 are its R5G6B5 end colours, and palette holds
// the ARGB texel expected for each two-bit index. The order of c0 and c1 as numbers selects the
// block's mode, so swapping them changes more than the order of the palette.
struct BlockCase {
    const char* name;
    uint16_t c0, c1;
    uint32_t palette[4];
};

class Dxt1Decoding : public ::testing::TestWithParam<BlockCase> {};

TEST_P(Dxt1Decoding, GivesThePaletteOfTheBlocksMode) {
    const BlockCase& c = GetParam();
    // Indices are two bits each, lowest bits first. The byte 0xe4 is 11 10 01 00 in binary, so a
    // row of four texels reads 0, 1, 2, 3 and all the palette entries are used in each row.
    std::vector<uint8_t> block = Dxt1Block(c.c0, c.c1, 0xe4e4e4e4);  // texel k takes index k % 4
    uint32_t texels[16];
    host::w3d::DecodeDxt1(block.data(), 4, 4, texels);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(texels[k], c.palette[k % 4]) << c.name << " texel " << k;
}

// With c0 above c1, entries 2 and 3 lie at a third and two thirds between the ends: red 2 * 255 /
// 3 = 170 = 0xaa, blue 255 / 3 = 85 = 0x55. Otherwise entry 2 is the half, 255 / 2 = 127 = 0x7f
// rounded down, and entry 3 is transparent black. Equal ends fall in this second mode, since c0 is
// not above c1.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Dxt1Decoding,
    ::testing::Values(BlockCase{"four_colour", 0xf800, 0x001f, {0xffff0000, 0xff0000ff, 0xffaa0055, 0xff5500aa}},
                      BlockCase{"three_colour", 0x001f, 0xf800, {0xff0000ff, 0xffff0000, 0xff7f007f, 0x00000000}},
                      BlockCase{"equal_colours", 0x07e0, 0x07e0, {0xff00ff00, 0xff00ff00, 0xff00ff00, 0x00000000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dxt1Decoding, SmallLevelsTakeTheirCornerOfTheBlock) {
    // Indices 0x100 set bit 8, the low bit of texel 4, giving it index 1 and the other texels
    // index 0. A decoder that stepped through the block by the level's width of 1 would look at
    // texel 1 for the second row and give red.
    std::vector<uint8_t> block = Dxt1Block(0xf800, 0x001f, 0x00000100);  // texel (0, 1), k = 4, is blue
    // Exactly as long as the 1x2 level: the block's other 14 texels must not be written.
    uint32_t texels[2];
    host::w3d::DecodeDxt1(block.data(), 1, 2, texels);
    EXPECT_EQ(texels[0], 0xffff0000u);
    EXPECT_EQ(texels[1], 0xff0000ffu);
}

TEST(R5G6B5Decoding, WidensEveryChannel) {
    // The top bits of a channel are repeated below it, so a full channel reaches 255 and not 248.
    // In 0x8410 red and blue are 16 of 31: 16 << 3 | 16 >> 2 = 132 = 0x84. Green is 32 of 63: 32
    // << 2 | 32 >> 4 = 130 = 0x82.
    const uint16_t source[4] = {0xf800, 0x07e0, 0x001f, 0x8410};
    uint32_t texels[4];
    host::w3d::DecodeR5G6B5(source, 4, 1, texels);
    EXPECT_EQ(texels[0], 0xffff0000u);
    EXPECT_EQ(texels[1], 0xff00ff00u);
    EXPECT_EQ(texels[2], 0xff0000ffu);
    EXPECT_EQ(texels[3], 0xff848284u);
}

// A texture whose levels have their own colours, drawn on squares whose size sets the level.
class MipSelection : public ::testing::TestWithParam<std::pair<float, int>> {};

// One entry for each level of a 64x64 chain, 64 down to 1, seven in all; a larger texture would
// need more. Neighbours differ by a whole channel, so even a small share of the wrong level goes
// past the tolerance of 3.
const uint16_t kLevelColours[] = {0xf800, 0x07e0, 0x001f, 0xffe0, 0xf81f, 0x07ff, 0xffff};

TEST_P(MipSelection, EachPixelTakesTheLevelOfItsFootprint) {
    auto [size, level] = GetParam();
    Session s(HostWarp3DInterface(), 64, 64);
    s.State(W3D_TEXMAPPING, true);
    std::vector<std::vector<uint8_t>> levels;
    // The unsigned side goes from 1 to 0 by the halving, which ends the loop after the 1x1 level
    // with n at 6, the last colour.
    for (uint32_t n = 0, side = 64; side >= 1; ++n, side /= 2) levels.push_back(SolidR5G6B5(side, side, kLevelColours[n]));
    s.W3D().W3D_BindTexture(s.Context(), 0, s.Texture(W3D_R5G6B5, 64, 64, levels));
    static const TagItem textureOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
    s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
    s.Draw(Quad(0, 0, size, size, 0.5f));
    uint32_t expected[1];
    // The expected colour goes through the same decoder as an upload, so both sides of the
    // comparison have their channels widened alike.
    host::w3d::DecodeR5G6B5(&kLevelColours[level], 1, 1, expected);
    // The middle of the square, away from its edges: pixel (2, 2) for the square of 4.
    uint32_t pixel = s.Pixel(uint32_t(size / 2), uint32_t(size / 2));
    // Compares blue, green and red at shifts 0, 8 and 16; alpha, at 24, is left out.
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(double(pixel >> shift & 255), double(expected[0] >> shift & 255), 3.0) << "square of " << size;
}

// 64 texels on 64 pixels is level 0; on 32 pixels level 1, and so on.
INSTANTIATE_TEST_SUITE_P(Sizes, MipSelection,
                         ::testing::Values(std::pair{64.0f, 0}, std::pair{32.0f, 1}, std::pair{16.0f, 2},
                                           std::pair{8.0f, 3}, std::pair{4.0f, 4}));

TEST(MipChain, BuiltByTheRasterizerAveragesTheLevelAbove) {
    Session s(HostWarp3DInterface(), 4, 4);
    s.State(W3D_TEXMAPPING, true);
    std::vector<uint8_t> checker = SolidR5G6B5(4, 4, 0xffff);
    // i / 4 is the row and i % 4 the column. Where their sum is odd, both bytes of the texel are
    // cleared: texel 1 goes black, texel 5 at (1, 1) stays white, and eight of each remain.
    for (size_t i = 0; i < 16; ++i)
        if ((i / 4 + i % 4) % 2) checker[2 * i] = checker[2 * i + 1] = 0;
    s.W3D().W3D_BindTexture(s.Context(), 0, s.Texture(W3D_R5G6B5, 4, 4, {checker}, true));
    static const TagItem textureOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
    s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
    s.Draw(Quad(0, 0, 1, 1, 0.5f));  // all 16 texels on one pixel: the 1x1 level
    // Green is the channel read. Half white and half black average to 127.5, while a single texel
    // taken from level 0 would give 0 or 255.
    EXPECT_NEAR(double(s.Pixel(0, 0) >> 8 & 255), 128.0, 1.0);
}

TEST(MipChain, LevelsNotGivenAreMadeFromTheLevelAbove) {
    Session s(HostWarp3DInterface(), 4, 4);
    s.State(W3D_TEXMAPPING, true);
    static const TagItem textureOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
    s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
    std::vector<uint8_t> checker = SolidR5G6B5(4, 4, 0xffff);
    for (size_t i = 0; i < 16; ++i)
        if ((i / 4 + i % 4) % 2) checker[2 * i] = checker[2 * i + 1] = 0;
    // Only level 0 given: the whole chain is there, its 1x1 level the mean grey.
    W3D_Texture* texture = s.Texture(W3D_R5G6B5, 4, 4, {checker});
    // 4x4, 2x2 and 1x1 count as usable though one level was given.
    EXPECT_EQ(texture->usableLevels, 3u);
    s.W3D().W3D_BindTexture(s.Context(), 0, texture);
    s.Draw(Quad(0, 0, 1, 1, 0.5f));
    EXPECT_NEAR(double(s.Pixel(0, 0) >> 8 & 255), 128.0, 1.0);
    // Level 1 given later: level 2 is made again from it.
    std::vector<uint8_t> red = SolidR5G6B5(2, 2, 0xf800);
    // The draw above has already used a grey 1x1 level. This upload must mark that level as out of
    // date, or the next draw would still show grey in place of red.
    EXPECT_EQ(s.W3D().W3D_UpdateTexImage(s.Context(), texture, red.data(), 1, nullptr), W3D_SUCCESS);
    s.Draw(Quad(0, 0, 1, 1, 0.5f));
    EXPECT_EQ(s.Pixel(0, 0) & 0xffffff, 0xff0000u);
}

// Which levels a chain of five (16x16 down to 1x1) makes before a draw, for the levels given in
// order: each made level only once, from the nearest given one above, and none when all are given.
struct OwedCase {
    const char* name;
    // Whether the texture was made to have its chain built from level 0; giving level 0 then
    // starts the chain afresh.
    bool buildsMipmaps;
    // In the order of the uploads, which matters, and a level may come more than once.
    std::vector<size_t> given;
    std::vector<size_t> read, made;  // levels read as the start of a run; levels made
};

class OwedLevels : public ::testing::TestWithParam<OwedCase> {};

TEST_P(OwedLevels, AreMadeOnceFromTheNearestGivenLevelAbove) {
    const OwedCase& c = GetParam();
    std::vector<bool> given(5, false), owed(5, false);
    // The second argument is true for level 0 of a built chain and for nothing else: a lower level
    // given to such a texture counts as given like in any other.
    for (size_t n : c.given) host::w3d::GiveLevel(n, n == 0 && c.buildsMipmaps, given, owed);
    std::vector<size_t> read, made;
    host::w3d::MakeOwedLevels(
        16, 16, owed,
        [&](size_t n) {
            // Called for the level a run starts from. The solid texels only need the right count,
            // side * side, since the test checks which levels are made and how large, not their
            // colours.
            read.push_back(n);
            const uint32_t side = 16u >> n;
            return std::vector<uint32_t>(size_t(side) * side, 0xff000000u | uint32_t(n));
        },
        [&](size_t n, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels) {
            // Called once a level has been made. Its sides must be those of its place in the
            // chain: level 3 of 16x16 is 2x2 with 4 texels.
            made.push_back(n);
            EXPECT_EQ(width, 16u >> n);
            EXPECT_EQ(height, 16u >> n);
            EXPECT_EQ(texels.size(), size_t(width) * height);
        });
    // Within a run the next level is made from the texels just made, without reading them back:
    // with level 0 alone given, level 0 is read once and levels 1 to 4 follow from it.
    EXPECT_EQ(read, c.read) << c.name;
    EXPECT_EQ(made, c.made) << c.name;
    // Nothing may stay owed, or the next draw would make the same levels again.
    EXPECT_EQ(std::find(owed.begin(), owed.end(), true), owed.end()) << c.name;
}

// In the gap case level 1 comes from 0 and level 3 from 2, so two runs start. The two built chains
// differ in order: level 0 given again after level 2 drops level 2, and all four levels below are
// made; level 2 given last is kept, so 1 is made from 0, and 3 and 4 from 2.
INSTANTIATE_TEST_SUITE_P(
    Chains, OwedLevels,
    ::testing::Values(OwedCase{"every_level_given", false, {0, 0, 1, 2, 3, 4}, {}, {}},
                      OwedCase{"only_level_0", false, {0}, {0}, {1, 2, 3, 4}},
                      OwedCase{"a_gap", false, {0, 2, 4}, {0, 2}, {1, 3}},
                      OwedCase{"given_later_from_the_bottom", false, {0, 4, 3}, {0}, {1, 2}},
                      OwedCase{"built_chain_forgets_the_given", true, {0, 2, 0}, {0}, {1, 2, 3, 4}},
                      OwedCase{"built_chain_keeps_a_level_given_after", true, {0, 2}, {0, 2}, {1, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MipChain, AGivenLevelReplacesTheOneMadeBeforeAndTheNextDrawMakesFromIt) {
    // Drawn once with only level 0, so the chain is made; then levels 1 and 2 come: the 1x1
    // level shown is the one given, not the one made before, nor one made from level 1.
    Session s(HostWarp3DInterface(), 4, 4);
    s.State(W3D_TEXMAPPING, true);
    static const TagItem textureOnly[] = {
        {W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
    s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
    // White, red and blue stand for levels 0, 1 and 2 in this test, so a pixel names its level.
    W3D_Texture* texture = s.Texture(W3D_R5G6B5, 4, 4, {SolidR5G6B5(4, 4, 0xffff)});
    s.W3D().W3D_BindTexture(s.Context(), 0, texture);
    s.Draw(Quad(0, 0, 1, 1, 0.5f));
    EXPECT_EQ(s.Pixel(0, 0) & 0xffffff, 0xffffffu);
    std::vector<uint8_t> red = SolidR5G6B5(2, 2, 0xf800), blue = SolidR5G6B5(1, 1, 0x001f);
    // Giving level 1 makes level 2 owed from red. The upload of level 2 that follows, with no draw
    // between, has to cancel that debt, or the draw would put red over the blue.
    EXPECT_EQ(s.W3D().W3D_UpdateTexImage(s.Context(), texture, red.data(), 1, nullptr), W3D_SUCCESS);
    EXPECT_EQ(s.W3D().W3D_UpdateTexImage(s.Context(), texture, blue.data(), 2, nullptr), W3D_SUCCESS);
    s.Draw(Quad(0, 0, 1, 1, 0.5f));
    EXPECT_EQ(s.Pixel(0, 0) & 0xffffff, 0x0000ffu);
    s.Draw(Quad(0, 0, 2, 2, 0.5f));  // two texels a pixel: level 1
    // Giving level 2 must leave the level 1 given before it as it was.
    EXPECT_EQ(s.Pixel(0, 0) & 0xffffff, 0xff0000u);
}

TEST(MipChain, Level0GivenAgainRightAfterMakingIsTakenWhenItsBytesChanged) {
    // The buffer the texture was made with, given again as it was, or changed in place.
    for (const uint16_t again : {uint16_t(0xf800), uint16_t(0x001f)}) {
        Session s(HostWarp3DInterface(), 4, 4);
        s.State(W3D_TEXMAPPING, true);
        static const TagItem textureOnly[] = {
            {W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
        s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
        std::vector<uint8_t> level0 = SolidR5G6B5(4, 4, 0xf800);
        W3D_Texture* texture = s.Texture(W3D_R5G6B5, 4, 4, {level0});
        s.W3D().W3D_BindTexture(s.Context(), 0, texture);
        const std::vector<uint8_t> now = SolidR5G6B5(4, 4, again);
        std::copy(now.begin(), now.end(), level0.begin());
        EXPECT_EQ(s.W3D().W3D_UpdateTexImage(s.Context(), texture, level0.data(), 0, nullptr), W3D_SUCCESS);
        // The first pass gives red over red, the second blue over red. An upload dropped as
        // unchanged would go unseen in the first and leave red in the second.
        const uint32_t expected = again == 0xf800 ? 0xff0000u : 0x0000ffu;
        s.Draw(Quad(0, 0, 4, 4, 0.5f));
        EXPECT_EQ(s.Pixel(1, 1) & 0xffffff, expected);
        s.Draw(Quad(0, 0, 1, 1, 0.5f));  // the 1x1 level, made from level 0
        EXPECT_EQ(s.Pixel(0, 0) & 0xffffff, expected);
    }
}

TEST(TextureLevels, LargeLevelsKeepEveryTexelAsOneDecodingGivesIt) {
    // Large enough to be decoded and tiled in bands by several threads.
    struct Case {
        uint32_t format, width, height;
    };
    for (const Case& c : {Case{W3D_DXT1, 512, 256}, Case{W3D_R5G6B5, 128, 256}}) {
        std::vector<uint8_t> image = PatternDxt1(c.width, c.height, 7);
        // The R5G6B5 image needs two bytes a texel, 128 * 256 * 2 = 65536. The loop then writes
        // all of them, so nothing of the DXT1 pattern is left.
        if (c.format == W3D_R5G6B5) {
            image.resize(size_t(c.width) * c.height * 2);
            // i * 37 alone repeats every 256 bytes, which is exactly one row of 128 texels, and
            // all rows would be alike. Adding i / 509 moves the pattern on about every two rows,
            // so rows or bands stored in each other's place are noticed.
            for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 37 + i / 509);
        }
        const TagItem tags[] = {{W3D_ATO_IMAGE, reinterpret_cast<uintptr_t>(image.data())},
                                {W3D_ATO_FORMAT, c.format},
                                {W3D_ATO_WIDTH, c.width},
                                {W3D_ATO_HEIGHT, c.height},
                                {TAG_DONE, 0}};
        Session s(HostWarp3DInterface(), 4, 4);
        uint32_t error = 0;
        W3D_Texture* texture = s.W3D().W3D_AllocTexObjTags(s.Context(), &error, tags);
        ASSERT_NE(texture, nullptr);
        // The reference is one plain decoding in row order: texel (x, y) is at y * width + x.
        std::vector<uint32_t> expected(size_t(c.width) * c.height);
        if (c.format == W3D_DXT1)
            host::w3d::DecodeDxt1(image.data(), c.width, c.height, expected.data());
        else
            host::w3d::DecodeR5G6B5(reinterpret_cast<const uint16_t*>(image.data()), c.width, c.height,
                                    expected.data());
        // The stored level has its own order of texels, so a position has to go through Index
        // before it is compared with the row order of expected.
        const host::raster::TextureLevel& level = texture->levels[0];
        // ASSERT ends the test at the first wrong texel, where EXPECT could print up to 131072
        // failures for the 512x256 image.
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(level.texels[level.Index(x, y)], expected[size_t(y) * c.width + x]) << x << ", " << y;
        s.W3D().W3D_FreeTexObj(s.Context(), texture);
    }
}

// Sides that are not powers of two: each given level keeps its place in the chain, stretched
// to the kept size, and the level the given chain lacks is made.
TEST(NonPowerOfTwo, EveryGivenLevelKeepsItsPlaceInTheChain) {
    Session s(HostWarp3DInterface(), 16, 16);
    s.State(W3D_TEXMAPPING, true);
    static const TagItem textureOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
    s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
    // 6x6, 3x3, 1x1 given; kept as 8x8, 4x4, 2x2 and a made 1x1.
    const std::vector<std::vector<uint8_t>> levels = {SolidR5G6B5(6, 6, kLevelColours[0]), SolidR5G6B5(3, 3, kLevelColours[1]),
                                                      SolidR5G6B5(1, 1, kLevelColours[2])};
    W3D_Texture* texture = s.Texture(W3D_R5G6B5, 6, 6, levels);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 8u);
    EXPECT_EQ(texture->height, 8u);
    // 8x8, 4x4, 2x2 and 1x1: one more than the three levels that 6x6 has when its sides are halved
    // and rounded down.
    EXPECT_EQ(texture->usableLevels, 4u);
    std::vector<uint8_t> extra = SolidR5G6B5(1, 1, 0);
    // The level number is held against the chain of the sides given, 6, 3, 1, which ends at level
    // 2. Level 3 exists in the kept chain but can't be uploaded.
    EXPECT_EQ(s.W3D().W3D_UpdateTexImage(s.Context(), texture, extra.data(), 3, nullptr), W3D_ILLEGALINPUT);
    s.W3D().W3D_BindTexture(s.Context(), 0, texture);
    // 8 kept texels on 8 pixels is level 0, on 4 pixels level 1, on 2 pixels level 2.
    const struct {
        float size;
        int level;
    } squares[] = {{8, 0}, {4, 1}, {2, 2}};
    // The squares share a corner and a depth, so each is drawn over the one before and its pixel
    // is read before the next draw.
    for (const auto& square : squares) {
        s.Draw(Quad(0, 0, square.size, square.size, 0.5f));
        uint32_t expected[1];
        host::w3d::DecodeR5G6B5(&kLevelColours[square.level], 1, 1, expected);
        const uint32_t pixel = s.Pixel(uint32_t(square.size / 2), uint32_t(square.size / 2));
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(double(pixel >> shift & 255), double(expected[0] >> shift & 255), 3.0) << "square of " << square.size;
    }
}

TEST(NonPowerOfTwo, StretchingKeepsWhereEachTexelLies) {
    // Bands of four red, four green and four blue columns, kept 16 wide, over a 12-pixel square:
    // the middle of each third shows its own colour.
    Session s(HostWarp3DInterface(), 12, 12);
    s.State(W3D_TEXMAPPING, true);
    static const TagItem textureOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
    s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
    std::vector<uint8_t> columns;
    for (uint16_t colour : {0xf800, 0x07e0, 0x001f})
        for (int n = 0; n < 4; ++n) {
            // Low byte first, the order in which a little-endian processor reads the 16-bit texel.
            columns.push_back(uint8_t(colour & 0xff));
            columns.push_back(uint8_t(colour >> 8));
        }
    s.W3D().W3D_BindTexture(s.Context(), 0, s.Texture(W3D_R5G6B5, 12, 1, {columns}));
    s.Draw(Quad(0, 0, 12, 12, 0.5f));
    const uint32_t expected[] = {0xff0000, 0x00ff00, 0x0000ff};
    for (int third = 0; third < 3; ++third) {
        // Pixels 2, 6 and 10. Had the 12 columns been copied into the first 12 of 16 without
        // stretching, pixel 6 would fall on texel 6.5 * 16 / 12 = 8.67, which is blue, and not on
        // green. The tolerance of 32 leaves room for some of the next band blended in.
        const uint32_t pixel = s.Pixel(uint32_t(4 * third + 2), 6);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(double(pixel >> shift & 255), double(expected[third] >> shift & 255), 32.0) << "third " << third;
    }
}

TEST(Filters, NearestAndBilinearMagnifyWithRepeat) {
    for (uint32_t filter : {W3D_NEAREST, W3D_LINEAR}) {
        Session s(HostWarp3DInterface(), 8, 8);
        s.State(W3D_TEXMAPPING, true);
        std::vector<uint8_t> columns = SolidR5G6B5(2, 2, 0xffff);
        // Texels 0 and 2, the left one of each row, at two bytes a texel.
        columns[0] = columns[1] = columns[4] = columns[5] = 0;  // left column black
        s.W3D().W3D_BindTexture(s.Context(), 0, s.Texture(W3D_R5G6B5, 2, 2, {columns}, false, filter, filter));
        static const TagItem textureOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
        s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
        s.Draw(Quad(0, 0, 8, 8, 0.5f));
        auto green = [&](uint32_t x) { return double(s.Pixel(x, 4) >> 8 & 255); };
        if (filter == W3D_NEAREST) {
            // A texel covers four pixels, so pixel 1 lies in the black column and pixel 6 in the
            // white one.
            EXPECT_EQ(green(1), 0.0);
            EXPECT_EQ(green(6), 255.0);
        } else {
            // Pixel 3 has its centre at 3.5 / 4 = 0.875 texels, 0.375 past the centre of the black
            // texel: 0.375 * 255 = 95.6. Pixel 0 is as far before that centre, and would read 0 if
            // the edge were clamped.
            EXPECT_NEAR(green(3), 96.0, 1.0);  // 3/8 of the way from the black texel to the white one
            EXPECT_NEAR(green(0), 96.0, 1.0);  // wraps round to the white column
        }
    }
}

TEST(TextureObjects, FreeingABoundTextureUnbindsIt) {
    Session s(HostWarp3DInterface(), 8, 8);
    s.State(W3D_TEXMAPPING, true);
    // Black, so that a texture still in use after the free would show against the white expected
    // below.
    std::vector<uint8_t> black = SolidR5G6B5(4, 4, 0);
    const TagItem tags[] = {{W3D_ATO_IMAGE, reinterpret_cast<uintptr_t>(black.data())}, {W3D_ATO_FORMAT, W3D_R5G6B5},
                            {W3D_ATO_WIDTH, 4}, {W3D_ATO_HEIGHT, 4}, {TAG_DONE, 0}};
    uint32_t error = 0;
    W3D_Texture* texture = s.W3D().W3D_AllocTexObjTags(s.Context(), &error, tags);
    s.W3D().W3D_BindTexture(s.Context(), 0, texture);
    // Nothing is bound in its place, so the draw below runs with texture mapping on and no
    // texture.
    s.W3D().W3D_FreeTexObj(s.Context(), texture);
    s.Draw(Quad(0, 0, 8, 8, 0.5f));
    EXPECT_EQ(s.Pixel(4, 4) & 0xffffff, 0xffffffu);  // no texture: reads white
}

TEST(Query, Dxt1AnswersOneUnlessTheHostSettingSaysOtherwise) {
    Warp3DIFace* w3d = HostWarp3DInterface();
    // The variable may be set in the shell that runs the tests, and the first answer is the one
    // without it.
    unsetenv("QUORVEX_DXT1_QUERY");
    EXPECT_EQ(w3d->W3D_Query(nullptr, W3D_Q_DXT1, 0), 1u);
    setenv("QUORVEX_DXT1_QUERY", "4096", 1);
    EXPECT_EQ(w3d->W3D_Query(nullptr, W3D_Q_DXT1, 0), 4096u);
    // The answer changes between calls on one interface, so the setting has to be read at each
    // query and not kept from the first. A value outside 1 and 4096 gives the default.
    setenv("QUORVEX_DXT1_QUERY", "77", 1);
    EXPECT_EQ(w3d->W3D_Query(nullptr, W3D_Q_DXT1, 0), 1u);
    // Leaves the variable unset for the tests that run later in this process.
    unsetenv("QUORVEX_DXT1_QUERY");
}

}  // namespace

}  // namespace raster_test
