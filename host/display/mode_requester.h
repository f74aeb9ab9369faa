// The screen-mode requester: a small window listing the modes, driven by keyboard and mouse.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/display/settings.h"

union SDL_Event;
struct SDL_Renderer;

namespace host::display {

struct ModeChoice {
    enum Kind { kChosen, kCancelled, kQuit } kind = kCancelled;
    Mode mode;  // when chosen
};

// Asks the user: a mode picked (Return, OK, a double click), cancelled (Esc, Cancel), or the
// program told to end (its close button, Ctrl-C, SIGTERM).
ModeChoice AskForMode(const std::string& title, const std::vector<Mode>& modes);

// What the requester shows and how it answers events, apart from its window.
class ModeRequester {
public:
    explicit ModeRequester(std::vector<Mode> modes);

    int width() const;
    int height() const;
    bool done() const { return done_; }
    ModeChoice choice() const;
    // Events of other windows are ignored, but a quit is everyone's.
    void Handle(const SDL_Event& event, uint32_t windowId);
    // The heading, the rows in view with the selected one marked, a scroll bar when not every
    // mode fits, and the two buttons.
    void Draw(SDL_Renderer* renderer) const;

private:
    void Select(int index);
    void Scroll(int top);
    void Finish(ModeChoice::Kind kind);
    void Click(int x, int y, int clicks);
    void Key(int32_t key);  // an SDL_Keycode

    std::vector<Mode> modes_;
    int rows_ = 0;  // rows in view
    int selected_ = 0, top_ = 0;
    bool done_ = false;
    ModeChoice::Kind kind_ = ModeChoice::kCancelled;
};

}  // namespace host::display
