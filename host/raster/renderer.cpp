#include "host/raster/renderer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

#include "host/raster/renderer_registry.h"
#include "host/raster/settings.h"
#include "host/raster/tier_table.h"
#include "platform/warp3d.h"

namespace host::raster {

namespace {

constexpr uint32_t kRunTriangles = 512;
constexpr uint32_t kChunkVertices = 512;
constexpr uint32_t kChunkIndices = 16384;
// Beyond this many unused records between the least and the greatest index, the corners are
// fetched one by one instead of the records between them.
constexpr uint32_t kSparseSlack = 4096;
constexpr unsigned kMaxSlots = 256;
// A wake-up costs about what a worker spends on this many triangles' pieces in tiles, or on
// filling this many tiles: a step wakes no more workers than its work pays for.
constexpr uint64_t kEntriesPerWorker = 256, kFillsPerWorker = 256;
// Tiles that only fills touch go to workers this many at a time (a tile row of 512 pixels).
constexpr int32_t kFillTilesPerItem = 16;

int64_t Nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Copies rows y0..y1-1, columns x0..x1-1 between a buffer and a tile's own copy of it.
template <typename T>
void CopyRect(T* to, size_t toStride, const T* from, size_t fromStride, const PixelRect& r, int32_t toX, int32_t toY,
              int32_t fromX, int32_t fromY) {
    for (int32_t y = r.y0; y < r.y1; ++y)
        std::memcpy(to + size_t(y - toY) * toStride + (r.x0 - toX), from + size_t(y - fromY) * fromStride + (r.x0 - fromX),
                    size_t(r.x1 - r.x0) * sizeof(T));
}

constexpr uint32_t kPrefetchAhead = 4;  // triangles

void PrefetchTriangle(const SetupTriangle& t) {
    const char* bytes = reinterpret_cast<const char*>(&t);
    for (size_t offset = 0; offset < sizeof t; offset += 64) __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + sizeof t - 1);
}

// Whether some pixel centre of the box may lie inside all three edges (the corner that
// maximises each edge is tested).
bool MayCover(const SetupTriangle& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (const Edge& e : t.edges) {
        int64_t x = e.stepX > 0 ? x1 : x0, y = e.stepY > 0 ? y1 : y0;
        if (e.stepX * x + e.stepY * y + e.offset < 0) return false;
    }
    return true;
}

PixelRect Intersect(const ClipRect& a, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {std::max(a.x0, x0), std::max(a.y0, y0), std::min(a.x1, x1), std::min(a.y1, y1)};
}

bool Empty(const PixelRect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

PixelRect Union(const PixelRect& a, const ClipRect& b) {
    if (Empty(a)) return {b.x0, b.y0, b.x1, b.y1};
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

PixelRect Clamp(const PixelRect& a, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {std::max(a.x0, x0), std::max(a.y0, y0), std::min(a.x1, x1), std::min(a.y1, y1)};
}

// Holds a flag for a short copy.
class FlagLock {
public:
    explicit FlagLock(std::atomic<bool>& flag) : flag_(flag) {
        while (flag_.exchange(true)) SpinPause();
    }
    ~FlagLock() { flag_.store(false); }
    FlagLock(const FlagLock&) = delete;
    FlagLock& operator=(const FlagLock&) = delete;

private:
    std::atomic<bool>& flag_;
};

template <typename T>
void FillRows(T* buffer, size_t stride, const PixelRect& r, T value) {
    for (int32_t y = r.y0; y < r.y1; ++y) std::fill(buffer + size_t(y) * stride + r.x0, buffer + size_t(y) * stride + r.x1, value);
}

// The lane set-up of the shading tier, chosen once.
CornerSetup ChosenCornerSetup() {
    static const TierTable* const tier = TierTableFor(ShadingSimdTier());
    return tier != nullptr ? tier->setup : nullptr;
}

// Flat shading: every corner takes the first vertex's colours, under its own weight.
void TakeFirstColours(ScreenVertex (&v)[3]) {
    for (int i = 1; i < 3; ++i) {
        float scale = v[i].attr[kAttrW] / v[0].attr[kAttrW];
        for (int k = kAttrDiffuse; k < kAttrSpecular + 3; ++k) v[i].attr[k] = v[0].attr[k] * scale;
    }
}

}  // namespace

Renderer::Renderer(unsigned threads)
    : slots_(std::clamp(threads, 1u, kMaxSlots)),
      takeover_(TakeoverNanosecondsSetting()),
      scratch_(slots_),
      tileBuffers_(slots_),
      pool_(slots_, [this](unsigned worker) { Work(worker, nullptr); }) {
    RegisterRenderer(this);
}

Renderer::~Renderer() {
    UnregisterRenderer(this);
    Quiesce();
    // Nobody waits for this renderer's writes any more; a later owner of these bitmaps starts afresh.
    for (const auto& [bitmap, step] : lastWrite_) ForgetContent(bitmap);
}

Renderer::Step& Renderer::Pending(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        uint64_t seq = published_.load();
        Step& step = ring_[seq % kRing];
        if (step.seq.load() == seq) return step;
        // The slot's last step must be done, and every worker gone from it.
        auto free = [&] { return done_.load() + kRing > seq && step.users.load() == 0; };
        if (free()) {
            if (step.hasDraw && !step.drawReturned) spare_.push_back(step.draw);
            ReturnOutputs(step);
            step.fills.clear();
            step.hasDraw = false;
            step.drawReturned = false;
            step.itemsLanded.store(false);
            step.completed.store(false);
            step.seq.store(seq);
            return step;
        }
        lock.unlock();
        HelpUntil(free);
        lock.lock();
    }
}

void Renderer::Publish(std::unique_lock<std::mutex>&) {
    uint64_t seq = published_.load();
    Step& step = ring_[seq % kRing];
    PrepareTiles(step);
    step.followsTiles = seq > 0 && FollowsTiles(ring_[(seq - 1) % kRing], step);
    if (!step.hasDraw) BuildItems(step);
    published_.store(seq + 1);
    progress_.Advance();
    // A draw's set-up pays for a worker per run; its shading wakes more once its tiles are known.
    pool_.Wake(step.hasDraw ? step.runs : step.shadeWorkers);
}

void Renderer::PrepareTiles(Step& step) {
    int32_t x1 = 0, y1 = 0;
    for (const Fill& fill : step.fills) {
        x1 = std::max(x1, fill.rect.x1);
        y1 = std::max(y1, fill.rect.y1);
    }
    if (step.hasDraw) {
        x1 = std::max(x1, step.draw->target.clip.x1);
        y1 = std::max(y1, step.draw->target.clip.y1);
    }
    step.tilesX = (x1 + kTileSize - 1) >> kTileShift;
    step.tilesY = (y1 + kTileSize - 1) >> kTileShift;
    step.indexChunks = step.hasDraw ? uint32_t(step.draw->chunkLeast.size()) : 0;
    step.nextIndexChunk.store(0);
    step.indexChunksDone.store(0);
    step.vertexPlan.store(false);
    step.chunks = 0;
    step.nextChunk.store(0);
    step.chunksDone.store(0);
    step.runs = step.hasDraw ? (step.draw->triangleCount + kRunTriangles - 1) / kRunTriangles : 0;
    step.nextRun.store(0);
    step.runsDone.store(0);
    if (step.runCapacity < step.runs) {
        step.runStates = std::make_unique<RunState[]>(step.runs);
        step.runCapacity = step.runs;
    }
    // Relaxed: publishing the step makes them seen.
    for (uint32_t run = 0; run < step.runs; ++run) {
        RunState& state = step.runStates[run];
        state.started.store(0, std::memory_order_relaxed);
        state.backedUp.store(false, std::memory_order_relaxed);
        state.output.store(nullptr, std::memory_order_relaxed);
    }
    step.items.clear();
    step.itemsReady.store(false);
    step.itemsDone.store(0);
    step.emptyLanded.store(false);
}

void Renderer::Draw(const DrawJob& job) {
    const ClipRect& clip = job.target.clip;
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1 || job.triangleCount == 0) return;
    DrawData* data = nullptr;
    {
        std::lock_guard lock(mutex_);
        ReclaimDrawData();
        if (spare_.empty()) {
            drawData_.push_back(std::make_unique<DrawData>());
            spare_.push_back(drawData_.back().get());
        }
        data = spare_.back();
        spare_.pop_back();
    }
    DrawData& d = *data;
    const size_t corners = size_t(job.triangleCount) * 3;
    d.source = job.indices;
    d.wideIndices = job.indexType == W3D_INDEX_ULONG;
    // Sized here, where a failure reaches the caller: the vertices never outnumber the
    // corners by more than kSparseSlack, so the workers only resize within the capacity.
    d.indices.resize(corners);
    d.vertices.reserve(corners + kSparseSlack);
    d.positions.reserve(corners + kSparseSlack);
    const size_t indexChunks = (corners + kChunkIndices - 1) / kChunkIndices;
    d.chunkLeast.resize(indexChunks);
    d.chunkGreatest.resize(indexChunks);
    d.records = job.vertices;
    d.stride = job.stride;
    d.perspective = job.perspective;
    d.triangleCount = job.triangleCount;
    d.flat = !job.gouraud;
    d.cull = job.cull;
    d.target = job.target;
    d.pipeline = job.pipeline;
    d.content = ContentOf(*job.bitmap, job.target.yOffset);

