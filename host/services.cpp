// The libraries and devices this host provides, each record from its service's own header but
// Warp3D.library's, whose driver is chosen knowing whether the display is a real one.
#include "host/ahi/ahi_device.h"
#include "host/display/display_host.h"
#include "host/display/video.h"
#include "host/exec/registry.h"
#include "host/exec/timer_device.h"
#include "host/mpega/mpega_library.h"
#include "host/w3d/driver_choice.h"

namespace host {

namespace {

bool OnDisplay() {
    const display::Video* video = display::Video::Get();
    return video != nullptr && !video->headless();
}

// The driver is chosen when the library is first opened, which starts SDL's video.
const LibraryEntry kChosenWarp3DLibrary = {"Warp3D.library", 53,
                                           [] { return &ChosenWarp3DInterface(OnDisplay)->base; }};

}  // namespace

const LibraryEntry* const kLibraries[] = {&kExecLibrary,     &kMpegaLibrary,     &kIntuitionLibrary,
                                          &kGraphicsLibrary, &kPicasso96Library, &kChosenWarp3DLibrary};
const int kLibraryCount = sizeof(kLibraries) / sizeof(kLibraries[0]);

const DeviceOps* const kDevices[] = {&kTimerDevice, &kAhiDevice};
const int kDeviceCount = sizeof(kDevices) / sizeof(kDevices[0]);

}  // namespace host
