// The frame loop on a headless window with a clock of the test's own: Esc ends it after the
// frame in progress, other input does nothing, 30 seconds end it, and the light flickers as
// the clock says. And the program's start-up failures, through main's own path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>

#include "app/demo.h"
#include "host/exec/faults.h"
#include "platform/resources.h"
#include "platform/workspace.h"
#include "tests/support/temp_dir.h"

namespace {

// Each read moves the clock on by `step` microseconds and may first run the test's hook.
struct TestClock {
    int64_t now = 1000000000LL * 1000000;  // any moment, far from zero
    int64_t step = 0;
    int reads = 0;
    std::function<void(int read)> onRead;
};
TestClock testClock;

void readTestClock(timeval* tv) {
    ++testClock.reads;
    if (testClock.onRead) testClock.onRead(testClock.reads);
    tv->tv_sec = time_t(testClock.now / 1000000);
    tv->tv_usec = suseconds_t(testClock.now % 1000000);
    testClock.now += testClock.step;
}

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("QUORVEX_MODE", "cancel", 1);
        ASSERT_TRUE(KOV_OpenRessources());
        ASSERT_TRUE(KOV_OpenWorkSpace(1000, 1000));
        WS->lightCount = 1;
        replyPort_ = IExec->CreateMsgPort();
        ASSERT_NE(replyPort_, nullptr);
        testClock = {};
        readClock = readTestClock;
        running = 1;
        framecount = 0;
    }

    void TearDown() override {
        readClock = saved_;
        panic(nullptr);
        while (IExec->GetMsg(replyPort_)) {
        }
        IExec->DeleteMsgPort(replyPort_);
        running = 1;
        ztrick = 0.5f;
    }

    // Puts a key as the display would, with a reply port of the test's.
    IntuiMessage* Post(uint32_t messageClass, uint16_t code) {
        messages_.push_back(IntuiMessage{});
        IntuiMessage* message = &messages_.back();
        message->ExecMessage.mn_ReplyPort = replyPort_;
        message->Class = messageClass;
        message->Code = code;
        IExec->PutMsg(WS->window->UserPort, &message->ExecMessage);
        return message;
    }

    // The clock read that opens frame n (1-based): two reads at start-up, two per frame.
    static int FirstReadOfFrame(int n) { return 2 + 2 * (n - 1) + 1; }

    void Run() {
        StartClock();
        RunFrames();
    }

    MsgPort* replyPort_ = nullptr;
    std::deque<IntuiMessage> messages_;

private:
    void (*saved_)(timeval*) = readClock;
};

TEST_F(FrameLoop, EscEndsTheLoopAfterTheFrameInProgress) {
    testClock.step = 1000;
    testClock.onRead = [this](int read) {
        if (read == FirstReadOfFrame(3)) Post(IDCMP_VANILLAKEY, 27);
    };
    Run();
    EXPECT_EQ(framecount, 3);
    EXPECT_EQ(running, 0);
    EXPECT_NE(IExec->GetMsg(replyPort_), nullptr);  // replied after being looked at
}

TEST_F(FrameLoop, OtherKeysAndMouseMessagesDoNothingButAreReplied) {
    testClock.step = 2000000;
    IntuiMessage* key = nullptr;
    IntuiMessage* button = nullptr;
    IntuiMessage* escapeCodeOfAnotherClass = nullptr;
    testClock.onRead = [&](int read) {
        if (read != FirstReadOfFrame(2)) return;
        key = Post(IDCMP_VANILLAKEY, 'q');
        button = Post(IDCMP_MOUSEBUTTONS, 27);
        escapeCodeOfAnotherClass = Post(IDCMP_MOUSEMOVE, 27);
    };
    Run();
    EXPECT_EQ(framecount, 9);  // ran to the time limit
    std::vector<Message*> replied;
    while (Message* message = IExec->GetMsg(replyPort_)) replied.push_back(message);
    EXPECT_EQ(replied, (std::vector<Message*>{&key->ExecMessage, &button->ExecMessage,
                                               &escapeCodeOfAnotherClass->ExecMessage}));
}

TEST_F(FrameLoop, EndsWithTheFirstFrameStartingMoreThan30SecondsAfterLaunch) {
    // Frame n starts (2n - 1) x 2 s after launch: frame 8 at exactly 30 s goes on, frame 9 at 34 s is the last.
    testClock.step = 2000000;
    std::vector<int32_t> starts;
    testClock.onRead = [&](int read) {
        if (read > 2 && read % 2 == 0) starts.push_back(elapsedTime);  // the second read of a frame
    };
    Run();
    EXPECT_EQ(framecount, 9);
    ASSERT_EQ(starts.size(), 9u);
    EXPECT_EQ(starts[7], 30000000);
    EXPECT_EQ(starts[8], 34000000);
    EXPECT_FLOAT_EQ(ft, 120.0f);  // 2 s since the previous frame read its start, in 1/60 s
}