    std::unique_lock lock(mutex_);
    Step& step = Pending(lock);
    step.draw = data;
    step.hasDraw = true;
    lastWrite_[job.bitmap] = step.seq.load();
    Publish(lock);
    lock.unlock();
    // The records and indices may change once this returns: take them in, with whoever is free.
    Fetch(step, d, [] { return false; });
}

bool Renderer::Fetch(Step& step, DrawData& d, const std::function<bool()>& leave) {
    FetchChunks(step, d);
    // The vertex chunks are known once the last index chunk is in.
    progress_.WaitUntil([&] { return step.vertexPlan.load() || leave(); });
    if (!step.vertexPlan.load()) return false;
    FetchChunks(step, d);
    progress_.WaitUntil([&] { return step.chunksDone.load() == step.chunks || leave(); });
    return step.chunksDone.load() == step.chunks;
}

// Only a claimed chunk touches d: the step cannot end, nor d serve another draw, before it is done.
void Renderer::FetchChunks(Step& step, DrawData& d) {
    for (uint32_t chunk; (chunk = step.nextIndexChunk.fetch_add(1)) < step.indexChunks;) {
        CopyIndices(d, chunk);
        if (step.indexChunksDone.fetch_add(1) + 1 == step.indexChunks) PlanVertices(step, d);
    }
    if (!step.vertexPlan.load()) return;
    for (uint32_t chunk; (chunk = step.nextChunk.fetch_add(1)) < step.chunks;) {
        const uint32_t count = static_cast<uint32_t>(d.vertices.size());
        const uint32_t first = chunk * kChunkVertices, last = std::min(count, first + kChunkVertices);
        for (uint32_t n = first; n < last; ++n) {
            size_t index = d.perCorner ? d.indices[n] : size_t(d.base) + n;
            FetchSnapped(d.records + index * d.stride, d.perspective, d.vertices[n], d.positions[n]);
        }
        if (step.chunksDone.fetch_add(1) + 1 == step.chunks) progress_.Advance();
    }
}

void Renderer::CopyIndices(DrawData& d, uint32_t chunk) {
    const size_t first = size_t(chunk) * kChunkIndices, last = std::min(d.indices.size(), first + kChunkIndices);
    uint32_t* to = d.indices.data();
    if (d.wideIndices) {
        std::memcpy(to + first, static_cast<const uint32_t*>(d.source) + first, (last - first) * sizeof(uint32_t));
    } else {
        const auto* words = static_cast<const uint8_t*>(d.source);
        for (size_t n = first; n < last; ++n) {
            uint16_t index;
            std::memcpy(&index, words + 2 * n, sizeof index);
            to[n] = index;
        }
    }
    uint32_t least = UINT32_MAX, greatest = 0;
    for (size_t n = first; n < last; ++n) {
        least = std::min(least, to[n]);
        greatest = std::max(greatest, to[n]);
    }
    d.chunkLeast[chunk] = least;
    d.chunkGreatest[chunk] = greatest;
}

