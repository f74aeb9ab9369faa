#include "maths/maths.h"
#include "platform/workspace.h"

// V = Rz.Rx.Ry.T(-p) into the current slot, with its inverse (eye back to world) beside it.
void KOV_SetViewMatrix(float px, float py, float pz, float rx, float ry, float rz, float /*unused*/) {
    kovLoadIdentity();
    kovRotateZ(rz);
    kovRotateX(rx);
    kovRotateY(ry);
    kovTranslate(-px, -py, -pz);
    kovMatrixInvert();
}

namespace {

// M^-1 applied to a point: rows 0 to 2 of the inverse, each sum left to right.
void carryLights(const float* inverse, float scale) {
    for (uint32_t i = 0; i < WS->lightCount; ++i) {
        Light& light = WS->lights[i];
        const float x = light.position[0], y = light.position[1], z = light.position[2];
        light.localPosition[0] = inverse[0] * x + inverse[1] * y + inverse[2] * z + inverse[3];
        light.localPosition[1] = inverse[4] * x + inverse[5] * y + inverse[6] * z + inverse[7];
        light.localPosition[2] = inverse[8] * x + inverse[9] * y + inverse[10] * z + inverse[11];
        light.localInvRadius = light.invRadius * scale;
    }
}

}  // namespace

// Builds M = T.Ry.Rx.Rz.S and its inverse in the slot above, multiplies M onto the current
// matrix and carries every light into the model's space so that lighting can use the raw mesh.
// Without a free slot above (deepest slot, or a frozen stack) it would overwrite the caller's
// matrix, so it then changes nothing.
void KOV_SetModelMatrix(float tx, float ty, float tz, float rx, float ry, float rz, float scale) {
    if (WS->matrixMode != 0 || WS->stackDepth >= MATRIX_STACK_SLOTS - 1) return;
    kovPushMatrix();
    kovLoadIdentity();
    kovTranslate(tx, ty, tz);
    kovRotateY(ry);
    kovRotateX(rx);
    kovRotateZ(rz);
    kovScale(scale, scale, scale);
    kovMatrixInvert();
    float model[32];  // M, then M^-1
    kovGetMatrix(model);
    kovPopMatrix();
    kovMultMatrix(model);
    carryLights(model + 16, scale);
}
