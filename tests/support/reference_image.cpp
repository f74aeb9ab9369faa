#include "tests/support/reference_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

using host::raster::Image;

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

void ExpectMatchesReference(const Image& drawn, const std::string& reference, ImageTolerance tolerance) {
    const std::string path = std::string(QUORVEX_SOURCE_DIR) + "/" + reference;
    std::string reason;
    const char* update = std::getenv("QUORVEX_UPDATE_REFERENCES");
    if (update && std::string_view(update) == "1") {
        ASSERT_TRUE(host::raster::WritePng(path, drawn, &reason)) << reason;
    }
    Image expected;
    const bool read = host::raster::ReadPng(path, expected, &reason);
    const double psnr = read ? host::raster::Psnr(drawn, expected) : 0.0;
    const int largest = read ? LargestDifference(drawn, expected) : 256;
    if (read && psnr >= tolerance.minimumPsnr && largest <= tolerance.largestDifference) return;
    const std::string folder = std::string(QUORVEX_BINARY_DIR) + "/reference-images";
    std::filesystem::create_directories(folder);
    const std::string left = folder + "/" + std::filesystem::path(reference).filename().string();
    host::raster::WritePng(left, drawn, nullptr);
    if (!read) {
        ADD_FAILURE() << reason << "; drawn picture in " << left;
        return;
    }
    ADD_FAILURE() << reference << ": PSNR " << psnr << " dB (at least " << tolerance.minimumPsnr
                  << "), largest difference " << largest << " (at most " << tolerance.largestDifference
                  << "); drawn picture in " << left;
}