void Renderer::PlanVertices(Step& step, DrawData& d) {
    uint32_t least = UINT32_MAX, greatest = 0;
    for (size_t chunk = 0; chunk < d.chunkLeast.size(); ++chunk) {
        least = std::min(least, d.chunkLeast[chunk]);
        greatest = std::max(greatest, d.chunkGreatest[chunk]);
    }
    const size_t corners = d.indices.size();
    d.perCorner = uint64_t(greatest) - least >= corners + kSparseSlack;
    d.base = d.perCorner ? 0 : least;
    d.vertices.resize(d.perCorner ? corners : size_t(greatest - least) + 1);  // within the capacity
    d.positions.resize(d.vertices.size());
    step.chunks = uint32_t((d.vertices.size() + kChunkVertices - 1) / kChunkVertices);
    step.vertexPlan.store(true);
    progress_.Advance();
}

void Renderer::FillPixels(const BitMap& bitmap, int32_t yOffset, const ClipRect& rect, uint32_t value) {
    if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;
    size_t stride = bitmap.BytesPerRow / 4;
    Fill fill{false, bitmap.Pixels + int64_t(yOffset) * int64_t(stride), nullptr, stride, rect, value,
              ContentOf(bitmap, yOffset)};
    std::unique_lock lock(mutex_);
    Step& step = Pending(lock);
    step.fills.push_back(std::move(fill));
    lastWrite_[&bitmap] = step.seq.load();
}

void Renderer::FillDepth(float* depth, size_t stride, const ClipRect& rect, float value) {
    if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;
    std::unique_lock lock(mutex_);
    Step& step = Pending(lock);
    step.fills.push_back({true, nullptr, depth, stride, rect, std::bit_cast<uint32_t>(value), nullptr});
}

void Renderer::Finish() {
    uint64_t target;
    {
        std::unique_lock lock(mutex_);
        uint64_t seq = published_.load();
        const Step& pending = ring_[seq % kRing];
        if (pending.seq.load() == seq && !pending.fills.empty()) Publish(lock);
        target = published_.load();
    }
    HelpUntil([&] { return done_.load() >= target; });
}

void Renderer::Quiesce() {
    Finish();
    HelpUntil([&] {
        for (const Step& step : ring_)
            if (step.users.load() != 0) return false;
        return true;
    });
}

void Renderer::FinishWritesTo(const BitMap* bitmap) {
    uint64_t target;
    {
        std::unique_lock lock(mutex_);
        auto it = lastWrite_.find(bitmap);
        if (it == lastWrite_.end()) return;
        target = it->second;
        if (target == published_.load()) Publish(lock);  // fills still waiting for a draw
    }
    HelpUntil([&] { return done_.load() > target; });
}

void Renderer::HelpUntil(const std::function<bool()>& enough) {
    for (;;) {
        if (enough()) return;
        uint64_t published = published_.load();
        if (helping_.exchange(true)) {
            progress_.WaitUntil([&] { return enough() || !helping_.load(); });
            continue;
        }
        Work(0, enough);
        helping_.store(false);
        progress_.Advance();  // another waiting thread may take the turn
        // Nothing left to take: what is missing is in other workers' hands, or not queued yet.
        progress_.WaitUntil([&] { return enough() || published_.load() != published; });
    }
}

// A worker goes through the steps in order, and on to the next one as soon as nothing of the
// current one is left to take: its vertices and set-up overlap the end of the step before.
void Renderer::Work(unsigned slot, const std::function<bool()>& enough) {
    for (uint64_t seq = done_.load();; ++seq) {
        if (enough && enough()) return;
        seq = std::max(seq, done_.load());
        if (seq >= published_.load()) {
            // Nothing new to take: until the last step lands, do again what its workers hold too long.
            if (done_.load() < seq) WaitForLanding(seq, slot, [&] {
                    return published_.load() > seq || (enough && enough());
                });
            if (seq >= published_.load()) return;
            continue;
        }
        Step& step = ring_[seq % kRing];
        step.users.fetch_add(1);
        // Not landed yet: its slot cannot be taken for another step while we are in it.
        if (done_.load() <= seq) WorkOn(step, seq, slot, enough);
        if (step.users.fetch_sub(1) == 1) progress_.Advance();
    }
}

void Renderer::WorkOn(Step& step, uint64_t seq, unsigned slot, const std::function<bool()>& enough) {
    auto leave = [&] { return enough && enough(); };
    if (step.hasDraw) {
        if (!Fetch(step, *step.draw, leave)) return;
        for (uint32_t run; (run = step.nextRun.fetch_add(1)) < step.runs;) {
            step.runStates[run].started.store(Nanoseconds());
            SetupRun(step, slot, run, false);
            if (leave()) return;
        }
        // Until the items are built, set up again what other workers hold too long.
        while (!step.itemsReady.load() && !leave()) {
            BackupResult result = BackupRun(step, slot);
            if (result == BackupResult::Later) Backoff();
            if (result == BackupResult::None) progress_.WaitUntil([&] { return step.itemsReady.load() || leave(); });
        }
        if (!step.itemsReady.load()) return;
    }
    // Tiles take their fills and triangles in submission order: the step before has landed, or
    // when this one follows it tile by tile, the step before's items in each tile have.
    WaitForLanding(step.followsTiles ? seq - 1 : seq, slot, enough);
    if (done_.load() + (step.followsTiles ? 1 : 0) < seq) return;
    Step& before = ring_[(seq - 1) % kRing];
    // While this step counts among its users, the step before keeps its slot.
    bool peeking = false;
    if (done_.load() < seq) {
        before.users.fetch_add(1);
        peeking = done_.load() < seq;
        if (!peeking && before.users.fetch_sub(1) == 1) progress_.Advance();
    }
    if (peeking) progress_.WaitUntil([&] { return done_.load() >= seq || before.itemsReady.load(); });
    if (step.items.empty() && !step.emptyLanded.exchange(true)) ItemsLanded(step, seq);
    for (uint32_t index; (index = TakeItem(step, slot)) != kNoItem;) {
        const Item& item = step.items[index];
        if (peeking)
            for (int32_t tile = item.tile; tile < item.tile + item.tiles; ++tile) WaitForTile(before, seq, tile, slot);
        if (DoItem(step, index, slot)) ItemLanded(step, seq, item);
        if (leave()) break;
    }
    if (peeking && before.users.fetch_sub(1) == 1) progress_.Advance();
}

