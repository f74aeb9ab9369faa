// Display mode ids: each mode the host has offered gets an id that names it for the run.
#pragma once
#include <cstdint>
#include <optional>

#include "host/display/settings.h"

namespace host::display {

uint32_t ModeIdOf(const Mode& mode);
// The mode of an id handed out by ModeIdOf, or nothing.
std::optional<Mode> ModeOfId(uint32_t id);

}  // namespace host::display
