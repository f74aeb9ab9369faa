// The rasterizer's pictures against the committed reference images. Set
// QUORVEX_UPDATE_REFERENCES=1 to write them afresh (then check them by eye and against
// the OpenGL driver, gl_scenes_test).
#include <cmath>

#include "render/material.h"
#include "tests/host/raster_scene.h"
#include "tests/support/reference_image.h"

namespace raster_test {

namespace {

constexpr float kPi = 3.14159265f;

// Every pixel of a fan around a sub-pixel centre (reaching past the bitmap) and of a strip of
// slivers is covered once: additive blending shows any pixel covered twice or not at all.
void FillRule(Session& s) {
    s.State(W3D_BLENDING, true);
    s.W3D().W3D_SetBlendMode(s.Context(), W3D_ONE, W3D_ONE);
    std::vector<Vertex> fan;
    const float cx = 30.37f, cy = 29.61f;
    for (int i = 0; i < 12; ++i) {
        float a0 = 2 * kPi * i / 12, a1 = 2 * kPi * (i + 1) / 12;
        float shade = 0.25f + 0.05f * (i % 4);
        Vertex c{cx, cy, 0.5f}, p{cx + 45 * std::cos(a0), cy + 45 * std::sin(a0), 0.5f},
            q{cx + 45 * std::cos(a1), cy + 45 * std::sin(a1), 0.5f};
        for (Vertex* v : {&c, &p, &q}) {
            v->r = shade;
            v->g = i % 2 ? 0.5f : 0.25f;
            v->b = 0.5f - shade / 2;
        }
        fan.insert(fan.end(), {c, p, q});
    }
    s.Draw(fan);
    // Slivers sharing their edges, all vertices off pixel centres.
    std::vector<Vertex> strip;
    auto top = [](int i) { return Vertex{4.25f + i * 5.3f, 50.5f + 0.5f * (i % 2), 0.5f, 0.3f, 0.3f, 0.3f}; };
    auto bottom = [](int i) { return Vertex{4.95f + i * 5.3f, 60.25f + 0.5f * (i % 2), 0.5f, 0.3f, 0.3f, 0.3f}; };
    for (int i = 0; i < 10; ++i) strip.insert(strip.end(), {top(i), top(i + 1), bottom(i), top(i + 1), bottom(i + 1), bottom(i)});
    s.Draw(strip);
}

float EngineDepth(float ztrick, float distance) { return ztrick / distance + 0.5f; }

// Two frames as the engine draws them: the depth buffer cleared to 0.5 once, then each frame
// in the other half with the matching compare mode; the second frame leaves a corner uncovered.
void DepthHalves(Session& s) {
    const double middle = 0.5;
    s.W3D().W3D_ClearZBuffer(s.Context(), &middle);
    s.State(W3D_ZBUFFER, true);
    s.State(W3D_ZBUFFERUPDATE, true);
    const float ztrick[2] = {-0.5f, 0.5f};
    for (int frame = 0; frame < 2; ++frame) {
        const W3D_Color clear{0.5f, 0.5f, 0.55f, 0.0f};
        s.W3D().W3D_ClearBuffers(s.Context(), &clear, nullptr, nullptr);
        s.W3D().W3D_SetZCompareMode(s.Context(), ztrick[frame] > 0 ? W3D_Z_GEQUAL : W3D_Z_LEQUAL);
        std::vector<Vertex> far = Quad(frame ? 16 : 0, 0, 64, 64, EngineDepth(ztrick[frame], 40));
        for (Vertex& v : far) v.b = 0.2f, v.g = 0.4f;
        std::vector<Vertex> near = Quad(8 + frame * 20, 8, 40 + frame * 16, 44, 0);
        // A tilted square: its depth runs from 10 to 60 units across.
        for (Vertex& v : near) {
            v.z = EngineDepth(ztrick[frame], v.x < 30 ? 10.0f : 60.0f);
            v.r = 0.9f, v.g = 0.3f, v.b = 0.1f;
        }
        s.Draw(far);
        s.Draw(near);
    }
}

// One band per compare mode: a flat square at depth 0.5, then a slope from 0.2 to 0.8 on it.
void DepthModes(Session& s) {
    s.State(W3D_ZBUFFER, true);
    const uint32_t modes[] = {W3D_Z_GEQUAL, W3D_Z_LEQUAL, W3D_Z_GREATER};
    for (int band = 0; band < 3; ++band) {
        float y0 = 2 + band * 20.0f, y1 = y0 + 18;
        s.State(W3D_ZBUFFERUPDATE, true);
        s.W3D().W3D_SetZCompareMode(s.Context(), W3D_Z_LEQUAL);
        const double clearDepth = 1.0;
        if (band == 0) s.W3D().W3D_ClearZBuffer(s.Context(), &clearDepth);
        std::vector<Vertex> flat = Quad(2, y0, 62, y1, 0.5f);
        for (Vertex& v : flat) v.r = 0.2f, v.g = 0.2f, v.b = 0.8f;
        s.Draw(flat);
        s.W3D().W3D_SetZCompareMode(s.Context(), modes[band]);
        s.State(W3D_ZBUFFERUPDATE, band != 1);  // the middle band tests without writing
        std::vector<Vertex> slope = Quad(2, y0 + 2, 62, y1 - 2, 0);
        for (Vertex& v : slope) {
            v.z = v.x < 30 ? 0.2f : 0.8f;
            v.r = 0.9f, v.g = 0.8f, v.b = 0.1f;
        }
        s.Draw(slope);
    }
}

void Blending(Session& s) {
    std::vector<Vertex> ground = Quad(0, 0, 64, 64, 0.5f);
    for (Vertex& v : ground) {  // a gradient: left red, right blue
        bool left = v.x < 32;
        v.r = left ? 1.0f : 0.0f, v.g = 0, v.b = left ? 0.0f : 1.0f;
    }
    s.Draw(ground);
    s.State(W3D_BLENDING, true);
    s.W3D().W3D_SetBlendMode(s.Context(), W3D_SRC_ALPHA, W3D_ONE_MINUS_SRC_ALPHA);
    std::vector<Vertex> veil = Quad(6, 6, 40, 58, 0.5f);
    for (Vertex& v : veil) v.r = 1, v.g = 1, v.b = 1, v.a = v.y < 30 ? 0.2f : 0.8f;
    s.Draw(veil);
    s.W3D().W3D_SetBlendMode(s.Context(), W3D_SRC_ALPHA, W3D_ONE);
    std::vector<Vertex> glow = Quad(24, 14, 60, 50, 0.5f);
    for (Vertex& v : glow) v.r = 0.1f, v.g = 0.6f, v.b = 0.2f, v.a = 0.5f;
    s.Draw(glow);
}

// A square seen in perspective: w falls from 1 to 0.25 down the screen.
std::vector<Vertex> Slanted(float repeat) {
    Vertex a{8, 4, 0.5f}, b{56, 4, 0.5f}, c{63, 62, 0.5f}, d{1, 62, 0.5f};
    a.w = b.w = 0.25f;
    c.w = d.w = 1.0f;
    b.u = c.u = repeat;
    c.v = d.v = repeat;
    return {a, b, c, a, c, d};
}

void NormalMapped(Session& s) {
    s.State(W3D_TEXMAPPING, true);
    s.State(W3D_SPECULAR, true);
    W3D_Texture* normal = s.Texture(W3D_DXT1, 32, 32, PatternDxt1Chain(32, 1));
    W3D_Texture* color = s.Texture(W3D_DXT1, 32, 32, PatternDxt1Chain(32, 2));
    s.W3D().W3D_BindTexture(s.Context(), 0, normal);
    s.W3D().W3D_BindTexture(s.Context(), 1, color);
    s.W3D().W3D_SetTextureBlendTags(s.Context(), kNormalMappedCombiner);
    std::vector<Vertex> quad = Slanted(2);
    for (Vertex& v : quad) {
        v.r = v.x < 32 ? 0.9f : 0.3f, v.g = v.y < 32 ? 0.7f : 0.4f, v.b = 0.8f;
        v.sr = 0.1f, v.sg = v.x < 32 ? 0.05f : 0.2f, v.sb = 0.1f;
    }
    s.Draw(quad);
}

void Plain(Session& s) {
    s.State(W3D_TEXMAPPING, true);
    s.State(W3D_SPECULAR, true);
    s.W3D().W3D_BindTexture(s.Context(), 0, s.Texture(W3D_DXT1, 32, 32, PatternDxt1Chain(32, 3)));
    s.W3D().W3D_SetTextureBlendTags(s.Context(), kPlainCombiner);
    std::vector<Vertex> quad = Slanted(3);
    for (Vertex& v : quad) {
        v.r = v.x < 32 ? 1.0f : 0.5f, v.g = 0.8f, v.b = v.y < 32 ? 0.9f : 0.4f;
        v.sr = v.sg = v.sb = v.y < 32 ? 0.0f : 0.15f;
    }
    s.Draw(quad);
}

// Four-colour and three-colour blocks magnified (nearest), blended so that the transparent
// black of three-colour blocks shows the grey beneath.
void Dxt1Modes(Session& s) {
    const W3D_Color grey{0.5f, 0.5f, 0.5f, 1.0f};
    s.W3D().W3D_ClearBuffers(s.Context(), &grey, nullptr, nullptr);
    s.State(W3D_TEXMAPPING, true);
    s.State(W3D_BLENDING, true);
    s.W3D().W3D_SetBlendMode(s.Context(), W3D_SRC_ALPHA, W3D_ONE_MINUS_SRC_ALPHA);
    std::vector<uint8_t> level;
    const uint16_t colours[4][2] = {{0xf800, 0x001f}, {0x001f, 0xf800}, {0x07e0, 0x07e0}, {0xffe0, 0x0000}};
    for (const auto& pair : colours) {
        std::vector<uint8_t> block = Dxt1Block(pair[0], pair[1], 0xe4e4e4e4);  // columns 0, 1, 2, 3
        level.insert(level.end(), block.begin(), block.end());
    }
    s.W3D().W3D_BindTexture(s.Context(), 0, s.Texture(W3D_DXT1, 8, 8, {level}, false, W3D_NEAREST, W3D_NEAREST));
    static const TagItem textureOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
    s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
    s.Draw(Quad(0, 0, 64, 64, 0.5f));
}

// A floor running away from the eye over a texture whose levels each have their own colour.
void MipSelection(Session& s) {
    s.State(W3D_TEXMAPPING, true);
    const uint16_t colours[] = {0xf800, 0x07e0, 0x001f, 0xffe0, 0xf81f, 0x07ff, 0xffff};
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t n = 0, size = 64; size >= 1; ++n, size /= 2) levels.push_back(SolidR5G6B5(size, size, colours[n]));
    s.W3D().W3D_BindTexture(s.Context(), 0, s.Texture(W3D_R5G6B5, 64, 64, levels));
    static const TagItem textureOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
    s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
    Vertex a{-40, 2, 0.5f}, b{104, 2, 0.5f}, c{64, 63, 0.5f}, d{0, 63, 0.5f};
    a.w = b.w = 1.0f / 16;
    c.w = d.w = 1.0f;
    b.u = c.u = 1;
    c.v = d.v = 8;
    s.Draw({a, b, c, a, c, d});
}

// Sides that are not powers of two: a DXT1 chain as the loader gives one, magnified, beside an
// R5G6B5 texture whose chain the rasterizer builds, minified across and magnified down.
void NonPowerOfTwo(Session& s) {
    s.State(W3D_TEXMAPPING, true);
    static const TagItem textureOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
    s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
    std::vector<std::vector<uint8_t>> chain;
    for (uint32_t w = 24, h = 20;; w = std::max(w / 2, 1u), h = std::max(h / 2, 1u)) {
        chain.push_back(PatternDxt1(w, h, w * 7 + h));
        if (w == 1 && h == 1) break;
    }
    s.W3D().W3D_BindTexture(s.Context(), 0, s.Texture(W3D_DXT1, 24, 20, chain));
    s.Draw(Quad(0, 0, 32, 64, 0.5f));
    std::vector<uint8_t> smooth;
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            const uint16_t texel = uint16_t((x * 31 / 39) << 11 | (y * 63 / 23) << 5 | ((x + y) % 8) * 4);
            smooth.push_back(uint8_t(texel & 0xff));
            smooth.push_back(uint8_t(texel >> 8));
        }
    s.W3D().W3D_BindTexture(s.Context(), 0, s.Texture(W3D_R5G6B5, 40, 24, {smooth}, true));
    s.Draw(Quad(32, 0, 64, 64, 0.5f, 3, 2));
}

}  // namespace

