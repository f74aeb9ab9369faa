// The bin stage: a slice of a draw's triangles, set up and sorted into per-tile lists (bins) by
// one worker, each tile's triangles in submission order. The scene gathers the slices' bins.
#pragma once
#include <cstdint>
#include <vector>

#include "host/raster/fetch_stage.h"
#include "host/raster/triangle_setup.h"

namespace host::raster {

// Triangles a slice holds for so many threads; a draw has as many slices as that takes. Each
// slice costs a segment in every tile it reaches, which the scene gathers alone and the tile
// walks, and a take of the shared slice counter: with several threads, fewer slices pay for
// themselves until the last ones hold up the scene. One thread, with nothing to share, was
// measured faster with half as many triangles in a slice.
constexpr uint32_t SliceTriangles(unsigned threads) { return threads > 1 ? 1024 : 512; }

// One slice's set-up triangles and its bins: for each tile it touches, the indices of its
// triangles there, in order.
struct Bins {
    struct Span {
        uint32_t tile, begin, end;  // entries[begin..end)
    };
    std::vector<SetupTriangle> triangles;
    std::vector<uint32_t> entries;
    std::vector<Span> spans;
    unsigned slot = 0;  // of the worker that set it up
};

// A worker's scratch for binning one slice; one cache line at least per worker.
struct alignas(64) BinScratch {
    struct Pair {
        uint32_t tile, triangle;
    };
    std::vector<Pair> pairs;        // in triangle order
    std::vector<uint32_t> counts;   // per tile, zero between slices
    std::vector<uint32_t> touched;  // tiles with pairs, in first-touch order
};

// Sets up and bins the fetched draw's triangles first..first+count-1 (those it has) over
// tilesX x tilesY tiles.
void BinSlice(const QueuedDraw& d, uint32_t first, uint32_t count, int32_t tilesX, int32_t tilesY, BinScratch& scratch,
              Bins& out);

}  // namespace host::raster