TEST_F(FrameLoop, TheLastFrameClearsRunningBeforeItUnlocks) {
    // The rasterizer as it is, but for an unlock that notes what `running` was then.
    static std::vector<int> runningAtUnlock;
    static void (*unlock)(W3D_Context*);
    runningAtUnlock.clear();
    Warp3DIFace* const real = IWarp3D;
    Warp3DIFace noting = *real;
    unlock = real->W3D_UnLockHardware;
    noting.W3D_UnLockHardware = [](W3D_Context* context) {
        runningAtUnlock.push_back(running);
        unlock(context);
    };
    IWarp3D = &noting;
    testClock.step = 2000000;
    Run();
    IWarp3D = real;
    ASSERT_EQ(framecount, 9);
    // Each frame unlocks twice: after its depth clear, and at its end.
    ASSERT_EQ(runningAtUnlock.size(), 18u);
    EXPECT_EQ(runningAtUnlock[16], 1);
    EXPECT_EQ(runningAtUnlock[17], 0);
}

struct LightCase {
    int32_t elapsed;
    float intensity;
};

class LightFlicker : public FrameLoop, public ::testing::WithParamInterface<LightCase> {};

TEST_P(LightFlicker, IntensityFollowsTheTimeSinceLaunch) {
    // The clock stands still but for one jump just before the first frame starts.
    testClock.onRead = [this](int read) {
        if (read != FirstReadOfFrame(1)) return;
        testClock.now += GetParam().elapsed;
        Post(IDCMP_VANILLAKEY, 27);
    };
    Run();
    const Light& light = WS->lights[0];
    EXPECT_EQ(elapsedTime, GetParam().elapsed);
    EXPECT_FLOAT_EQ(light.intensity, GetParam().intensity);
    EXPECT_EQ(light.type, LIGHT_DYNAMIC);
    EXPECT_EQ(light.invRadius, 0.00052631577f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(light.position[i], 0.0f);
        EXPECT_EQ(light.color[i], 0.0f);
    }
}

// At launch, and where elapsedTime x 0.00002 is pi (157079.63 microseconds).
INSTANTIATE_TEST_SUITE_P(TwoInstants, LightFlicker, ::testing::Values(LightCase{0, 1.5f}, LightCase{157080, 1.3f}));

TEST(Program, AMissingLibraryPrintsTwoLinesAndReturnsZero) {
    host::faults::FailNamed(host::faults::Kind::Library, "Warp3D.library");
    auto before = host::faults::Live();
    char name[] = "quorvex";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStdout();
    int result = QuorvexMain(1, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open warp3d.library\nCan't open ressources\n");
    EXPECT_EQ(result, 0);
    host::faults::Reset();
    auto after = host::faults::Live();
    EXPECT_EQ(after.libraries, before.libraries);
    EXPECT_EQ(after.devices, before.devices);
    EXPECT_EQ(after.ports, before.ports);
}

TEST(Program, AModelWithNothingToDrawEndsTheDemoAtOnce) {
    const struct {
        const char* name;
        const char* model;
        const char* line;
    } cases[] = {
        {"no faces", "v 0 0 0\n# nothing else\n", "Datas/Vusk/Vusk.obj: no faces and no segments: nothing to draw\n"},
        {"an empty first part", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nusemtl b\nf 1 2 3\n",
         "Datas/Vusk/Vusk.obj: its first part has no triangles, and only that part is drawn\n"},
    };
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("QUORVEX_MODE", "cancel", 1);
    const std::filesystem::path home = std::filesystem::current_path();
    void (*const saved)(timeval*) = readClock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        folder.write("Datas/Vusk/Vusk.obj", c.model);
        std::filesystem::current_path(folder.path());
        static int clockReads;
        clockReads = 0;
        readClock = [](timeval* now) {
            ++clockReads;
            gettimeofday(now, nullptr);
        };
        char name[] = "quorvex";
        char* argv[] = {name, nullptr};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int result = QuorvexMain(1, argv);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::filesystem::current_path(home);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(clockReads, 0) << "the frame loop ran";
        EXPECT_THAT(err, testing::HasSubstr(c.line));
        EXPECT_EQ(WS, nullptr);
    }
    readClock = saved;
}

TEST(Panic, PrintsItsMessageAndIsHarmlessWithNothingOpen) {
    testing::internal::CaptureStdout();
    panic(nullptr);
    panic("Can't open workspace");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open workspace\n");
    EXPECT_EQ(WS, nullptr);
}

}  // namespace