void Renderer::ItemLanded(Step& step, uint64_t seq, const Item& item) {
    for (int32_t tile = item.tile; tile < item.tile + item.tiles; ++tile) step.tilePending[tile].fetch_sub(1);
    if (step.itemsDone.fetch_add(1) + 1 == step.items.size()) ItemsLanded(step, seq);
}

// Whoever comes second of the last item and the step before landing lands the step.
void Renderer::ItemsLanded(Step& step, uint64_t seq) {
    step.itemsLanded.store(true);
    if (done_.load() == seq && !step.completed.exchange(true)) Completed(seq);
}

bool Renderer::FollowsTiles(const Step& before, const Step& after) {
    if (before.tilesX != after.tilesX || before.tilesY != after.tilesY) return false;
    auto gather = [](const Step& step, std::vector<Written>& out) {
        out.clear();
        if (step.hasDraw) {
            const RenderTarget& t = step.draw->target;
            const uint32_t* origin = t.pixels + int64_t(t.yOffset) * int64_t(t.pixelStride);
            out.push_back({reinterpret_cast<uintptr_t>(origin), t.pixelStride, t.clip.y0, t.clip.y1});
            if (t.depth != nullptr)
                out.push_back({reinterpret_cast<uintptr_t>(t.depth), t.depthStride, t.clip.y0, t.clip.y1});
        }
        for (const Fill& fill : step.fills) {
            const void* base = fill.depth ? static_cast<const void*>(fill.depthBuffer) : fill.pixels;
            out.push_back({reinterpret_cast<uintptr_t>(base), fill.stride, fill.rect.y0, fill.rect.y1});
        }
    };
    gather(before, writesBefore_);
    gather(after, writesAfter_);
    for (const Written& a : writesBefore_)
        for (const Written& b : writesAfter_) {
            if (a.base == b.base && a.stride == b.stride) continue;  // the same pixels in the same tiles
            const uintptr_t aBegin = a.base + uintptr_t(a.y0) * a.stride * 4,
                            aEnd = a.base + uintptr_t(a.y1) * a.stride * 4;
            const uintptr_t bBegin = b.base + uintptr_t(b.y0) * b.stride * 4,
                            bEnd = b.base + uintptr_t(b.y1) * b.stride * 4;
            if (aBegin < bEnd && bBegin < aEnd) return false;
        }
    return true;
}

void Renderer::WaitForTile(const Step& before, uint64_t seq, int32_t tile, unsigned slot) {
    auto ready = [&] { return done_.load() >= seq || before.tilePending[tile].load() == 0; };
    for (int n = 0; n < 2000 && !ready(); ++n) SpinPause();
    while (!ready())
        if (BackupOne(slot) != BackupResult::Done) Backoff();
}

void Renderer::ReclaimDrawData() {
    for (Step& step : ring_) {
        uint64_t seq = step.seq.load();
        if (step.hasDraw && !step.drawReturned && seq < done_.load() && step.users.load() == 0) {
            spare_.push_back(step.draw);
            step.drawReturned = true;
            ReturnOutputs(step);
        }
    }
}

void Renderer::Completed(uint64_t seq) {
    done_.store(seq + 1);
    progress_.Advance();
    // The next step may have landed its items already, tile by tile.
    Step& next = ring_[(seq + 1) % kRing];
    if (next.seq.load() == seq + 1 && next.itemsLanded.load() && !next.completed.exchange(true)) Completed(seq + 1);
}

Renderer::RunOutput* Renderer::TakeOutput() {
    std::lock_guard lock(outputsMutex_);
    if (spareOutputs_.empty()) {
        outputs_.push_back(std::make_unique<RunOutput>());
        return outputs_.back().get();
    }
    RunOutput* output = spareOutputs_.back();
    spareOutputs_.pop_back();
    return output;
}

void Renderer::ReturnOutputs(Step& step) {
    std::lock_guard lock(outputsMutex_);
    for (uint32_t run = 0; run < step.runs; ++run)
        for (RunOutput*& output : step.runStates[run].taken)
            if (output != nullptr) {
                spareOutputs_.push_back(output);
                output = nullptr;
            }
}

void Renderer::SetupRun(Step& step, unsigned slot, uint32_t run, bool backup) {
    RunState& state = step.runStates[run];
    RunOutput* out = TakeOutput();
    state.taken[backup ? 1 : 0] = out;
    out->slot = slot;
    out->triangles.clear();
    BinScratch& scratch = scratch_[slot];
    const size_t tileCount = size_t(step.tilesX) * step.tilesY;
    if (scratch.counts.size() < tileCount) scratch.counts.resize(tileCount, 0);
    scratch.pairs.clear();
    scratch.touched.clear();
    const DrawData& d = *step.draw;
    const CornerSetup lanes = ChosenCornerSetup();
    const uint32_t last = std::min(d.triangleCount, (run + 1) * kRunTriangles);
    for (uint32_t n = run * kRunTriangles; n < last; n += kCullLanes) {
        const size_t before = out->triangles.size();
        SetupBatch(d, n, std::min<uint32_t>(kCullLanes, last - n), lanes, out->triangles);
        for (size_t k = before; k < out->triangles.size(); ++k)
            Bin(step, scratch, out->triangles[k], static_cast<uint32_t>(k));
    }
    // Grouped by tile, each tile's triangles in order.
    out->spans.clear();
    uint32_t begin = 0;
    for (uint32_t tile : scratch.touched) {
        uint32_t count = scratch.counts[tile];
        out->spans.push_back({tile, begin, begin});
        scratch.counts[tile] = begin;  // from here on, where the tile's next entry goes
        begin += count;
    }
    out->entries.resize(scratch.pairs.size());
    for (const BinScratch::Pair& pair : scratch.pairs) out->entries[scratch.counts[pair.tile]++] = pair.triangle;
    for (RunOutput::Span& span : out->spans) {
        span.end = scratch.counts[span.tile];
        scratch.counts[span.tile] = 0;
    }
    RunOutput* expected = nullptr;
    if (state.output.compare_exchange_strong(expected, out) && step.runsDone.fetch_add(1) + 1 == step.runs)
        BuildItems(step);
}

