/*
 * Lets the user pick a mode from a list in a window of its own and blocks until there is an
 * answer. AskForMode owns the window and renderer and loops: draw, wait for one event, pass it to
 * the requester. Handle sorts events into keys, clicks and scrolling, which move selected_ and
 * top_, or end in Finish, which sets the outcome and done_. Drawing and clicking take their places
 * from the same layout functions, so what is seen and what is hit agree.
 */
#include "host/display/mode_requester.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "host/display/font.h"

namespace host::display {

namespace {

constexpr int kScale = 2;
// One blank column after each glyph: (5 + 1) * 2 = 12 pixels a character. A row is (7 + 5) * 2 =
// 24 pixels high.
constexpr int kCellWidth = (kGlyphWidth + 1) * kScale;
constexpr int kRowHeight = (kGlyphHeight + 5) * kScale;
constexpr int kMargin = 12;
constexpr int kVisibleRows = 10;
constexpr int kWidth = 300;
constexpr int kButtonWidth = 120;
constexpr int kListTop = kMargin + kRowHeight;  // under the heading
constexpr int kScrollBarWidth = 8;

// The buttons move up when the list is short. With ten rows they start at 36 + 240 + 12 = 288, and
// the window is 324 high.
int ButtonsTop(int rows) { return kListTop + rows * kRowHeight + kMargin; }
SDL_Rect OkButton(int rows) { return {kMargin, ButtonsTop(rows), kButtonWidth, kRowHeight}; }
SDL_Rect CancelButton(int rows) { return {kWidth - kMargin - kButtonWidth, ButtonsTop(rows), kButtonWidth, kRowHeight}; }

// Draws in the renderer's current colour, which the caller sets first. A character without a glyph
// still moves x on, since the step is in the loop header.
void DrawText(SDL_Renderer* renderer, int x, int y, const char* text) {
    for (; *text != '\0'; ++text, x += kCellWidth) {
        const char* rows = GlyphOf(*text);
        if (rows == nullptr) continue;
        for (int i = 0; i < kGlyphWidth * kGlyphHeight; ++i) {
            if (rows[i] != '#') continue;
            // Index 7 is column 2 of row 1, so its dot lies 4 pixels right and 2 down.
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
    // Counts the blank column after the last letter too: "CANCEL" is 72 wide and starts 24 pixels
    // into the button.
    int textWidth = int(SDL_strlen(label)) * kCellWidth;
    DrawRowText(renderer, area.x + (area.w - textWidth) / 2, area.y, label);
}

// The right and bottom edges are outside, so areas that touch share no pixel.
bool Inside(const SDL_Rect& area, int x, int y) {
    return x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
}

}  // namespace

// rows_ reads the member modes_, not the parameter that was moved from; this works because modes_
// is declared before rows_.
ModeRequester::ModeRequester(std::vector<Mode> modes)
    : modes_(std::move(modes)), rows_(int(std::min<size_t>(modes_.size(), kVisibleRows))) {}

int ModeRequester::width() const { return kWidth; }
int ModeRequester::height() const { return ButtonsTop(rows_) + kRowHeight + kMargin; }

ModeChoice ModeRequester::choice() const {
    // Finish lets kChosen stand only when there are modes, so the index has something to point at.
    if (kind_ == ModeChoice::kChosen) return {kind_, modes_[size_t(selected_)]};
    return {kind_, {}};
}

void ModeRequester::Select(int index) {
    selected_ = std::clamp(index, 0, int(modes_.size()) - 1);
    // Scrolls just far enough to show the selection: with ten rows in view from 0, selecting index
    // 10 makes the top 1.
    if (selected_ < top_) Scroll(selected_);
    if (selected_ >= top_ + rows_) Scroll(selected_ - rows_ + 1);
}

// Stops with the last row full: 25 modes in ten rows give a top of at most 15, and a list that
// fits stays at 0. The selection is left alone, so the wheel can move it out of view.
void ModeRequester::Scroll(int top) { top_ = std::clamp(top, 0, std::max(0, int(modes_.size()) - rows_)); }

void ModeRequester::Finish(ModeChoice::Kind kind) {
    // Nothing to choose from is a cancel, whatever was pressed.
    kind_ = kind == ModeChoice::kChosen && modes_.empty() ? ModeChoice::kCancelled : kind;
    done_ = true;
}

void ModeRequester::Click(int x, int y, int clicks) {
    if (Inside(OkButton(rows_), x, y)) return Finish(ModeChoice::kChosen);
    if (Inside(CancelButton(rows_), x, y)) return Finish(ModeChoice::kCancelled);
    int row = (y - kListTop) / kRowHeight;
    // The test on y is needed besides the one on row: division rounds towards zero, so y = 20 in
    // the heading would also give row 0.
    if (y < kListTop || row >= rows_ || top_ + row >= int(modes_.size())) return;
    Select(top_ + row);
    // The first click of a double click has already selected the row; the second confirms it.
    if (clicks >= 2) Finish(ModeChoice::kChosen);
}

void ModeRequester::Key(int32_t key) {
    switch (key) {
        case SDLK_UP: Select(selected_ - 1); break;
        case SDLK_DOWN: Select(selected_ + 1); break;
        case SDLK_PAGEUP: Select(selected_ - rows_); break;
        case SDLK_PAGEDOWN: Select(selected_ + rows_); break;
        case SDLK_HOME: Select(0); break;
        case SDLK_END: Select(int(modes_.size()) - 1); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: Finish(ModeChoice::kChosen); break;
        case SDLK_ESCAPE: Finish(ModeChoice::kCancelled); break;
        default: break;
    }
}

void ModeRequester::Handle(const SDL_Event& event, uint32_t windowId) {
    switch (event.type) {
        case SDL_QUIT: Finish(ModeChoice::kQuit); break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == windowId && event.window.event == SDL_WINDOWEVENT_CLOSE)
                Finish(ModeChoice::kQuit);
            break;
        case SDL_KEYDOWN:
            if (event.key.windowID == windowId) Key(event.key.keysym.sym);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID == windowId && event.button.button == SDL_BUTTON_LEFT)
                Click(event.button.x, event.button.y, event.button.clicks);
            break;
        case SDL_MOUSEWHEEL:
            // SDL counts turning the wheel away from the user as positive, which moves the list
            // towards its start.
            if (event.wheel.windowID == windowId) Scroll(top_ - event.wheel.y);
            break;
        default: break;
    }
}

void ModeRequester::Draw(SDL_Renderer* renderer) const {
    SDL_SetRenderDrawColor(renderer, 40, 40, 48, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 200, 200, 210, 255);
    DrawRowText(renderer, kMargin, kMargin - kRowHeight / 4, "SCREEN MODE");
    bool scrolls = int(modes_.size()) > rows_;
    // 276 pixels, or 266 beside a scroll bar, which leaves a gap of 2 before it.
    int lineWidth = kWidth - 2 * kMargin - (scrolls ? kScrollBarWidth + 2 : 0);
    for (int row = 0; row < rows_; ++row) {
        // Stays within modes_ because Scroll keeps top_ at or below the number of modes less
        // rows_.
        int index = top_ + row;
        SDL_Rect line{kMargin, kListTop + row * kRowHeight, lineWidth, kRowHeight};
        bool chosen = index == selected_;
        SDL_SetRenderDrawColor(renderer, chosen ? 70 : 30, chosen ? 110 : 30, chosen ? 170 : 36, 255);
        SDL_RenderFillRect(renderer, &line);
        char text[48];
        const Mode& mode = modes_[size_t(index)];
        std::snprintf(text, sizeof text, "%dx%d %d BIT", mode.width, mode.height, mode.depth);
        SDL_SetRenderDrawColor(renderer, 240, 240, 240, 255);
        DrawRowText(renderer, line.x + 6, line.y, text);
    }
    if (scrolls) {
        // The bar beside the list is as long as the list; its thumb is the part in view.
        int length = rows_ * kRowHeight;
        SDL_Rect track{kWidth - kMargin - kScrollBarWidth, kListTop, kScrollBarWidth, length};
        SDL_SetRenderDrawColor(renderer, 60, 60, 70, 255);
        SDL_RenderFillRect(renderer, &track);
        int count = int(modes_.size());
        // With 40 modes, ten in view from index 20, the bar is 240 long and the thumb 60, starting
        // 120 down. A very long list still gets a thumb of kScale pixels.
        SDL_Rect thumb{track.x, kListTop + length * top_ / count, kScrollBarWidth, std::max(kScale, length * rows_ / count)};
        SDL_SetRenderDrawColor(renderer, 160, 160, 175, 255);
        SDL_RenderFillRect(renderer, &thumb);
    }
    DrawButton(renderer, OkButton(rows_), "OK");
    DrawButton(renderer, CancelButton(rows_), "CANCEL");
}

ModeChoice AskForMode(const std::string& title, const std::vector<Mode>& modes) {
    // The default ModeChoice is a cancel; the failures below answer the same way after printing
    // the reason.
    if (modes.empty()) return {};
    ModeRequester requester(modes);
    // The click that brings the requester to the front also picks what it lands on.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    std::unique_ptr<SDL_Window, void (*)(SDL_Window*)> window(
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, requester.width(),
                         requester.height(), 0),
        SDL_DestroyWindow);
    if (!window) {
        std::fprintf(stderr, "quorvex: can't open the mode requester: %s\n", SDL_GetError());
        return {};
    }
    // Declared after the window so that it is destroyed before it.
    std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer(SDL_CreateRenderer(window.get(), -1, 0),
                                                                  SDL_DestroyRenderer);
    if (!renderer) {
        std::fprintf(stderr, "quorvex: can't draw the mode requester: %s\n", SDL_GetError());
        return {};
    }
    uint32_t windowId = SDL_GetWindowID(window.get());
    SDL_RaiseWindow(window.get());
    while (!requester.done()) {
        requester.Draw(renderer.get());
        SDL_RenderPresent(renderer.get());
        SDL_Event event;
        // Sleeps until something happens, so the window is redrawn once per event. Events of other
        // windows are taken off the queue here too, and are lost.
        if (SDL_WaitEvent(&event)) requester.Handle(event, windowId);
    }
    return requester.choice();
}

}  // namespace host::display
