// The program's one clean-up path: every exit, orderly or not, frees everything through it.
#include <cstdio>

#include "app/demo.h"
#include "assets/objects.h"
#include "platform/resources.h"
#include "platform/workspace.h"
#include "render/particles.h"

void panic(const char* message) {
    if (message) std::puts(message);
    if (particle) {
        if (particle->entries) {
            IExec->FreeVec(particle->entries);
            particle->entries = nullptr;
        }
        IExec->FreeVec(particle);
        particle = nullptr;
    }
    for (int slot = 0; slot <= 8; ++slot) {
        if (object[slot]) {
            KOV_FreeObject(object[slot]);
            object[slot] = nullptr;
        }
    }
    KOV_CloseWorkSpace(nullptr);
    KOV_CloseRessources(nullptr);
}
