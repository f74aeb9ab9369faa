// SDL events as a person's keys and a window's buttons make them, for the display tests.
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

inline SDL_Event WindowEvent(uint32_t window, uint8_t what, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window;
    event.window.event = what;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}
