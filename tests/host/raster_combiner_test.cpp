// The combiner set-ups of the engine, the texture-mapping and specular switches, and the tag
// lists the combiner refuses.
#include "render/material.h"
#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

// Each test starts with both switches on and turns one off where that switch is what it examines.
class Combiner : public ::testing::Test {
protected:
    Combiner() : s_(HostWarp3DInterface(), 8, 8) {
        s_.State(W3D_TEXMAPPING, true);
        s_.State(W3D_SPECULAR, true);
    }
    // The texture is one flat colour, so the sample is the same wherever the quad's coordinates
    // fall and an expected value depends on the combiner alone.
    void Bind(uint32_t unit, uint16_t colour) {
        s_.W3D().W3D_BindTexture(s_.Context(), unit, s_.Texture(W3D_R5G6B5, 4, 4, {SolidR5G6B5(4, 4, colour)}));
    }
    // Installs the tag list, covers the whole bitmap with one quad and returns a pixel from its
    // middle. EXPECT is used for the list because a gtest ASSERT cannot return from a function
    // with a result.
    uint32_t DrawWith(const TagItem* tags, Vertex colours) {
        EXPECT_EQ(s_.W3D().W3D_SetTextureBlendTags(s_.Context(), tags), W3D_SUCCESS);
        std::vector<Vertex> quad = Quad(0, 0, 8, 8, 0.5f);
        for (Vertex& v : quad) {
            // Position and texture coordinates come from the quad; everything else, w included,
            // comes from the vertex passed in.
            Vertex placed = colours;
            placed.x = v.x, placed.y = v.y, placed.z = v.z, placed.u = v.u, placed.v = v.v;
            v = placed;
        }
        s_.Draw(quad);
        return s_.Pixel(4, 4);
    }
    // Pixels read as 0xAARRGGBB. The tolerance of 1.5 steps absorbs 5- and 6-bit texture levels
    // and rounding; alpha is left to the caller.
    static void ExpectColour(uint32_t pixel, double r, double g, double b) {
        EXPECT_NEAR(double(pixel >> 16 & 255), r * 255, 1.5);
        EXPECT_NEAR(double(pixel >> 8 & 255), g * 255, 1.5);
        EXPECT_NEAR(double(pixel & 255), b * 255, 1.5);
    }
    Session s_;
};

Vertex Colours(float r, float g, float b, float a, float sr, float sg, float sb) {
    Vertex v{0, 0, 0};
    v.r = r, v.g = g, v.b = b, v.a = a, v.sr = sr, v.sg = sg, v.sb = sb;
    return v;
}

TEST_F(Combiner, NormalMappedIsColourTimesDot3PlusSpecular) {
    Bind(0, 0x841f);  // the normal map: (0.52, 0.51, 1.0), nearly straight out
    Bind(1, 0xf800);  // the colour: red
    // Light vector (0, 0, 0.5) remapped: dot3 = 4 * (0.02 * 0 + 0.01 * 0 + 0.5 * 0.25) = 0.5.
    uint32_t pixel = DrawWith(kNormalMappedCombiner, Colours(0.5f, 0.5f, 0.75f, 1.0f, 0.1f, 0.2f, 0.3f));
    // Red is 0.5 times the texture's 1.0 plus 0.1, about 153 of 255. The red texture has no green
    // or blue, so those channels show the specular colour alone.
    ExpectColour(pixel, 0.5 + 0.1, 0.2, 0.3);
}

// A diffuse blue of 0 remaps to -1, so the dot product is about -1. Added unclamped to 0.1 it
// would give black; clamped first, it leaves exactly the specular colour.
TEST_F(Combiner, Dot3IsClampedAtZero) {
    Bind(0, 0x841f);
    Bind(1, 0xffff);
    uint32_t pixel = DrawWith(kNormalMappedCombiner, Colours(0.5f, 0.5f, 0.0f, 1.0f, 0.1f, 0.1f, 0.1f));  // light from behind
    ExpectColour(pixel, 0.1, 0.1, 0.1);
}

