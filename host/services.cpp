// The libraries and devices this host provides, with their versions.
#include "host/exec/registry.h"

namespace host {

extern const DeviceOps kTimerDevice;
extern const DeviceOps kAhiDevice;
Interface* MpegaMainInterface();

const LibraryEntry kLibraries[] = {
    {"exec.library", 53, nullptr},
    {"mpega.library", 2, MpegaMainInterface},
};
const int kLibraryCount = sizeof(kLibraries) / sizeof(kLibraries[0]);

const DeviceOps* const kDevices[] = {&kTimerDevice, &kAhiDevice};
const int kDeviceCount = sizeof(kDevices) / sizeof(kDevices[0]);

}  // namespace host
