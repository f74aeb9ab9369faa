// The audio process and its control, on the host's exec and ahi.device (into a file, as fast
// as the process fills it, or in real time through SDL's disk driver), with a scripted decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/exec/faults.h"
#include "tests/audio/audio_doubles.h"
#include "tests/support/temp_dir.h"

namespace {

using host::faults::FailNamed;
using host::faults::FailNth;
using host::faults::Kind;

// Bytes in one full decoded frame: two channels of 16-bit samples make 4 bytes for each stereo
// frame. The expected write lengths below are multiples of it.
constexpr uint32_t kFrameBytes = MPEGA_MAX_SAMPLES * 4;

std::vector<int32_t> fullFrames(int count) { return std::vector<int32_t>(count, MPEGA_MAX_SAMPLES); }

// Waits until the stream has ended on its own (the process clears AUDIORUN).
bool waitForTheEnd() {
    // Gives up after 12000 naps of 5 ms, about a minute, so a process that hangs makes the
    // caller's expectation fail instead of blocking the whole run.
    for (int i = 0; i < 12000 && AUDIORUN != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return AUDIORUN == 0;
}

class AudioProcessTest : public ::testing::Test {
protected:
    // Runs after the test body, when the doubles local to it are already destroyed, so this close
    // goes through the host's own exec. It also ends a run that a failed ASSERT left open; after a
    // test that has already closed, it is a harmless repeat. The census is compared last, once the
    // close has released what it can.
    void TearDown() override {
        KOV_AudioClose();
        host::faults::Reset();
        EXPECT_EQ(host::faults::Live(), before) << "something the audio code made was not released";
    }
    // Plays the script to its end and returns what KOV_AudioOpen printed.
    std::string playToTheEnd(std::vector<int32_t> script) {
        // Must outlive the audio process, whose decoder calls land in this object.
        // playMusicToTheEnd closes the audio before it returns, so the script is destroyed only
        // after the last call. Being built before the recorder also keeps the decoder's own
        // OpenLibrary out of the recorded calls.
        ScriptedDecoder decoder(std::move(script), false);
        return playMusicToTheEnd();
    }
    // The same with the real decoder, on the music file.
    std::string playMusicToTheEnd() {
        RecordingExec exec;
        testing::internal::CaptureStdout();
        EXPECT_EQ(KOV_AudioOpen(), 1);
        EXPECT_TRUE(waitForTheEnd());
        // The close comes only after the stream has ended, so nothing is cut off, and before the
        // copies below, so that they include the final message and the frees.
        KOV_AudioClose();
        calls = exec.Calls();
        writes = exec.Writes();
        statuses = exec.Statuses();
        return testing::internal::GetCapturedStdout();
    }
    // Reads the copies taken at each SendIO. The process uses its requests again for later passes,
    // so the requests themselves would show only their latest contents.
    std::vector<uint32_t> writeLengths() const {
        std::vector<uint32_t> lengths;
        for (const AHIRequest& write : writes) lengths.push_back(write.ahir_Std.io_Length);
        return lengths;
    }

    // Members are initialised in the order they are declared, so this count is taken before the
    // test makes anything. Keep it first.
    host::faults::Census before = host::faults::Live();
    TempDir temp;
    // Plays into the file as fast as it is filled. It is optional so that a test can replace it
    // with the real-time driver, and built in place because AudioToFile cannot be copied. It needs
    // temp's path, so it must stay below temp.
    std::optional<AudioToFile> audio{std::in_place, temp.path() + "/out.raw", false};
    std::vector<ExecCall> calls;
    std::vector<AHIRequest> writes;
    std::vector<int64_t> statuses;
};

// A pass gathers up to ten decoded frames into one write. The end of the stream closes the third
// pass at five, and that short pass is still played before AUDIO_ENDED is sent.
TEST_F(AudioProcessTest, TwentyFiveFramesArePlayedInPassesOfTenTenAndFive) {
    EXPECT_EQ(playToTheEnd(fullFrames(25)), "");
    EXPECT_EQ(writeLengths(), (std::vector<uint32_t>{10 * kFrameBytes, 10 * kFrameBytes, 5 * kFrameBytes}));
    EXPECT_EQ(statuses, (std::vector<int64_t>{AUDIO_STARTED, AUDIO_ENDED}));
}

// The process alternates between two requests, each with its own buffer, so one can be filled
// while the other plays. With three passes, the third write must be back on the first request and
// buffer, linked to the second.
TEST_F(AudioProcessTest, EachPassIsLinkedBehindThePreviousOneInTheOtherRequest) {
    playToTheEnd(fullFrames(25));
    ASSERT_EQ(writes.size(), 3u);
    std::vector<const void*> sent;
    for (const ExecCall& call : calls) {
        if (call.name == "SendIO") sent.push_back(call.object);
    }
    // The first write has nothing to follow; each later one names the request sent just before it,
    // which lets the device join them without a pause.
    EXPECT_EQ(writes[0].ahir_Link, nullptr);
    EXPECT_EQ(writes[1].ahir_Link, sent[0]);
    EXPECT_EQ(writes[2].ahir_Link, sent[1]);
    EXPECT_NE(sent[0], sent[1]);
    EXPECT_EQ(sent[0], sent[2]);
    EXPECT_NE(writes[0].ahir_Std.io_Data, writes[1].ahir_Std.io_Data);
    EXPECT_EQ(writes[0].ahir_Std.io_Data, writes[2].ahir_Std.io_Data);
    for (const AHIRequest& write : writes) {
        EXPECT_EQ(write.ahir_Std.io_Req.io_Message.mn_Node.ln_Pri, 127);
        EXPECT_EQ(write.ahir_Std.io_Req.io_Command, CMD_WRITE);
        EXPECT_EQ(write.ahir_Std.io_Offset, 0u);
        EXPECT_EQ(write.ahir_Type, AHIST_S16S);
        EXPECT_EQ(write.ahir_Frequency, 44100u);
        // AHI's fixed point has 16 fraction bits: 0x20000 is a volume of 2.0, and the position
        // 0x8000 is 0.5, midway between left and right.
        EXPECT_EQ(write.ahir_Volume, 0x20000);
        EXPECT_EQ(write.ahir_Position, 0x8000);
    }
}

// After two full passes the end is only discovered by the 21st decode, when the third pass has
// gathered nothing. That pass is still sent, with length 0.
TEST_F(AudioProcessTest, AStreamEndingOnAPassBoundarySendsAnEmptyWrite) {
    playToTheEnd(fullFrames(20));
    EXPECT_EQ(writeLengths(), (std::vector<uint32_t>{10 * kFrameBytes, 10 * kFrameBytes, 0}));
    EXPECT_EQ(statuses.back(), AUDIO_ENDED);
}

TEST_F(AudioProcessTest, ADamagedFrameCutsItsPassShortAndStreamingGoesOn) {
    std::vector<int32_t> script = fullFrames(3);
    script.push_back(MPEGA_ERR_BADFRAME);
    std::vector<int32_t> rest = fullFrames(12);
    // Traced through: three full frames, then the bad one ends pass one. Pass two takes rest[0] to
    // rest[9], nine full frames and one of 100 stereo frames, which adds 400 bytes. Pass three has
    // the two frames left. The bad frame delivers no samples, and its pass is not topped up
    // afterwards.
    rest[4] = 100;
    script.insert(script.end(), rest.begin(), rest.end());
    playToTheEnd(script);
    EXPECT_EQ(writeLengths(), (std::vector<uint32_t>{3 * kFrameBytes, 9 * kFrameBytes + 400, 2 * kFrameBytes}));
}

TEST_F(AudioProcessTest, TheMusicComesOutSampleForSampleWithoutAGapBetweenPasses) {
    std::vector<int32_t> script = fullFrames(34);
    // Index 13 is the fourth frame of the second pass, so the frames after it must be packed
    // straight behind its 500 samples, not at a full frame's distance.
    script[13] = 500;  // a short frame inside a pass
    playToTheEnd(script);
    std::ifstream file(temp.path() + "/out.raw", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);

    const int64_t frames = 33 * MPEGA_MAX_SAMPLES + 500;
    // Skips any silence the driver wrote ahead of the music. RampValue is never 0, so the first
    // nonzero sample is the left one of frame 0.
    auto first = std::find_if(out.begin(), out.end(), [](int16_t s) { return s != 0; });
    ASSERT_LE(out.end() - first, static_cast<ptrdiff_t>(out.size()));
    // Two samples for each stereo frame; without this check the loop below could read past the end
    // of the file's data.
    ASSERT_GE(out.end() - first, 2 * frames);
    for (int64_t f = 0; f < frames; ++f) {
        ASSERT_EQ(first[2 * f], RampValue(f)) << "frame " << f;
        // The right channel is the left one negated, so swapped channels or a slip by one sample
        // shows up at once.
        ASSERT_EQ(first[2 * f + 1], -RampValue(f)) << "frame " << f;
    }
    // Whatever follows the music may only be silence; a repeated or stale buffer would leave
    // nonzero samples here.
    EXPECT_TRUE(std::all_of(first + 2 * frames, out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(AudioProcessTest, TheProcessIsNamedRunsAtPriorityOneAndOpensTheMusicFile) {
    ScriptedDecoder decoder(fullFrames(1), false);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(KOV_AudioOpen(), 1);
    // Closing first means the process has finished, so the fields it filled in the decoder from
    // its own thread can be read without a lock.
    KOV_AudioClose();
    testing::internal::GetCapturedStdout();
    const std::string refusal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(decoder.processName, "#Ixo engine audio process");
    EXPECT_EQ(decoder.processPriority, 1);
    // Linux keeps 15 characters of a thread's name, so the system shows a shortened form while the
    // task keeps the full one.
    EXPECT_EQ(decoder.threadName, "#Ixo engine aud");
    // Above normal threads where the system allows it, and said so where it does not.
    if (refusal.empty()) {
        // Either way of raising it counts: a round-robin real-time policy, or a nice value below
        // 0, since lower nice means higher priority.
        EXPECT_TRUE(decoder.threadPolicy == SCHED_RR || decoder.threadNice < 0)
            << "policy " << decoder.threadPolicy << ", nice " << decoder.threadNice;
    } else {
        EXPECT_NE(refusal.find("exec: process \"#Ixo engine audio process\" runs at normal priority"),
                  std::string::npos)
            << refusal;
        EXPECT_EQ(std::count(refusal.begin(), refusal.end(), '\n'), 1);
    }
    EXPECT_EQ(decoder.openedName, "datas/audio/Vusk.mp3");
    EXPECT_EQ(decoder.control.bs_access, nullptr);
    EXPECT_EQ(decoder.control.layer_3.stereo.freq_div, 1);
    EXPECT_EQ(decoder.control.layer_3.stereo.quality, 2);
    EXPECT_EQ(decoder.control.layer_1_2.mono.freq_max, 48000);
    EXPECT_EQ(decoder.control.check_mpeg, 0);
    EXPECT_EQ(decoder.control.stream_buffer_size, 32768);
    EXPECT_TRUE(decoder.closed);
}

// Takes away what lets this process raise a thread's priority: the capability and the limits.
void forbidRaisedPriorities() {
    // Version 3 of the capability call passes 64 bits as two 32-bit halves, hence the array of
    // two. Pid 0 is the calling thread. The current sets are read first so that only CAP_SYS_NICE
    // is taken out of them.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    syscall(SYS_capget, &header, data);
    data[0].effective &= ~(1u << CAP_SYS_NICE);
    data[0].permitted &= ~(1u << CAP_SYS_NICE);
    syscall(SYS_capset, &header, data);
    // Capabilities belong to a thread and are inherited by those it starts, so this function must
    // run before the thread under test is created. The limits cover the whole process, and
    // lowering the hard limit too keeps it from being raised again without privilege.
    rlimit none{0, 0};
    setrlimit(RLIMIT_RTPRIO, &none);
    setrlimit(RLIMIT_NICE, &none);
}

TEST(AudioProcessPriorityTest, WhereRaisingThePriorityIsRefusedTheProcessRunsOnAndSaysSoInOneLine) {
    // This style runs the test program afresh for the child, so the dropped rights stay there and
    // do not reach the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            forbidRaisedPriorities();
            std::string name;
            std::thread process([&] {
                // BecomeProcess changes the thread that calls it, so it gets one of its own. The
                // name read back leaves the child as its exit code, and the pattern is anchored at
                // both ends so that a second line on stderr would fail the match.
                host::BecomeProcess("#Ixo engine audio process", 1);
                char threadName[16] = {};
                pthread_getname_np(pthread_self(), threadName, sizeof(threadName));
                name = threadName;
            });
            process.join();
            std::exit(name == "#Ixo engine aud" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "^exec: process \"#Ixo engine audio process\" runs at normal priority: raising it was refused \\([^\n]*\\)\n$");
}

TEST_F(AudioProcessTest, AStopWhilePlayingAbortsAndWaitsForTheRequestInFlightBeforeFreeingAnything) {
    // Ending the old redirection first clears QUORVEX_AUDIO_FILE, which the real-time constructor
    // does not touch.
    audio.reset();
    audio.emplace(temp.path() + "/out.raw", true);
    // An empty script that is endless yields full frames from the first decode, so only the close
    // can end this stream.
    ScriptedDecoder decoder({}, true);
    RecordingExec exec;
    testing::internal::CaptureStdout();
    ASSERT_EQ(KOV_AudioOpen(), 1);
    // Waits up to 10 seconds for a second write, so that the stop comes while the device has
    // writes still to play.
    for (int i = 0; i < 2000 && exec.Named("SendIO").size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    KOV_AudioClose();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    calls = exec.Calls();
    EXPECT_EQ(exec.Statuses(), (std::vector<int64_t>{AUDIO_STARTED, AUDIO_ENDED}));

    const void* lastSent = nullptr;
    // The request sent last is the one that can still be in flight when the close arrives.
    for (const ExecCall& call : calls) {
        if (call.name == "SendIO") lastSent = call.object;
    }
    // Finds the first call with this name; a null object matches a call on anything.
    auto named = [&](const std::string& name, const void* object) {
        return std::find_if(calls.begin(), calls.end(),
                            [&](const ExecCall& c) { return c.name == name && (!object || c.object == object); });
    };
    auto abort = named("AbortIO", lastSent);
    ASSERT_NE(abort, calls.end());
    // The search starts at the abort, because ordinary streaming also waits for requests and those
    // earlier waits prove nothing about the stop.
    auto wait = std::find_if(abort, calls.end(), [&](const ExecCall& c) { return c.name == "WaitIO"; });
    ASSERT_NE(wait, calls.end());
    EXPECT_EQ(wait->object, lastSent);
    auto firstFree = named("FreeVec", nullptr);
    // All these iterators point into one vector, so comparing them compares the order of the
    // calls: wait, free the buffers, close the device, close the library, send the final message.
    EXPECT_LT(wait, firstFree);
    EXPECT_LT(firstFree, named("CloseDevice", nullptr));
    EXPECT_LT(named("CloseDevice", nullptr), named("CloseLibrary", nullptr));
    auto final = std::find_if(calls.begin(), calls.end(),
                              [](const ExecCall& c) { return c.name == "PutMsg" && c.value == AUDIO_ENDED; });
    EXPECT_LT(named("CloseLibrary", nullptr), final);
    EXPECT_EQ(std::next(final)->name, "FreeVec");  // the main task frees the record
    EXPECT_TRUE(decoder.closed);
}

TEST_F(AudioProcessTest, AStreamThatEndsFirstLeavesItsFinalMessageForTheClose) {
    ScriptedDecoder decoder(fullFrames(3), false);
    testing::internal::CaptureStdout();
    ASSERT_EQ(KOV_AudioOpen(), 1);
    ASSERT_TRUE(waitForTheEnd());
    // Leaves time for the process to send its final message, so that the close finds it already
    // there.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    KOV_AudioClose();
    // A second close finds nothing open and must do nothing.
    KOV_AudioClose();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(AudioMsgPort, nullptr);
    EXPECT_EQ(AudioProcMsg, nullptr);
}

TEST_F(AudioProcessTest, WithoutTheAudioDeviceTheStatusIsTwoAndTheDecoderIsNeverOpened) {
    FailNamed(Kind::Device, "ahi.device");
    RecordingExec exec;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(KOV_AudioOpen(), 0);
    // Ends the capture and keeps the host's complaint out of the test output; its text is not
    // checked.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Audio problem\n");
    EXPECT_EQ(exec.Statuses(), (std::vector<int64_t>{AUDIO_FAILED}));
    // The device is opened before the decoder library, so this failure stops the start before any
    // library is asked for.
    EXPECT_TRUE(exec.Named("OpenLibrary").empty());
    EXPECT_EQ(AudioMsgPort, nullptr);
    EXPECT_EQ(AudioProcMsg, nullptr);
}

TEST_F(AudioProcessTest, WithoutTheDecoderLibraryBothLinesArePrinted) {
    FailNamed(Kind::Library, "mpega.library");
    RecordingExec exec;
    testing::internal::CaptureStdout();
    EXPECT_EQ(KOV_AudioOpen(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mpega.library???\nAudio problem\n");
    // A missing library has its own status, and that is what brings the extra line before the
    // general one.
    EXPECT_EQ(exec.Statuses(), (std::vector<int64_t>{AUDIO_NO_DECODER}));
    testing::internal::CaptureStdout();
    KOV_AudioClose();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(AudioProcessTest, WithoutTheMusicFileTheStartFails) {
    // The real decoder, run from a folder without the music.
    char* saved = getcwd(nullptr, 0);
    // The music path is relative, so changing folder is enough to hide the file. The old folder
    // must be restored for later tests, and its name was allocated by getcwd, hence the free.
    ASSERT_EQ(chdir(temp.path().c_str()), 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(KOV_AudioOpen(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("mpega.library: cannot open datas/audio/Vusk.mp3"),
              std::string::npos);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Audio problem\n");
    EXPECT_EQ(chdir(saved), 0);
    std::free(saved);
}

TEST_F(AudioProcessTest, AStreamThatChangesItsRateIsPlayedAtEachRateInItsOwnPasses) {
    // The real decoder on 25 frames at 44.1 kHz, a second at 22.05 kHz, and the 25 again.
    auto fixture = [](const char* name) {
        std::ifstream file(std::string(QUORVEX_SOURCE_DIR "/tests/audio/fixtures/") + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const std::string ours = fixture("frames25.mp3");
    temp.write("datas/audio/Vusk.mp3", ours + fixture("rate22050.mp3") + ours);
    char* saved = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(temp.path().c_str()), 0);
    testing::internal::CaptureStderr();
    std::string printed = playMusicToTheEnd();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(chdir(saved), 0);
    std::free(saved);
    EXPECT_EQ(printed, "");
    EXPECT_NE(said.find("22050 Hz stereo (was 44100 Hz stereo)"), std::string::npos) << said;
    // Bytes written at each rate, in the order the rates came.
    std::vector<std::pair<uint32_t, uint32_t>> rates;
    for (const AHIRequest& write : writes) {
        // Starts a new entry only when the rate differs from the previous write's, so a return to
        // an earlier rate counts separately: 44100, 22050, 44100 gives three entries.
        if (rates.empty() || rates.back().first != write.ahir_Frequency) rates.push_back({write.ahir_Frequency, 0});
        rates.back().second += write.ahir_Std.io_Length;
    }
    ASSERT_EQ(rates.size(), 3u);
    // An exact total shows that no pass mixes samples of two rates.
    EXPECT_EQ(rates[0], std::make_pair(44100u, 25 * kFrameBytes));
    EXPECT_EQ(rates[1].first, 22050u);
    EXPECT_EQ(rates[2], std::make_pair(44100u, 25 * kFrameBytes));
    // The second at 22.05 kHz takes twice its bytes at the device's 44.1 kHz, give or take the
    // resampler's edges.
    const double played = double(std::filesystem::file_size(temp.path() + "/out.raw"));
    // The 50 frames at 44.1 kHz pass through at their own size; the middle part doubles.
    EXPECT_NEAR(played, 50.0 * kFrameBytes + 2.0 * rates[1].second, 2000.0);
}

// With no process there is nobody to send a status, so a start that waited for one would hang
// here.
TEST_F(AudioProcessTest, AProcessThatCannotBeCreatedFailsTheStartWithoutWaiting) {
    FailNamed(Kind::Process, "#Ixo engine audio process");
    testing::internal::CaptureStdout();
    EXPECT_EQ(KOV_AudioOpen(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Audio problem\n");
    EXPECT_EQ(AudioMsgPort, nullptr);
    EXPECT_EQ(AudioProcMsg, nullptr);
}

TEST_F(AudioProcessTest, WithoutAPortTheRecordStaysUntilTheClose) {
    // Counts from 0, so this fails the main task's port, the first one created.
    FailNth(Kind::Port, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(KOV_AudioOpen(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Audio problem\n");
    // Unlike the other failed starts checked here, this one leaves the record allocated; the close
    // has to free it.
    EXPECT_NE(AudioProcMsg, nullptr);
    KOV_AudioClose();
    EXPECT_EQ(AudioProcMsg, nullptr);
}

// One case: the kind and the zero-based position of the creation that fails, and a name for the
// failure message.
struct SetUpFault {
    const char* what;
    Kind kind;
    int nth;
};

// Inherits the fixture so that TearDown's census runs after each case, which is how a step that
// forgets to release the earlier ones is caught.
class AudioSetUpFaultTest : public AudioProcessTest, public ::testing::WithParamInterface<SetUpFault> {};

TEST_P(AudioSetUpFaultTest, EveryFailedStepEndsCleanlyWithAudioProblem) {
    // Built before the fault is armed, so that what its constructor opens is not hit by it.
    ScriptedDecoder decoder(fullFrames(1), false);
    FailNth(GetParam().kind, GetParam().nth);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(KOV_AudioOpen(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Audio problem\n") << GetParam().what;
    KOV_AudioClose();
}

// Allocations in order: the message record, the second request, two decode buffers and two
// output buffers; ports: the main task's, then the process's.
INSTANTIATE_TEST_SUITE_P(Faults, AudioSetUpFaultTest,
                         ::testing::Values(SetUpFault{"message record", Kind::Allocation, 0},
                                           SetUpFault{"second request", Kind::Allocation, 1},
                                           SetUpFault{"left decode buffer", Kind::Allocation, 2},
                                           SetUpFault{"right decode buffer", Kind::Allocation, 3},
                                           SetUpFault{"first output buffer", Kind::Allocation, 4},
                                           SetUpFault{"second output buffer", Kind::Allocation, 5},
                                           SetUpFault{"the process's port", Kind::Port, 1},
                                           SetUpFault{"the first request", Kind::IORequest, 0}),
                         [](const auto& info) { return std::to_string(info.index); });

// Here the library opens but its interface is refused. That counts as a general failure, so the
// line about the missing library is not printed.
TEST_F(AudioProcessTest, WithoutTheDecoderInterfaceTheStatusIsTwo) {
    FailNamed(Kind::Interface, "mpega.library");
    RecordingExec exec;
    testing::internal::CaptureStdout();
    EXPECT_EQ(KOV_AudioOpen(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Audio problem\n");
    EXPECT_EQ(exec.Statuses(), (std::vector<int64_t>{AUDIO_FAILED}));
}

}  // namespace
