// mpega.library, as the exec registry lists it.
#pragma once
#include "host/exec/registry.h"

namespace host {

extern const LibraryEntry kMpegaLibrary;

}  // namespace host
