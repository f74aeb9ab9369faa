// The viewer's scene: one model centred and scaled to the demo's framing, turning at the
// demo's speed before the demo's flickering light at the eye.
#pragma once
#include <cstdint>

struct Object;

// Moves the model's vertices so its box is centred on the origin; returns the scale that
// gives it the demo model's size on screen, or 0 when it has nothing to draw.
float FrameModel(Object& object);
// One frame at `microseconds` since the start: show the last one, clear, draw.
void DrawScene(Object& object, float scale, int32_t microseconds);
