// The libraries and devices this host provides, each record from its service's own header.
#include "host/ahi/ahi_device.h"
#include "host/display/display_host.h"
#include "host/exec/registry.h"
#include "host/exec/timer_device.h"
#include "host/gl/driver_choice.h"
#include "host/mpega/mpega_library.h"

namespace host {

const LibraryEntry* const kLibraries[] = {&kExecLibrary,     &kMpegaLibrary,     &kIntuitionLibrary,
                                          &kGraphicsLibrary, &kPicasso96Library, &kChosenWarp3DLibrary};
const int kLibraryCount = sizeof(kLibraries) / sizeof(kLibraries[0]);

const DeviceOps* const kDevices[] = {&kTimerDevice, &kAhiDevice};
const int kDeviceCount = sizeof(kDevices) / sizeof(kDevices[0]);

}  // namespace host
