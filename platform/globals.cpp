// The engine's program-wide state, outside the WorkSpace record.
#include "platform/workspace.h"

WorkSpace* WS = nullptr;

int windowed = 0;
BitMap* bitmap = nullptr;
uint8_t ZBuffer = 0;

int buffercount = 3;
int workbuffer = 1;
int dispbuffer = 0;
uint8_t Disp[3] = {1, 1, 1};
uint8_t Safe[3] = {1, 1, 1};
MsgPort* DispPort[3] = {nullptr, nullptr, nullptr};
MsgPort* SafePort[3] = {nullptr, nullptr, nullptr};
float ztrick = 0.5f;
