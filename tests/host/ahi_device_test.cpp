// ahi.device through exec, on SDL's disk driver: what it plays lands in a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ahi.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<int16_t> readSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The samples between the leading and trailing silence the driver adds around a sound.
std::vector<int16_t> trimSilence(const std::vector<int16_t>& samples) {
    size_t begin = 0, end = samples.size();
    while (begin < end && samples[begin] == 0) ++begin;
    while (end > begin && samples[end - 1] == 0) --end;
    begin -= begin % 2;
    end += end % 2;
    return {samples.begin() + begin, samples.begin() + end};
}

class AhiDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        port = IExec->CreateMsgPort();
        opener = reinterpret_cast<AHIRequest*>(IExec->CreateIORequest(port, sizeof(AHIRequest)));
        opener->ahir_Version = 4;
    }
    void TearDown() override {
        IExec->CloseDevice(&opener->ahir_Std.io_Req);
        IExec->DeleteIORequest(&opener->ahir_Std.io_Req);
        IExec->DeleteMsgPort(port);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_AUDIODRIVER");
    }
    bool open() { return IExec->OpenDevice("ahi.device", 0, &opener->ahir_Std.io_Req, 0) == 0; }
    // A write request sharing the opener's device, like a copy of it.
    AHIRequest write(std::vector<int16_t>& samples, AHIRequest* link, uint32_t frequency = 44100) {
        AHIRequest request = *opener;
        request.ahir_Std.io_Req.io_Command = CMD_WRITE;
        request.ahir_Std.io_Data = samples.data();
        request.ahir_Std.io_Length = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
        request.ahir_Type = AHIST_S16S;
        request.ahir_Frequency = frequency;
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

std::vector<int16_t> ramp(int first, int frames) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>(first + i));
        samples.push_back(static_cast<int16_t>(-(first + i)));
    }
    return samples;
}

TEST_F(AhiDeviceTest, LinkedWritesComeOutSampleForSampleWithoutAGap) {
    ASSERT_TRUE(open());
    std::vector<int16_t> a = ramp(1, 3000), b = ramp(3001, 5000), c = ramp(8001, 2000);
    AHIRequest first = write(a, nullptr), second = write(b, &first), third = write(c, &second);
    IExec->SendIO(&first.ahir_Std.io_Req);
    IExec->SendIO(&second.ahir_Std.io_Req);
    EXPECT_EQ(IExec->WaitIO(&first.ahir_Std.io_Req), 0);
    IExec->SendIO(&third.ahir_Std.io_Req);
    EXPECT_EQ(IExec->WaitIO(&second.ahir_Std.io_Req), 0);
    EXPECT_EQ(IExec->WaitIO(&third.ahir_Std.io_Req), 0);
    EXPECT_EQ(third.ahir_Std.io_Actual, c.size() * 2);
    closeDevice();
    EXPECT_EQ(trimSilence(readSamples(output)), ramp(1, 10000));
}

TEST_F(AhiDeviceTest, AbortStopsAWriteAtOnce) {
    ASSERT_TRUE(open());
    std::vector<int16_t> minute = ramp(1, 44100 * 60);
    AHIRequest request = write(minute, nullptr);
    IExec->SendIO(&request.ahir_Std.io_Req);
    IExec->AbortIO(&request.ahir_Std.io_Req);
    EXPECT_EQ(IExec->WaitIO(&request.ahir_Std.io_Req), IOERR_ABORTED);
    EXPECT_LT(request.ahir_Std.io_Actual, minute.size() * 2);
}

TEST_F(AhiDeviceTest, ClosingFinishesWritesStillQueued) {
    ASSERT_TRUE(open());
    std::vector<int16_t> minute = ramp(1, 44100 * 60);
    AHIRequest request = write(minute, nullptr);
    IExec->SendIO(&request.ahir_Std.io_Req);
    closeDevice();
    EXPECT_EQ(IExec->WaitIO(&request.ahir_Std.io_Req), IOERR_ABORTED);
}

TEST_F(AhiDeviceTest, AWriteAtHalfTheRateLastsTwiceAsLong) {
    ASSERT_TRUE(open());
    std::vector<int16_t> samples(2 * 4000, 1000);
    AHIRequest request = write(samples, nullptr, 22050);
    IExec->SendIO(&request.ahir_Std.io_Req);
    EXPECT_EQ(IExec->WaitIO(&request.ahir_Std.io_Req), 0);
    closeDevice();
    std::vector<int16_t> played = trimSilence(readSamples(output));
    EXPECT_EQ(played.size(), 2u * 8000);
    EXPECT_EQ(played, std::vector<int16_t>(played.size(), 1000));
}

TEST_F(AhiDeviceTest, RequestsItCannotPlayFinishWithAnError) {
    ASSERT_TRUE(open());
    std::vector<int16_t> samples(8, 1);
    AHIRequest noCommand = write(samples, nullptr);
    noCommand.ahir_Std.io_Req.io_Command = CMD_READ;
    AHIRequest badType = write(samples, nullptr);
    badType.ahir_Type = 99;
    AHIRequest noFrequency = write(samples, nullptr, 0);
    AHIRequest noData = write(samples, nullptr);
    noData.ahir_Std.io_Data = nullptr;
    for (auto [request, error] : {std::pair{&noCommand, IOERR_NOCMD}, std::pair{&badType, IOERR_NOCMD},
                                  std::pair{&noFrequency, IOERR_BADLENGTH}, std::pair{&noData, IOERR_BADLENGTH}}) {
        IExec->SendIO(&request->ahir_Std.io_Req);
        EXPECT_EQ(IExec->WaitIO(&request->ahir_Std.io_Req), error);
    }
}

TEST_F(AhiDeviceTest, OpeningFailsWithoutAnAudioOutputOrWithATooSmallRequest) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ahi.device: no audio output"), std::string::npos);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ahi.device: no audio output"), std::string::npos);

    setenv("SDL_AUDIODRIVER", "disk", 1);
    IORequest* small = IExec->CreateIORequest(port, sizeof(IOStdReq));
    EXPECT_NE(IExec->OpenDevice("ahi.device", 0, small, 0), 0);
    IExec->DeleteIORequest(small);
    EXPECT_NE(IExec->OpenDevice("ahi.device", 9, &opener->ahir_Std.io_Req, 0), 0);
}

}  // namespace
