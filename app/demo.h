// The demo application: start-up, the frame loop and the one clean-up path.
#pragma once
#include <cstdint>

struct Object;
struct Particle;

extern Object* object[128];
extern Particle* particle;
extern uint8_t running;
extern int32_t elapsedTime;
extern int32_t framecount;
extern float ft;

int QuorvexMain(int argc, char** argv);
void panic(const char* message);
