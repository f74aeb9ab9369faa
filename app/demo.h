// The demo application: start-up, the frame loop and the one clean-up path.
#pragma once
#include <sys/time.h>

#include <cstdint>

struct Object;
struct Particle;
struct IntuiMessage;

extern Object* object[128];
extern Particle* particle;
extern uint8_t running;
extern int32_t elapsedTime;
extern int32_t framecount;
extern float ft;
extern timeval launch, start, stop;
extern IntuiMessage* inputMessage;  // the input message being handled

// The wall clock the frame loop reads: gettimeofday, unless a test puts a clock of its own here.
extern void (*readClock)(timeval* now);

int QuorvexMain(int argc, char** argv);
// Light 0 as the demo sets it every frame: a black point light at the eye, flickering.
void SetFlickeringLight(int32_t microseconds);
// What the demo draws in a frame at `microseconds` since launch, into the buffer in use: the
// colour clear and depth half, then under the rasterizer's lock its light, the camera and the
// model's first part turning (nothing of a model that is null or has no first part), and
// beforeUnlock, if given, before the lock is given back.
void DrawFrame(const Object* model, int32_t microseconds, void (*beforeUnlock)() = nullptr);
void panic(const char* message);

// The parts of QuorvexMain: reading the launch time, and the frame loop until Esc or 30 s.
void StartClock();
void RunFrames();
