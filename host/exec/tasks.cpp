#include "host/exec/tasks.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace host {
namespace {

// A raised priority is a real-time round-robin level (the lowest ones: above every normal
// thread, below the system's own audio and interrupt threads), or failing that a raised nice;
// a lowered one a raised nice value, which is always allowed.
void Schedule(const std::string& name, int priority) {
    if (priority < 0) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(19, -5 * priority));
        return;
    }
    sched_param realTime{};
    realTime.sched_priority = std::clamp(priority, sched_get_priority_min(SCHED_RR), sched_get_priority_max(SCHED_RR));
    int refused = pthread_setschedparam(pthread_self(), SCHED_RR, &realTime);
    if (refused == 0) return;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::max(-20, -5 * priority)) == 0) return;
    std::fprintf(stderr, "exec: process \"%s\" runs at normal priority: raising it was refused (%s)\n",
                 name.c_str(), std::strerror(refused));
}

}  // namespace

Task* CurrentTask() {
    thread_local std::unique_ptr<Task> task = std::make_unique<Task>();
    return task.get();
}

void BecomeProcess(const std::string& name, int priority) {
    Task* self = CurrentTask();
    self->name = name;
    self->priority = priority;
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    if (priority != 0) Schedule(name, priority);
}

uint32_t WaitSignals(uint32_t mask) {
    Task* task = CurrentTask();
    std::unique_lock guard(task->lock);
    task->wake.wait(guard, [&] { return (task->receivedSignals & mask) != 0; });
    uint32_t received = task->receivedSignals & mask;
    task->receivedSignals &= ~received;
    return received;
}

int AllocSignal(Task* task) {
    std::lock_guard guard(task->lock);
    for (int bit = 16; bit < 32; ++bit) {
        if (!(task->allocatedSignals & (1u << bit))) {
            task->allocatedSignals |= 1u << bit;
            task->receivedSignals &= ~(1u << bit);
            return bit;
        }
    }
    return -1;
}

void FreeSignal(Task* task, int bit) {
    std::lock_guard guard(task->lock);
    task->allocatedSignals &= ~(1u << bit);
}

}  // namespace host
