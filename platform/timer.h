// timer.device: opened and held by the engine; its clock is read through the interface.
#pragma once
#include "platform/exec.h"

struct TimeVal {
    uint32_t Seconds;
    uint32_t Microseconds;
};

struct TimerIFace {
    Interface base;

    void (*GetSysTime)(TimeVal* time);
};

extern TimerIFace* ITimer;
