// Buffer switching: the three-buffer cycle of screen mode, the copy of window mode that
// follows the window's size, the colour clear and the depth half that flips every frame.
#include <mutex>
#include <chrono>
#include <thread>

#include "tests/platform/display_fixture.h"

namespace {

using BufferSwitch = WorkspaceTest;

uintptr_t ptr(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

std::vector<const RasterCall*> callsNamed(const RecordingWarp3D& raster, const std::string& name) {
    std::vector<const RasterCall*> found;
    for (const RasterCall& call : raster.calls) {
        if (call.name == name) found.push_back(&call);
    }
    return found;
}

TEST_F(BufferSwitch, ScreenModeCyclesTheThreeBuffers) {
    Open(kFullHd);
    const int work[] = {2, 0, 1}, disp[] = {1, 2, 0};
    for (int call = 0; call < 3; ++call) {
        KOV_SwitchBuffer();
        EXPECT_EQ(workbuffer, work[call]) << "after call " << call + 1;
        EXPECT_EQ(dispbuffer, disp[call]) << "after call " << call + 1;
        ASSERT_EQ(displayLog.changes.size(), size_t(call + 1));
        EXPECT_EQ(displayLog.changes[call], WS->buffers[disp[call]]);
        EXPECT_EQ(Disp[dispbuffer], 0);  // its message is due and not yet taken
        EXPECT_EQ(Safe[workbuffer], 1);  // the buffer to draw into is free
        auto regions = callsNamed(raster(), "W3D_SetDrawRegion");
        ASSERT_EQ(regions.size(), size_t(call + 1));
        EXPECT_EQ(regions.back()->args, (std::vector<uintptr_t>{ptr(WS->buffers[work[call]]->sb_BitMap), 0, 0}));
    }
}

TEST_F(BufferSwitch, WindowModeCopiesAndDrawsAtTheInnerSizeAfterAResize) {
    Open(kCancel);
    KOV_SwitchBuffer();
    EXPECT_EQ(WS->width, 1280u);
    EXPECT_EQ(WS->height, 720u);
    WS->window->GZZWidth = 800;  // as the display sets it when the window is resized
    WS->window->GZZHeight = 450;
    KOV_SwitchBuffer();
    EXPECT_EQ(WS->width, 800u);
    EXPECT_EQ(WS->height, 450u);
    ASSERT_EQ(displayLog.blits.size(), 2u);
    EXPECT_EQ(displayLog.blits[0].width, 1280);
    EXPECT_EQ(displayLog.blits[0].height, 720);
    EXPECT_EQ(displayLog.blits[1].source, bitmap);
    EXPECT_EQ(displayLog.blits[1].target, WS->window->RPort);
    EXPECT_EQ(displayLog.blits[1].width, 800);
    EXPECT_EQ(displayLog.blits[1].height, 450);
    auto regions = callsNamed(raster(), "W3D_SetDrawRegion");
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[1]->args, (std::vector<uintptr_t>{ptr(bitmap), 0, 0}));
}

TEST_F(BufferSwitch, WindowModeNeverDrawsBeyondTheBitmap) {
    Open(kCancel);
    WS->window->GZZWidth = 4000;
    WS->window->GZZHeight = 3000;
    KOV_SwitchBuffer();
    EXPECT_EQ(WS->width, 1920u);
    EXPECT_EQ(WS->height, 1080u);
    EXPECT_EQ(displayLog.blits.back().width, 1920);
}

TEST_F(BufferSwitch, ClearsTheColourOnlyAndAlternatesTheDepthHalves) {
    Open(kCancel);
    size_t first = raster().calls.size();
    const float tricks[] = {-0.5f, 0.5f, -0.5f, 0.5f};
    const uintptr_t compares[] = {4, 3, 4, 3};
    for (int frame = 0; frame < 4; ++frame) {
        KOV_ClearZBuffer();
        EXPECT_EQ(ztrick, tricks[frame]) << "frame " << frame;
    }
    std::vector<std::string> names;
    for (size_t i = first; i < raster().calls.size(); ++i) names.push_back(raster().calls[i].name);
    std::vector<std::string> frame = {"W3D_LockHardware", "W3D_ClearBuffers", "W3D_UnLockHardware",
                                      "W3D_SetZCompareMode"};
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(names, expected);
    auto clears = callsNamed(raster(), "W3D_ClearBuffers");
    ASSERT_EQ(clears.size(), 4u);
    EXPECT_EQ(clears[0]->args[1], 0u);  // no depth
    EXPECT_EQ(clears[0]->args[2], 0u);  // no stencil
    EXPECT_EQ(clears[0]->values, (std::vector<double>{0.5f, 0.5f, 0.55f, 0.0f}));
    auto modes = callsNamed(raster(), "W3D_SetZCompareMode");
    ASSERT_EQ(modes.size(), 5u);  // the set-up's, then one a frame
    for (int i = 0; i < 4; ++i) EXPECT_EQ(modes[i + 1]->args[0], compares[i]);
}

// A display that sends its buffer messages late, from another thread, as real hardware does,
// and a journal of those messages and of the ports freed, in the order they happened.
class LateDisplay {
public:
    struct Event {
        bool freed;  // false: a message was sent to the port
        MsgPort* port;
    };

