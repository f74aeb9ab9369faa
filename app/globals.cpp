// The demo's program-wide state.
#include "app/demo.h"

// Everything starts empty or zero except running, whose 1 lets RunFrames enter its loop.
Object* object[128] = {};
Particle* particle = nullptr;
uint8_t running = 1;
int32_t elapsedTime = 0;
int32_t framecount = 0;
float ft = 0.0f;
timeval launch{}, start{}, stop{};
IntuiMessage* inputMessage = nullptr;
