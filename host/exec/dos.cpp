// The DOS interface: processes as threads, and files opened case-insensitively.
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/exec/faults_state.h"
#include "host/exec/paths.h"
#include "host/exec/tag_list.h"
#include "host/exec/tasks.h"
#include "platform/dos.h"

// Holds only what the process was created with; nothing here follows the thread, so a handle does
// not tell whether the process still runs.
struct Process {
    std::string name;
    int priority;
};

namespace host {
namespace {

// Handles stay valid for the whole run, as the platform's do.
std::mutex processesLock;
std::vector<std::unique_ptr<Process>>& Processes() {
    static std::vector<std::unique_ptr<Process>> all;
    return all;
}

// Starts a detached thread and returns its record. When a tag is repeated, the last one wins.
Process* CreateNewProcTags(const TagItem* tags) {
    void (*entry)() = nullptr;
    std::string name = "process";
    int priority = 0;
    for (const TagItem& tag : TagList(tags)) {
        if (tag.ti_Tag == NP_Entry) entry = reinterpret_cast<void (*)()>(tag.ti_Data);
        if (tag.ti_Tag == NP_Name && tag.ti_Data) name = reinterpret_cast<const char*>(tag.ti_Data);
        // Read as signed, so a priority of -1 comes back as -1.
        if (tag.ti_Tag == NP_Priority) priority = static_cast<int>(static_cast<intptr_t>(tag.ti_Data));
    }
    // A missing entry is tested first, so such a call uses up no counted fault.
    if (!entry || faults::ShouldFail(faults::Kind::Process, name.c_str())) return nullptr;
    auto process = std::make_unique<Process>(Process{name, priority});
    try {
        // The values are captured by copy because the thread may outlive this call and the
        // caller's tags. BecomeProcess runs on the new thread, since it fills in that thread's own
        // Task.
        std::thread([entry, name, priority] {
            BecomeProcess(name, priority);
            entry();
        }).detach();
    } catch (const std::system_error&) {
        // The thread could not be started; the record is freed here and never reaches the list.
        return nullptr;
    }
    std::lock_guard guard(processesLock);
    Processes().push_back(std::move(process));
    return Processes().back().get();
}

DOSIFace dosInterface = {{nullptr, 1}, CreateNewProcTags, OpenCaseless};

}  // namespace
}  // namespace host

DOSIFace* IDOS = &host::dosInterface;
