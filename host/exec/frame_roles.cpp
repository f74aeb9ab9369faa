/*
 * Adds up processor time by role across live and ended threads. CountThreadAs registers the
 * calling thread's clock, RoleTimesNow reads the clocks of live threads on top of the ended
 * totals, and a thread-local object moves a thread's total over as it exits. One mutex guards the
 * registry throughout.
 */
#include "host/exec/frame_roles.h"

#include <pthread.h>
#include <time.h>

#include <mutex>
#include <vector>

namespace host {

namespace {

struct Counted {
    FrameRole role;
    clockid_t clock;
    pthread_t thread;
};

struct Registry {
    std::mutex mutex;
    std::vector<Counted> alive;
    RoleTimes ended;
};

// Never destroyed: threads may end after static destructors have run.
Registry& Roles() {
    static Registry* registry = new Registry;
    return *registry;
}

double Seconds(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return 0;
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double& Of(RoleTimes& times, FrameRole role) {
    return role == FrameRole::Main ? times.main : role == FrameRole::Worker ? times.worker : times.presenter;
}

// Moves the thread's time to the ended ones as it goes.
struct Membership {
    bool counted = false;
    ~Membership() {
        if (!counted) return;
        const double spent = Seconds(CLOCK_THREAD_CPUTIME_ID);
        Registry& registry = Roles();
        // Total and entry change under one lock, so that a reader counts the thread once and does
        // not read its clock after it has ended.
        std::lock_guard guard(registry.mutex);
        for (auto at = registry.alive.begin(); at != registry.alive.end(); ++at)
            if (pthread_equal(at->thread, pthread_self())) {
                Of(registry.ended, at->role) += spent;
                registry.alive.erase(at);
                break;
            }
    }
};

thread_local Membership membership;

}  // namespace

void CountThreadAs(FrameRole role) {
    // The first role sticks: a later call with another role changes nothing.
    if (membership.counted) return;
    clockid_t clock;
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0) return;
    Registry& registry = Roles();
    std::lock_guard guard(registry.mutex);
    registry.alive.push_back({role, clock, pthread_self()});
    // Kept with the ended totals, which RoleTimesNow copies, and not lowered when a worker ends.
    if (role == FrameRole::Worker) ++registry.ended.workerThreads;
    membership.counted = true;
}

RoleTimes RoleTimesNow() {
    Registry& registry = Roles();
    std::lock_guard guard(registry.mutex);
    RoleTimes times = registry.ended;
    for (const Counted& counted : registry.alive) Of(times, counted.role) += Seconds(counted.clock);
    return times;
}

}  // namespace host
