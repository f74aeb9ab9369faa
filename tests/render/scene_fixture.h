// A small textured, normal-mapped sphere written as OBJ + MTL + DDS files, loaded by the
// engine's own loaders and drawn by the software rasterizer into a bitmap.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "assets/wavefront.h"
#include "host/image/png_file.h"
#include "host/w3d/bitmap_sync.h"
#include "host/w3d/interfaces.h"
#include "render/batchs.h"
#include "render/particles.h"
#include "tests/render/pipeline_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/common/offscreen_workspace.h"

// A 0xRRGGBB colour for the texel block centred at (u, v) of a level.
using TexelPattern = std::function<uint32_t(float u, float v)>;

// A DDS file of DXT1 blocks with a full mip chain; every 4x4 block is one solid colour.
inline std::string solidBlockDds(uint32_t size, const TexelPattern& pattern) {
    // Four magic bytes plus the 124-byte header. The offsets given to put32 count from the start
    // of the file, magic included.
    std::string file(128, '\0');
    // Stores the low byte first whatever the host's byte order, as DDS requires.
    auto put32 = [](std::string& s, size_t offset, uint32_t value) {
        for (int i = 0; i < 4; i++) s[offset + i] = char((value >> (8 * i)) & 0xff);
    };
    uint32_t levels = 0;
    // Counts halvings down to 1, after which s becomes 0: a size of 64 gives 7 levels.
    for (uint32_t s = size; s >= 1; s /= 2) levels++;
    file.replace(0, 4, "DDS ");
    put32(file, 4, 124);
    put32(file, 12, size);
    put32(file, 16, size);
    put32(file, 28, levels);
    for (uint32_t s = size; s >= 1; s /= 2) {
        // Rounds up, so the 2x2 and 1x1 levels still take one whole block.
        const uint32_t blocks = (s + 3) / 4;
        for (uint32_t by = 0; by < blocks; by++) {
            for (uint32_t bx = 0; bx < blocks; bx++) {
                // The pattern is sampled afresh at each level, not averaged from the level above;
                // a one-block level sees only (0.5, 0.5).
                const uint32_t rgb = pattern((bx + 0.5f) / blocks, (by + 0.5f) / blocks);
                const uint32_t r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
                // Packs to 5-6-5 bits by dropping the low ones: 0xE08030 becomes 28, 32, 6, which
                // is 0xE406.
                const uint32_t c565 = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
                std::string block(8, '\0');
                // Both end colours are equal and the four index bytes stay zero, so all 16 texels
                // take the first colour.
                block[0] = block[2] = char(c565 & 0xff);
                block[1] = block[3] = char(c565 >> 8);
                file += block;
            }
        }
    }
    return file;
}

// A UV sphere of the given radius, faces counter-clockwise seen from outside.
inline std::string sphereObj(float radius, int stacks, int slices) {
    std::string obj = "mtllib sphere.mtl\n";
    // Must hold three vertex lines or two faces, since snprintf cuts off what does not fit;
    // indices of up to five digits do.
    char line[128];
    const double pi = 3.14159265358979323846;
    // Both loops include their end. The last column repeats the first one's positions with u = 1
    // instead of 0, so the texture does not run backwards across the seam; 16 stacks and 24 slices
    // give 17 * 25 = 425 vertices.
    for (int i = 0; i <= stacks; i++) {
        for (int j = 0; j <= slices; j++) {
            const double theta = pi * i / stacks, phi = 2 * pi * j / slices;
            const double n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi)};
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\nvn %.6f %.6f %.6f\nvt %.6f %.6f\n", radius * n[0],
                          radius * n[1], radius * n[2], n[0], n[1], n[2], double(j) / slices, 1.0 - double(i) / stacks);
            obj += line;
        }
    }
    obj += "usemtl skin\n";
    // OBJ counts from 1, and a row holds slices + 1 vertices: with 24 slices, corner(1, 0) is 26.
    // Position, coordinate and normal are written together, so one number serves all three.
    auto corner = [&](int i, int j) { return i * (slices + 1) + j + 1; };
    for (int i = 0; i < stacks; i++) {
        for (int j = 0; j < slices; j++) {
            // Seen from outside, a is top left, b below it, c bottom right and d top right. At
            // each pole two corners coincide, so one of the two triangles there has no area.
            const int a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1), d = corner(i, j + 1);
            std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b,
                          b, b, c, c, c, a, a, a, c, c, c, d, d, d);
            obj += line;
        }
    }
    return obj;
}

class SceneTest : public PipelineTest {
protected:
    static constexpr uint32_t kImageWidth = 192;
    static constexpr uint32_t kImageHeight = 108;