void Renderer::SetupBatch(const DrawData& d, uint32_t first, uint32_t count, CornerSetup lanes,
                          std::vector<SetupTriangle>& out) {
    // In locals: the stores below (32-bit integers) could otherwise change them, for all the
    // compiler knows, and each would be loaded again.
    const uint32_t* const indices = d.indices.data();
    const SnappedPosition* const positions = d.positions.data();
    const ScreenVertex* const vertices = d.vertices.data();
    const uint32_t base = d.base;
    const bool perCorner = d.perCorner, flat = d.flat;
    CornerLanes corners;
    corners.vertices = vertices;
    uint32_t snapped = 0;
    for (uint32_t k = 0; k < count; ++k) {
        bool all = true;
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t corner = (first + k) * 3 + i;
            const uint32_t n = perCorner ? corner : indices[corner] - base;
            const SnappedPosition& p = positions[n];
            corners.vertex[k][i] = n;
            corners.x[i][k] = p.x;
            corners.y[i][k] = p.y;
            all &= p.snapped;
        }
        snapped |= uint32_t(all && !flat) << k;
    }
    for (uint32_t k = count; k < kCullLanes; ++k)  // no area
        for (uint32_t i = 0; i < 3; ++i) corners.x[i][k] = corners.y[i][k] = 0;
    // Flat shading and corners that did not snap take the full set-up, culled on their own;
    // the others go to the lanes a stretch at a time, in order.
    const ClipRect& clip = d.target.clip;
    for (uint32_t k = 0; k < count;) {
        const uint32_t stretch = std::countr_one(snapped >> k);
        if (stretch != 0 && lanes != nullptr) {
            lanes(corners, ((1u << stretch) - 1) << k, d.cull, clip, out);
            k += stretch;
            continue;
        }
        const uint32_t* n = corners.vertex[k];
        const ScreenVertex* const v[3] = {vertices + n[0], vertices + n[1], vertices + n[2]};
        if (snapped >> k & 1) {
            const int32_t x[3] = {corners.x[0][k], corners.x[1][k], corners.x[2][k]};
            const int32_t y[3] = {corners.y[0][k], corners.y[1][k], corners.y[2][k]};
            SetupSnapped(v, x, y, d.cull, clip, out);
        } else {
            ScreenVertex s[3] = {*v[0], *v[1], *v[2]};
            if (flat) TakeFirstColours(s);
            SetupTriangles(s[0], s[1], s[2], d.cull, clip, out);
        }
        ++k;
    }
}

void Renderer::Bin(const Step& step, BinScratch& scratch, const SetupTriangle& t, uint32_t triangle) {
    int32_t tx0 = t.minX >> kTileShift, tx1 = t.maxX >> kTileShift;
    int32_t ty0 = t.minY >> kTileShift, ty1 = t.maxY >> kTileShift;
    bool single = tx0 == tx1 && ty0 == ty1;
    for (int32_t ty = ty0; ty <= ty1; ++ty) {
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            int32_t px0 = std::max(t.minX, tx << kTileShift), py0 = std::max(t.minY, ty << kTileShift);
            int32_t px1 = std::min(t.maxX, ((tx + 1) << kTileShift) - 1);
            int32_t py1 = std::min(t.maxY, ((ty + 1) << kTileShift) - 1);
            if (!single && !MayCover(t, px0, py0, px1, py1)) continue;
            uint32_t tile = uint32_t(ty) * uint32_t(step.tilesX) + uint32_t(tx);
            if (scratch.counts[tile]++ == 0) scratch.touched.push_back(tile);
            scratch.pairs.push_back({tile, triangle});
        }
    }
}

Renderer::BackupResult Renderer::BackupRun(Step& step, unsigned slot) {
    if (step.nextRun.load() < step.runs) return BackupResult::Later;
    const int64_t now = Nanoseconds();
    BackupResult result = BackupResult::None;
    for (uint32_t run = 0; run < step.runs; ++run) {
        RunState& state = step.runStates[run];
        if (state.output.load() != nullptr || state.backedUp.load()) continue;
        int64_t started = state.started.load();
        if (started == 0 || now - started < takeover_) {
            result = BackupResult::Later;
            continue;
        }
        if (state.backedUp.exchange(true)) continue;
        SetupRun(step, slot, run, true);
        return BackupResult::Done;
    }
    return result;
}

