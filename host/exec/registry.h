// The libraries and devices the host provides, and the calls a device implements.
#pragma once
#include <cstdint>
#include "platform/exec.h"

namespace host {

struct LibraryEntry {
    const char* name;  // matched without regard to case
    uint32_t version;
    Interface* (*mainInterface)();
};

struct DeviceOps {
    const char* name;
    uint32_t version;
    // Returns 0 when opened; exec has already set io_Device.
    int8_t (*open)(IORequest* request, uint32_t unit, uint32_t flags);
    void (*close)(IORequest* request);
    // Starts a request; the device finishes it, now or later, with CompleteIO.
    void (*beginIO)(IORequest* request);
    // Asks for an early finish; the device still finishes it with CompleteIO.
    void (*abortIO)(IORequest* request);
    Interface* (*mainInterface)();  // may be null
};

// exec.library itself: it has no interface to get, IExec is there before main.
extern const LibraryEntry kExecLibrary;

// The tables of host/services.cpp: each service's record, from the service's own header.
extern const LibraryEntry* const kLibraries[];
extern const int kLibraryCount;
extern const DeviceOps* const kDevices[];
extern const int kDeviceCount;

// Replies a finished request to its reply port, from any thread.
void CompleteIO(IORequest* request);

}  // namespace host
