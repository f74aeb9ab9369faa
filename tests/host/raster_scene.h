// Shared by the rasterizer tests: a bitmap with a context on it, vertex records, textures, and
// the small scenes that are checked against reference images and against the OpenGL driver.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/image/png_file.h"
#include "host/w3d/interfaces.h"
#include "host/w3d/texel_formats.h"
#include "platform/workspace.h"
#include "tests/support/scoped_env.h"

namespace raster_test {

using host::Image;

struct Vertex {
    float x, y, z;
    float r = 1, g = 1, b = 1, a = 1;     // diffuse
    float sr = 0, sg = 0, sb = 0;         // specular
    float u = 0, v = 0, w = 1;            // both texture units
};

// The records the engine hands the rasterizer.
inline std::vector<DrawVertex> Records(const std::vector<Vertex>& vertices) {
    std::vector<DrawVertex> records;
    for (const Vertex& v : vertices)
        records.push_back(
            {v.x, v.y, v.z, 0, {v.r, v.g, v.b, v.a}, {v.sr, v.sg, v.sb, 1}, {v.u, v.v, v.w}, {v.u, v.v, v.w}});
    return records;
}

// A context of either rasterizer on a bitmap of its own, the states cleared to a known start.
class Session {
public:
    Session(Warp3DIFace* iface, uint32_t width, uint32_t height) : iface_(iface) {
        image_.width = width;
        image_.height = height;
        image_.pixels.assign(size_t(width) * height, 0);
        bitmap_ = {width, height, width * 4, 32, image_.pixels.data()};
        const TagItem tags[] = {{W3D_CC_BITMAP, reinterpret_cast<uintptr_t>(&bitmap_)}, {TAG_DONE, 0}};
        uint32_t error = 0;
        context_ = iface_->W3D_CreateContextTags(&error, tags);
        if (context_ == nullptr) return;
        iface_->W3D_AllocZBuffer(context_);
        for (uint32_t state : {W3D_TEXMAPPING, W3D_ZBUFFER, W3D_ZBUFFERUPDATE, W3D_BLENDING, W3D_CULLFACE,
                               W3D_SPECULAR, W3D_DITHERING})
            iface_->W3D_SetState(context_, state, W3D_DISABLE);
        iface_->W3D_SetState(context_, W3D_GOURAUD, W3D_ENABLE);
        iface_->W3D_SetState(context_, W3D_PERSPECTIVE, W3D_ENABLE);
        static const TagItem diffuseOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_SELECT_PREVIOUS},
                                              {TAG_DONE, 0}};
        iface_->W3D_SetTextureBlendTags(context_, diffuseOnly);
        const W3D_Color black{0, 0, 0, 1};
        iface_->W3D_ClearBuffers(context_, &black, nullptr, nullptr);
    }
    ~Session() {
        for (W3D_Texture* texture : textures_) iface_->W3D_FreeTexObj(context_, texture);
        if (context_ != nullptr) iface_->W3D_DestroyContext(context_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    W3D_Context* Context() const { return context_; }
    Warp3DIFace& W3D() const { return *iface_; }
    BitMap& Bitmap() { return bitmap_; }

    void State(uint32_t state, bool on) { iface_->W3D_SetState(context_, state, on ? W3D_ENABLE : W3D_DISABLE); }

    // Keeps the records alive until the session ends: drawing may read them later.
    void Draw(const std::vector<Vertex>& vertices, std::vector<uint32_t> indices = {}) {
        if (indices.empty())
            for (uint32_t i = 0; i < vertices.size(); ++i) indices.push_back(i);
        records_.push_back(Records(vertices));
        indices_.push_back(std::move(indices));
        iface_->W3D_InterleavedArray(context_, records_.back().data(), W3D_DRAWVERTEX_BYTES,
                                     W3D_VERTEXFORMAT_DRAWVERTEX, W3D_ARRAYFLAG_DEFAULT);
        iface_->W3D_DrawElements(context_, W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG,
                                 static_cast<uint32_t>(indices_.back().size()), indices_.back().data());
    }

    // A texture whose levels are given one by one (mask 0), or whose chain the rasterizer builds.
    W3D_Texture* Texture(uint32_t format, uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& levels,
                         bool buildChain = false, uint32_t minFilter = W3D_LINEAR_MIP_LINEAR,
                         uint32_t magFilter = W3D_LINEAR) {
        const TagItem tags[] = {{W3D_ATO_IMAGE, reinterpret_cast<uintptr_t>(levels[0].data())},
                                {W3D_ATO_FORMAT, format},
                                {W3D_ATO_WIDTH, width},
                                {W3D_ATO_HEIGHT, height},
                                {W3D_ATO_MIPMAP, buildChain ? 2 * std::max(width, height) - 1 : 0},
                                {TAG_DONE, 0}};
        uint32_t error = 0;
        W3D_Texture* texture = iface_->W3D_AllocTexObjTags(context_, &error, tags);
        EXPECT_NE(texture, nullptr);
        if (texture == nullptr) return nullptr;
        textures_.push_back(texture);
        for (size_t n = 1; n < levels.size(); ++n)
            iface_->W3D_UpdateTexImage(context_, texture, levels[n].data(), static_cast<int32_t>(n), nullptr);
        iface_->W3D_SetWrapMode(context_, texture, W3D_REPEAT, W3D_REPEAT, nullptr);
        iface_->W3D_SetFilter(context_, texture, minFilter, magFilter);
        return texture;
    }

    // The picture as drawn.
    const Image& Picture() {
        iface_->W3D_WaitIdle(context_);
        return image_;
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return Picture().pixels[size_t(y) * image_.width + x]; }

private:
    Warp3DIFace* iface_;
    Image image_;
    BitMap bitmap_{};
    W3D_Context* context_ = nullptr;
    std::vector<W3D_Texture*> textures_;
    std::vector<std::vector<DrawVertex>> records_;
    std::vector<std::vector<uint32_t>> indices_;
};

// One 8-byte DXT1 block.
inline std::vector<uint8_t> Dxt1Block(uint16_t c0, uint16_t c1, uint32_t indices) {
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
            uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
}

// A DXT1 level of pseudo-random blocks, every fourth one in the three-colour mode.
inline std::vector<uint8_t> PatternDxt1(uint32_t width, uint32_t height, uint32_t seed) {
    std::vector<uint8_t> level;
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    for (size_t block = 0; block < host::w3d::Dxt1LevelBytes(width, height) / 8; ++block) {
        uint16_t a = uint16_t(next() >> 16), b = uint16_t(next() >> 16);
        bool threeColour = block % 4 == 3;
        uint16_t c0 = threeColour ? std::min(a, b) : std::max(a, b), c1 = threeColour ? std::max(a, b) : std::min(a, b);
        if (!threeColour && c0 == c1) c0 = uint16_t(c1 + 1);
        std::vector<uint8_t> bytes = Dxt1Block(c0, c1, next());
        level.insert(level.end(), bytes.begin(), bytes.end());
    }
    return level;
}

inline std::vector<std::vector<uint8_t>> PatternDxt1Chain(uint32_t size, uint32_t seed) {
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t s = size;; s /= 2) {
        levels.push_back(PatternDxt1(s, s, seed + s));
        if (s == 1) return levels;
    }
}

