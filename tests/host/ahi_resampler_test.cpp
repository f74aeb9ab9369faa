// The device's conversion of other rates to its own, measured on its output's spectrum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/host/ahi_spectrum.h"

namespace {

class ResamplerImagesTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ResamplerImagesTest, ImagesAboveTheStreamsNyquistFrequencyAreAtLeast70dBBelowTheMusic) {
    double level = ahispectrum::ImageLevel(GetParam());
    EXPECT_LT(level, -70.0) << GetParam() << " Hz";
}

INSTANTIATE_TEST_SUITE_P(MpegRates, ResamplerImagesTest,
                         ::testing::Values(8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u));

TEST(ResamplerTest, AToneAboveTheDevicesNyquistFrequencyLeavesNoAlias) {
    EXPECT_LT(ahispectrum::AliasLevel(48000), -70.0);
}

TEST(ResamplerTest, TheMusicKeepsItsLengthAndLevelAcrossLinkedRequests) {
    ahispectrum::Conversion conversion = ahispectrum::Convert(22050, {1000});
    const std::vector<int16_t>& out = conversion.output;
    ASSERT_EQ(out.size(), 2u * 88200);
    // A full-scale-ish tone all the way through: no gap or step where one request meets the next.
    int16_t peak = 0;
    for (size_t frame = 1000; frame < out.size() / 2 - 1000; frame += 1) {
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(out[2 * frame])));
        if (frame % 441 == 0) {
            int16_t windowPeak = 0;
            for (size_t i = frame; i < frame + 45; ++i) windowPeak = std::max<int16_t>(windowPeak, std::abs(out[2 * i]));
            ASSERT_GT(windowPeak, 23000) << "frame " << frame;
        }
    }
    EXPECT_LE(peak, 24100);
}

}  // namespace
