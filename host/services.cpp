// The libraries and devices this host provides, with their versions.
#include "host/display/display_host.h"
#include "host/exec/registry.h"
#include "host/raster/warp3d_host.h"

namespace host {

extern const DeviceOps kTimerDevice;
extern const DeviceOps kAhiDevice;
Interface* MpegaMainInterface();

namespace {
Interface* IntuitionMain() { return &HostIntuitionInterface()->base; }
Interface* GraphicsMain() { return &HostGraphicsInterface()->base; }
Interface* P96Main() { return &HostP96Interface()->base; }
Interface* Warp3DMain() { return &HostWarp3DInterface()->base; }
}  // namespace

const LibraryEntry kLibraries[] = {
    {"exec.library", 53, nullptr},
    {"mpega.library", 2, MpegaMainInterface},
    {"intuition.library", 54, IntuitionMain},
    {"graphics.library", 54, GraphicsMain},
    {"Picasso96API.library", 2, P96Main},
    {"Warp3D.library", 53, Warp3DMain},
};
const int kLibraryCount = sizeof(kLibraries) / sizeof(kLibraries[0]);

const DeviceOps* const kDevices[] = {&kTimerDevice, &kAhiDevice};
const int kDeviceCount = sizeof(kDevices) / sizeof(kDevices[0]);

}  // namespace host
