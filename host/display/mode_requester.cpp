#include "host/display/mode_requester.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "host/display/font.h"

namespace host::display {

namespace {

constexpr int kScale = 2;
constexpr int kCellWidth = (kGlyphWidth + 1) * kScale;
constexpr int kRowHeight = (kGlyphHeight + 5) * kScale;
constexpr int kMargin = 12;
constexpr int kVisibleRows = 10;
constexpr int kWidth = 300;
constexpr int kButtonWidth = 120;

struct Layout {
    int listTop = kMargin + kRowHeight;  // under the heading
    int rows = 0;                        // rows shown
    int buttonsTop = 0;
    int height = 0;
    SDL_Rect ok{}, cancel{};
};

Layout LayoutFor(size_t modeCount) {
    Layout layout;
    layout.rows = int(std::min<size_t>(modeCount, kVisibleRows));
    layout.buttonsTop = layout.listTop + layout.rows * kRowHeight + kMargin;
    layout.height = layout.buttonsTop + kRowHeight + kMargin;
    layout.ok = {kMargin, layout.buttonsTop, kButtonWidth, kRowHeight};
    layout.cancel = {kWidth - kMargin - kButtonWidth, layout.buttonsTop, kButtonWidth, kRowHeight};
    return layout;
}

void DrawText(SDL_Renderer* renderer, int x, int y, const char* text) {
    for (; *text != '\0'; ++text, x += kCellWidth) {
        const char* rows = GlyphOf(*text);
        if (rows == nullptr) continue;
        for (int i = 0; i < kGlyphWidth * kGlyphHeight; ++i) {
            if (rows[i] != '#') continue;
            SDL_Rect dot{x + (i % kGlyphWidth) * kScale, y + (i / kGlyphWidth) * kScale, kScale, kScale};
            SDL_RenderFillRect(renderer, &dot);
        }
    }
}

// Text centred vertically in a row starting at y.
void DrawRowText(SDL_Renderer* renderer, int x, int y, const char* text) {
    DrawText(renderer, x, y + (kRowHeight - kGlyphHeight * kScale) / 2, text);
}

void DrawButton(SDL_Renderer* renderer, const SDL_Rect& area, const char* label) {
    SDL_SetRenderDrawColor(renderer, 90, 90, 100, 255);
    SDL_RenderFillRect(renderer, &area);
    SDL_SetRenderDrawColor(renderer, 240, 240, 240, 255);
    int textWidth = int(SDL_strlen(label)) * kCellWidth;
    DrawRowText(renderer, area.x + (area.w - textWidth) / 2, area.y, label);
}

class Requester {
public:
    explicit Requester(const std::vector<Mode>& modes) : modes_(modes), layout_(LayoutFor(modes.size())) {}

    std::optional<Mode> Run(const std::string& title) {
        std::unique_ptr<SDL_Window, void (*)(SDL_Window*)> window(
            SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, layout_.height, 0),
            SDL_DestroyWindow);
        if (!window) {
            std::fprintf(stderr, "quorvex: can't open the mode requester: %s\n", SDL_GetError());
            return std::nullopt;
        }
        std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer(SDL_CreateRenderer(window.get(), -1, 0),
                                                                      SDL_DestroyRenderer);
        if (!renderer) {
            std::fprintf(stderr, "quorvex: can't draw the mode requester: %s\n", SDL_GetError());
            return std::nullopt;
        }
        windowId_ = SDL_GetWindowID(window.get());
        SDL_RaiseWindow(window.get());
        while (!done_) {
            Draw(renderer.get());
            SDL_Event event;
            if (SDL_WaitEvent(&event)) Handle(event);
        }
        return accepted_ ? std::optional<Mode>(modes_[size_t(selected_)]) : std::nullopt;
    }

private:
    void Select(int index) {
        selected_ = std::clamp(index, 0, int(modes_.size()) - 1);
        if (selected_ < top_) top_ = selected_;
        if (selected_ >= top_ + layout_.rows) top_ = selected_ - layout_.rows + 1;
    }

    void Finish(bool accepted) {
        accepted_ = accepted;
        done_ = true;
    }

    static bool Inside(const SDL_Rect& area, int x, int y) {
        return x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
    }

    void Click(int x, int y, int clicks) {
        if (Inside(layout_.ok, x, y)) return Finish(true);
        if (Inside(layout_.cancel, x, y)) return Finish(false);
        int row = (y - layout_.listTop) / kRowHeight;
        if (y < layout_.listTop || row >= layout_.rows || top_ + row >= int(modes_.size())) return;
        Select(top_ + row);
        if (clicks >= 2) Finish(true);
    }

    void Key(SDL_Keycode key) {
        switch (key) {
            case SDLK_UP: Select(selected_ - 1); break;
            case SDLK_DOWN: Select(selected_ + 1); break;
            case SDLK_PAGEUP: Select(selected_ - layout_.rows); break;
            case SDLK_PAGEDOWN: Select(selected_ + layout_.rows); break;
            case SDLK_HOME: Select(0); break;
            case SDLK_END: Select(int(modes_.size()) - 1); break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: Finish(true); break;
            case SDLK_ESCAPE: Finish(false); break;
            default: break;
        }
    }

    void Handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT: Finish(false); break;
            case SDL_WINDOWEVENT:
                if (event.window.windowID == windowId_ && event.window.event == SDL_WINDOWEVENT_CLOSE) Finish(false);
                break;
            case SDL_KEYDOWN:
                if (event.key.windowID == windowId_) Key(event.key.keysym.sym);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.windowID == windowId_ && event.button.button == SDL_BUTTON_LEFT)
                    Click(event.button.x, event.button.y, event.button.clicks);
                break;
            case SDL_MOUSEWHEEL:
                if (event.wheel.windowID == windowId_) {
                    int maxTop = std::max(0, int(modes_.size()) - layout_.rows);
                    top_ = std::clamp(top_ - event.wheel.y, 0, maxTop);
                }
                break;
            default: break;
        }
    }

    void Draw(SDL_Renderer* renderer) {
        SDL_SetRenderDrawColor(renderer, 40, 40, 48, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawColor(renderer, 200, 200, 210, 255);
        DrawRowText(renderer, kMargin, kMargin - kRowHeight / 4, "SCREEN MODE");
        for (int row = 0; row < layout_.rows; ++row) {
            int index = top_ + row;
            SDL_Rect line{kMargin, layout_.listTop + row * kRowHeight, kWidth - 2 * kMargin, kRowHeight};
            bool chosen = index == selected_;
            SDL_SetRenderDrawColor(renderer, chosen ? 70 : 30, chosen ? 110 : 30, chosen ? 170 : 36, 255);
            SDL_RenderFillRect(renderer, &line);
            char text[48];
            const Mode& mode = modes_[size_t(index)];
            std::snprintf(text, sizeof text, "%dx%d %d BIT", mode.width, mode.height, mode.depth);
            SDL_SetRenderDrawColor(renderer, 240, 240, 240, 255);
            DrawRowText(renderer, line.x + 6, line.y, text);
        }
        DrawButton(renderer, layout_.ok, "OK");
        DrawButton(renderer, layout_.cancel, "CANCEL");
        SDL_RenderPresent(renderer);
    }

    const std::vector<Mode>& modes_;
    Layout layout_;
    uint32_t windowId_ = 0;
    int selected_ = 0, top_ = 0;
    bool done_ = false, accepted_ = false;
};

}  // namespace

std::optional<Mode> AskForMode(const std::string& title, const std::vector<Mode>& modes) {
    if (modes.empty()) return std::nullopt;
    return Requester(modes).Run(title);
}

}  // namespace host::display
