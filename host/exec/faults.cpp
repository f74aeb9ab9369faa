/*
 * Decides which exec calls are to fail and keeps the totals of live objects. The Fail functions
 * store their rules in one shared State and arm it; ShouldFail and ShouldFailAllocation consult
 * the rules, or return at once while nothing is armed. The totals are separate atomics, changed by
 * Count and read by Live, so Reset drops the rules but leaves the totals as they are.
 */
#include <strings.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "host/exec/faults_state.h"

namespace host::faults {
namespace {

struct CaselessLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

struct State {
    std::mutex lock;
    std::map<Kind, std::set<std::string, CaselessLess>> named;
    std::map<Kind, std::vector<int>> countdowns;  // calls still to pass before each fault
    std::set<size_t> sizes;
    std::atomic<bool> armed{false};               // fast path: nothing injected
};

State& Injected() {
    static State s;
    return s;
}

// Indexed by Kind, one slot for each of its seven values; a new Kind needs a larger array.
std::atomic<int> live[7];

}  // namespace

void FailNamed(Kind kind, const std::string& name) {
    State& s = Injected();
    std::lock_guard guard(s.lock);
    s.named[kind].insert(name);
    s.armed = true;
}

// With n = 2, two calls pass and the third fails. Entries run down side by side, so adding 0 and 1
// makes the next two calls fail.
void FailNth(Kind kind, int n) {
    State& s = Injected();
    std::lock_guard guard(s.lock);
    s.countdowns[kind].push_back(n);
    s.armed = true;
}

void FailAllocationOfSize(size_t size) {
    State& s = Injected();
    std::lock_guard guard(s.lock);
    s.sizes.insert(size);
    s.armed = true;
}

void Reset() {
    State& s = Injected();
    std::lock_guard guard(s.lock);
    s.named.clear();
    s.countdowns.clear();
    s.sizes.clear();
    s.armed = false;
}

bool ShouldFail(Kind kind, const char* name) {
    State& s = Injected();
    if (!s.armed) return false;
    std::lock_guard guard(s.lock);
    // A match by name returns before the countdowns, so it does not use up a step of them.
    if (name && s.named[kind].count(name)) return true;
    bool fail = false;
    for (int& remaining : s.countdowns[kind]) {
        if (remaining == 0) fail = true;
        --remaining;  // spent faults go negative and never fire again
    }
    return fail;
}

bool ShouldFailAllocation(size_t size) {
    State& s = Injected();
    if (!s.armed) return false;
    {
        // The lock is released before ShouldFail takes it again, as a std::mutex cannot be locked
        // twice by one thread.
        std::lock_guard guard(s.lock);
        if (s.sizes.count(size)) return true;
    }
    return ShouldFail(Kind::Allocation, nullptr);
}

void Count(Kind kind, int delta) { live[static_cast<int>(kind)] += delta; }

Census Live() {
    Census c;
    c.libraries = live[static_cast<int>(Kind::Library)];
    c.interfaces = live[static_cast<int>(Kind::Interface)];
    c.devices = live[static_cast<int>(Kind::Device)];
    c.ports = live[static_cast<int>(Kind::Port)];
    c.ioRequests = live[static_cast<int>(Kind::IORequest)];
    c.allocations = live[static_cast<int>(Kind::Allocation)];
    return c;
}

}  // namespace host::faults
