// How both drivers keep a texture's levels: at power-of-two sizes whatever the image's, as the
// software sampler wraps with a mask. Level n of a w x h image goes, stretched, to level n of
// the next powers of two up; the levels not given are made from the level above, so that a
// texture looks the same whichever driver draws it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace host::w3d {

uint32_t PowerOfTwoAtLeast(uint32_t size);
// One level down: half, never below 1.
uint32_t HalfSize(uint32_t size);
// The levels from width x height down to 1x1.
uint32_t ChainLength(uint32_t width, uint32_t height);

// Level n of the image (format W3D_DXT1 or W3D_R5G6B5, imageWidth x imageHeight at level 0)
// as 0xAARRGGBB texels at its kept size.
std::vector<uint32_t> KeptLevelTexels(uint32_t format, const void* image, uint32_t imageWidth, uint32_t imageHeight,
                                      size_t n, uint32_t keptWidth, uint32_t keptHeight);

// Level n has been given: the levels below it, down to the next one given (or all of them when
// the chain follows level 0), are owed, to be made from the level above before drawing.
void GiveLevel(size_t n, bool all, std::vector<bool>& given, std::vector<bool>& owed);

// Makes every owed level, width x height being level 0's kept size, each by halving the one
// above; `texels(n)` gives the linear texels of level n when the one below it starts a run,
// and each level made goes to `made`, then stops being owed.
using LevelTexels = std::function<std::vector<uint32_t>(size_t n)>;
using MadeLevel = std::function<void(size_t n, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)>;
void MakeOwedLevels(uint32_t width, uint32_t height, std::vector<bool>& owed, const LevelTexels& texels,
                    const MadeLevel& made);

// The bytes of level 0 as a texture whose levels are given was made with them, until it is
// drawn: the engine hands level 0 over again right after making the texture, and the same
// bytes again need no decoding (nor do the levels below change).
class FirstLevelBytes {
public:
    void Keep(uint32_t format, const void* image, uint32_t width, uint32_t height);
    bool Same(const void* image) const;
    void Forget() { bytes_ = {}; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace host::w3d
