/*
 * Records the raster calls KOV_BindMaterial makes and compares the textures and combiner tags with
 * fixed tables. The bind helper clears the recorder, binds one material and sorts the recorded
 * calls into a Binding, so a test can bind several materials in turn without mixing their calls.
 * The normal-mapped set-up is expected when the normal map can really be bound; a normal map that
 * cannot be falls back to the plain one. KOV_FreeMaterial is checked through the material table
 * alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "assets/textures.h"
#include "render/material.h"
#include "tests/render/pipeline_fixture.h"
#include "tests/support/recording_warp3d.h"

namespace {

using Pairs = std::vector<std::pair<uint32_t, uintptr_t>>;

// The tags are compared as a sequence, so their order counts as well as their values, and the
// closing {0, 0} pair is part of what is expected.
const Pairs kNormalMapped = {
    {0x80204001, 0}, {0x8020400d, 1}, {0x80204008, 10}, {0x80204002, 6}, {0x80204003, 3},
    {0x80204001, 1}, {0x8020400d, 3}, {0x80204002, 6},  {0x80204003, 0},
    {0x80204001, 2}, {0x8020400d, 5}, {0x80204002, 0},  {0x80204003, 0x39},
    {0, 0},
};
const Pairs kPlain = {
    {0x80204001, 0}, {0x8020400d, 3},
    {0x80204001, 1}, {0x8020400d, 5}, {0x80204002, 0}, {0x80204003, 0x39},
    {0x80204001, 2}, {0x8020400d, 7},
    {0, 0},
};

class MaterialTest : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        WS->context = raster_.context();
        // Textures 0 to 2 are loaded, which makes 3 the first number past them in the cases below.
        setTextures(raster_, 3);
    }

    struct Binding {
        std::vector<uintptr_t> units;  // the handle bound on unit 0, then unit 1 if any
        Pairs combiner;
    };
    Binding bind(int index) {
        raster_.calls.clear();
        KOV_BindMaterial(index);
        Binding binding;
        for (const RasterCall& call : raster_.calls) {
            if (call.name == "W3D_BindTexture") {
                // The unit must equal the number of binds so far: units are filled from 0 upwards
                // with no gap or repeat, so a position in the list is also the unit number.
                EXPECT_EQ(call.args[0], binding.units.size());
                binding.units.push_back(call.args[1]);
            }
            if (call.name == "W3D_SetTextureBlendTags") {
                for (const TagItem& tag : call.tags) binding.combiner.emplace_back(tag.ti_Tag, tag.ti_Data);
            }
        }
        return binding;
    }
    uintptr_t handle(int texture) const { return reinterpret_cast<uintptr_t>(textures_[texture].handle); }

    RecordingWarp3D raster_;
};

TEST_F(MaterialTest, DeclaresTheVertexArrayFirst) {
    setMaterial(0, 1, 0);
    bind(0);
    ASSERT_FALSE(raster_.calls.empty());
    EXPECT_EQ(raster_.calls[0].name, "W3D_InterleavedArray");
    EXPECT_EQ(raster_.calls[0].args,
              (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(WS->vertices), W3D_DRAWVERTEX_BYTES,
                                      W3D_VERTEXFORMAT_DRAWVERTEX, W3D_ARRAYFLAG_DEFAULT}));
    // With one texture unit in use, that leaves one texture bind and one set of blend tags after
    // the array.
    EXPECT_EQ(raster_.calls.size(), 3u);
}

struct BindCase {
    const char* name;
    // Zero differs between the two: as diffuse it binds texture 0, as normal it asks for no normal
    // map.
    int32_t diffuse, normal;
    std::vector<int> units;  // texture bound on each unit, -1 for none
    const Pairs* combiner;
};

TEST_F(MaterialTest, TexturesAndCombinerByKindOfMaterial) {
    const BindCase cases[] = {
        {"colour and normal map", 1, 2, {2, 1}, &kNormalMapped},
        {"colour texture only", 1, 0, {1}, &kPlain},
        {"no colour texture line: texture 0", 0, 0, {0}, &kPlain},
        {"colour texture that failed to load", -1, 0, {-1}, &kPlain},
        // A normal map that binds nothing would read white: the plain set-up instead.
        {"normal map that failed to load", 1, -1, {1}, &kPlain},
        {"normal map past the loaded textures", 1, 3, {1}, &kPlain},
        {"index past the loaded textures", 3, 0, {-1}, &kPlain},
        {"index past the table", 1000, 0, {-1}, &kPlain},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.name);
        setMaterial(5, c.diffuse, c.normal);
        const Binding binding = bind(5);
        std::vector<uintptr_t> expected;
        // A colour texture that cannot be used is still bound, as handle 0, which replaces
        // whatever the unit held before.
        for (int texture : c.units) expected.push_back(texture < 0 ? 0 : handle(texture));
        EXPECT_EQ(binding.units, expected);
        EXPECT_EQ(binding.combiner, *c.combiner);
    }
}

TEST_F(MaterialTest, AnEmptyTextureSlotBindsNone) {
    WS->textures[1] = nullptr;
    setMaterial(0, 1, 0);
    EXPECT_EQ(bind(0).units, (std::vector<uintptr_t>{0}));
    // Nor can it serve as a normal map, nor can a texture without a texture object.
    setMaterial(0, 2, 1);
    EXPECT_EQ(bind(0).combiner, kPlain);
    // The slot stays filled here and its handle alone is cleared, a separate case from the null
    // slot above.
    textures_[2].handle = nullptr;
    setMaterial(0, 1, 2);
    EXPECT_EQ(bind(0).combiner, kPlain);
}

TEST_F(MaterialTest, AMissingMaterialDrawsPlainAndUntextured) {
    const Binding binding = bind(9);
    EXPECT_EQ(binding.units, (std::vector<uintptr_t>{0}));
    EXPECT_EQ(binding.combiner, kPlain);
}

TEST_F(MaterialTest, FreeingClearsTheSlotAndIsHarmlessTwice) {
    setMaterial(3, 1, 0);
    KOV_FreeMaterial(3);
    EXPECT_EQ(WS->materials[3], nullptr);
    KOV_FreeMaterial(3);
    KOV_FreeMaterial(4);
    // The numbers just outside either end of the table must be turned away before a slot is
    // indexed.
    KOV_FreeMaterial(-1);
    KOV_FreeMaterial(MAX_MATERIALS);
    EXPECT_EQ(WS->materials[3], nullptr);
    EXPECT_EQ(WS->materials[4], nullptr);
}

}  // namespace
