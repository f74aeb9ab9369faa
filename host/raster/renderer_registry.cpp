/*
 * Keeps one process-wide list of renderer pointers, which it does not own, behind a mutex, and
 * passes a wait request on to every renderer in the list.
 */
#include "host/raster/renderer_registry.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "host/raster/renderer.h"

namespace host::raster {

namespace {

std::mutex registryMutex;
std::vector<Renderer*>& Renderers() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

}  // namespace

void RegisterRenderer(Renderer* renderer) {
    std::lock_guard lock(registryMutex);
    Renderers().push_back(renderer);
}

void UnregisterRenderer(Renderer* renderer) {
    std::lock_guard lock(registryMutex);
    std::erase(Renderers(), renderer);
}

// The lock is held through all the waits, so no renderer can leave the list while it is being
// waited for.
void FinishWritesOfAll(const BitMap* bitmap) {
    std::lock_guard lock(registryMutex);
    for (Renderer* renderer : Renderers()) renderer->FinishWritesTo(bitmap);
}

void FinishAll() {
    std::lock_guard lock(registryMutex);
    for (Renderer* renderer : Renderers()) renderer->Quiesce();
}

}  // namespace host::raster
