// The screen-mode requester: a small window listing the modes, driven by keyboard and mouse.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/display/settings.h"

namespace host::display {

// The mode picked, or nothing when the user cancels (Esc, Cancel or the close button).
std::optional<Mode> AskForMode(const std::string& title, const std::vector<Mode>& modes);

}  // namespace host::display
