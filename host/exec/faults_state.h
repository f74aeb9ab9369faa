// What exec asks of the fault injector and the census.
#pragma once
#include "host/exec/faults.h"

namespace host::faults {

// True when this call is to fail: by name (libraries, interfaces, devices, processes) or by count.
bool ShouldFail(Kind kind, const char* name);
bool ShouldFailAllocation(size_t size);
void Count(Kind kind, int delta);

}  // namespace host::faults
