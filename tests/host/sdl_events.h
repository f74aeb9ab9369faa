// SDL events as a person's keys and mouse buttons and a window's buttons make them, for the
// display tests.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>

inline SDL_Event KeyDown(uint32_t window, SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = window;
    event.key.keysym.sym = key;
    return event;
}

// A button pressed (SDL_MOUSEBUTTONDOWN) or let go (SDL_MOUSEBUTTONUP) at x, y in the window.
inline SDL_Event MouseButton(uint32_t window, uint32_t type, uint8_t button, int x, int y, int clicks = 1) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = window;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    event.button.clicks = uint8_t(clicks);
    return event;
}

inline SDL_Event WindowEvent(uint32_t window, uint8_t what, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window;
    event.window.event = what;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}
