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

}  // namespace

Renderer::Renderer(unsigned threads)
    : slots_(std::clamp(threads, 1u, kMaxSlots)),
      takeover_(TakeoverNanosecondsSetting()),
      scratch_(slots_),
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
        // The slot's last step must be past its fence, and every worker gone from it.
        auto free = [&] { return done_.load() + kRing > seq && step.users.load() == 0; };
        if (free()) {
            if (step.hasDraw && !step.drawReturned) spare_.push_back(step.draw);
            ReturnBins(step);
            step.fills.clear();
            step.hasDraw = false;
            step.drawReturned = false;
            step.tasksDrawn.store(false);
            step.passed.store(false);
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
    Prepare(step);
    step.followsTiles = seq > 0 && FollowsTiles(ring_[(seq - 1) % kRing], step);
    if (!step.hasDraw) BuildScene(step);
    published_.store(seq + 1);
    progress_.Advance();
    // A draw's set-up pays for a worker per slice; its tiles wake more once the scene is built.
    pool_.Wake(step.hasDraw ? step.slices : step.shadeWorkers);
}

void Renderer::Prepare(Step& step) {
    step.scene.Size(step.fills, step.hasDraw ? &step.draw->target.clip : nullptr);
    if (step.hasDraw) step.fetch.Start(*step.draw);
    step.slices = step.hasDraw ? (step.draw->triangleCount + kSliceTriangles - 1) / kSliceTriangles : 0;
    step.nextSlice.store(0);
    step.slicesDone.store(0);
    if (step.sliceCapacity < step.slices) {
        step.sliceStates = std::make_unique<SliceState[]>(step.slices);
        step.sliceCapacity = step.slices;
    }
    // Relaxed: publishing the step makes them seen.
    for (uint32_t slice = 0; slice < step.slices; ++slice) {
        SliceState& state = step.sliceStates[slice];
        state.started.store(0, std::memory_order_relaxed);
        state.redone.store(false, std::memory_order_relaxed);
        state.bins.store(nullptr, std::memory_order_relaxed);
    }
    step.bins.clear();
    step.sceneReady.store(false);
    step.tasksDone.store(0);
    step.emptyDrawn.store(false);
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
    Step& step = Pending(lock);
    step.draw = data;
    step.hasDraw = true;
    lastWrite_[job.bitmap] = step.seq.load();
    Publish(lock);
    lock.unlock();
    // The records and indices may change once this returns: take them in, with whoever is free.
    Fetch(step, [] { return false; });
}

