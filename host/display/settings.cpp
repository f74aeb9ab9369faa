/*
 * Gives each display setting its variable name and, where needed, its fallback, leaving the
 * reading to the settings helpers.
 */
#include "host/display/settings.h"

namespace host::display {

std::optional<Size> DesktopSetting() { return settings::SizeValue("QUORVEX_DESKTOP"); }

ModeAnswer ModeAnswerSetting() {
    std::string word;
    auto mode = settings::ModeValue("QUORVEX_MODE", &word);
    // Tested before the mode: "cancel" is no mode, so the next line would turn it into an answer
    // not given.
    if (word == "cancel") return {true, true, {}};
    if (!mode) return {};
    return {true, false, *mode};
}

std::vector<Mode> ModesSetting() { return settings::ModesValue("QUORVEX_MODES"); }

std::optional<std::string> CaptureDirSetting() { return settings::Text("QUORVEX_CAPTURE_DIR"); }

double CaptureIntervalSetting() { return settings::Seconds("QUORVEX_CAPTURE_INTERVAL").value_or(1.0); }

bool FrameSharesSetting() { return settings::Choice("QUORVEX_FRAME_SHARES") == "1"; }

}  // namespace host::display
