// What happens to each covered pixel: depth test, perspective division, texture sampling,
// the combiner, blending and the writes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/raster/fragment_batch.h"
#include "host/raster/simd_tier.h"
#include "host/raster/triangle_setup.h"
#include "host/w3d/combiner.h"
#include "platform/warp3d.h"

namespace host::raster {

// The combiner is the service's description, read alike by both drivers.
using w3d::Combiner;
using w3d::CombinerStage;
using w3d::kCombinerStages;
using w3d::StageReads;

// Where a draw goes; clip is already limited to the bitmap and the depth buffer.
struct RenderTarget {
    uint32_t* pixels = nullptr;  // the pixel of screen row y is pixels[(y + yOffset) * pixelStride + x]
    size_t pixelStride = 0;
    int32_t yOffset = 0;
    float* depth = nullptr;  // null: no depth buffer
    size_t depthStride = 0;
    ClipRect clip{};
};

// The levels of a texture as plain addresses, for the lane kernels.
struct TextureView {
    static constexpr int kMaxLevels = 13;  // 4096 texels down to 1
    struct Level {
        const uint32_t* texels;  // tiled as TextureLevel keeps them
        uint32_t maskX, maskY;   // width - 1 and height - 1: the sizes are powers of two
        uint32_t tileRowStep;    // TextureLevel's tileRowSize less a tile: the lanes' row part takes it
        float scaleU, scaleV;  // width and height as the coordinates are scaled by
    };
    Level levels[kMaxLevels];
    uint32_t usableLevels, minFilter, magFilter;
    bool nearestFilter;  // either filter is nearest: lanes must be told apart by it
};

// The draw's fixed state, read by every pixel.
struct PixelPipeline {
    bool depthTest = false, depthWrite = false;
    uint32_t depthCompare = W3D_Z_LEQUAL;
    bool blend = false;
    uint32_t sourceFactor = W3D_SRC_ALPHA, destinationFactor = W3D_ONE_MINUS_SRC_ALPHA;
    Combiner combiner{};
    const W3D_Texture* stageTexture[kCombinerStages] = {};  // null: the stage's texture reads white
    bool specular = false;  // off: the specular argument reads black
    bool dither = false;    // for bitmaps under 24 bits

    // Filled by PreparePipeline: what the active stages read; the engine's two set-ups get a
    // path of their own.
    bool readsTexture[kCombinerStages] = {};
    bool readsSpecular = false;
    enum class Program : uint8_t { Generic, NormalMapped, Plain } program = Program::Generic;
    float log2Size[2] = {};  // of the square textures of units 0 and 1
    bool alikeUnits = false;  // units 0 and 1 hold textures of one size, filters and levels
    bool lanes = false;       // the program can be shaded in lanes, from the views below
    TextureView views[kCombinerStages] = {};  // of the stages' textures
};

// Plans the combiner and recognises the set-ups that have a path of their own; call once the
// fields above are set.
void PreparePipeline(PixelPipeline& pipeline);

struct TierTable;

// Shades triangles of one draw inside the pixel box [x0, x1) x [y0, y1), in submission order,
// on the tier chosen at start-up or on a given one (one the processor runs); every tier draws
// the same pixels. The lane tiers queue the fragments of several small triangles and shade
// them together in full lanes: what is queued is written by Finish() or the destructor, and a
// triangle's last few fragments read its planes as late as the next triangle's shading, so
// that the triangles must stay in place until then.
class BoxShader {
public:
    BoxShader(const PixelPipeline& pipeline, const RenderTarget& target, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1);
    BoxShader(SimdTier tier, const PixelPipeline& pipeline, const RenderTarget& target, int32_t x0, int32_t y0,
              int32_t x1, int32_t y1);
    ~BoxShader() { Finish(); }
    BoxShader(const BoxShader&) = delete;
    BoxShader& operator=(const BoxShader&) = delete;

    void Shade(const SetupTriangle& triangle);
    // triangles[entries[0]], ..., triangles[entries[count - 1]], those after the first few
    // asked for ahead (the caller asks for the first few).
    void Shade(const SetupTriangle* triangles, const uint32_t* entries, uint32_t count);
    void Finish();

private:
    void ShadeScalar(const SetupTriangle& triangle, const TriangleConstants& constants, int32_t xs, int32_t xe,
                     int32_t ys, int32_t ye);

    const TierTable* lanes_;  // null: the scalar path
    const PixelPipeline& pipeline_;
    const RenderTarget& target_;
    int32_t x0_, y0_, x1_, y1_;
    FragmentBatch batch_;
};

}  // namespace host::raster
