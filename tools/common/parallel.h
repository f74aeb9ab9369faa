// Runs independent jobs on all cores. Each job writes only its own output, so the
// result does not depend on scheduling.
#pragma once

#include <functional>

void parallelFor(int count, const std::function<void(int)>& job);
