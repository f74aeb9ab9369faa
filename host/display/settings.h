// The display's host settings (see host/settings/settings.h for the table and the parser).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/settings/settings.h"

namespace host::display {

using settings::Mode;
using settings::ParseMode;
using settings::ParseSize;
using settings::Size;

// QUORVEX_DESKTOP: the desktop size, when set and valid.
std::optional<Size> DesktopSetting();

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
