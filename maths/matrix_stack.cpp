#include <cstring>

#include "maths/maths.h"
#include "platform/workspace.h"

void kovMatrixMode(uint8_t mode) {
    WS->matrixMode = mode;
    kovSetMatrix();
}

// Any mode but 0 freezes the current slot where it is.
void kovSetMatrix() {
    if (WS->matrixMode == 0) WS->matrix = WS->stackTop;
}

// Only the matrix is copied up: the new top keeps the inverse it last held.
void kovPushMatrix() {
    if (WS->matrixMode != 0) return;
    if (WS->stackDepth >= MATRIX_STACK_SLOTS - 1) return;
    MatrixSlot* stack = WS->matrixStack;
    std::memcpy(stack[WS->stackDepth + 1].m, stack[WS->stackDepth].m, sizeof stack[0].m);
    WS->stackDepth += 1;
    WS->stackTop = &stack[WS->stackDepth];
    kovSetMatrix();
}

void kovPopMatrix() {
    if (WS->matrixMode != 0) return;
    if (WS->stackDepth == 0) return;
    WS->stackDepth -= 1;
    WS->stackTop = &WS->matrixStack[WS->stackDepth];
    kovSetMatrix();
}

void kovGetMatrix(float* destination) {
    std::memcpy(destination, WS->matrix->m, sizeof WS->matrix->m);
    std::memcpy(destination + 16, WS->matrix->inverse, sizeof WS->matrix->inverse);
}
