/*
 * Keeps a list of modes in which a mode's position is its id, counted from kFirstModeId. Modes are
 * only ever appended, so an id keeps its meaning; asking again for an equal mode finds the same
 * entry.
 */
#include "host/display/mode_ids.h"

#include <algorithm>
#include <vector>

namespace host::display {

namespace {
// Far from INVALID_ID, and recognisable in a debugger.
constexpr uint32_t kFirstModeId = 0x50001000;

std::vector<Mode>& KnownModes() {
    static std::vector<Mode> modes;
    return modes;
}
}  // namespace

uint32_t ModeIdOf(const Mode& mode) {
    std::vector<Mode>& modes = KnownModes();
    auto found = std::find(modes.begin(), modes.end(), mode);
    if (found == modes.end()) found = modes.insert(modes.end(), mode);
    // The third mode listed gets 0x50001002.
    return kFirstModeId + static_cast<uint32_t>(found - modes.begin());
}

std::optional<Mode> ModeOfId(uint32_t id) {
    const std::vector<Mode>& modes = KnownModes();
    if (id < kFirstModeId || id - kFirstModeId >= modes.size()) return std::nullopt;
    return modes[id - kFirstModeId];
}

}  // namespace host::display
