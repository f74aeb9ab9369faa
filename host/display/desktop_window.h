// What the viewer needs of its desktop window beyond the platform's services: a title that
// names what is under the pointer, the mouse wheel, files dropped on it, the display's refresh
// and a line of text over the picture.
#pragma once
#include <string>

struct BitMap;
struct Window;

namespace host::display {

// Starts watching the wheel and dropped files; ends with StopWatching before the display closes.
void WatchWindow();
void StopWatching();
// Steps since the last call, away from the user positive.
int TakeWheelSteps();
// The last file dropped on the window since the last call, or empty.
std::string TakeDroppedFile();
// Sets the title of the desktop window that `window` is (nothing on a screen of its own).
void SetTitle(const Window* window, const std::string& title);
// Frames a second of the display the window is on, 60 when it does not say.
int RefreshRate(const Window* window);
// Writes text in the host's small font, white on a dark band, at the bitmap's top left, once
// the drawing queued into it has landed.
void WriteLine(BitMap* bitmap, const std::string& text);

}  // namespace host::display
