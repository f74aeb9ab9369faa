// timer.device: opened and held by the engine; its interface reads the wall clock.
#include <sys/time.h>

#include "host/exec/timer_device.h"
#include "platform/timer.h"

namespace host {
namespace {

// Units 0 and 1 open alike; unit 2 or above is refused with IOERR_OPENFAIL.
int8_t TimerOpen(IORequest*, uint32_t unit, uint32_t) { return unit <= 1 ? 0 : IOERR_OPENFAIL; }
void TimerClose(IORequest*) {}

void TimerBeginIO(IORequest* request) {
    // No command is carried out here, so each request fails; the error is stored before CompleteIO
    // gives the request back.
    request->io_Error = IOERR_NOCMD;
    CompleteIO(request);
}

void TimerAbortIO(IORequest*) {}

// Wall-clock time, so it can step backwards when the system clock is set; microseconds stay below
// 1000000.
void GetSysTime(TimeVal* time) {
    timeval now{};
    gettimeofday(&now, nullptr);
    time->Seconds = static_cast<uint32_t>(now.tv_sec);
    time->Microseconds = static_cast<uint32_t>(now.tv_usec);
}

TimerIFace timerInterface = {{nullptr, 1}, GetSysTime};
Interface* TimerMain() { return &timerInterface.base; }

}  // namespace

extern const DeviceOps kTimerDevice = {"timer.device", 53,           TimerOpen, TimerClose,
                                       TimerBeginIO,   TimerAbortIO, TimerMain};

}  // namespace host
