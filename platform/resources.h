// The platform services the engine draws with, opened in a fixed order and released in reverse.
#pragma once
#include "platform/exec.h"
#include "platform/graphics.h"
#include "platform/intuition.h"
#include "platform/picasso96.h"
#include "platform/timer.h"
#include "platform/warp3d.h"

extern MsgPort* TimerP;
extern IORequest* TimerIO;
extern int8_t TimerDevice;  // 0 = open, -1 = not open
extern Library* TimerBase;
extern Library* IntuitionBase;
extern Library* GfxBase;
extern Library* P96Base;
extern Library* Warp3DBase;

bool KOV_OpenRessources();
void KOV_CloseRessources(const char* message);