    void SetUp() override {
        PipelineTest::SetUp();
        previous_ = IWarp3D;
        IWarp3D = HostWarp3DInterface();
        // Sized before bitmap_ takes its address; resizing pixels_ later would leave the bitmap
        // pointing at freed memory.
        pixels_.assign(size_t(kImageWidth) * kImageHeight, 0);
        bitmap_ = BitMap{kImageWidth, kImageHeight, kImageWidth * 4, 32, pixels_.data()};
        WS->context = openOffscreenContext(IWarp3D, &bitmap_);
        // A failure returns from SetUp here, so the state setup below does not run without a
        // context.
        ASSERT_NE(WS->context, nullptr);
        KOV_SetFixedStates();
        WS->width = kImageWidth;
        WS->height = kImageHeight;
    }

    void TearDown() override {
        // The model and textures go while the context is still open, and IWarp3D is put back only
        // after it has served to close that context.
        KOV_FreeObject(model_);
        for (uint32_t i = 0; i < WS->textureCount; i++) KOV_FreeTexture(int32_t(i));
        closeOffscreenContext(IWarp3D, WS->context);
        IWarp3D = previous_;
        PipelineTest::TearDown();
    }

    // The first frame's clear: colour only, and the lower half of the depth range.
    void clearFrame() {
        const W3D_Color background = {0.5f, 0.5f, 0.55f, 0.0f};
        IWarp3D->W3D_ClearBuffers(WS->context, &background, nullptr, nullptr);
        // Depth is ztrick * w + 0.5 with w = -1 / z: z = -30 gives about 0.483 and z = -15 about
        // 0.467. Nearer is smaller, hence the LEQUAL test.
        ztrick = -0.5f;
        IWarp3D->W3D_SetZCompareMode(WS->context, W3D_Z_LEQUAL);
    }

    // Writes the sphere's files and loads them: a checkered colour texture, a normal map of
    // vertical ridges, and a soft blob for particles.
    Object* loadSphere() {
        // The OBJ names the MTL and the MTL names the textures, so all five files are written
        // before the loader runs.
        files_.write("sphere.obj", sphereObj(1.5f, 16, 24));
        files_.write("sphere.mtl",
                     "newmtl skin\nmap_Kd checker.dds\nmap_Kn ridges.dds\nnewmtl spark\nmap_Kd blob.dds\n");
        files_.write("checker.dds", solidBlockDds(64, [](float u, float v) {
                         return (int(u * 8) + int(v * 4)) % 2 ? 0xE08030u : 0x30A0B0u;
                     }));
        // The finest level has 32 blocks for 16 ridges, so its samples fall on the crests, x near
        // 0.6 or -0.6 with z near 0.8. On coarser levels they fall where the sine is about zero,
        // and the map turns flat.
        files_.write("ridges.dds", solidBlockDds(128, [](float u, float) {
                         const double x = 0.6 * std::sin(u * 16 * 2 * 3.14159265), z = std::sqrt(1 - x * x);
                         const uint32_t r = uint32_t((x * 0.5 + 0.5) * 255), b = uint32_t((z * 0.5 + 0.5) * 255);
                         return r << 16 | 128u << 8 | b;
                     }));
        files_.write("blob.dds", solidBlockDds(32, [](float u, float v) {
                         // Brightness reaches zero at distance 0.5; fmax keeps the corners, which
                         // lie further out, from converting a negative number to unsigned.
                         const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
                         const uint32_t level = uint32_t(255 * std::fmax(0.0f, 1.0f - 2.0f * d));
                         return level << 16 | level << 8 | level;
                     }));
        // Call this once per test: TearDown frees only the object model_ holds last.
        model_ = KOV_OpenWavefront((files_.path() + "/sphere.obj").c_str());
        return model_;
    }

    int32_t materialNamed(const char* suffix) const {
        const size_t n = std::strlen(suffix);
        for (uint32_t i = 0; i < WS->materialCount; i++) {
            const char* name = WS->materials[i]->name;
            const size_t length = std::strlen(name);
            // The length test comes first because length - n would wrap for a shorter name. The
            // first match wins.
            if (length >= n && std::strcmp(name + length - n, suffix) == 0) return int32_t(i);
        }
        return -1;
    }

    // The demo's placement: the model 30 units ahead, scaled by 10, turned about y.
    void drawModel(Sub* sub, float turn) {
        KOV_SetViewMatrix(0, 0, 0, 0, 0, 0, 1);
        KOV_SetBoundingBox(sub);
        // The push and pop keep this placement from adding to that of the next draw.
        kovPushMatrix();
        KOV_SetModelMatrix(0, 0, -30, 0, turn, 0, 10);
        KOV_RenderSub(sub);
        kovPopMatrix();
    }

    host::Image image() const {
        // Drawing may still be under way; pixels_ is read only after the writes to the bitmap are
        // finished.
        host::w3d::FinishWritesTo(&bitmap_);
        return {kImageWidth, kImageHeight, pixels_};
    }

    TempDir files_;
    Object* model_ = nullptr;

private:
    Warp3DIFace* previous_ = nullptr;
    BitMap bitmap_{};
    std::vector<uint32_t> pixels_;
};
