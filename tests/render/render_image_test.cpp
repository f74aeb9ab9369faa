#include <gtest/gtest.h>

#include <string>

#include "tests/render/scene_fixture.h"
#include "tests/support/reference_image.h"

namespace {

using host::Image;

// The same compiler draws the same bits: the tolerance is for another compiler's rounding.
constexpr ImageTolerance kTolerance{45.0, 8};

void expectMatchesReference(const Image& drawn, const std::string& name) {
    ExpectMatchesReference(drawn, "tests/render/reference/" + name + ".png", kTolerance);
}

uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xff; }

// Culling keeps the faces that turn counter-clockwise with y up, as the model's outward faces
// and the particle quads do, and drops the others.
TEST_F(SceneTest, CullingKeepsCounterClockwiseFaces) {
    setMaterial(0, -1, 0);  // untextured: the unit reads white, the colour is the vertex's
    const struct {
        const char* name;
        float corners[3];
        bool drawn;
    } cases[] = {{"counter-clockwise", {0, 1, 2}, true}, {"clockwise", {0, 2, 1}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame();
        TestMesh mesh;
        mesh.vertices = {meshVertex(-1, -1, -5), meshVertex(1, -1, -5), meshVertex(0, 1, -5)};
        for (MeshVertex& v : mesh.vertices) v.color0[0] = 1.0f;
        mesh.triangle(c.corners[0], c.corners[1], c.corners[2]);
        KOV_RenderSub(mesh.finish());
        const uint32_t centre = image().pixels[(kImageHeight / 2) * kImageWidth + kImageWidth / 2];
        EXPECT_EQ(channel(centre, 16) == 0xff, c.drawn) << std::hex << centre;
    }
}

class RenderImageTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_NE(loadSphere(), nullptr);
        sub_ = model_->subs[0];
        ASSERT_NE(sub_, nullptr);
        const Material* skin = WS->materials[sub_->material];
        ASSERT_GT(skin->normalTexture, 0) << "the sphere's material is normal-mapped";
        ASSERT_GE(skin->diffuseTexture, 0);
        // The demo's flickering light at the eye, black, and a bluish one above to the left.
        WS->lightCount = 2;
        WS->lights[0] = Light{{0, 0, 0}, 1.0f / 1900, {}, 0, {0, 0, 0}, 1.4f, LIGHT_DYNAMIC};
        WS->lights[1] = Light{{-25, 20, -10}, 1.0f / 100, {}, 0, {0.35f, 0.4f, 0.6f}, 1.0f, LIGHT_DYNAMIC};
    }

    void drawParticles() {
        std::vector<ParticleEntry> entries;
        for (int i = 0; i < 8; i++) {
            const float a = 0.785398f * i;
            entries.push_back({4 * std::cos(a), 4 * std::sin(a), -12, 1.2f, a, 1.0f, 0.6f, 0.2f, 1.0f});
        }
        for (int i = -1; i <= 1; i++) entries.push_back({30.0f * i, 0, -50, 6, 0, 0.3f, 0.5f, 1.0f, 1.0f});
        Particle set{entries.data(), uint32_t(entries.size()), materialNamed("spark")};
        ASSERT_GE(set.material, 0);
        KOV_RenderParticle(&set);
    }

    Sub* sub_ = nullptr;
};

TEST_F(RenderImageTest, ALitNormalMappedModel) {
    clearFrame();
    drawModel(sub_, 0.5f);
    const Image drawn = image();
    const uint32_t background = drawn.pixels[0];
    EXPECT_EQ(channel(background, 16), 0x80u);
    EXPECT_NE(drawn.pixels[(kImageHeight / 2) * kImageWidth + kImageWidth / 2], background) << "nothing at the centre";
    expectMatchesReference(drawn, "lit_sphere");
}

TEST_F(RenderImageTest, ParticlesAddOverTheModel) {
    clearFrame();
    drawModel(sub_, 0.5f);
    const Image without = image();
    clearFrame();
    drawModel(sub_, 0.5f);
    drawParticles();
    const Image with = image();

    int brighter = 0;
    for (size_t i = 0; i < with.pixels.size(); i++) {
        for (int shift : {0, 8, 16}) {
            ASSERT_GE(channel(with.pixels[i], shift), channel(without.pixels[i], shift)) << "pixel " << i;
        }
        brighter += with.pixels[i] != without.pixels[i];
    }
    EXPECT_GT(brighter, 100);
    // The middle far particle is behind the sphere: its centre stays as the sphere drew it.
    const size_t centre = (kImageHeight / 2) * kImageWidth + kImageWidth / 2;
    EXPECT_EQ(with.pixels[centre], without.pixels[centre]);
    expectMatchesReference(with, "sphere_particles");
}

// Textures whose sides are not powers of two load through the engine's loader and draw: both
// colours of a 40-texel checker show on the sphere, normal-mapped by a 24-texel map.
TEST_F(SceneTest, TexturesOfAnySizeLoadAndDraw) {
    files_.write("sphere.obj", sphereObj(1.5f, 16, 24));
    files_.write("sphere.mtl", "newmtl skin\nmap_Kd checker.dds\nmap_Kn flat.dds\n");
    files_.write("checker.dds", solidBlockDds(40, [](float u, float v) {
                     return (int(u * 8) + int(v * 4)) % 2 ? 0xE08030u : 0x30A0B0u;
                 }));
    files_.write("flat.dds", solidBlockDds(24, [](float, float) { return 0x8080FFu; }));
    testing::internal::CaptureStdout();
    model_ = KOV_OpenWavefront((files_.path() + "/sphere.obj").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(model_, nullptr);
    const Material* skin = WS->materials[model_->subs[0]->material];
    ASSERT_GE(skin->diffuseTexture, 0);
    ASSERT_GT(skin->normalTexture, 0);
    WS->lightCount = 1;
    WS->lights[0] = Light{{0, 0, 0}, 1.0f / 1900, {}, 0, {0, 0, 0}, 1.4f, LIGHT_DYNAMIC};
    clearFrame();
    drawModel(model_->subs[0], 0.5f);
    int orange = 0, teal = 0;
    for (uint32_t pixel : image().pixels) {
        const uint32_t r = channel(pixel, 16), g = channel(pixel, 8), b = channel(pixel, 0);
        orange += r > g + 20 && g > b + 20;
        teal += b > r + 20 && g > r + 20;
    }
    EXPECT_GT(orange, 100);
    EXPECT_GT(teal, 100);
}

}  // namespace
