/*
 * Writes and reads whole pictures through libpng's simplified API, with the pixels passed as
 * packed 32-bit words in both directions.
 */
#include "host/image/png_file.h"

#include <png.h>

#include <cstring>

namespace host {

bool WritePng(const std::string& path, const Image& image, std::string* reason) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in little-endian memory
    // The size is checked first, as libpng trusts width and height and would read past a short
    // array. In that case its message is still empty and the reason says "bad image".
    if (image.pixels.size() != size_t(image.width) * image.height ||
        !png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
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
    // Set after the header is read, since that call fills in the file's own format.
    png.format = PNG_FORMAT_BGRA;
    image.width = png.width;
    image.height = png.height;
    image.pixels.assign(size_t(png.width) * png.height, 0);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        if (reason) *reason = "cannot decode " + path + ": " + png.message;
        // Frees what the begin call allocated; a successful finish has already done so.
        png_image_free(&png);
        return false;
    }
    return true;
}

}  // namespace host
