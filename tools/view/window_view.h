// The viewer in a desktop window: the model turning as in the demo until the user drags it,
// the wheel to bring it nearer, R to reset the camera, W for its edges, a line with the frame
// rate and the triangles, the title naming the Sub under the pointer, another file dropped on
// the window opened in its place, Esc to end. An import runs beside the window, its steps in
// the title. Frames follow the display's refresh unless options.vsync is off.
#pragma once
#include "tools/view/options.h"

// Over the workspace's window; the exit status: 1 when the first model cannot be shown.
int ShowInWindow(const ViewOptions& options);
