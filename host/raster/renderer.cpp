#include "host/raster/renderer.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "host/raster/renderer_registry.h"
#include "host/raster/settings.h"
#include "host/raster/tile_stage.h"

namespace host::raster {

namespace {

int64_t Nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A slice is binned again once held this many times as long as the pass's slices took on
// average, but not sooner than the floor, which covers a wake-up and a few cache misses.
constexpr int64_t kTakeoverTimesMean = 2;
constexpr int64_t kTakeoverFloor = 20000;

}  // namespace

Renderer::Renderer(unsigned threads)
    : slots_(std::clamp(threads, 1u, kMaxSlots)),
      sliceTriangles_(SliceTriangles(slots_)),
      takeover_(TakeoverNanosecondsSetting()),
      scratch_(slots_),
      pool_(slots_, [this](unsigned worker) { Work(worker, nullptr); }) {
    RegisterRenderer(this);
}

Renderer::~Renderer() {
    UnregisterRenderer(this);
    Quiesce();
    // Nobody waits for this renderer's writes any more; a later owner of these bitmaps starts afresh.
    for (const auto& [bitmap, pass] : lastWrite_) ForgetContent(bitmap);
}

Renderer::Pass& Renderer::Pending(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        uint64_t seq = published_.load();
        Pass& pass = ring_[seq % kRing];
        if (pass.seq.load() == seq) return pass;
        // The slot's last pass must be through its fence, and every worker gone from it.
        auto free = [&] { return done_.load() + kRing > seq && pass.users.load() == 0; };
        if (free()) {
            if (pass.hasDraw && !pass.drawReturned) spare_.push_back(pass.draw);
            ReturnBins(pass);
            pass.fills.clear();
            pass.hasDraw = false;
            pass.drawReturned = false;
            pass.tasksDrawn.store(false);
            pass.fenced.store(false);
            pass.seq.store(seq);
            return pass;
        }
        lock.unlock();
        HelpUntil(free);
        lock.lock();
    }
}

void Renderer::Publish(std::unique_lock<std::mutex>&) {
    uint64_t seq = published_.load();
    Pass& pass = ring_[seq % kRing];
    Prepare(pass);
    pass.followsTiles = seq > 0 && FollowsTiles(ring_[(seq - 1) % kRing], pass);
    if (!pass.hasDraw) BuildScene(pass);
    published_.store(seq + 1);
    progress_.Advance();
    // A draw's set-up pays for a worker per slice; its tiles wake more once the scene is built.
    pool_.Wake(pass.hasDraw ? pass.slices : pass.shadeWorkers);
}

void Renderer::Prepare(Pass& pass) {
    pass.scene.Size(pass.fills, pass.hasDraw ? &pass.draw->target.clip : nullptr);
    if (pass.hasDraw) pass.fetch.Start(*pass.draw);
    pass.slices = pass.hasDraw ? (pass.draw->triangleCount + sliceTriangles_ - 1) / sliceTriangles_ : 0;
    pass.nextSlice.store(0);
    pass.slicesDone.store(0);
    pass.slicesTimed.store(0);
    pass.sliceNanoseconds.store(0);
    if (pass.sliceCapacity < pass.slices) {
        pass.sliceStates = std::make_unique<SliceState[]>(pass.slices);
        pass.sliceCapacity = pass.slices;
    }
    // Relaxed: publishing the pass makes them seen.
    for (uint32_t slice = 0; slice < pass.slices; ++slice) {
        SliceState& state = pass.sliceStates[slice];
        state.started.store(0, std::memory_order_relaxed);
        state.redone.store(false, std::memory_order_relaxed);
        state.bins.store(nullptr, std::memory_order_relaxed);
        state.wonBack = false;
    }
    pass.bins.clear();
    pass.sceneReady.store(false);
    pass.tasksDone.store(0);
    pass.emptyDrawn.store(false);
}

void Renderer::Draw(const DrawJob& job) {
    const ClipRect& clip = job.target.clip;
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1 || job.triangleCount == 0) return;
    QueuedDraw* data = nullptr;
    {
        std::lock_guard lock(mutex_);
        ReclaimDrawData();
        if (spare_.empty()) {
            drawData_.push_back(std::make_unique<QueuedDraw>());
            spare_.push_back(drawData_.back().get());
        }
        data = spare_.back();
        spare_.pop_back();
    }
    Queue(job, *data);

    std::unique_lock lock(mutex_);
    Pass& pass = Pending(lock);
    pass.draw = data;
    pass.hasDraw = true;
    lastWrite_[job.bitmap] = pass.seq.load();
    Publish(lock);
    lock.unlock();
    // The records and indices may change once this returns: take them in, with whoever is free.
    Fetch(pass, [] { return false; });
}

