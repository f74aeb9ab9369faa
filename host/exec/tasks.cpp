#include "host/exec/tasks.h"

#include <memory>

namespace host {

Task* CurrentTask() {
    thread_local std::unique_ptr<Task> task = std::make_unique<Task>();
    return task.get();
}

void Signal(Task* task, uint32_t signals) {
    std::lock_guard guard(task->lock);  // held while notifying: the task may end once signalled
    task->receivedSignals |= signals;
    task->wake.notify_all();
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
