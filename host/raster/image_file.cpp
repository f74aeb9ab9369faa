/*
 * Moves 32-bit colour images to and from PNG files through libpng's simplified API and measures
 * how far two images differ. Writing and reading share the BGRA byte layout, so pixels pass
 * between file and vector without any swizzling here. Failures come back as false, with text only
 * where the caller gave a string to fill.
 */
#include "host/raster/image_file.h"

#include <png.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace host::raster {

bool WritePng(const std::string& path, const Image& image, std::string* reason) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in little-endian memory
    if (image.pixels.size() != size_t(image.width) * image.height ||
        !png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        // The struct was zeroed, so an empty message means the size check failed before libpng
        // ran.
        if (reason) *reason = "cannot write " + path + ": " + (png.message[0] ? png.message : "bad image");
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Image& image, std::string* reason) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        if (reason) *reason = "cannot read " + path + ": " + png.message;
        return false;
    }
    // Set after the header is read, because libpng fills in the file's own format there; this asks
    // for conversion to BGRA.
    png.format = PNG_FORMAT_BGRA;
    image.width = png.width;
    image.height = png.height;
    image.pixels.assign(size_t(png.width) * png.height, 0);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        if (reason) *reason = "cannot decode " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

double Psnr(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 0.0;
    double squares = 0.0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        // Shifts 0, 8 and 16 leave alpha out. One pixel differing by 255 in one channel gives mse
        // 65025 / 3 = 21675, about 4.77 dB.
        for (int shift = 0; shift < 24; shift += 8) {
            double d = double(a.pixels[i] >> shift & 255) - double(b.pixels[i] >> shift & 255);
            squares += d * d;
        }
    }
    if (squares == 0.0) return std::numeric_limits<double>::infinity();
    double mse = squares / (3.0 * double(a.pixels.size()));
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace host::raster
