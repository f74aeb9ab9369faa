// Host settings of the rasterizer service, whichever driver draws, read from QUORVEX_
// environment variables.
#pragma once
#include <cstdint>

namespace host::w3d {

// What query 0x6f answers: 1, or 4096 when QUORVEX_DXT1_QUERY=4096.
uint32_t Dxt1QueryAnswer();

}  // namespace host::w3d
