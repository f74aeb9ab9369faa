// A drawn picture against a reference PNG in the source tree, within a PSNR and a largest
// difference of any channel of any pixel. QUORVEX_UPDATE_REFERENCES=1 rewrites the references.
#pragma once
#include <string>

#include "host/image/png_file.h"

struct ImageTolerance {
    double minimumPsnr;     // dB over the whole picture
    int largestDifference;  // in any channel of any pixel, 0 to 255
};

// `reference` is relative to the source tree. On a mismatch the drawn picture is left in
// <build>/reference-images/ to look at.
void ExpectMatchesReference(const host::Image& drawn, const std::string& reference, ImageTolerance tolerance);