void Renderer::BuildItems(Step& step) {
    const uint32_t tileCount = uint32_t(step.tilesX) * uint32_t(step.tilesY);
    std::vector<uint32_t>& weight = step.weight;
    weight.assign(tileCount, 0);
    // Each tile's segments, run by run: counted, then placed.
    std::vector<uint32_t>& start = step.segmentStart;
    start.assign(tileCount + 1, 0);
    uint64_t total = 0;
    for (uint32_t run = 0; run < step.runs; ++run)
        for (const RunOutput::Span& span : step.runStates[run].output.load()->spans) {
            ++start[span.tile + 1];
            weight[span.tile] += span.end - span.begin;
            total += span.end - span.begin;
        }
    for (uint32_t tile = 0; tile < tileCount; ++tile) start[tile + 1] += start[tile];
    step.segments.resize(start[tileCount]);
    {
        std::vector<uint32_t> cursor(start.begin(), start.end() - 1);
        for (uint32_t run = 0; run < step.runs; ++run) {
            const RunOutput* out = step.runStates[run].output.load();
            for (const RunOutput::Span& span : out->spans)
                step.segments[cursor[span.tile]++] = {out, span.begin, span.end};
        }
    }
    for (const Fill& fill : step.fills) {
        for (int32_t ty = fill.rect.y0 >> kTileShift; ty <= (fill.rect.y1 - 1) >> kTileShift; ++ty)
            for (int32_t tx = fill.rect.x0 >> kTileShift; tx <= (fill.rect.x1 - 1) >> kTileShift; ++tx)
                ++weight[size_t(ty) * step.tilesX + tx];
    }
    const uint64_t fills = AddItems(step, total);
    // Tiles with triangles are drawn in a buffer of their own when every fill of the step goes
    // into the draw's buffers: then another worker can do them again.
    step.privateTiles = step.hasDraw && slots_ > 1;
    step.pixelBox = step.depthBox = {};
    if (step.privateTiles) {
        const RenderTarget& target = step.draw->target;
        const uint32_t* origin = target.pixels + int64_t(target.yOffset) * int64_t(target.pixelStride);
        step.pixelBox = Union(step.pixelBox, target.clip);
        if (target.depth != nullptr) step.depthBox = Union(step.depthBox, target.clip);
        for (const Fill& fill : step.fills) {
            if (fill.depth ? fill.depthBuffer != target.depth || fill.stride != target.depthStride
                           : fill.pixels != origin || fill.stride != target.pixelStride)
                step.privateTiles = false;
            PixelRect& box = fill.depth ? step.depthBox : step.pixelBox;
            box = Union(box, fill.rect);
        }
    }
    if (step.privateTiles) {
        if (step.stateCapacity < step.items.size()) {
            step.states = std::make_unique<ItemState[]>(step.items.size());
            step.stateCapacity = step.items.size();
        }
        // Relaxed: itemsReady makes them seen.
        for (size_t i = 0; i < step.items.size(); ++i) {
            ItemState& state = step.states[i];
            state.started.store(0, std::memory_order_relaxed);
            state.backedUp.store(false, std::memory_order_relaxed);
            state.landed.store(false, std::memory_order_relaxed);
            state.copying.store(false, std::memory_order_relaxed);
        }
    }
    if (step.tileCapacity < tileCount) {
        step.tilePending = std::make_unique<std::atomic<uint32_t>[]>(tileCount);
        step.tileCapacity = tileCount;
    }
    for (uint32_t tile = 0; tile < tileCount; ++tile) step.tilePending[tile].store(0, std::memory_order_relaxed);
    for (const Item& item : step.items)
        for (int32_t tile = item.tile; tile < item.tile + item.tiles; ++tile)
            step.tilePending[tile].store(step.tilePending[tile].load(std::memory_order_relaxed) + 1,
                                         std::memory_order_relaxed);
    const uint64_t workers =
        (total + kEntriesPerWorker - 1) / kEntriesPerWorker + (fills + kFillsPerWorker - 1) / kFillsPerWorker;
    step.shadeWorkers = static_cast<unsigned>(std::min<uint64_t>(workers, pool_.Workers()));
    step.itemsReady.store(true);
    progress_.Advance();
    if (step.hasDraw) pool_.Wake(step.shadeWorkers);
}

uint64_t Renderer::AddItems(Step& step, uint64_t total) {
    const uint32_t tileCount = uint32_t(step.tilesX) * uint32_t(step.tilesY);
    const std::vector<uint32_t>& weight = step.weight;
    const std::vector<uint32_t>& start = step.segmentStart;
    auto drawn = [&](uint32_t tile) { return start[tile + 1] != start[tile]; };
    // Tiles with triangles heaviest first, so that no heavy tile starts last. A tile heavier than
    // half a worker's share of the triangles would hold the frame alone: it is cut into bands
    // that several workers share. Lighter ones stay whole, as every band walks all the tile's
    // triangles again, which costs more than their pixels in a frame of small triangles.
    constexpr int kClasses = 33;
    uint32_t counts[kClasses] = {};
    for (uint32_t tile = 0; tile < tileCount; ++tile)
        if (drawn(tile)) ++counts[std::bit_width(weight[tile])];
    const uint64_t heavy = slots_ > 1 ? std::max<uint64_t>(32, total / (2 * slots_)) : UINT64_MAX;
    uint32_t classStart[kClasses];
    uint32_t sum = 0;
    for (int c = kClasses - 1; c >= 0; --c) {
        classStart[c] = sum;
        sum += counts[c];
    }
    std::vector<uint32_t>& order = step.order;
    order.resize(sum);
    for (uint32_t tile = 0; tile < tileCount; ++tile)
        if (drawn(tile)) order[classStart[std::bit_width(weight[tile])]++] = tile;
    // Each worker's queue: the tiles whose entries it set up the most of, as their triangles may
    // still be in its caches, heaviest first.
    if (step.queues == nullptr) step.queues = std::make_unique<ItemQueue[]>(slots_ + 1);
    std::vector<uint32_t>& owner = step.owner;
    owner.resize(order.size());
    uint32_t queueStart[kMaxSlots + 1] = {};
    for (size_t n = 0; n < order.size(); ++n) {
        owner[n] = Owner(step, order[n]);
        queueStart[owner[n] + 1] += weight[order[n]] >= heavy ? kTileSize / kBandRows : 1;
    }
    for (unsigned q = 0; q < slots_; ++q) queueStart[q + 1] += queueStart[q];
    step.items.resize(queueStart[slots_]);
    for (unsigned q = 0; q < slots_; ++q) {
        step.queues[q].begin = queueStart[q];
        step.queues[q].end = queueStart[q + 1];
        step.queues[q].next.store(queueStart[q], std::memory_order_relaxed);
    }
    for (size_t n = 0; n < order.size(); ++n) {
        const uint32_t tile = order[n];
        if (weight[tile] >= heavy) {
            for (int32_t y = 0; y < kTileSize; y += kBandRows)
                step.items[queueStart[owner[n]]++] = {int32_t(tile), 1, y, y + kBandRows, true};
        } else {
            step.items[queueStart[owner[n]]++] = {int32_t(tile), 1, 0, kTileSize, true};
        }
    }
    // Then the tiles that only fills touch, several of a tile row to an item: one such tile costs
    // less than taking an item.
    const uint32_t drawnItems = static_cast<uint32_t>(step.items.size());
    uint64_t fills = 0;
    for (uint32_t tile = 0; tile < tileCount; ++tile) {
        if (weight[tile] == 0 || drawn(tile)) continue;
        ++fills;
        Item* last = step.items.empty() ? nullptr : &step.items.back();
        if (last != nullptr && !last->drawn && uint32_t(last->tile + last->tiles) == tile &&
            last->tile / step.tilesX == int32_t(tile) / step.tilesX && last->tiles < kFillTilesPerItem)
            ++last->tiles;
        else
            step.items.push_back({int32_t(tile), 1, 0, kTileSize, false});
    }
    ItemQueue& rest = step.queues[slots_];
    rest.begin = drawnItems;
    rest.end = static_cast<uint32_t>(step.items.size());
    rest.next.store(rest.begin, std::memory_order_relaxed);
    return fills;
}

