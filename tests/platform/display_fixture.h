// Shared set-up of the workspace tests: a headless display with two modes on offer, the
// platform resources open, a recording rasterizer, and a log of the display calls that
// matter, all forwarded to the real host.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "host/display/display_host.h"
#include "host/display/screen_buffers.h"
#include "host/display/screens.h"
#include "host/display/windows.h"
#include "host/exec/faults.h"
#include "host/w3d/interfaces.h"
#include "platform/resources.h"
#include "platform/workspace.h"
#include "tests/support/recording_warp3d.h"
#include "tests/support/tag_copy.h"

constexpr const char* kCancel = "cancel";
constexpr const char* kFullHd = "1920x1080x32";

// Replaces one operation of an interface until the end of the scope.
template <typename Function>
class Swap {
public:
    Swap(Function& slot, Function replacement) : slot_(slot), saved_(slot) { slot = replacement; }
    ~Swap() { slot_ = saved_; }
    Swap(const Swap&) = delete;
    Swap& operator=(const Swap&) = delete;

private:
    Function& slot_;
    Function saved_;
};

// The offscreen driver with a 1920x1080 desktop; the requester answers `answer`.
inline void UseHeadlessDisplay(const char* answer) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("QUORVEX_MODES", "1920x1080x32,1280x720x16", 1);
    setenv("QUORVEX_MODE", answer, 1);
}

struct DisplayLog {
    std::vector<TagItem> screenTags, windowTags;
    std::vector<ScreenBuffer*> changes;   // ChangeScreenBuffer, in order
    std::vector<Screen*> closedScreens;
    struct Blit {
        BitMap* source;
        RastPort* target;
        int32_t width, height;
    };
    std::vector<Blit> blits;
};
inline DisplayLog displayLog;

// Logs the calls into displayLog while it lives.
class LoggingDisplay {
public:
    LoggingDisplay() { displayLog = {}; }

private:
    static Screen* OpenScreen(const NewScreen* ns, const TagItem* tags) {
        displayLog.screenTags = CopyTags(tags);
        return host::display::OpenScreenTags(ns, tags);
    }
    static Window* OpenWindow(const NewWindow* nw, const TagItem* tags) {
        displayLog.windowTags = CopyTags(tags);
        return host::display::OpenWindowTags(nw, tags);
    }
    static uint32_t Change(Screen* screen, ScreenBuffer* buffer) {
        displayLog.changes.push_back(buffer);
        return host::display::ChangeScreenBuffer(screen, buffer);
    }
    static void Close(Screen* screen) {
        displayLog.closedScreens.push_back(screen);
        host::display::CloseScreen(screen);
    }
    static void Blit(BitMap* source, int32_t sx, int32_t sy, RastPort* target, int32_t dx, int32_t dy, int32_t width,
                     int32_t height, uint8_t minterm) {
        displayLog.blits.push_back({source, target, width, height});
        hostBlit_(source, sx, sy, target, dx, dy, width, height, minterm);
    }
    static inline decltype(GraphicsIFace::BltBitMapRastPort) hostBlit_ = HostGraphicsInterface()->BltBitMapRastPort;

    Swap<decltype(IntuitionIFace::OpenScreenTags)> screen_{HostIntuitionInterface()->OpenScreenTags, OpenScreen};
    Swap<decltype(IntuitionIFace::OpenWindowTags)> window_{HostIntuitionInterface()->OpenWindowTags, OpenWindow};
    Swap<decltype(IntuitionIFace::ChangeScreenBuffer)> change_{HostIntuitionInterface()->ChangeScreenBuffer, Change};
    Swap<decltype(IntuitionIFace::CloseScreen)> close_{HostIntuitionInterface()->CloseScreen, Close};
    Swap<decltype(GraphicsIFace::BltBitMapRastPort)> blit_{HostGraphicsInterface()->BltBitMapRastPort, Blit};
};

// Resources open, the rasterizer recorded, every display call logged; the workspace is
// opened by the test and closed here if it is still open.
class WorkspaceTest : public ::testing::Test {
protected:
    void Open(const char* answer) {
        UseHeadlessDisplay(answer);
        testing::internal::CaptureStdout();
        bool opened = KOV_OpenWorkSpace(500000, 500000);
        std::string output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened) << output;
        ASSERT_EQ(output, "");
    }

    void SetUp() override {
        before_ = host::faults::Live();
        ASSERT_TRUE(KOV_OpenRessources());
        raster_.emplace();
        logging_.emplace();
    }

    void TearDown() override {
        KOV_CloseWorkSpace(nullptr);
        logging_.reset();
        raster_.reset();
        KOV_CloseRessources(nullptr);
        host::faults::Reset();
        ztrick = 0.5f;
        auto after = host::faults::Live();
        EXPECT_EQ(after.ports, before_.ports);
        EXPECT_EQ(after.allocations, before_.allocations);
    }

    RecordingWarp3D& raster() { return *raster_; }

private:
    host::faults::Census before_;
    std::optional<RecordingWarp3D> raster_;
    std::optional<LoggingDisplay> logging_;
};
