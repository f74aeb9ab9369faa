/*
 * Builds a bumpy, textured sphere on the CPU and replays it frame by frame through a Warp3D
 * interface. MakeDemoFrame samples the surface, lights and projects each vertex to screen
 * coordinates, and encodes a colour and a normal texture as DXT1 mip chains, so drawing needs no
 * further transform. The mesh is stored twice, the copies differing only in depth, and Draw picks
 * one by the parity of the frame number together with the matching depth test. The FrameReplay
 * constructor opens the context, sets state and uploads the textures before the first Draw; the
 * destructor frees the textures before closing the context.
 */
#include "tests/bench/raster_frame.h"

#include <algorithm>
#include <cmath>

#include "render/material.h"
#include "tests/bench/dxt1_encoder.h"
#include "tools/common/offscreen_workspace.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kRings = 160, kSectors = 320;  // 102,400 triangles
constexpr uint32_t kTextureSize = 1024;

struct Vec3 {
    float x, y, z;
};

// Placed here, the surface keeps z between about -45.75 and -14.25, beyond the near distance of 1,
// so Project never divides by zero.
const Vec3 kCentre{0, 0, -30};

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero-length vector yields +z instead of a division by zero.
Vec3 Normalize(Vec3 a) {
    float l = std::sqrt(Dot(a, a));
    return l > 0 ? Vec3{a.x / l, a.y / l, a.z / l} : Vec3{0, 0, 1};
}
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The model in eye space: a bumpy sphere of radius 15 centred 30 units ahead, turned a little.
Vec3 Surface(float theta, float phi) {
    float r = 15.0f * (1.0f + 0.05f * std::sin(7.0f * theta) * std::sin(9.0f * phi));
    Vec3 p{r * std::sin(theta) * std::cos(phi), r * std::cos(theta), r * std::sin(theta) * std::sin(phi)};
    float c = std::cos(0.6f), s = std::sin(0.6f);
    return {c * p.x + s * p.z + kCentre.x, p.y + kCentre.y, -s * p.x + c * p.z + kCentre.z};
}

std::vector<uint32_t> ColorTexels() {
    std::vector<uint32_t> texels(kTextureSize * kTextureSize);
    for (uint32_t y = 0; y < kTextureSize; ++y)
        for (uint32_t x = 0; x < kTextureSize; ++x) {
            // Both coordinates run over one full period of 2 pi and the waves use whole-number
            // frequencies, so stripes and spots join up where the texture repeats.
            float fx = float(x) / kTextureSize * 2 * kPi, fy = float(y) / kTextureSize * 2 * kPi;
            float stripes = 0.5f + 0.5f * std::sin(16 * fx + 3 * std::sin(5 * fy));
            float spots = 0.5f + 0.5f * std::sin(37 * fx) * std::sin(41 * fy);
            // The products wrap modulo 2^32, which gives the same grain on every run. For x = 1, y
            // = 0 the five bits taken are 8, so grain is 8 / 31 * 0.15, about 0.039.
            uint32_t hash = (x * 73856093u) ^ (y * 19349663u);
            float grain = float((hash >> 7) & 31) / 31.0f * 0.15f;
            uint32_t r = uint32_t(255 * Clamp01(0.35f + 0.5f * stripes + grain));
            uint32_t g = uint32_t(255 * Clamp01(0.25f + 0.4f * spots + grain));
            uint32_t b = uint32_t(255 * Clamp01(0.2f + 0.3f * stripes * spots));
            texels[y * kTextureSize + x] = 0xff000000u | r << 16 | g << 8 | b;
        }
    return texels;
}

std::vector<uint32_t> NormalTexels() {
    std::vector<uint32_t> texels(kTextureSize * kTextureSize);
    auto height = [](float fx, float fy) { return 0.08f * std::sin(24 * fx) * std::sin(20 * fy) + 0.04f * std::sin(60 * fx + 50 * fy); };
    for (uint32_t y = 0; y < kTextureSize; ++y)
        for (uint32_t x = 0; x < kTextureSize; ++x) {
            float fx = float(x) / kTextureSize * 2 * kPi, fy = float(y) / kTextureSize * 2 * kPi, e = 0.01f;
            // Central differences give the slopes of the height field, and the normal is (-dx,
            // -dy, 1) normalized. Components from -1..1 are packed into bytes, so a flat spot
            // becomes 127, 127, 255.
            float dx = (height(fx + e, fy) - height(fx - e, fy)) / (2 * e);
            float dy = (height(fx, fy + e) - height(fx, fy - e)) / (2 * e);
            Vec3 n = Normalize({-dx, -dy, 1.0f});
            texels[y * kTextureSize + x] = 0xff000000u | uint32_t(255 * (n.x * 0.5f + 0.5f)) << 16 |
                                           uint32_t(255 * (n.y * 0.5f + 0.5f)) << 8 | uint32_t(255 * (n.z * 0.5f + 0.5f));
        }
    return texels;
}

