// The demo: start-up, the frame loop that turns the model before a flickering light, and
// shutdown.
#include <cmath>
#include <cstdio>

#include "app/demo.h"
#include "assets/objects.h"
#include "assets/wavefront.h"
#include "audio/audio.h"
#include "maths/maths.h"
#include "platform/resources.h"
#include "platform/workspace.h"
#include "render/batchs.h"
#include "render/particles.h"

namespace {

constexpr uint32_t kParticleCount = 500000;
constexpr int32_t kRunMicroseconds = 30000000;
constexpr uint16_t kEscape = 27;
constexpr const char* kModel = "Datas/Vusk/Vusk.obj";

void wallClock(timeval* now) { gettimeofday(now, nullptr); }

// Microseconds from a to b, in 64 bits: no wrap over any run.
int64_t elapsedMicroseconds(const timeval& a, const timeval& b) {
    return int64_t(b.tv_sec - a.tv_sec) * 1000000 + (b.tv_usec - a.tv_usec);
}

// The demo draws no particles; without the room for them it runs all the same.
void allocParticles() {
    particle = static_cast<Particle*>(IExec->AllocVec(sizeof(Particle), MEMF_CLEAR));
    if (!particle) return;
    particle->entries = static_cast<ParticleEntry*>(IExec->AllocVec(kParticleCount * sizeof(ParticleEntry), MEMF_ANY));
    if (!particle->entries) {
        IExec->FreeVec(particle);
        particle = nullptr;
    }
}

void drainInput() {
    while ((inputMessage = reinterpret_cast<IntuiMessage*>(IExec->GetMsg(WS->window->UserPort)))) {
        if (inputMessage->Class == IDCMP_VANILLAKEY && inputMessage->Code == kEscape) running = 0;
        IExec->ReplyMsg(&inputMessage->ExecMessage);
    }
}

// The demo draws the first part of its model. A model that loaded with nothing there ends the
// demo at once rather than showing 30 s of the clear colour: the loader has said so when the
// file has nothing at all to draw; a first part left empty is said here. A model that failed
// to load has been reported by the loader, and the demo runs on without it.
bool nothingToDraw(const Object* model) {
    if (!model || (model->subs[0] && model->subs[0]->triangleCount)) return false;
    for (const Sub* sub : model->subs)
        if (sub && sub->triangleCount) {
            std::fprintf(stderr, "%s: its first part has no triangles, and only that part is drawn\n", kModel);
            break;
        }
    return true;
}

void drawModel(const Object* model, int32_t microseconds) {
    // Without a model (the loader has said why) there is nothing to draw.
    Sub* sub = model ? model->subs[0] : nullptr;
    if (!sub) return;
    KOV_SetBoundingBox(sub);
    kovPushMatrix();
    KOV_SetModelMatrix(0.0f, 0.0f, -30.0f, 0.0f, float(microseconds * 0.000002), 0.0f, 10.0f);
    KOV_RenderSub(sub);
    kovPopMatrix();
}

}  // namespace

void DrawFrame(const Object* model, int32_t microseconds, void (*beforeUnlock)()) {
    KOV_ClearZBuffer();
    IWarp3D->W3D_LockHardware(WS->context);
    SetFlickeringLight(microseconds);
    KOV_SetViewMatrix(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    drawModel(model, microseconds);
    if (beforeUnlock) beforeUnlock();
    IWarp3D->W3D_UnLockHardware(WS->context);
}

void SetFlickeringLight(int32_t microseconds) {
    Light& light = WS->lights[0];
    light.position[0] = light.position[1] = light.position[2] = 0.0f;
    light.type = LIGHT_DYNAMIC;
    light.invRadius = float(1.0 / 1900.0);
    light.intensity = float(std::cos(microseconds * 0.00002) * 0.1 + 1.4);
    light.color[0] = light.color[1] = light.color[2] = 0.0f;
}

void (*readClock)(timeval* now) = wallClock;

void StartClock() {
    readClock(&start);
    readClock(&launch);
}

void RunFrames() {
    while (running) {
        readClock(&stop);
        elapsedTime = int32_t(elapsedMicroseconds(launch, stop));
        ft = float(double(elapsedMicroseconds(start, stop)) / 16666.666666666668);
        readClock(&start);
        drainInput();
        KOV_SwitchBuffer();
        // The stop is decided while the frame still holds the rasterizer.
        DrawFrame(object[0], elapsedTime, [] {
            if (elapsedTime > kRunMicroseconds) running = 0;
        });
        ++framecount;
    }
}

int QuorvexMain(int, char**) {
    if (!KOV_OpenRessources()) {
        panic("Can't open ressources");
        return 0;
    }
    if (!KOV_OpenWorkSpace(500000, 500000)) {
        panic("Can't open workspace");
        return 0;
    }
    allocParticles();
    WS->lightCount = 1;
    object[0] = KOV_OpenWavefront(kModel);
    if (nothingToDraw(object[0])) {
        panic(nullptr);
        return 0;
    }
    KOV_AudioOpen();
    StartClock();
    RunFrames();
    KOV_AudioClose();
    panic(nullptr);
    return 0;
}
