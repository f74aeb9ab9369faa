// Tasks: one record per thread, holding its signals under a mutex and condition variable.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include "platform/exec.h"

struct Task {
    std::mutex lock;
    std::condition_variable wake;
    uint32_t allocatedSignals = 0xffff;  // the low 16 are reserved, as on the platform
    uint32_t receivedSignals = 0;
    std::string name;
    int priority = 0;
};

namespace host {

Task* CurrentTask();
// Makes the calling thread a process of this name and priority: the system thread carries
// the name (its first 15 characters) and is scheduled as the priority asks, as far as the
// system allows, with one line on standard error where raising it is refused.
void BecomeProcess(const std::string& name, int priority);
// Blocks until one of the signals arrives; returns and clears those that did.
uint32_t WaitSignals(uint32_t mask);
int AllocSignal(Task* task);
void FreeSignal(Task* task, int bit);

}  // namespace host