// The engine's projection (frustum -16/9..16/9, -1..1, near 1) and depth = ztrick * w + 0.5.
void Project(const Vec3& p, float width, float height, float ztrick, DrawVertex& record) {
    float w = -1.0f / p.z;
    float scaleX = width / (2 * 1.7777778f), scaleY = -height / 2;
    record.x = p.x * w * scaleX + width / 2;
    record.y = p.y * w * scaleY + height / 2;
    // With ztrick -0.5 depths stay below 0.5 and shrink towards the viewer; with 0.5 they stay
    // above 0.5 and grow. At w = 1/15 the two are about 0.467 and 0.533.
    record.z = ztrick * w + 0.5f;
    record.tex0[2] = w;
    record.tex1[2] = w;
}

}  // namespace

DemoFrame MakeDemoFrame(uint32_t width, uint32_t height) {
    DemoFrame frame;
    frame.width = width;
    frame.height = height;
    // One extra column repeats the first position, so the texture coordinate can reach 4 at the
    // seam instead of running back to 0 across the last sector.
    const uint32_t columns = kSectors + 1;
    for (auto& vertices : frame.vertices) vertices.assign(size_t(kRings + 1) * columns, DrawVertex{});
    const Vec3 light{0, 0, 0};
    for (uint32_t i = 0; i <= kRings; ++i) {
        for (uint32_t j = 0; j <= kSectors; ++j) {
            // Theta stays 0.001 away from the poles, where every phi gives the same point and the
            // tangent difference would vanish.
            float theta = std::max(1e-3f, std::min(kPi - 1e-3f, kPi * i / kRings)), phi = 2 * kPi * j / kSectors;
            Vec3 p = Surface(theta, phi);
            Vec3 tangent = Normalize(Sub(Surface(theta, phi + 1e-3f), Surface(theta, phi - 1e-3f)));
            Vec3 bitangent = Normalize(Sub(Surface(theta + 1e-3f, phi), Surface(theta - 1e-3f, phi)));
            Vec3 normal = Normalize(Cross(bitangent, tangent));
            // The cross product may point either way; comparing it with the direction from the
            // centre makes it face outward.
            if (Dot(normal, Sub(p, kCentre)) < 0) normal = {-normal.x, -normal.y, -normal.z};
            Vec3 toLight = Normalize(Sub(light, p));
            float diffuse = std::max(0.0f, Dot(normal, toLight));
            for (int half = 0; half < 2; ++half) {
                DrawVertex& r = frame.vertices[half][size_t(i) * columns + j];
                Project(p, float(width), float(height), half == 0 ? -0.5f : 0.5f, r);
                // The light direction in the vertex's tangent space, packed from -1..1 into the
                // 0..1 colour range: a component of 0 is stored as 0.5.
                r.color0[0] = Clamp01(Dot(toLight, tangent) * 0.5f + 0.5f);
                r.color0[1] = Clamp01(Dot(toLight, bitangent) * 0.5f + 0.5f);
                r.color0[2] = Clamp01(Dot(toLight, normal) * 0.5f + 0.5f);
                r.color0[3] = 1.0f;
                r.color1[0] = Clamp01(0.25f * diffuse * diffuse);
                r.color1[1] = Clamp01(0.2f * diffuse * diffuse);
                r.color1[2] = Clamp01(0.15f * diffuse * diffuse);
                r.color1[3] = 1.0f;
                // The texture repeats four times around and twice from pole to pole, which relies
                // on the repeat wrap mode set in Upload.
                r.tex0[0] = r.tex1[0] = 4.0f * j / kSectors;
                r.tex0[1] = r.tex1[1] = 2.0f * i / kRings;
            }
        }
    }
    for (uint32_t i = 0; i < kRings; ++i)
        for (uint32_t j = 0; j < kSectors; ++j) {
            // The first cell has a = 0, b = 1, c = 321, d = 322, giving triangles 0, 1, 321 and 1,
            // 322, 321. Both must keep the same winding, since culling is on.
            uint32_t a = i * columns + j, b = a + 1, c = a + columns, d = c + 1;
            frame.indices.insert(frame.indices.end(), {a, b, c, b, d, c});  // outward faces are front faces
        }
    frame.textureSize = kTextureSize;
    frame.colorLevels = EncodeDxt1Chain(ColorTexels(), kTextureSize, kTextureSize);
    frame.normalLevels = EncodeDxt1Chain(NormalTexels(), kTextureSize, kTextureSize);
    return frame;
}

