#include "host/w3d/settings.h"

#include <cstdlib>

namespace host::w3d {

unsigned long PositiveSetting(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || text[0] == '-') return 0;
    return value;
}

uint32_t Dxt1QueryAnswer() { return PositiveSetting("QUORVEX_DXT1_QUERY") == 4096 ? 4096 : 1; }

}  // namespace host::w3d