// Bytes of one R5G6B5 level: two a texel.
inline size_t R5G6B5LevelBytes(uint32_t width, uint32_t height) { return size_t(width) * height * 2; }

// An R5G6B5 level of one colour.
inline std::vector<uint8_t> SolidR5G6B5(uint32_t width, uint32_t height, uint16_t colour) {
    std::vector<uint8_t> level(R5G6B5LevelBytes(width, height));
    for (size_t i = 0; i < level.size(); i += 2) std::memcpy(&level[i], &colour, 2);
    return level;
}

inline std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z, float u1 = 1, float v1 = 1) {
    // Two triangles counter-clockwise as seen on the screen: front faces.
    Vertex a{x0, y0, z}, b{x1, y0, z}, c{x1, y1, z}, d{x0, y1, z};
    b.u = c.u = u1;
    c.v = d.v = v1;
    return {a, d, c, a, c, b};
}

// A host setting for the contexts made while it lives.
using Setting = ScopedEnv;

// How many rasterizer threads, and whether an idle one sets up again every slice of triangles
// another holds (as it does for a slice whose worker was preempted), so that both copies race.
struct Workers {
    unsigned threads;
    bool takeover;
};

inline void PrintTo(const Workers& w, std::ostream* out) {
    *out << w.threads << (w.takeover ? " threads, every slice twice" : " threads");
}

