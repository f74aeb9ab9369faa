/*
 * Judges a drawn picture against a PNG on disk and reports through gtest's own failures, so a
 * mismatch marks the running test as failed while the caller carries on.
 */
#include "tests/support/reference_image.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/image/image_compare.h"
#include "host/settings/settings.h"

using host::Image;

void ExpectMatchesReference(const Image& drawn, const std::string& reference, ImageTolerance tolerance) {
    const std::string path = std::string(QUORVEX_SOURCE_DIR) + "/" + reference;
    std::string reason;
    if (host::settings::Choice("QUORVEX_UPDATE_REFERENCES") == "1") {
        // ASSERT_TRUE leaves this void function when the write fails, so an old reference is not
        // compared as if it were new.
        ASSERT_TRUE(host::WritePng(path, drawn, &reason)) << reason;
    }
    Image expected;
    const bool read = host::ReadPng(path, expected, &reason);
    const double psnr = read ? host::Psnr(drawn, expected) : 0.0;
    const int largest = read ? LargestDifference(drawn, expected) : 256;
    if (read && psnr >= tolerance.minimumPsnr && largest <= tolerance.largestDifference) return;
    const std::string folder = std::string(QUORVEX_BINARY_DIR) + "/reference-images";
    std::filesystem::create_directories(folder);
    const std::string left = folder + "/" + std::filesystem::path(reference).filename().string();
    // No reason is asked for here: the string may still hold why the reference could not be read,
    // which the message below prints.
    host::WritePng(left, drawn, nullptr);
    if (!read) {
        ADD_FAILURE() << reason << "; drawn picture in " << left;
        return;
    }
    ADD_FAILURE() << reference << ": PSNR " << psnr << " dB (at least " << tolerance.minimumPsnr
                  << "), largest difference " << largest << " (at most " << tolerance.largestDifference
                  << "); drawn picture in " << left;
}