    LateDisplay() { active_ = this; }
    ~LateDisplay() {
        for (std::thread& sender : senders_) sender.join();
        active_ = nullptr;
    }
    std::vector<Event> journal() {
        std::lock_guard guard(lock_);
        return journal_;
    }

private:
    void Note(bool freed, MsgPort* port) {
        std::lock_guard guard(lock_);
        journal_.push_back({freed, port});
    }

    static uint32_t Change(Screen*, ScreenBuffer* buffer) {
        std::vector<Message*> due;
        for (Message* message : {&buffer->sb_DBufInfo->dbi_DispMessage, &buffer->sb_DBufInfo->dbi_SafeMessage}) {
            if (message->mn_ReplyPort != nullptr) due.push_back(message);
        }
        if (due.empty()) return 1;
        active_->senders_.emplace_back([due] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (Message* message : due) {
                active_->Note(false, message->mn_ReplyPort);
                IExec->ReplyMsg(message);
            }
        });
        return 1;
    }

    static void Free(uint32_t type, void* object) {
        if (type == ASOT_PORT) active_->Note(true, static_cast<MsgPort*>(object));
        hostFreeSysObject_(type, object);
    }

    static inline LateDisplay* active_ = nullptr;
    static inline decltype(ExecIFace::FreeSysObject) hostFreeSysObject_ = IExec->FreeSysObject;
    std::mutex lock_;
    std::vector<Event> journal_;
    std::vector<std::thread> senders_;
    Swap<decltype(IntuitionIFace::ChangeScreenBuffer)> change_{HostIntuitionInterface()->ChangeScreenBuffer, Change};
    Swap<decltype(ExecIFace::FreeSysObject)> free_{IExec->FreeSysObject, Free};
};

TEST_F(BufferSwitch, TeardownWaitsForEveryMessageStillDueBeforeFreeingItsPort) {
    Open(kFullHd);
    LateDisplay display;
    KOV_SwitchBuffer();  // shows 1: its display message and 1's safe message are due
    KOV_SwitchBuffer();  // waits for 1 on view, shows 2, waits for 0 to be safe
    KOV_CloseWorkSpace(nullptr);
    std::vector<LateDisplay::Event> journal = display.journal();
    int sent = 0, freed = 0;
    for (size_t i = 0; i < journal.size(); ++i) {
        if (!journal[i].freed) {
            ++sent;
            continue;
        }
        ++freed;
        for (size_t later = i + 1; later < journal.size(); ++later) {
            EXPECT_TRUE(journal[later].freed || journal[later].port != journal[i].port)
                << "a message went to a port already freed";
        }
    }
    EXPECT_EQ(sent, 4);
    EXPECT_EQ(freed, 6);
}

}  // namespace