bool Renderer::Fetch(Pass& pass, const std::function<bool()>& leave) {
    QueuedDraw& d = *pass.draw;
    pass.fetch.TakeChunks(d, progress_);
    // The vertices' chunks are known once the last chunk of indices is in.
    progress_.WaitUntil([&] { return pass.fetch.Planned() || leave(); });
    if (!pass.fetch.Planned()) return false;
    pass.fetch.TakeChunks(d, progress_);
    progress_.WaitUntil([&] { return pass.fetch.Done() || leave(); });
    return pass.fetch.Done();
}

void Renderer::FillPixels(const BitMap& bitmap, int32_t yOffset, const ClipRect& rect, uint32_t value) {
    if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;
    size_t stride = bitmap.BytesPerRow / 4;
    Fill fill{false, bitmap.Pixels + int64_t(yOffset) * int64_t(stride), nullptr, stride, rect, value,
              ContentOf(bitmap, yOffset)};
    std::unique_lock lock(mutex_);
    Pass& pass = Pending(lock);
    pass.fills.push_back(std::move(fill));
    lastWrite_[&bitmap] = pass.seq.load();
}

void Renderer::FillDepth(float* depth, size_t stride, const ClipRect& rect, float value) {
    if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;
    std::unique_lock lock(mutex_);
    Pass& pass = Pending(lock);
    pass.fills.push_back({true, nullptr, depth, stride, rect, std::bit_cast<uint32_t>(value), nullptr});
}

void Renderer::Finish() {
    uint64_t target;
    {
        std::unique_lock lock(mutex_);
        uint64_t seq = published_.load();
        const Pass& pending = ring_[seq % kRing];
        if (pending.seq.load() == seq && !pending.fills.empty()) Publish(lock);
        target = published_.load();
    }
    HelpUntil([&] { return done_.load() >= target; });
}

void Renderer::Quiesce() {
    Finish();
    HelpUntil([&] {
        for (const Pass& pass : ring_)
            if (pass.users.load() != 0) return false;
        return true;
    });
}

void Renderer::FinishWritesTo(const BitMap* bitmap) {
    uint64_t target;
    {
        std::unique_lock lock(mutex_);
        auto it = lastWrite_.find(bitmap);
        // Nothing was ever queued for this bitmap, so there is nothing to wait for.
        if (it == lastWrite_.end()) return;
        target = it->second;
        if (target == published_.load()) Publish(lock);  // fills still waiting for a draw
    }
    // done_ counts landed steps from 0, so step 5 has landed when it reaches 6.
    HelpUntil([&] { return done_.load() > target; });
}