unsigned Renderer::Owner(Step& step, uint32_t tile) {
    const Segment* const first = step.segments.data() + step.segmentStart[tile];
    const Segment* const end = step.segments.data() + step.segmentStart[tile + 1];
    std::vector<uint32_t>& entries = step.slotEntries;  // per slot, zero between tiles
    entries.resize(slots_);
    unsigned best = first->run->slot;
    for (const Segment* s = first; s != end; ++s)
        if ((entries[s->run->slot] += s->end - s->begin) > entries[best]) best = s->run->slot;
    for (const Segment* s = first; s != end; ++s) entries[s->run->slot] = 0;
    return best;
}

uint32_t Renderer::TakeItem(Step& step, unsigned slot) {
    for (;;) {
        // Its own queue first, then the one whose next item is the heaviest: no heavy tile left
        // to start last. The tiles only fills touch weigh least.
        ItemQueue* from = &step.queues[slot];
        if (from->next.load(std::memory_order_relaxed) >= from->end) {
            from = nullptr;
            uint32_t heaviest = 0;
            for (unsigned q = 0; q <= slots_; ++q) {
                ItemQueue& queue = step.queues[q];
                const uint32_t next = queue.next.load(std::memory_order_relaxed);
                if (next >= queue.end) continue;
                const uint32_t w = step.weight[step.items[next].tile] + 1;
                if (w > heaviest) {
                    heaviest = w;
                    from = &queue;
                }
            }
            if (from == nullptr) return kNoItem;
        }
        const uint32_t index = from->next.fetch_add(1);
        if (index < from->end) return index;
    }
}

bool Renderer::AllTaken(const Step& step) const {
    for (unsigned q = 0; q <= slots_; ++q)
        if (step.queues[q].next.load() < step.queues[q].end) return false;
    return true;
}

bool Renderer::DoItem(Step& step, uint32_t index, unsigned slot) {
    const Item& item = step.items[index];
    if (!step.privateTiles || !item.drawn) {
        DirectItem(step, item);
        return true;
    }
    step.states[index].started.store(Nanoseconds());
    return PrivateItem(step, index, slot);
}

void Renderer::DirectItem(Step& step, const Item& item) {
    for (int32_t tile = item.tile; tile < item.tile + item.tiles; ++tile) FillTile(step, tile, item.y0, item.y1);
    if (!item.drawn) return;
    const DrawData& d = *step.draw;
    ShadeEntries(step, item, d.target);
    if (d.content == nullptr) return;
    const int32_t tx = item.tile % step.tilesX, ty = item.tile / step.tilesX;
    const int32_t y0 = (ty << kTileShift) + item.y0, y1 = (ty << kTileShift) + item.y1;
    for (int32_t band = y0 >> kBandShift; band <= (y1 - 1) >> kBandShift; ++band) d.content->Drawn(tx, band);
}

void Renderer::FillTile(const Step& step, int32_t tile, int32_t rowBegin, int32_t rowEnd) {
    const int32_t tx = tile % step.tilesX, ty = tile / step.tilesX;
    const int32_t x0 = tx << kTileShift, x1 = x0 + kTileSize;
    const int32_t y0 = (ty << kTileShift) + rowBegin, y1 = (ty << kTileShift) + rowEnd;
    for (const Fill& fill : step.fills) {
        PixelRect r = Intersect(fill.rect, x0, y0, x1, y1);
        if (Empty(r)) continue;
        if (fill.depth) {
            FillRows(fill.depthBuffer, fill.stride, r, std::bit_cast<float>(fill.value));
        } else if (fill.content == nullptr) {
            FillRows(fill.pixels, fill.stride, r, fill.value);
        } else {
            for (int32_t band = r.y0 >> kBandShift; band <= (r.y1 - 1) >> kBandShift; ++band) {
                PixelRect part{r.x0, std::max(r.y0, band << kBandShift), r.x1, std::min(r.y1, (band + 1) << kBandShift)};
                if (fill.content->Holds(tx, band, part, fill.value)) continue;
                FillRows(fill.pixels, fill.stride, part, fill.value);
                fill.content->Filled(tx, band, part, fill.value);
            }
        }
    }
}

