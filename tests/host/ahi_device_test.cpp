// ahi.device through exec: into a file as fast as it is given (QUORVEX_AUDIO_FILE), and in
// real time through SDL's disk driver or into a clocked file (QUORVEX_AUDIO_CLOCKED_FILE).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ahi.h"
#include "tests/support/music_samples.h"
#include "tests/support/temp_dir.h"

namespace {

// The samples between the leading and trailing silence the driver adds around a sound.
std::vector<int16_t> TrimSilence(const std::vector<int16_t>& samples) {
    // begin stops at the first sample that is not zero and end just past the last one, so silence
    // inside the sound stays. Input of nothing but zeros moves begin up to end and comes back
    // empty.
    size_t begin = 0, end = samples.size();
    while (begin < end && samples[begin] == 0) ++begin;
    while (end > begin && samples[end - 1] == 0) --end;
    // Both ends widen to whole stereo frames, as a frame with only one silent channel belongs to
    // the sound: a first loud sample at index 7 gives begin 6, and an end of 9 becomes 10.
    begin -= begin % 2;
    end += end % 2;
    return {samples.begin() + begin, samples.begin() + end};
}

// Stereo frames numbered from first on, never silent.
std::vector<int16_t> Ramp(int first, int frames) {
    std::vector<int16_t> samples;
    for (int i = first; i < first + frames; ++i) {
        // The values run from 1 to 30000, which fits int16_t and never gives TrimSilence a zero to
        // remove: frame 29999 is 30000 and frame 30000 is 1 again. The right channel is the
        // negative of the left, so swapped channels show.
        samples.push_back(static_cast<int16_t>(i % 30000 + 1));
        samples.push_back(static_cast<int16_t>(-(i % 30000 + 1)));
    }
    return samples;
}

// Holds one message port and one opener request, from which write() copies the requests a test
// sends. A test picks the output through the environment, opens, sends, and closes the device
// before it reads the file.
class AhiDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUORVEX_AUDIO_FILE", output.c_str(), 1);
        port = IExec->CreateMsgPort();
        // The request needs the port for its replies, so the port is made first. It has the full
        // size of an AHIRequest, as the device refuses to open with a smaller one.
        opener = reinterpret_cast<AHIRequest*>(IExec->CreateIORequest(port, sizeof(AHIRequest)));
        opener->ahir_Version = 4;
    }
    void TearDown() override {
        // Runs too after tests that closed the device themselves or whose open failed, so
        // CloseDevice must cope with a request that is not open. The request then goes before the
        // port it replies to.
        IExec->CloseDevice(&opener->ahir_Std.io_Req);
        IExec->DeleteIORequest(&opener->ahir_Std.io_Req);
        IExec->DeleteMsgPort(port);
        // The environment belongs to the whole process, so a variable left set would choose the
        // output of the tests that follow.
        unsetenv("QUORVEX_AUDIO_FILE");
        unsetenv("QUORVEX_AUDIO_CLOCKED_FILE");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_AUDIODRIVER");
    }
    bool open() { return IExec->OpenDevice("ahi.device", 0, &opener->ahir_Std.io_Req, 0) == 0; }
    // In real time, through SDL's disk driver into the same file.
    bool openInRealTime() {
        // SetUp has already named the unclocked file, so that setting goes before the real-time
        // one is made.
        unsetenv("QUORVEX_AUDIO_FILE");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        return open();
    }
    // In real time, into the same file at the wall clock's pace.
    bool openClocked() {
        unsetenv("QUORVEX_AUDIO_FILE");
        setenv("QUORVEX_AUDIO_CLOCKED_FILE", output.c_str(), 1);
        return open();
    }
    // A write request sharing the opener's device, like a copy of it.
    AHIRequest write(std::vector<int16_t>& samples, AHIRequest* link, uint32_t frequency = 44100) {
        // The copy takes over the device and reply port that opener holds, so call this only after
        // a successful open. It keeps bare pointers to the samples and the link, and both must
        // outlive the request.
        AHIRequest request = *opener;
        request.ahir_Std.io_Req.io_Command = CMD_WRITE;
        request.ahir_Std.io_Data = samples.data();
        // In bytes, 4 to a stereo frame: 3000 frames are 6000 samples and 12000 bytes.
        request.ahir_Std.io_Length = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
        request.ahir_Type = AHIST_S16S;
        request.ahir_Frequency = frequency;
        // Read as 16.16 fixed point, the volume is 2.0 and the position 0.5, the centre. The tests
        // count on samples coming back at their own level with this pair.
        request.ahir_Volume = 0x20000;
        request.ahir_Position = 0x8000;
        request.ahir_Link = link;
        return request;
    }
    void closeDevice() { IExec->CloseDevice(&opener->ahir_Std.io_Req); }

    TempDir temp;
    std::string output = temp.path() + "/out.raw";
    MsgPort* port = nullptr;
    AHIRequest* opener = nullptr;
};

