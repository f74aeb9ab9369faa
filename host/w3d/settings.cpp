/*
 * Compares the setting's exact text, so anything else yields 1.
 */
#include "host/w3d/settings.h"

#include "host/settings/settings.h"

namespace host::w3d {

uint32_t Dxt1QueryAnswer() { return settings::Choice("QUORVEX_DXT1_QUERY") == "4096" ? 4096 : 1; }

}  // namespace host::w3d