bool Renderer::Fetch(Step& step, const std::function<bool()>& leave) {
    QueuedDraw& d = *step.draw;
    step.fetch.TakeChunks(d, progress_);
    // The vertices' chunks are known once the last chunk of indices is in.
    progress_.WaitUntil([&] { return step.fetch.Planned() || leave(); });
    if (!step.fetch.Planned()) return false;
    step.fetch.TakeChunks(d, progress_);
    progress_.WaitUntil([&] { return step.fetch.Done() || leave(); });
    return step.fetch.Done();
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
// current one is left to take: its fetch and set-up overlap the tiles of the step before.
void Renderer::Work(unsigned slot, const std::function<bool()>& enough) {
    for (uint64_t seq = done_.load();; ++seq) {
        if (enough && enough()) return;
        seq = std::max(seq, done_.load());
        if (seq >= published_.load()) return;
        Step& step = ring_[seq % kRing];
        step.users.fetch_add(1);
        // Not past its fence yet: its slot cannot be taken for another step while we are in it.
        if (done_.load() <= seq) WorkOn(step, seq, slot, enough);
        if (step.users.fetch_sub(1) == 1) progress_.Advance();
    }
}

void Renderer::WorkOn(Step& step, uint64_t seq, unsigned slot, const std::function<bool()>& enough) {
    auto leave = [&] { return enough && enough(); };
    if (step.hasDraw) {
        if (!Fetch(step, leave)) return;
        for (uint32_t slice; (slice = step.nextSlice.fetch_add(1)) < step.slices;) {
            step.sliceStates[slice].started.store(Nanoseconds());
            Bin(step, slot, slice, false);
            if (leave()) return;
        }
        // Whoever bins the last slice builds the scene; until then, bin again what other
        // workers hold too long.
        while (!step.sceneReady.load() && !leave()) {
            Redo result = RedoSlice(step, slot);
            if (result == Redo::Later) Backoff();
            if (result == Redo::None) progress_.WaitUntil([&] { return step.sceneReady.load() || leave(); });
        }
        if (!step.sceneReady.load()) return;
    }
    // Tiles take their fills and triangles in submission order: the step before has passed its
    // fence, or when this one follows it tile by tile, the step before's tasks in each tile are
    // drawn.
    WaitForFence(step.followsTiles ? seq - 1 : seq, enough);
    if (done_.load() + (step.followsTiles ? 1 : 0) < seq) return;
    Step& before = ring_[(seq - 1) % kRing];
    // While this step counts among its users, the step before keeps its slot.
    bool peeking = false;
    if (done_.load() < seq) {
        before.users.fetch_add(1);
        peeking = done_.load() < seq;
        if (!peeking && before.users.fetch_sub(1) == 1) progress_.Advance();
    }
    if (peeking) progress_.WaitUntil([&] { return done_.load() >= seq || before.sceneReady.load(); });
    const std::vector<TileTask>& tasks = step.scene.Tasks();
    if (tasks.empty() && !step.emptyDrawn.exchange(true)) TasksDrawn(step, seq);
    for (uint32_t index; (index = step.scene.TakeTask(slot)) != Scene::kNoTask;) {
        const TileTask& task = tasks[index];
        if (peeking)
            for (int32_t tile = task.tile; tile < task.tile + task.tiles; ++tile) WaitForTile(before, seq, tile);
        DrawTileTask(step.scene, step.fills, step.hasDraw ? step.draw : nullptr, task);
        TaskDrawn(step, seq, task);
        if (leave()) break;
    }
    if (peeking && before.users.fetch_sub(1) == 1) progress_.Advance();
}

void Renderer::Bin(Step& step, unsigned slot, uint32_t slice, bool redo) {
    SliceState& state = step.sliceStates[slice];
    Bins* out = TakeBins();
    out->slot = slot;
    state.taken[redo ? 1 : 0] = out;
    BinSlice(*step.draw, slice, step.scene.TilesX(), step.scene.TilesY(), scratch_[slot], *out);
    Bins* expected = nullptr;
    if (state.bins.compare_exchange_strong(expected, out) && step.slicesDone.fetch_add(1) + 1 == step.slices)
        BuildScene(step);
}

Renderer::Redo Renderer::RedoSlice(Step& step, unsigned slot) {
    if (step.nextSlice.load() < step.slices) return Redo::Later;
    const int64_t now = Nanoseconds();
    Redo result = Redo::None;
    for (uint32_t slice = 0; slice < step.slices; ++slice) {
        SliceState& state = step.sliceStates[slice];
        if (state.bins.load() != nullptr || state.redone.load()) continue;
        int64_t started = state.started.load();
        if (started == 0 || now - started < takeover_) {
            result = Redo::Later;
            continue;
        }
        if (state.redone.exchange(true)) continue;
        Bin(step, slot, slice, true);
        return Redo::Done;
    }
    return result;
}

void Renderer::BuildScene(Step& step) {
    for (uint32_t slice = 0; slice < step.slices; ++slice) step.bins.push_back(step.sliceStates[slice].bins.load());
    step.shadeWorkers = step.scene.Build(step.bins, step.fills, slots_, pool_.Workers());
    step.tileFence.Arm(step.scene.Tasks(), step.scene.TileCount());
    step.sceneReady.store(true);
    progress_.Advance();
    if (step.hasDraw) pool_.Wake(step.shadeWorkers);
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

void Renderer::ReturnBins(Step& step) {
    std::lock_guard lock(binsMutex_);
    for (uint32_t slice = 0; slice < step.slices; ++slice)
        for (Bins*& bins : step.sliceStates[slice].taken)
            if (bins != nullptr) {
                spareBins_.push_back(bins);
                bins = nullptr;
            }
    step.bins.clear();
}

void Renderer::TaskDrawn(Step& step, uint64_t seq, const TileTask& task) {
    step.tileFence.Drawn(task);
    if (step.tasksDone.fetch_add(1) + 1 == step.scene.Tasks().size()) TasksDrawn(step, seq);
}

// Whoever comes second of the last task drawn and the step before passing its fence passes
// this step's.
void Renderer::TasksDrawn(Step& step, uint64_t seq) {
    step.tasksDrawn.store(true);
    if (done_.load() == seq && !step.passed.exchange(true)) Passed(seq);
}

void Renderer::Passed(uint64_t seq) {
    done_.store(seq + 1);
    progress_.Advance();
    // The next step may have drawn its tasks already, tile by tile.
    Step& next = ring_[(seq + 1) % kRing];
    if (next.seq.load() == seq + 1 && next.tasksDrawn.load() && !next.passed.exchange(true)) Passed(seq + 1);
}

void Renderer::WaitForFence(uint64_t seq, const std::function<bool()>& enough) {
    progress_.WaitUntil([&] { return done_.load() >= seq || (enough && enough()); });
}

void Renderer::WaitForTile(const Step& before, uint64_t seq, int32_t tile) {
    auto open = [&] { return done_.load() >= seq || before.tileFence.Open(tile); };
    for (int n = 0; n < 2000 && !open(); ++n) SpinPause();
    while (!open()) Backoff();
}

bool Renderer::FollowsTiles(const Step& before, const Step& after) {
    if (before.scene.TilesX() != after.scene.TilesX() || before.scene.TilesY() != after.scene.TilesY()) return false;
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
    return TileByTile(writesBefore_, writesAfter_);
}

void Renderer::ReclaimDrawData() {
    for (Step& step : ring_) {
        uint64_t seq = step.seq.load();
        if (step.hasDraw && !step.drawReturned && seq < done_.load() && step.users.load() == 0) {
            spare_.push_back(step.draw);
            step.drawReturned = true;
            ReturnBins(step);
        }
    }
}

}  // namespace host::raster
