// The viewer's --video: the model turning once about its vertical axis over the video's length,
// before the demo's flickering light, into a video file.
#pragma once
#include <string>

struct Object;
struct Orbit;

// Draws into the open workspace from `start` (its pitch and distance; the yaw turns from it), whose drawing size must be width x height. Its last line, the
// video's or why there is none, is held until the program ends (HoldLastLine); on failure no
// file is left under `path`.
bool RecordTurntable(Object& object, float scale, const Orbit& start, const std::string& path, int width, int height, double seconds);
