// What the viewer needs of its desktop window beyond the platform's services: a title that
// names what is under the pointer, and the mouse wheel.
#pragma once
#include <string>

struct Window;

// Starts counting wheel steps; ends with StopWheel before the display closes.
void WatchWheel();
void StopWheel();
// Steps since the last call, away from the user positive.
int TakeWheelSteps();
// Sets the title of the desktop window that `window` is (nothing on a screen of its own).
void SetTitle(const Window* window, const std::string& title);
