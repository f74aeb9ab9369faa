/*
 * Measures how far two pictures differ, as a mean error in dB or as the worst single channel,
 * walking both pixel arrays in step and leaving alpha out.
 */
#include "host/image/image_compare.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace host {

double Psnr(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 0.0;
    double squares = 0.0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            double d = double(a.pixels[i] >> shift & 255) - double(b.pixels[i] >> shift & 255);
            squares += d * d;
        }
    }
    // Equal pictures would divide by zero below.
    if (squares == 0.0) return std::numeric_limits<double>::infinity();
    // The mean is over three channels a pixel: one pixel with one channel off by 255 gives 65025 /
    // 3 = 21675, so about 4.8 dB.
    double mse = squares / (3.0 * double(a.pixels.size()));
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Two empty pictures give 0 here, though Psnr also answers 0.0 for them, its worst value.
int LargestDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 256;
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int difference = std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255));
            if (difference > largest) largest = difference;
        }
    }
    return largest;
}

}  // namespace host
