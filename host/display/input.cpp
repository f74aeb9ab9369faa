/*
 * Turns SDL events into messages for the program and owns those messages until they are freed.
 * PumpInput first frees what came back on each reply port, then drains SDL's queue through Handle,
 * which finds the window and hands the values to Post. Post allocates the message, notes it in the
 * window's sent list and puts it on the user port. The sent list is what lets DiscardMessages free
 * a message wherever it is when the window goes.
 */
#include "host/display/input.h"

#include <SDL.h>

#include <algorithm>

#include "host/exec/ports.h"

namespace host::display {

namespace {

// Mouse button codes of IDCMP_MOUSEBUTTONS; the up codes have bit 7 set.
enum : uint16_t { SELECTDOWN = 0x68, MENUDOWN = 0x69, MIDDLEDOWN = 0x6a, CODE_UP = 0x80 };
enum : uint16_t { KEY_ESC = 27 };

// The window an event of this SDL window is for: a desktop window, or the newest on a screen.
HostWindow* TargetOf(uint32_t surfaceId) {
    const auto& windows = OpenWindows();
    // Walked from the back, so that of several windows sharing one screen's surface the last in
    // the list gets the event.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        HostWindow* window = *it;
        const Surface* surface = window->surface ? window->surface.get() : window->screen->surface.get();
        if (surface != nullptr && surface->id() == surfaceId) return window;
    }
    return nullptr;
}

// A class missing from the window's idcmp is dropped before anything is allocated, so callers need
// not test for it.
void Post(HostWindow& window, uint32_t messageClass, uint16_t code, int16_t x, int16_t y) {
    if ((window.idcmp & messageClass) == 0) return;
    auto* message = new IntuiMessage{};
    // The reply brings the message back to the window's own port, where FreeReplied collects it.
    message->ExecMessage.mn_ReplyPort = window.replyPort;
    message->ExecMessage.mn_Length = sizeof(IntuiMessage);
    message->Class = messageClass;
    message->Code = code;
    message->MouseX = x;
    message->MouseY = y;
    message->IDCMPWindow = &window.window;
    // Noted before it is put on the port, so there is no moment when the program could have a
    // message the list lacks.
    window.sent.push_back(message);
    host::PutMsg(window.window.UserPort, &message->ExecMessage);
}

// Takes a message that is already off its port. The cast needs ExecMessage to be the first member
// of IntuiMessage.
void Forget(HostWindow& window, Message* message) {
    auto* intui = reinterpret_cast<IntuiMessage*>(message);
    auto found = std::find(window.sent.begin(), window.sent.end(), intui);
    if (found != window.sent.end()) window.sent.erase(found);
    delete intui;
}

void FreeReplied(HostWindow& window) {
    while (Message* message = host::GetMsg(window.replyPort)) Forget(window, message);
}

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t Coordinate(int value) { return static_cast<int16_t>(std::clamp(value, int(INT16_MIN), int(INT16_MAX))); }

// The vanilla key of a key that produces no text: Esc, Return, Backspace, Tab, Delete.
int ControlKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE: return KEY_ESC;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 13;
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_DELETE: return 127;
        // Keys that do produce text come as SDL_TEXTINPUT; answering -1 for them here keeps one
        // press from being posted twice.
        default: return -1;
    }
}

uint16_t ButtonCode(uint8_t button) {
    if (button == SDL_BUTTON_RIGHT) return MENUDOWN;
    if (button == SDL_BUTTON_MIDDLE) return MIDDLEDOWN;
    // The left button and any extra ones all count as the select button.
    return SELECTDOWN;
}

void Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: RequestQuit(); break;
        case SDL_KEYDOWN: {
            HostWindow* window = TargetOf(event.key.windowID);
            int code = ControlKey(event.key.keysym.sym);
            if (window != nullptr && code >= 0) {
                Post(*window, IDCMP_VANILLAKEY, uint16_t(code), window->window.GZZMouseX, window->window.GZZMouseY);
            }
            break;
        }
        case SDL_TEXTINPUT: {
            HostWindow* window = TargetOf(event.text.windowID);
            // Empty text fails the lower bound, so its second byte is not looked at; an accented
            // letter in UTF-8 starts with a byte above 127 and fails the upper one.
            auto character = static_cast<unsigned char>(event.text.text[0]);
            // Plain characters only; the engine's keys are single bytes.
            if (window != nullptr && character >= 32 && character < 127 && event.text.text[1] == '\0') {
                Post(*window, IDCMP_VANILLAKEY, character, window->window.GZZMouseX, window->window.GZZMouseY);
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            HostWindow* window = TargetOf(event.motion.windowID);
            if (window == nullptr) break;
            // Stored before the test for mouse reports, because key messages carry this position
            // even in windows that want no moves.
            window->window.GZZMouseX = Coordinate(event.motion.x);
            window->window.GZZMouseY = Coordinate(event.motion.y);
            if ((window->flags & WFLG_REPORTMOUSE) == 0) break;
            bool delta = (window->idcmp & IDCMP_DELTAMOVE) != 0;
            Post(*window, IDCMP_MOUSEMOVE, 0, Coordinate(delta ? event.motion.xrel : event.motion.x),
                 Coordinate(delta ? event.motion.yrel : event.motion.y));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HostWindow* window = TargetOf(event.button.windowID);
            if (window == nullptr) break;
            // Releasing the right button gives 0x69 | 0x80 = 0xe9.
            uint16_t code = ButtonCode(event.button.button) | (event.type == SDL_MOUSEBUTTONUP ? CODE_UP : 0);
            Post(*window, IDCMP_MOUSEBUTTONS, code, Coordinate(event.button.x), Coordinate(event.button.y));
            break;
        }
        case SDL_WINDOWEVENT: {
            HostWindow* window = TargetOf(event.window.windowID);
            if (window == nullptr) break;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                // The close button asks the program to stop, as Esc does.
                PostEscape(*window);
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window->surface) {
                // Only a window with a surface of its own follows the new size; one on a screen
                // leaves its fields alone.
                window->window.GZZWidth = static_cast<int16_t>(
                    std::clamp<int>(event.window.data1, window->minWidth, window->maxWidth));
                window->window.GZZHeight = static_cast<int16_t>(
                    std::clamp<int>(event.window.data2, window->minHeight, window->maxHeight));
            }
            break;
        }
        default: break;
    }
}

// Once set it stays set, so it also holds for a window that did not exist when the request came.
bool quitRequested = false;

}  // namespace

void RequestQuit() {
    quitRequested = true;
    for (HostWindow* window : OpenWindows()) PostEscape(*window);
}

bool QuitRequested() { return quitRequested; }

void PostEscape(HostWindow& window) {
    Post(window, IDCMP_VANILLAKEY, KEY_ESC, window.window.GZZMouseX, window.window.GZZMouseY);
}

void PumpInput() {
    for (HostWindow* window : OpenWindows()) FreeReplied(*window);
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
}

void DiscardMessages(HostWindow& window) {
    // Both ports are emptied before anything is deleted, so neither is left linking to freed
    // memory.
    for (MsgPort* port : {window.window.UserPort, window.replyPort}) {
        if (port == nullptr) continue;
        // The result is only unlinked here; the loop over sent does the deleting, so each message
        // is freed once.
        while (host::GetMsg(port) != nullptr) {
        }
    }
    // Queued, replied or (against the rules) still held by the program: none outlives the window.
    for (IntuiMessage* message : window.sent) delete message;
    window.sent.clear();
}

}  // namespace host::display
