// What a tool needs of its desktop window beyond the platform's services (the viewer: a title
// that names what is under the pointer, and the mouse wheel).
#pragma once
#include <string>

struct Window;

namespace host::display {

// Starts counting wheel steps; ends with StopWheel before the display closes.
void WatchWheel();
void StopWheel();
// Steps since the last call, away from the user positive.
int TakeWheelSteps();
// Sets the title of the desktop window that `window` is (nothing on a screen of its own).
void SetTitle(const Window* window, const std::string& title);

}  // namespace host::display