TEST_F(AhiDeviceTest, LinkedWritesComeOutSampleForSampleWithoutAGap) {
    ASSERT_TRUE(open());
    // Longer than the device holds ahead: they are taken in bit by bit as it plays.
    std::vector<int16_t> a = Ramp(0, 30000), b = Ramp(30000, 50000), c = Ramp(80000, 20000);
    AHIRequest first = write(a, nullptr), second = write(b, &first), third = write(c, &second);
    IExec->SendIO(&first.ahir_Std.io_Req);
    IExec->SendIO(&second.ahir_Std.io_Req);
    EXPECT_EQ(IExec->WaitIO(&first.ahir_Std.io_Req), 0);
    // The third request is sent only once the first is back, while the second is still to be
    // waited for, so the link has to join a request queued earlier without a gap.
    IExec->SendIO(&third.ahir_Std.io_Req);
    EXPECT_EQ(IExec->WaitIO(&second.ahir_Std.io_Req), 0);
    EXPECT_EQ(IExec->WaitIO(&third.ahir_Std.io_Req), 0);
    EXPECT_EQ(third.ahir_Std.io_Actual, c.size() * 2);
    closeDevice();
    // Compared without TrimSilence: the unclocked file must hold exactly the 100000 frames given,
    // since the three ramps number their frames on from each other.
    EXPECT_EQ(ReadRawSamples(output), Ramp(0, 100000));
}

TEST_F(AhiDeviceTest, AWriteAtHalfTheRateLastsTwiceAsLong) {
    ASSERT_TRUE(open());
    std::vector<int16_t> samples(2 * 4000, 1000);
    AHIRequest request = write(samples, nullptr, 22050);
    IExec->SendIO(&request.ahir_Std.io_Req);
    EXPECT_EQ(IExec->WaitIO(&request.ahir_Std.io_Req), 0);
    closeDevice();
    std::vector<int16_t> played = ReadRawSamples(output);
    ASSERT_EQ(played.size(), 2u * 8000);
    // Leaves out 200 frames at each end, where the constant meets silence and the conversion may
    // not have settled. The 7600 frames between must stay within 2 of the level.
    for (size_t i = 2 * 200; i < played.size() - 2 * 200; ++i) ASSERT_NEAR(played[i], 1000, 2) << i;
}

// Through SDL's disk driver, and into a file at the wall clock's pace.
class AhiRealTimeTest : public AhiDeviceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AhiRealTimeTest, ASoundPlaysInRealTimeToItsLastSample) {
    ASSERT_TRUE(GetParam() ? openClocked() : openInRealTime());
    // Together 5000 frames, about 113 ms at 44100 Hz, so playing in real time keeps the test
    // short.
    std::vector<int16_t> a = Ramp(0, 3000), b = Ramp(3000, 2000);
    AHIRequest first = write(a, nullptr), second = write(b, &first);
    IExec->SendIO(&first.ahir_Std.io_Req);
    IExec->SendIO(&second.ahir_Std.io_Req);
    EXPECT_EQ(IExec->WaitIO(&first.ahir_Std.io_Req), 0);
    EXPECT_EQ(IExec->WaitIO(&second.ahir_Std.io_Req), 0);
    closeDevice();  // plays out what the device holds
    EXPECT_EQ(TrimSilence(ReadRawSamples(output)), Ramp(0, 5000));
}

INSTANTIATE_TEST_SUITE_P(Outputs, AhiRealTimeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "clocked_file" : "sdl_disk"; });

