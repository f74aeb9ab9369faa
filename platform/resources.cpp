/*
 * Brings up the timer device and four shared libraries for the engine, and takes them down again.
 * The global handles double as the record of progress: null, or -1 in TimerDevice, means not held,
 * and teardown decides from them what to release. A step that fails while opening therefore runs
 * the whole teardown with its own message and returns false, leaving the globals at their starting
 * values. IExec must be set before either entry point is called.
 */
#include "platform/resources.h"

#include <cstdio>

MsgPort* TimerP = nullptr;
IORequest* TimerIO = nullptr;
int8_t TimerDevice = -1;
Library* TimerBase = nullptr;
TimerIFace* ITimer = nullptr;
Library* IntuitionBase = nullptr;
IntuitionIFace* IIntuition = nullptr;
Library* GfxBase = nullptr;
GraphicsIFace* IGraphics = nullptr;
Library* P96Base = nullptr;
P96IFace* IP96 = nullptr;
Library* Warp3DBase = nullptr;
Warp3DIFace* IWarp3D = nullptr;

namespace {

// The library goes straight into the caller's global, so when GetInterface fails the teardown
// still finds it and closes it.
template <typename IFace>
bool openLibrary(Library*& base, IFace*& iface, const char* name, uint32_t version, const char* openFailure,
                 const char* interfaceFailure) {
    base = IExec->OpenLibrary(name, version);
    if (!base) {
        KOV_CloseRessources(openFailure);
        return false;
    }
    iface = reinterpret_cast<IFace*>(IExec->GetInterface(base, "main", 1, nullptr));
    if (!iface) {
        KOV_CloseRessources(interfaceFailure);
        return false;
    }
    return true;
}

// Drops the interface before the library it came from; nulling both makes a second call do
// nothing.
template <typename IFace>
void closeLibrary(Library*& base, IFace*& iface) {
    if (iface) {
        IExec->DropInterface(reinterpret_cast<Interface*>(iface));
        iface = nullptr;
    }
    if (base) {
        IExec->CloseLibrary(base);
        base = nullptr;
    }
}

}  // namespace

bool KOV_OpenRessources() {
    TimerP = static_cast<MsgPort*>(IExec->AllocSysObjectTags(ASOT_PORT, nullptr));
    if (!TimerP) {
        KOV_CloseRessources("Can't alloc timer");
        return false;
    }
    const TagItem requestTags[] = {{ASOIOR_ReplyPort, reinterpret_cast<uintptr_t>(TimerP)},
                                   {ASOIOR_Size, sizeof(IORequest)},
                                   {TAG_DONE, 0}};
    TimerIO = static_cast<IORequest*>(IExec->AllocSysObjectTags(ASOT_IOREQUEST, requestTags));
    if (!TimerIO) {
        KOV_CloseRessources("Can't alloc timer");
        return false;
    }
    TimerDevice = IExec->OpenDevice("timer.device", 0, TimerIO, 0);
    if (TimerDevice != 0) {
        KOV_CloseRessources("Can't alloc timer device");
        return false;
    }
    // Borrowed from the opened device, not obtained through OpenLibrary, so it must not reach
    // CloseLibrary.
    TimerBase = &TimerIO->io_Device->dd_Library;
    ITimer = reinterpret_cast<TimerIFace*>(IExec->GetInterface(TimerBase, "main", 1, nullptr));
    if (!ITimer) {
        KOV_CloseRessources("Can't get timer interface");
        return false;
    }
    // The && chain stops at the first failure, after teardown has run: if graphics.library fails,
    // Intuition is already closed and Picasso96 is never opened.
    return openLibrary(IntuitionBase, IIntuition, "intuition.library", 50, "Can't open intuition.library",
                       "Can't get intuition interface") &&
           openLibrary(GfxBase, IGraphics, "graphics.library", 48, "Can't open graphics.library",
                       "Can't get graphics interface") &&
           openLibrary(P96Base, IP96, "Picasso96API.library", 2, "Can't open picasso96api.library",
                       "Can't get picasso96api interface") &&
           openLibrary(Warp3DBase, IWarp3D, "Warp3D.library", 51, "Can't open warp3d.library",
                       "Can't get warp3d interface");
}

// Copes with a partly opened set; a null message closes silently.
void KOV_CloseRessources(const char* message) {
    if (message) {
        std::puts(message);
    }
    closeLibrary(Warp3DBase, IWarp3D);
    closeLibrary(P96Base, IP96);
    closeLibrary(GfxBase, IGraphics);
    closeLibrary(IntuitionBase, IIntuition);
    if (ITimer) {
        IExec->DropInterface(reinterpret_cast<Interface*>(ITimer));
        ITimer = nullptr;
    }
    // CloseDevice needs the request, so this precedes freeing TimerIO.
    if (TimerDevice == 0) {
        IExec->CloseDevice(TimerIO);
        TimerDevice = -1;
    }
    TimerBase = nullptr;
    if (TimerIO) {
        IExec->FreeSysObject(ASOT_IOREQUEST, TimerIO);
        TimerIO = nullptr;
    }
    // Freed last because the request names it as reply port.
    if (TimerP) {
        IExec->FreeSysObject(ASOT_PORT, TimerP);
        TimerP = nullptr;
    }
}
