// Input: SDL events of the display turned into IntuiMessages on the windows' user ports.
#pragma once
#include "host/display/windows.h"

namespace host::display {

// Frees the messages the program has replied, then posts what happened since the last call.
void PumpInput();
// The program was told to end (Ctrl-C, SIGTERM, a close button that means it): every window,
// open now or opened later, gets Esc.
void RequestQuit();
bool QuitRequested();
// Posts Esc to the window, as the key would.
void PostEscape(HostWindow& window);
// Frees the window's messages, queued or replied, before the window goes.
void DiscardMessages(HostWindow& window);

}  // namespace host::display
