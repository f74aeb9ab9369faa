#include "host/gl/software_only.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host::gl {

namespace {

// Mesa's reading of a yes-or-no setting.
bool SetTrue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return false;
    for (const char* no : {"0", "n", "no", "f", "false"})
        if (strcasecmp(value, no) == 0) return false;
    return true;
}

bool Openable(const std::filesystem::path& device) {
    const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// A GPU this process may draw with: a DRM node (render or primary), or NVIDIA's own device.
bool GpuDevice() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if ((name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) && Openable(entry.path())) return true;
    }
    return Openable("/dev/nvidiactl");
}

// Direct rendering on an X server goes through DRI3 or DRI2 (Mesa's drivers) or NV-GLX
// (NVIDIA's); without them, or without GLX, the client draws in software or not at all
// (indirect GLX stops short of what the driver needs).
bool XServerDrawsInSoftwareOnly() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    int code, event, error;
    auto has = [&](const char* name) { return XQueryExtension(display, name, &code, &event, &error) != 0; };
    const bool softwareOnly = !has("GLX") || !(has("DRI3") || has("DRI2") || has("NV-GLX"));
    XCloseDisplay(display);
    return softwareOnly;
}

}  // namespace

bool OpenGlIsSoftwareOnly(bool onDisplay, const char* videoDriver) {
    if (SetTrue("LIBGL_ALWAYS_SOFTWARE")) return true;
    if (!GpuDevice()) return true;
    return onDisplay && videoDriver != nullptr && std::strcmp(videoDriver, "x11") == 0 && XServerDrawsInSoftwareOnly();
}

}  // namespace host::gl
