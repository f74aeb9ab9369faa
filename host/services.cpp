// The libraries and devices this host provides, with their versions.
#include "host/exec/registry.h"

namespace host {

extern const DeviceOps kTimerDevice;

const LibraryEntry kLibraries[] = {
    {"exec.library", 53, nullptr},
};
const int kLibraryCount = sizeof(kLibraries) / sizeof(kLibraries[0]);

const DeviceOps* const kDevices[] = {&kTimerDevice};
const int kDeviceCount = sizeof(kDevices) / sizeof(kDevices[0]);

}  // namespace host