// A waiting caller works instead of idling, but one at a time: helpers use slot 0 and its scratch
// memory. The others sleep until their condition holds or the turn is free.
void Renderer::HelpUntil(const std::function<bool()>& enough) {
    for (;;) {
        if (enough()) return;
        // Read before working, so that a step published during Work makes the last wait below
        // return at once.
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

// A worker goes through the passes in order, and on to the next one as soon as nothing of the
// current one is left to take: its fetch and set-up overlap the tiles of the pass before.
void Renderer::Work(unsigned slot, const std::function<bool()>& enough) {
    for (uint64_t seq = done_.load();; ++seq) {
        if (enough && enough()) return;
        seq = std::max(seq, done_.load());
        if (seq >= published_.load()) return;
        Pass& pass = ring_[seq % kRing];
        pass.users.fetch_add(1);
        // Not through its fence yet: its slot cannot be taken for another pass while we are in it,
        // nor its draw data while we are inside.
        if (done_.load() <= seq) {
            pass.inside.fetch_add(1);
            if (done_.load() <= seq) WorkOn(pass, seq, slot, enough);
            pass.inside.fetch_sub(1);
        }
        if (pass.users.fetch_sub(1) == 1) progress_.Advance();
    }
}

void Renderer::WorkOn(Pass& pass, uint64_t seq, unsigned slot, const std::function<bool()>& enough) {
    auto leave = [&] { return enough && enough(); };
    if (pass.hasDraw) {
        if (!Fetch(pass, leave)) return;
        for (uint32_t slice; (slice = pass.nextSlice.fetch_add(1)) < pass.slices;) {
            pass.sliceStates[slice].started.store(Nanoseconds());
            Bin(pass, slot, slice, false);
            if (leave()) return;
        }
        // Whoever bins the last slice builds the scene; until then, bin again what other
        // workers hold too long.
        while (!pass.sceneReady.load() && !leave()) {
            Redo result = RedoSlice(pass, slot);
            if (result == Redo::Later) Backoff();
            if (result == Redo::None) progress_.WaitUntil([&] { return pass.sceneReady.load() || leave(); });
        }
        if (!pass.sceneReady.load()) return;
    }
    // Tiles take their fills and triangles in submission order: the pass before has reached its
    // fence, or when this one follows it tile by tile, the pass before's tasks in each tile are
    // drawn.
    WaitForFence(pass.followsTiles ? seq - 1 : seq, enough);
    if (done_.load() + (pass.followsTiles ? 1 : 0) < seq) return;
    Pass& before = ring_[(seq - 1) % kRing];
    // While this pass counts among its users, the pass before keeps its slot.
    bool peeking = false;
    if (done_.load() < seq) {
        before.users.fetch_add(1);
        peeking = done_.load() < seq;
        if (!peeking && before.users.fetch_sub(1) == 1) progress_.Advance();
    }
    if (peeking) progress_.WaitUntil([&] { return done_.load() >= seq || before.sceneReady.load(); });
    const std::vector<TileTask>& tasks = pass.scene.Tasks();
    if (tasks.empty() && !pass.emptyDrawn.exchange(true)) TasksDrawn(pass, seq);
    for (uint32_t index; (index = pass.scene.TakeTask(slot)) != Scene::kNoTask;) {
        const TileTask& task = tasks[index];
        if (peeking)
            for (int32_t tile = task.tile; tile < task.tile + task.tiles; ++tile) WaitForTile(before, seq, tile);
        DrawTileTask(pass.scene, pass.fills, pass.hasDraw ? pass.draw : nullptr, task);
        TaskDrawn(pass, seq, task);
        if (leave()) break;
    }
    if (peeking && before.users.fetch_sub(1) == 1) progress_.Advance();
}

void Renderer::Bin(Pass& pass, unsigned slot, uint32_t slice, bool redo) {
    SliceState& state = pass.sliceStates[slice];
    Bins* out = TakeBins();
    out->slot = slot;
    state.taken[redo ? 1 : 0] = out;
    BinSlice(*pass.draw, slice * sliceTriangles_, sliceTriangles_, pass.scene.TilesX(), pass.scene.TilesY(),
             scratch_[slot], *out);
    Bins* expected = nullptr;
    if (!state.bins.compare_exchange_strong(expected, out)) {
        // Lost: nobody reads these bins. Kept until the pass goes, the losers of a loaded
        // machine's many redos grew the pool by a pass's worth at a time.
        std::lock_guard lock(binsMutex_);
        state.taken[redo ? 1 : 0] = nullptr;
        spareBins_.push_back(out);
        return;
    }
    if (!redo) {
        pass.sliceNanoseconds.fetch_add(Nanoseconds() - state.started.load());
        pass.slicesTimed.fetch_add(1);
    }
    if (pass.slicesDone.fetch_add(1) + 1 == pass.slices) BuildScene(pass);
}

Renderer::Redo Renderer::RedoSlice(Pass& pass, unsigned slot) {
    if (pass.nextSlice.load() < pass.slices) return Redo::Later;
    const int64_t now = Nanoseconds();
    int64_t takeover = takeover_;
    if (const uint32_t timed = pass.slicesTimed.load(); timed != 0)
        takeover =
            std::min(takeover, std::max(kTakeoverFloor, kTakeoverTimesMean * pass.sliceNanoseconds.load() / timed));
    Redo result = Redo::None;
    for (uint32_t slice = 0; slice < pass.slices; ++slice) {
        SliceState& state = pass.sliceStates[slice];
        if (state.bins.load() != nullptr || state.redone.load()) continue;
        int64_t started = state.started.load();
        if (started == 0 || now - started < takeover) {
            result = Redo::Later;
            continue;
        }
        if (state.redone.exchange(true)) continue;
        Bin(pass, slot, slice, true);
        return Redo::Done;
    }
    return result;
}

void Renderer::BuildScene(Pass& pass) {
    for (uint32_t slice = 0; slice < pass.slices; ++slice) pass.bins.push_back(pass.sliceStates[slice].bins.load());
    pass.shadeWorkers = pass.scene.Build(pass.bins, pass.fills, slots_, pool_.Workers());
    pass.tileFence.Arm(pass.scene.Tasks(), pass.scene.TileCount());
    pass.sceneReady.store(true);
    progress_.Advance();
    if (pass.hasDraw) pool_.Wake(pass.shadeWorkers);
}

Bins* Renderer::TakeBins() {
    std::lock_guard lock(binsMutex_);
    if (spareBins_.empty()) {
        allBins_.push_back(std::make_unique<Bins>());
        return allBins_.back().get();
    }
    Bins* bins = spareBins_.back();
    spareBins_.pop_back();
    return bins;
}

void Renderer::ReturnBins(Pass& pass) {
    std::lock_guard lock(binsMutex_);
    for (uint32_t slice = 0; slice < pass.slices; ++slice) {
        SliceState& state = pass.sliceStates[slice];
        for (Bins*& bins : state.taken) {
            if (bins != nullptr && !(state.wonBack && bins == state.bins.load())) spareBins_.push_back(bins);
            bins = nullptr;
        }
        state.wonBack = false;
    }
    pass.bins.clear();
}

void Renderer::ReturnWinningBins(Pass& pass) {
    std::lock_guard lock(binsMutex_);
    for (uint32_t slice = 0; slice < pass.slices; ++slice) {
        SliceState& state = pass.sliceStates[slice];
        if (state.wonBack) continue;
        spareBins_.push_back(state.bins.load());
        state.wonBack = true;
    }
}

void Renderer::TaskDrawn(Pass& pass, uint64_t seq, const TileTask& task) {
    pass.tileFence.Drawn(task);
    if (pass.tasksDone.fetch_add(1) + 1 == pass.scene.Tasks().size()) TasksDrawn(pass, seq);
}

// Whoever comes second of the last task drawn and the pass before reaching its fence passes
// this pass's.
void Renderer::TasksDrawn(Pass& pass, uint64_t seq) {
    pass.tasksDrawn.store(true);
    if (done_.load() == seq && !pass.fenced.exchange(true)) ReachFence(seq);
}

void Renderer::ReachFence(uint64_t seq) {
    // Its tiles are drawn: the bins that won serve the passes after it now, not from the next
    // draw call on, by when two more passes may have taken bins of their own.
    ReturnWinningBins(ring_[seq % kRing]);
    done_.store(seq + 1);
    progress_.Advance();
    // The next pass may have drawn its tasks already, tile by tile.
    Pass& next = ring_[(seq + 1) % kRing];
    if (next.seq.load() == seq + 1 && next.tasksDrawn.load() && !next.fenced.exchange(true)) ReachFence(seq + 1);
}

void Renderer::WaitForFence(uint64_t seq, const std::function<bool()>& enough) {
    progress_.WaitUntil([&] { return done_.load() >= seq || (enough && enough()); });
}

void Renderer::WaitForTile(const Pass& before, uint64_t seq, int32_t tile) {
    auto open = [&] { return done_.load() >= seq || before.tileFence.Open(tile); };
    for (int n = 0; n < 2000 && !open(); ++n) SpinPause();
    while (!open()) Backoff();
}

bool Renderer::FollowsTiles(const Pass& before, const Pass& after) {
    // Its draw data, back among the spare ones, may be refilled by a draw call on another thread
    // right now; but then it is through its fence, and there is nothing to follow.
    if (before.drawReturned) return false;
    if (before.scene.TilesX() != after.scene.TilesX() || before.scene.TilesY() != after.scene.TilesY()) return false;
    auto gather = [](const Pass& pass, std::vector<Written>& out) {
        out.clear();
        if (pass.hasDraw) {
            const RenderTarget& t = pass.draw->target;
            const uint32_t* origin = t.pixels + int64_t(t.yOffset) * int64_t(t.pixelStride);
            out.push_back({reinterpret_cast<uintptr_t>(origin), t.pixelStride, t.clip.y0, t.clip.y1});
            if (t.depth != nullptr)
                out.push_back({reinterpret_cast<uintptr_t>(t.depth), t.depthStride, t.clip.y0, t.clip.y1});
        }
        for (const Fill& fill : pass.fills) {
            const void* base = fill.depth ? static_cast<const void*>(fill.depthBuffer) : fill.pixels;
            out.push_back({reinterpret_cast<uintptr_t>(base), fill.stride, fill.rect.y0, fill.rect.y1});
        }
    };
    gather(before, writesBefore_);
    gather(after, writesAfter_);
    return TileByTile(writesBefore_, writesAfter_);
}

void Renderer::ReclaimDrawData() {
    for (Pass& pass : ring_) {
        uint64_t seq = pass.seq.load();
        if (!pass.hasDraw || pass.drawReturned || seq >= done_.load()) continue;
        // The next pass's workers may still peek at its fence: that reads neither the draw nor its bins.
        if (pass.inside.load() != 0) continue;
        spare_.push_back(pass.draw);
        pass.drawReturned = true;
        ReturnBins(pass);
    }
}

}  // namespace host::raster
