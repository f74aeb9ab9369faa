// Host settings of the display, read from QUORVEX_ environment variables.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace host::display {

struct Size {
    int width = 0;
    int height = 0;
};

struct Mode {
    int width = 0;
    int height = 0;
    int depth = 0;
    bool operator==(const Mode&) const = default;
};

// "WxH" with both sides positive, or nothing.
std::optional<Size> ParseSize(const std::string& text);
// "WxHxD" with positive sides and a depth of 8 to 32, or nothing.
std::optional<Mode> ParseMode(const std::string& text);

// QUORVEX_DESKTOP: the desktop size, when set and valid.
std::optional<Size> DesktopSetting();
// QUORVEX_VIDEO_DRIVER: an SDL video driver to use, or empty.
std::string VideoDriverSetting();

// QUORVEX_MODE: the requester's answer, given without asking.
struct ModeAnswer {
    bool given = false;  // false: ask the user
    bool cancel = false;
    Mode mode;
};
ModeAnswer ModeAnswerSetting();
// QUORVEX_MODES: the modes the requester offers, comma-separated; empty when unset.
std::vector<Mode> ModesSetting();

// QUORVEX_CAPTURE_DIR: where shown frames are saved, or empty.
std::optional<std::string> CaptureDirSetting();
// QUORVEX_CAPTURE_INTERVAL: seconds between captured frames, default 1.
double CaptureIntervalSetting();

// QUORVEX_FRAME_SHARES: 1 adds a line at exit with the share of the frame that the main thread,
// the rasterizer's threads and the presenting thread each take; default 0.
bool FrameSharesSetting();

}  // namespace host::display
