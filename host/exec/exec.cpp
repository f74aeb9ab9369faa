// The exec interface: libraries and interfaces, memory, system objects, devices and I/O.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "host/exec/faults_state.h"
#include "host/exec/ports.h"
#include "host/exec/registry.h"
#include "host/exec/tag_list.h"
#include "host/exec/tasks.h"

namespace host {
namespace {

using faults::Kind;

// One base record per library or device of the tables; Library comes first so a pointer
// to it is a pointer to the whole record.
struct HostLibrary {
    Library library;
    Interface* (*mainInterface)();
};
// Device starts with its Library, so a device base can be handed out as a plain Library pointer;
// DeviceOf finds the way back.
struct HostDevice {
    Device device;
    const DeviceOps* ops;
};

// Built once, on the first call, and never freed, so the base pointers given to callers stay valid
// for the rest of the run.
HostLibrary* LibraryBases() {
    static HostLibrary* bases = [] {
        auto* b = new HostLibrary[kLibraryCount];
        for (int i = 0; i < kLibraryCount; ++i) {
            b[i] = {{kLibraries[i]->name, kLibraries[i]->version}, kLibraries[i]->mainInterface};
        }
        return b;
    }();
    return bases;
}

HostDevice* DeviceBases() {
    static HostDevice* bases = [] {
        auto* b = new HostDevice[kDeviceCount];
        for (int i = 0; i < kDeviceCount; ++i) {
            b[i] = {{{kDevices[i]->name, kDevices[i]->version}}, kDevices[i]};
        }
        return b;
    }();
    return bases;
}

// Tells a device base from a library base by address, comparing it with each device record. Null
// means that the base is not a device's.
HostDevice* DeviceOf(Library* base) {
    HostDevice* devices = DeviceBases();
    for (int i = 0; i < kDeviceCount; ++i) {
        if (base == &devices[i].device.dd_Library) return &devices[i];
    }
    return nullptr;
}

// The fault check comes before the search, so a counted fault is used up even by a name that is
// not in the table. A record of version 53 satisfies a request for 50 but not one for 54. Every
// successful open returns the same shared base and adds one to the census.
Library* OpenLibrary(const char* name, uint32_t version) {
    if (!name || faults::ShouldFail(Kind::Library, name)) return nullptr;
    HostLibrary* bases = LibraryBases();
    for (int i = 0; i < kLibraryCount; ++i) {
        if (strcasecmp(bases[i].library.lib_Name, name) == 0) {
            if (bases[i].library.lib_Version < version) return nullptr;
            faults::Count(Kind::Library, +1);
            return &bases[i].library;
        }
    }
    return nullptr;
}

// Bases are shared and permanent, so closing only lowers the count.
void CloseLibrary(Library* library) {
    if (library) faults::Count(Kind::Library, -1);
}

// Hands out version 1 of the "main" interface and nothing else. A record without a mainInterface,
// such as kExecLibrary, yields null and leaves the census unchanged.
Interface* GetInterface(Library* library, const char* name, uint32_t version, const TagItem*) {
    if (!library || !name || std::strcmp(name, "main") != 0 || version > 1) return nullptr;
    if (faults::ShouldFail(Kind::Interface, library->lib_Name)) return nullptr;
    Interface* (*make)() = nullptr;
    // The kind of base must be settled before the cast below: a device base read as a HostLibrary
    // would give a wrong function pointer.
    if (HostDevice* device = DeviceOf(library)) {
        make = device->ops->mainInterface;
    } else {
        make = reinterpret_cast<HostLibrary*>(library)->mainInterface;
    }
    Interface* iface = make ? make() : nullptr;
    if (!iface) return nullptr;
    // The interface is tied to the base it was requested from, whichever service made it.
    iface->Data_LibBase = library;
    iface->Data_Version = 1;
    faults::Count(Kind::Interface, +1);
    return iface;
}

void DropInterface(Interface* iface) {
    if (iface) faults::Count(Kind::Interface, -1);
}

void* AllocVec(size_t size, uint32_t attributes) {
    if (faults::ShouldFailAllocation(size)) return nullptr;
    // An empty request still gets one byte, because malloc(0) may return null and callers would
    // take that for a failure.
    size_t bytes = size ? size : 1;
    void* memory = (attributes & MEMF_CLEAR) ? std::calloc(1, bytes) : std::malloc(bytes);
    if (memory) faults::Count(Kind::Allocation, +1);
    return memory;
}

void FreeVec(void* memory) {
    // Null is left out of the count, as a failed AllocVec never entered it.
    if (!memory) return;
    std::free(memory);
    faults::Count(Kind::Allocation, -1);
}

// memmove rather than memcpy, so overlapping ranges are copied correctly.
void CopyMem(const void* source, void* destination, size_t size) { std::memmove(destination, source, size); }

// Makes a zeroed request of the caller's size, which may exceed IORequest for a device's longer
// form but may not be smaller. Zeroing leaves io_Device null, which SendIO and CloseDevice read as
// "not open".
IORequest* CreateIORequest(MsgPort* replyPort, uint32_t size) {
    if (!replyPort || size < sizeof(IORequest) || faults::ShouldFail(Kind::IORequest, nullptr)) return nullptr;
    auto* request = static_cast<IORequest*>(std::calloc(1, size));
    if (!request) return nullptr;
    request->io_Message.mn_ReplyPort = replyPort;
    request->io_Message.mn_Length = size;
    faults::Count(Kind::IORequest, +1);
    return request;
}

void DeleteIORequest(IORequest* request) {
    if (!request) return;
    std::free(request);
    faults::Count(Kind::IORequest, -1);
}

// Ports take no tags. For a request the size defaults to IOStdReq, while the reply port has no
// default: without ASOIOR_ReplyPort, CreateIORequest returns null.
void* AllocSysObjectTags(uint32_t type, const TagItem* tags) {
    if (type == ASOT_PORT) return CreateMsgPort();
    if (type != ASOT_IOREQUEST) return nullptr;
    MsgPort* replyPort = nullptr;
    uint32_t size = sizeof(IOStdReq);
    for (const TagItem& tag : TagList(tags)) {
        if (tag.ti_Tag == ASOIOR_ReplyPort) replyPort = reinterpret_cast<MsgPort*>(tag.ti_Data);
        if (tag.ti_Tag == ASOIOR_Size) size = static_cast<uint32_t>(tag.ti_Data);
    }
    return CreateIORequest(replyPort, size);
}

void FreeSysObject(uint32_t type, void* object) {
    if (type == ASOT_PORT) DeleteMsgPort(static_cast<MsgPort*>(object));
    if (type == ASOT_IOREQUEST) DeleteIORequest(static_cast<IORequest*>(object));
}

int8_t OpenDevice(const char* name, uint32_t unit, IORequest* request, uint32_t flags) {
    if (!request) return IOERR_OPENFAIL;
    // Set before any lookup, so a caller that reads io_Error instead of the result also sees the
    // failure when no device matches.
    request->io_Error = IOERR_OPENFAIL;
    if (!name || faults::ShouldFail(Kind::Device, name)) return IOERR_OPENFAIL;
    HostDevice* devices = DeviceBases();
    for (int i = 0; i < kDeviceCount; ++i) {
        if (strcasecmp(devices[i].ops->name, name) != 0) continue;
        request->io_Device = &devices[i].device;
        int8_t error = devices[i].ops->open(request, unit, flags);
        request->io_Error = error;
        if (error != 0) {
            // Cleared after a refused open, so that a later CloseDevice does nothing and the
            // census stays balanced.
            request->io_Device = nullptr;
            return error;
        }
        faults::Count(Kind::Device, +1);
        return 0;
    }
    return IOERR_OPENFAIL;
}

// Clearing io_Device at the end makes a second close of the same request harmless: it returns at
// the first test and the count drops only once.
void CloseDevice(IORequest* request) {
    if (!request || !request->io_Device) return;
    DeviceOf(&request->io_Device->dd_Library)->ops->close(request);
    request->io_Device = nullptr;
    request->io_Unit = nullptr;
    faults::Count(Kind::Device, -1);
}

// Starts a request and returns without waiting for its result. The type must be set before
// beginIO, since a device may finish the request inside that call; marking it afterwards would
// overwrite NT_REPLYMSG and leave WaitIO blocked.
void SendIO(IORequest* request) {
    request->io_Error = 0;
    request->io_Message.mn_Node.ln_Type = NT_MESSAGE;  // out until the device replies it
    HostDevice* device = request->io_Device ? DeviceOf(&request->io_Device->dd_Library) : nullptr;
    if (!device) {
        // With no open device the request still completes through its reply port, so a following
        // WaitIO returns IOERR_NOCMD instead of blocking.
        request->io_Error = IOERR_NOCMD;
        CompleteIO(request);
        return;
    }
    device->ops->beginIO(request);
}

// The error is read only after the reply, when the device has finished with the request. The
// request is also out of its reply port by then, ready to be sent again.
int8_t WaitIO(IORequest* request) {
    WaitReplied(&request->io_Message);
    return request->io_Error;
}

// Acts only on a request that is still out. It does not wait for the finish, so the caller still
// needs WaitIO before reusing or freeing the request.
void AbortIO(IORequest* request) {
    if (request->io_Message.mn_Node.ln_Type != NT_MESSAGE || !request->io_Device) return;
    DeviceOf(&request->io_Device->dd_Library)->ops->abortIO(request);
}

// The name is ignored: the result is the calling thread's own task.
Task* FindTask(const char*) { return CurrentTask(); }

// Filled by position, so the order here must match the members of ExecIFace.
ExecIFace execInterface = {
    {nullptr, 1},
    OpenLibrary,   CloseLibrary,      GetInterface,  DropInterface,     AllocSysObjectTags, FreeSysObject,
    CreateMsgPort, DeleteMsgPort,     CreateIORequest, DeleteIORequest, OpenDevice,         CloseDevice,
    SendIO,        WaitIO,            AbortIO,       GetMsg,            PutMsg,             ReplyMsg,
    WaitPort,      Wait,              FindTask,      AllocVec,          FreeVec,            CopyMem,
};

}  // namespace

extern const LibraryEntry kExecLibrary = {"exec.library", 53, nullptr};

// ReplyMsg marks the request as replied and wakes the task that owns the reply port.
void CompleteIO(IORequest* request) { ReplyMsg(&request->io_Message); }

}  // namespace host

// Provided by the program's start-up on the platform: here, before main runs.
ExecIFace* IExec = &host::execInterface;
