// ahi.device, as the exec registry lists it.
#pragma once
#include "host/exec/registry.h"

namespace host {

extern const DeviceOps kAhiDevice;

}  // namespace host