TEST_F(Combiner, PlainIsTextureTimesDiffusePlusSpecular) {
    Bind(0, 0x07e0);  // green
    uint32_t pixel = DrawWith(kPlainCombiner, Colours(0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 0.0f, 0.0f));
    ExpectColour(pixel, 0.25, 0.5, 0.0);
    EXPECT_NEAR(double(pixel >> 24), 128.0, 1.0);  // diffuse alpha times the texture's
}

TEST_F(Combiner, AddClampsAndColoursOutsideTheRangeAreClamped) {
    Bind(0, 0xffff);
    // Red sums to 1.3 and is cut to 1. Blue shows that the diffuse colour is clamped before the
    // add: -1 becomes 0 and gives 0.5, where adding first would give -0.5 and so black.
    uint32_t pixel = DrawWith(kPlainCombiner, Colours(0.8f, 3.0f, -1.0f, 1.0f, 0.5f, 0.5f, 0.5f));
    ExpectColour(pixel, 1.0, 1.0, 0.5);
}

TEST_F(Combiner, WithoutTextureMappingTexturesReadWhite) {
    // Black makes the switch visible: if the texture were still sampled, the result would be
    // (0.25, 0, 0).
    Bind(0, 0x0000);
    s_.State(W3D_TEXMAPPING, false);
    uint32_t pixel = DrawWith(kPlainCombiner, Colours(0.5f, 0.25f, 0.5f, 1.0f, 0.25f, 0.0f, 0.0f));
    ExpectColour(pixel, 0.75, 0.25, 0.5);
}

TEST_F(Combiner, WithoutSpecularTheSpecularColourReadsBlack) {
    Bind(0, 0xffff);
    s_.State(W3D_SPECULAR, false);
    uint32_t pixel = DrawWith(kPlainCombiner, Colours(0.5f, 0.25f, 0.5f, 1.0f, 0.25f, 0.25f, 0.25f));
    ExpectColour(pixel, 0.5, 0.25, 0.5);
}

// The tags are stored without their terminator; the test appends TAG_DONE before passing them on.
struct BadList {
    const char* name;
    std::vector<TagItem> tags;
};

class CombinerRefuses : public Combiner, public ::testing::WithParamInterface<BadList> {};

// A refused list must leave the earlier one in force. The second draw therefore repeats the first
// one's colours without going through DrawWith, which would install a list again, and must give
// the identical pixel.
TEST_P(CombinerRefuses, AndKeepsWhatItHad) {
    Bind(0, 0x07e0);
    uint32_t before = DrawWith(kPlainCombiner, Colours(0.5f, 0.5f, 0.5f, 1.0f, 0.25f, 0.0f, 0.0f));
    std::vector<TagItem> tags = GetParam().tags;
    tags.push_back({TAG_DONE, 0});
    EXPECT_EQ(s_.W3D().W3D_SetTextureBlendTags(s_.Context(), tags.data()), W3D_ILLEGALINPUT) << GetParam().name;
    std::vector<Vertex> quad = Quad(0, 0, 8, 8, 0.5f);
    for (Vertex& v : quad) v.r = v.g = v.b = 0.5f, v.sr = 0.25f;
    s_.Draw(quad);
    EXPECT_EQ(s_.Pixel(4, 4), before);
}

// Apart from the list that lacks a stage and the one with a bad stage, each opens with a valid
// stage 0, so the refusal can come only from the second tag. Names use underscores because gtest
// accepts no spaces in them.
INSTANTIATE_TEST_SUITE_P(
    Lists, CombinerRefuses,
    ::testing::Values(BadList{"stage_3", {{W3D_BLEND_STAGE, 3}}},
                      BadList{"pair_before_a_stage", {{W3D_BLEND_COLOR_OP, W3D_COMBINE_ADD}}},
                      BadList{"unknown_operation", {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, 2}}},
                      BadList{"unknown_argument", {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_ARG1, 4}}},
                      BadList{"unknown_alpha_operation", {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_ALPHA_OP, 3}}},
                      BadList{"unknown_tag", {{W3D_BLEND_STAGE, 0}, {0x80204099, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace raster_test
