// The SDL video system, started on first use: the driver (or the headless fallback), the
// desktop size, the display modes on offer, and what every shown frame goes through.
#pragma once
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "host/display/capture.h"
#include "host/display/settings.h"
#include "host/exec/frame_roles.h"
#include "platform/graphics.h"

namespace host::display {

class Video {
public:
    // Null when no video driver, not even the offscreen one, can start.
    static Video* Get();
    ~Video();  // prints the summary of the shown frames

    bool headless() const { return headless_; }
    Size desktop() const { return desktop_; }
    // Display modes of 16 to 32 bits, each once: QUORVEX_MODES, else the display's own.
    std::vector<Mode> Modes() const;
    // A screen or desktop window has opened: the time to its first drawn frame is measured.
    void DisplayOpened();
    // Every frame put on view, from whichever thread presents it: counted, and captured when
    // capture is on. The bitmap is not read after the call.
    void FrameShown(const BitMap& bitmap, int x, int y, int width, int height);

private:
    Video();

    bool started_ = false;
    bool headless_ = false;
    Size desktop_{1920, 1080};
    std::unique_ptr<Capture> capture_;
    std::mutex lock_;
    int frames_ = 0;
    std::chrono::steady_clock::time_point first_, last_;
    Size lastSize_{};
    std::chrono::steady_clock::time_point opened_, loopBegan_;
    int framesSinceOpened_ = 0;
    struct FirstFrame {
        double fromOpening, fromLoop, fromStart;  // milliseconds
    };
    std::optional<FirstFrame> firstFrame_;
    // With QUORVEX_FRAME_SHARES: the processor time of each role from the first drawn frame on,
    // looked at a few times a second (each look costs a system call per thread).
    struct RoleSample {
        std::chrono::steady_clock::time_point at;
        int frames = 0;
        host::RoleTimes times;
    };
    bool shares_ = false;
    std::optional<RoleSample> sharesFrom_, sharesTo_;
    void SampleRoles(std::chrono::steady_clock::time_point now);
    void PrintShares() const;
};

}  // namespace host::display