const std::vector<Scene>& Scenes() {
    static const std::vector<Scene> scenes = {
        {"fill_rule", 64, 64, 40, FillRule},
        {"depth_halves", 64, 64, 40, DepthHalves},
        {"depth_modes", 64, 64, 40, DepthModes},
        {"blending", 64, 64, 40, Blending},
        {"combiner_normal_mapped", 64, 64, 40, NormalMapped},
        {"combiner_plain", 64, 64, 40, Plain},
        {"dxt1_modes", 64, 64, 40, Dxt1Modes},
        // OpenGL approximates the mip level per 2x2 quad; on this steep floor the bands shift.
        {"mip_selection", 64, 64, 22, MipSelection},
        {"non_power_of_two", 64, 64, 40, NonPowerOfTwo},
    };
    return scenes;
}

namespace {

// Small differences (another compiler's rounding) pass; a changed picture does not.
constexpr ImageTolerance kReferenceTolerance{45.0, 8};

class RasterReference : public ::testing::TestWithParam<Scene> {};

TEST_P(RasterReference, MatchesTheReferenceImage) {
    const Scene& scene = GetParam();
    Session session(HostWarp3DInterface(), scene.width, scene.height);
    ASSERT_NE(session.Context(), nullptr);
    scene.draw(session);
    ExpectMatchesReference(session.Picture(), std::string("tests/host/raster_reference/") + scene.name + ".png",
                           kReferenceTolerance);
}

INSTANTIATE_TEST_SUITE_P(Scenes, RasterReference, ::testing::ValuesIn(Scenes()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace raster_test
