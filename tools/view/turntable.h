// The viewer's --video: the model turning once about its vertical axis over the video's length,
// before the demo's flickering light, into a video file.
#pragma once
#include <string>

struct Object;

// Draws into the open workspace, whose drawing size must be width x height. False after one
// line on standard error, with no file left under `path`.
bool RecordTurntable(Object& object, float scale, const std::string& path, int width, int height, double seconds);