TEST_F(AhiDeviceTest, AbortStopsAWriteAtOnce) {
    // Needs real time: a file written as fast as it is given could take the whole minute before
    // the abort arrives.
    ASSERT_TRUE(openInRealTime());
    std::vector<int16_t> minute = Ramp(0, 44100 * 60);
    AHIRequest request = write(minute, nullptr);
    IExec->SendIO(&request.ahir_Std.io_Req);
    IExec->AbortIO(&request.ahir_Std.io_Req);
    // An aborted request still has to be waited for: WaitIO takes its reply off the port before
    // the request and its samples leave the stack.
    EXPECT_EQ(IExec->WaitIO(&request.ahir_Std.io_Req), IOERR_ABORTED);
    EXPECT_LT(request.ahir_Std.io_Actual, minute.size() * 2);
}

TEST_F(AhiDeviceTest, ClosingAbortsWritesStillQueued) {
    ASSERT_TRUE(openInRealTime());
    std::vector<int16_t> minute = Ramp(0, 44100 * 60);
    AHIRequest request = write(minute, nullptr);
    IExec->SendIO(&request.ahir_Std.io_Req);
    closeDevice();
    // The wait comes after the close, so it returns only if closing has replied to the request.
    // The port is still there to take that reply, as TearDown deletes it later.
    EXPECT_EQ(IExec->WaitIO(&request.ahir_Std.io_Req), IOERR_ABORTED);
}

TEST_F(AhiDeviceTest, RequestsItCannotPlayFinishWithAnError) {
    ASSERT_TRUE(open());
    std::vector<int16_t> samples(8, 1);
    // Each request starts out playable and gets a single fault, so the error it ends with can come
    // from that fault alone.
    AHIRequest noCommand = write(samples, nullptr);
    noCommand.ahir_Std.io_Req.io_Command = CMD_READ;
    AHIRequest badType = write(samples, nullptr);
    badType.ahir_Type = 99;
    AHIRequest noFrequency = write(samples, nullptr, 0);
    AHIRequest tooLow = write(samples, nullptr, 999);
    AHIRequest tooHigh = write(samples, nullptr, 384001);
    AHIRequest noData = write(samples, nullptr);
    noData.ahir_Std.io_Data = nullptr;
    for (auto [request, error] : {std::pair{&noCommand, IOERR_NOCMD}, std::pair{&badType, IOERR_NOCMD},
                                  std::pair{&noFrequency, IOERR_BADLENGTH}, std::pair{&tooLow, IOERR_BADLENGTH},
                                  std::pair{&tooHigh, IOERR_BADLENGTH}, std::pair{&noData, IOERR_BADLENGTH}}) {
        // SendIO returns nothing, so even a request refused at once reports its error through
        // WaitIO.
        IExec->SendIO(&request->ahir_Std.io_Req);
        EXPECT_EQ(IExec->WaitIO(&request->ahir_Std.io_Req), error);
    }
}

TEST_F(AhiDeviceTest, OpeningFailsWithoutAnAudioOutputOrWithATooSmallRequest) {
    unsetenv("QUORVEX_AUDIO_FILE");
    // SDL's dummy driver exists but plays to nowhere, and the device must refuse it just as it
    // does an unknown name.
    for (const char* driver : {"dummy", "no-such-driver"}) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        // Each capture is ended by GetCapturedStderr before the next begins, as googletest allows
        // only one at a time.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(open());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("ahi.device: no audio output"), std::string::npos);
    }
    setenv("QUORVEX_AUDIO_FILE", (temp.path() + "/no/such/folder/out.raw").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no audio output (cannot write"), std::string::npos);

    // A usable output again, so the two refusals below come from the request's size and from the
    // unit number.
    setenv("QUORVEX_AUDIO_FILE", output.c_str(), 1);
    IORequest* small = IExec->CreateIORequest(port, sizeof(IOStdReq));
    EXPECT_NE(IExec->OpenDevice("ahi.device", 0, small, 0), 0);
    IExec->DeleteIORequest(small);
    EXPECT_NE(IExec->OpenDevice("ahi.device", 9, &opener->ahir_Std.io_Req, 0), 0);
}

}  // namespace