class WorkerSettings {
public:
    explicit WorkerSettings(Workers w)
        : threads_("QUORVEX_RASTER_THREADS", std::to_string(w.threads)),
          takeover_("QUORVEX_RASTER_TAKEOVER_US", w.takeover ? "0" : "") {}

private:
    Setting threads_, takeover_;
};

inline const std::vector<Workers>& WorkerCases() {
    static const std::vector<Workers> cases = {{1, false}, {5, false}, {16, false}, {5, true}, {16, true}};
    return cases;
}

// A mesh of cols x rows cells over [x0, x1] x [y0, y1], two triangles a cell, sharing its
// vertices through indices. Inner vertices are jittered (seeded): some land on pixel centres,
// some on sub-pixel steps, the rest anywhere; with mixedWinding half the triangles turn the
// other way. Vertices come from vertices.size() on, so that meshes can share one array.
inline void JitteredMesh(float x0, float y0, float x1, float y1, int cols, int rows, uint32_t seed, bool mixedWinding,
                         std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) {
    uint32_t state = seed * 2654435761u + 12345;
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    auto unit = [&] { return float(next() & 0xffff) / 65536.0f - 0.5f; };  // -0.5 .. 0.5
    const float dx = (x1 - x0) / cols, dy = (y1 - y0) / rows;
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            const float gx = x0 + i * dx, gy = y0 + j * dy;
            Vertex v{gx, gy, 0.5f};
            if (i > 0 && i < cols && j > 0 && j < rows) {
                // Less than a third of a cell from its place, so that no triangle folds over.
                v.x += 0.6f * dx * unit();
                v.y += 0.6f * dy * unit();
                uint32_t kind = next() % 4;
                const float cx = std::floor(gx) + 0.5f, cy = std::floor(gy) + 0.5f;
                if (kind == 0 && std::fabs(cx - gx) < 0.3f * dx && std::fabs(cy - gy) < 0.3f * dy) {  // on a pixel centre
                    v.x = cx;
                    v.y = cy;
                } else if (kind == 1) {  // on a sub-pixel step
                    v.x = std::round(v.x * 256.0f) / 256.0f;
                    v.y = std::round(v.y * 256.0f) / 256.0f;
                }
            }
            vertices.push_back(v);
        }
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            uint32_t a = first + uint32_t(j * (cols + 1) + i), b = a + 1, c = a + uint32_t(cols + 1), d = c + 1;
            bool diagonal = next() % 2 != 0;
            uint32_t t[2][3] = {{a, c, diagonal ? d : b}, {diagonal ? a : c, d, b}};
            for (auto& triangle : t) {
                if (mixedWinding && next() % 2 != 0) std::swap(triangle[1], triangle[2]);
                indices.insert(indices.end(), triangle, triangle + 3);
            }
        }
}

struct Scene {
    const char* name;
    uint32_t width, height;
    double peerPsnr;  // the least PSNR against the OpenGL driver, in dB
    std::function<void(Session&)> draw;
};

inline void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

// The scenes with reference images (tests/host/raster_reference/<name>.png).
const std::vector<Scene>& Scenes();

}  // namespace raster_test
