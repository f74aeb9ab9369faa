// What the lane kernels keep between the triangles of one box of pixels: fragments of several
// triangles queued to be shaded together in full lanes.
#pragma once
#include <cstdint>

namespace host::raster {

struct SetupTriangle;

// Covered pixels that passed the depth test, in submission order, with what the shading reads
// of their triangle's attributes (structure of arrays).
struct FragmentBatch {
    static constexpr int kCapacity = 512;
    static constexpr int kSpare = 16;  // lanes past the end that a kernel may read
    enum Value : int {
        kU0,
        kV0,
        kLod0,  // the lod with the unit's log2 size added
        kU1,
        kV1,
        kLod1,
        kDiffuse,                  // blue, green, red, alpha, clamped
        kSpecular = kDiffuse + 4,  // blue, green, red, clamped
        kValues = kSpecular + 3,
    };
    alignas(64) float value[kValues][kCapacity + kSpare];
    alignas(64) uint32_t key[kCapacity + kSpare];  // y << 16 | x
    int count = 0;
    // Some queued triangle's second unit has coordinates of its own: kU1 and kV1 hold every
    // fragment's (else they are kU0's and kV0's, and kLod1 too with units alike, unwritten).
    bool ownCoords = false;
    // A triangle's last few fragments (keys queued, values not yet) wait for the next's first
    // to fill their lane: `pending` of them, from count - pending.
    int pending = 0;
    const SetupTriangle* pendingTriangle = nullptr;
};

}  // namespace host::raster
