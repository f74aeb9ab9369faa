// How cleanly the device converts a stream of one rate to its own: tones below the stream's
// Nyquist frequency go through the mixer in linked requests, and a windowed FFT of what comes
// out gives the power above that frequency (the images), or at the alias of a tone the stream
// carries above the device's Nyquist frequency, against the power of the music.
#pragma once
#include <cmath>
#include <complex>
#include <cstdint>
#include <deque>
#include <vector>

#include "host/ahi/mixer.h"

namespace ahispectrum {

constexpr uint32_t kDeviceRate = 44100;
constexpr size_t kFftSize = 1 << 15;

inline void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(length));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= step) {
                std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
}

// Power per bin of the left channel, under a four-term Blackman-Harris window (side lobes
// below -92 dB, so the tones do not leak into the bands measured).
inline std::vector<double> PowerSpectrum(const std::vector<int16_t>& stereo, size_t firstFrame) {
    std::vector<std::complex<double>> bins(kFftSize);
    for (size_t i = 0; i < kFftSize; ++i) {
        double x = 2 * M_PI * static_cast<double>(i) / (kFftSize - 1);
        double window = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        bins[i] = window * stereo[2 * (firstFrame + i)];
    }
    Fft(bins);
    std::vector<double> power(kFftSize / 2);
    for (size_t i = 0; i < power.size(); ++i) power[i] = std::norm(bins[i]);
    return power;
}

struct Conversion {
    std::vector<int16_t> output;  // at the device rate
    std::vector<double> tones;    // the frequencies the stream carries, Hz
};

// Two seconds of tones at the rate, in linked requests of a pass's size, through a mixer.
inline Conversion Convert(uint32_t rate, const std::vector<double>& tones) {
    const size_t frames = 2 * rate, pass = 11520;
    std::vector<int16_t> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        double value = 0;
        for (double tone : tones) value += std::sin(2 * M_PI * tone * static_cast<double>(i) / rate);
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(std::lrint(value * 24000 / tones.size()));
    }
    host::ahi::Mixer mixer(kDeviceRate, kDeviceRate / 2, [](AHIRequest*) {});
    std::deque<AHIRequest> requests;
    for (size_t first = 0; first < frames; first += pass) {
        AHIRequest& request = requests.emplace_back();
        request.ahir_Std.io_Data = samples.data() + 2 * first;
        request.ahir_Std.io_Length = static_cast<uint32_t>(std::min(pass, frames - first) * 4);
        request.ahir_Type = AHIST_S16S;
        request.ahir_Frequency = rate;
        request.ahir_Volume = 0x20000;
        request.ahir_Position = 0x8000;
        request.ahir_Link = requests.size() > 1 ? &requests[requests.size() - 2] : nullptr;
        mixer.Submit(&request);
    }
    const size_t out = frames * kDeviceRate / rate;
    Conversion conversion{std::vector<int16_t>(2 * out), tones};
    mixer.Render(conversion.output.data(), static_cast<int>(out));
    return conversion;
}

inline double Decibels(double part, double whole) { return 10 * std::log10(part / whole); }

// The power above the stream's Nyquist frequency against the whole, in dB.
inline double ImageLevel(uint32_t rate) {
    const double nyquist = rate / 2.0;
    Conversion conversion = Convert(rate, {0.05 * nyquist, 0.23 * nyquist, 0.47 * nyquist, 0.71 * nyquist,
                                           0.88 * nyquist});
    std::vector<double> power = PowerSpectrum(conversion.output, (conversion.output.size() / 2 - kFftSize) / 2);
    double all = 0, images = 0;
    for (size_t bin = 1; bin < power.size(); ++bin) {
        all += power[bin];
        if (bin * static_cast<double>(kDeviceRate) / kFftSize > nyquist * 1.01) images += power[bin];
    }
    return Decibels(images, all);
}

// A stream above the device rate: the power near the alias of a tone above the device's
// Nyquist frequency, against the whole, in dB.
inline double AliasLevel(uint32_t rate) {
    const double above = (kDeviceRate / 2.0 + rate / 2.0) / 2;  // between the two Nyquist frequencies
    Conversion conversion = Convert(rate, {1000, 5000, 12000, above});
    std::vector<double> power = PowerSpectrum(conversion.output, (conversion.output.size() / 2 - kFftSize) / 2);
    const double alias = kDeviceRate - above, binWidth = static_cast<double>(kDeviceRate) / kFftSize;
    double all = 0, near = 0;
    for (size_t bin = 1; bin < power.size(); ++bin) {
        all += power[bin];
        if (std::abs(bin * binWidth - alias) < 100) near += power[bin];
    }
    return Decibels(near, all);
}

}  // namespace ahispectrum
