// The viewer's scene: one model centred and scaled to the demo's framing before the demo's
// flickering light at the eye, seen from where the user has turned and moved it.
#pragma once
#include <cstdint>
#include <string>

struct Object;

// The radius FrameModel gives the model's bounding sphere on screen, in the view's units.
inline constexpr float kFramedRadius = 15.0f;

// The model's turn about its vertical axis and tilt, and its distance from the eye.
struct Orbit {
    float yaw = 0.0f, pitch = 0.0f;
    float distance = 2.0f * kFramedRadius;  // the demo's
};

// Moves the model's vertices so its box is centred on the origin; returns the scale that
// gives it the demo model's size on screen, or 0 when it has nothing to draw.
float FrameModel(Object& object);
// One frame with the light at `microseconds` since the start: show the last one, clear, draw.
void DrawScene(Object& object, float scale, const Orbit& orbit, int32_t microseconds);
// A frame of the clear colour alone, while there is no model to show yet.
void ShowEmptyFrame();
// The Sub whose box the mouse ray meets first on its way out, or -1: what is under the pointer.
int SubUnderPointer(const Object& object, float scale, const Orbit& orbit);
// "sub N: material" for the title, the material's name without its library's.
std::string SubLabel(const Object& object, int sub);