// If no context opens, nothing else is set up and the destructor has nothing to release. Draw does
// not check for this, so ask Ready() first, as the benchmark does.
FrameReplay::FrameReplay(Warp3DIFace* iface, const DemoFrame& frame, BitMap* bitmap) : iface_(iface), frame_(frame) {
    context_ = openOffscreenContext(iface_, bitmap);
    if (context_ == nullptr) return;
    const uint32_t fixed[][2] = {{W3D_AUTOTEXMANAGEMENT, W3D_ENABLE}, {W3D_BLENDING, W3D_DISABLE},
                                 {W3D_CULLFACE, W3D_ENABLE},         {W3D_DITHERING, W3D_ENABLE},
                                 {W3D_FOGGING, W3D_DISABLE},         {W3D_GOURAUD, W3D_ENABLE},
                                 {W3D_STATE_EXTRA_A, W3D_ENABLE},    {W3D_PERSPECTIVE, W3D_ENABLE},
                                 {W3D_SPECULAR, W3D_ENABLE},         {W3D_TEXMAPPING, W3D_ENABLE},
                                 {W3D_ZBUFFER, W3D_ENABLE},          {W3D_STATE_EXTRA_B, W3D_ENABLE},
                                 {W3D_STATE_EXTRA_C, W3D_ENABLE}};
    for (const auto& state : fixed) iface_->W3D_SetState(context_, state[0], state[1]);
    iface_->W3D_SetBlendMode(context_, W3D_SRC_ALPHA, W3D_ONE_MINUS_SRC_ALPHA);
    iface_->W3D_SetFrontFace(context_, W3D_CCW);
    color_ = Upload(frame.colorLevels);
    normal_ = Upload(frame.normalLevels);
    iface_->W3D_SetDrawRegion(context_, bitmap, 0, nullptr);
}

FrameReplay::~FrameReplay() {
    if (context_ == nullptr) return;
    if (color_) iface_->W3D_FreeTexObj(context_, color_);
    if (normal_) iface_->W3D_FreeTexObj(context_, normal_);
    closeOffscreenContext(iface_, context_);
}

// Expects at least one level, level 0 being textureSize square, in the DXT1 format the encoder
// produced. Returns null when allocation fails, which the destructor tolerates.
W3D_Texture* FrameReplay::Upload(const std::vector<std::vector<uint8_t>>& levels) {
    const TagItem tags[] = {{W3D_ATO_IMAGE, reinterpret_cast<uintptr_t>(levels[0].data())},
                            {W3D_ATO_FORMAT, W3D_DXT1},
                            {W3D_ATO_WIDTH, frame_.textureSize},
                            {W3D_ATO_HEIGHT, frame_.textureSize},
                            {W3D_ATO_MIPMAP, 0},
                            {TAG_DONE, 0}};
    uint32_t error = 0;
    W3D_Texture* texture = iface_->W3D_AllocTexObjTags(context_, &error, tags);
    if (texture == nullptr) return nullptr;
    // The vector index is the mip level, so the chain must be ordered from largest to smallest.
    for (size_t n = 0; n < levels.size(); ++n)
        iface_->W3D_UpdateTexImage(context_, texture, levels[n].data(), static_cast<int32_t>(n), nullptr);
    iface_->W3D_SetWrapMode(context_, texture, W3D_REPEAT, W3D_REPEAT, nullptr);
    iface_->W3D_SetFilter(context_, texture, W3D_LINEAR_MIP_LINEAR, W3D_LINEAR);
    return texture;
}

void FrameReplay::Draw(unsigned n) {
    static const W3D_Color clear{0.5f, 0.5f, 0.55f, 0.0f};
    // Even frames draw the lower depth half (nearer is smaller), odd frames the upper one.
    bool lower = n % 2 == 0;
    iface_->W3D_LockHardware(context_);
    // Only a colour is passed, no depth value. Depths left by the previous frame lie in the other
    // half, so the new frame's test passes over them.
    iface_->W3D_ClearBuffers(context_, &clear, nullptr, nullptr);
    iface_->W3D_UnLockHardware(context_);
    iface_->W3D_SetZCompareMode(context_, lower ? W3D_Z_LEQUAL : W3D_Z_GEQUAL);
    iface_->W3D_LockHardware(context_);
    iface_->W3D_SetState(context_, W3D_BLENDING, W3D_ENABLE);
    iface_->W3D_SetBlendMode(context_, W3D_SRC_ALPHA, W3D_ONE_MINUS_SRC_ALPHA);
    iface_->W3D_SetState(context_, W3D_SPECULAR, W3D_ENABLE);
    iface_->W3D_SetState(context_, W3D_ZBUFFERUPDATE, W3D_ENABLE);
    // The vertex copy and the compare mode above must follow the same parity; mixing them would
    // let far surfaces win over near ones.
    iface_->W3D_InterleavedArray(context_, const_cast<DrawVertex*>(frame_.vertices[lower ? 0 : 1].data()),
                                 W3D_DRAWVERTEX_BYTES, W3D_VERTEXFORMAT_DRAWVERTEX, W3D_ARRAYFLAG_DEFAULT);
    iface_->W3D_BindTexture(context_, 0, normal_);
    iface_->W3D_BindTexture(context_, 1, color_);
    iface_->W3D_SetTextureBlendTags(context_, kNormalMappedCombiner);
    iface_->W3D_DrawElements(context_, W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG,
                             static_cast<uint32_t>(frame_.indices.size()), frame_.indices.data());
    iface_->W3D_UnLockHardware(context_);
    // Waiting here keeps the drawing inside the time the caller measures around Draw.
    iface_->W3D_WaitIdle(context_);
}
