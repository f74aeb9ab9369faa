// Input: SDL events of the display turned into IntuiMessages on the windows' user ports.
#pragma once
#include "host/display/windows.h"

namespace host::display {

// Frees the messages the program has replied, then posts what happened since the last call.
void PumpInput();
// Frees the window's messages, queued or replied, before the window goes.
void DiscardMessages(HostWindow& window);

}  // namespace host::display