bool Renderer::PrivateItem(Step& step, uint32_t index, unsigned slot) {
    const Item& item = step.items[index];
    ItemState& state = step.states[index];
    const DrawData& d = *step.draw;
    const int32_t tx = item.tile % step.tilesX, ty = item.tile / step.tilesX;
    const int32_t tileX = tx << kTileShift, tileY = ty << kTileShift;
    const int32_t y0 = tileY + item.y0, y1 = tileY + item.y1;
    const PixelRect pixels = Clamp(step.pixelBox, tileX, y0, tileX + kTileSize, y1);
    const PixelRect depth = Clamp(step.depthBox, tileX, y0, tileX + kTileSize, y1);
    const size_t stride = d.target.pixelStride;
    uint32_t* origin = d.target.pixels + int64_t(d.target.yOffset) * int64_t(stride);  // screen row 0
    TileBuffer& buffer = tileBuffers_[slot];
    const size_t pixelRoom = size_t(step.tilesX) * kTileSize;
    const size_t depthRoom = size_t(step.tilesY) * kTileSize * kTileSize + pixelRoom;
    if (buffer.pixelRoom < pixelRoom) {
        buffer.pixels.reset(new uint32_t[pixelRoom + kTileSize * kTileSize]);
        buffer.pixelRoom = pixelRoom;
    }
    if (buffer.depthRoom < depthRoom) {
        buffer.depth.reset(new float[depthRoom + kTileSize * kTileSize]);
        buffer.depthRoom = depthRoom;
    }
    uint32_t* const tilePixels = buffer.pixels.get() + buffer.pixelRoom;
    float* const tileDepth = buffer.depth.get() + buffer.depthRoom;
    // What a fill covers whole needs nothing read in.
    bool pixelsFilled = false, depthFilled = false;
    for (const Fill& fill : step.fills) {
        const PixelRect& r = fill.depth ? depth : pixels;
        if (fill.rect.x0 <= r.x0 && fill.rect.y0 <= r.y0 && fill.rect.x1 >= r.x1 && fill.rect.y1 >= r.y1)
            (fill.depth ? depthFilled : pixelsFilled) = true;
    }
    {
        FlagLock copying(state.copying);
        if (state.landed.load()) return false;
        if (!Empty(pixels) && !pixelsFilled)
            CopyRect(tilePixels, kTileSize, origin, stride, pixels, tileX, tileY, 0, 0);
        if (!Empty(depth) && !depthFilled)
            CopyRect(tileDepth, kTileSize, d.target.depth, d.target.depthStride, depth, tileX, tileY, 0, 0);
    }
    for (const Fill& fill : step.fills) {
        PixelRect r = Intersect(fill.rect, tileX, y0, tileX + kTileSize, y1);
        if (Empty(r)) continue;
        r = {r.x0 - tileX, r.y0 - tileY, r.x1 - tileX, r.y1 - tileY};
        if (fill.depth)
            FillRows(tileDepth, kTileSize, r, std::bit_cast<float>(fill.value));
        else
            FillRows(tilePixels, kTileSize, r, fill.value);
    }
    // The tile's own buffer stands in for the bitmap and the depth buffer: same coordinates.
    RenderTarget target = d.target;
    target.pixels = tilePixels - tileX;
    target.pixelStride = kTileSize;
    target.yOffset = -tileY;
    if (target.depth != nullptr) {
        target.depth = tileDepth - (ptrdiff_t(tileY) * kTileSize + tileX);
        target.depthStride = kTileSize;
    }
    ShadeEntries(step, item, target);
    bool expected = false;
    if (!state.landed.compare_exchange_strong(expected, true)) return false;  // done again, and faster
    {
        FlagLock copying(state.copying);
        if (!Empty(pixels)) CopyRect(origin, stride, tilePixels, kTileSize, pixels, 0, 0, tileX, tileY);
        if (!Empty(depth))
            CopyRect(d.target.depth, d.target.depthStride, tileDepth, kTileSize, depth, 0, 0, tileX, tileY);
    }
    for (const Fill& fill : step.fills) {
        PixelRect r = Intersect(fill.rect, tileX, y0, tileX + kTileSize, y1);
        if (fill.depth || fill.content == nullptr || Empty(r)) continue;
        for (int32_t band = r.y0 >> kBandShift; band <= (r.y1 - 1) >> kBandShift; ++band)
            fill.content->Filled(tx, band,
                                 {r.x0, std::max(r.y0, band << kBandShift), r.x1, std::min(r.y1, (band + 1) << kBandShift)},
                                 fill.value);
    }
    if (d.content != nullptr)
        for (int32_t band = y0 >> kBandShift; band <= (y1 - 1) >> kBandShift; ++band) d.content->Drawn(tx, band);
    return true;
}

void Renderer::ShadeEntries(const Step& step, const Item& item, const RenderTarget& target) {
    const int32_t tx = item.tile % step.tilesX, ty = item.tile / step.tilesX;
    const int32_t x0 = tx << kTileShift, x1 = x0 + kTileSize;
    const int32_t y0 = (ty << kTileShift) + item.y0, y1 = (ty << kTileShift) + item.y1;
    BoxShader shader(step.draw->pipeline, target, x0, y0, x1, y1);
    const Segment* segment = step.segments.data() + step.segmentStart[item.tile];
    const Segment* const end = step.segments.data() + step.segmentStart[item.tile + 1];
    // Set up long before, a triangle is rarely still in cache: a second cursor runs a few
    // triangles ahead, across segments.
    const Segment* ahead = segment;
    uint32_t aheadEntry = segment != end ? segment->begin : 0;
    auto prefetchNext = [&] {
        while (ahead != end && aheadEntry >= ahead->end)
            if (++ahead != end) aheadEntry = ahead->begin;
        if (ahead == end) return;
        PrefetchTriangle(ahead->run->triangles[ahead->run->entries[aheadEntry++]]);
    };
    for (uint32_t n = 0; n < kPrefetchAhead; ++n) prefetchNext();
    for (; segment != end; ++segment)
        for (uint32_t k = segment->begin; k < segment->end; ++k) {
            prefetchNext();
            shader.Shade(segment->run->triangles[segment->run->entries[k]]);
        }
}

Renderer::BackupResult Renderer::BackupOne(unsigned slot) {
    const uint64_t seq = done_.load();
    if (seq >= published_.load()) return BackupResult::None;
    Step& step = ring_[seq % kRing];
    step.users.fetch_add(1);
    BackupResult result = BackupResult::None;
    if (done_.load() == seq && step.itemsReady.load() && step.privateTiles &&
        AllTaken(step)) {
        // The oldest item taken long enough ago, not landed, not yet taken again.
        const int64_t now = Nanoseconds();
        uint32_t victim = UINT32_MAX;
        for (uint32_t i = 0; i < step.items.size() && victim == UINT32_MAX; ++i) {
            const ItemState& state = step.states[i];
            if (!step.items[i].drawn || state.landed.load() || state.backedUp.load()) continue;
            int64_t started = state.started.load();
            if (started != 0 && now - started >= takeover_) victim = i;
            else result = BackupResult::Later;
        }
        if (victim != UINT32_MAX && !step.states[victim].backedUp.exchange(true)) {
            if (PrivateItem(step, victim, slot)) ItemLanded(step, seq, step.items[victim]);
            result = BackupResult::Done;
        }
    }
    if (step.users.fetch_sub(1) == 1) progress_.Advance();
    return result;
}

void Renderer::WaitForLanding(uint64_t seq, unsigned slot, const std::function<bool()>& enough) {
    auto landed = [&] { return done_.load() >= seq || (enough && enough()); };
    for (int n = 0; n < 2000 && !landed(); ++n) SpinPause();
    while (!landed()) {
        BackupResult result = BackupOne(slot);
        if (result == BackupResult::Later) Backoff();
        if (result == BackupResult::None) progress_.WaitUntil(landed);
    }
}

}  // namespace host::raster
