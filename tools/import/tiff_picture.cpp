/*
 * Decodes the first image of a TIFF held in memory, letting libtiff do the work through callbacks
 * over a Source. DecodeTiffPicture() installs the message handlers, opens the bytes, checks the
 * sides, and only then allocates texels and asks for them as RGBA. A message from libtiff lands in
 * lastComplaint and is added to the error text when opening or reading fails.
 */
#include "tools/import/tiff_picture.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// libtiff reads through these from memory.
struct Source {
    // Borrowed from the caller, and needed until the TIFF is closed.
    const std::uint8_t* bytes;
    std::size_t count, at = 0;
};

// Gives what is left when less than asked for remains, and 0 at or past the end, which libtiff
// sees as a short read.
tsize_t readBytes(thandle_t handle, tdata_t buffer, tsize_t size) {
    Source& source = *static_cast<Source*>(handle);
    const std::size_t n =
        size <= 0 || source.at >= source.count ? 0 : std::min(std::size_t(size), source.count - source.at);
    std::memcpy(buffer, source.bytes + source.at, n);
    source.at += n;
    return tsize_t(n);
}
// The picture is opened for reading only, so a write is answered with failure.
tsize_t writeBytes(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
    Source& source = *static_cast<Source*>(handle);
    const std::size_t base = whence == SEEK_CUR ? source.at : whence == SEEK_END ? source.count : 0;
    // toff_t is unsigned, so a negative offset arrives as a huge number and is refused here too. A
    // position somewhat past the end is allowed; readBytes() then gives nothing.
    if (offset > toff_t(source.count) + base) return toff_t(-1);  // far past the end: nothing there
    source.at = base + std::size_t(offset);
    return toff_t(source.at);
}
// Nothing to release, as the bytes are the caller's.
int closeSource(thandle_t) { return 0; }
toff_t sizeOf(thandle_t handle) { return toff_t(static_cast<Source*>(handle)->count); }
// 0 says that no mapping is to be had, which leaves libtiff to use readBytes() and seekTo().
int noMapping(thandle_t, tdata_t*, toff_t*) { return 0; }
void noUnmapping(thandle_t, tdata_t, toff_t) {}

// libtiff's complaints, kept for the one line the import gives instead of printed.
thread_local std::string lastComplaint;
// Each message replaces the one before and is cut to 255 characters; the string is per thread,
// though libtiff's handlers are set for the whole process.
void complain(const char*, const char* format, va_list arguments) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    lastComplaint = text;
}
void ignore(const char*, const char*, va_list) {}

}  // namespace

bool IsTiffPicture(const std::uint8_t* bytes, std::size_t count) {
    if (count < 8) return false;
    const bool little = bytes[0] == 'I' && bytes[1] == 'I', big = bytes[0] == 'M' && bytes[1] == 'M';
    // The version is stored in the file's own byte order: 49 49 2a 00 and 4d 4d 00 2a both give
    // 42.
    const unsigned version = little ? bytes[2] | bytes[3] << 8 : big ? bytes[2] << 8 | bytes[3] : 0;
    return version == 42 || version == 43;
}

std::optional<Image> DecodeTiffPicture(const std::uint8_t* bytes, std::size_t count, int largestSide,
                                       std::string& error) {
    TIFFSetErrorHandler(complain);
    TIFFSetWarningHandler(ignore);
    // Otherwise the message of an earlier picture on this thread could be added to this one's
    // error.
    lastComplaint.clear();
    Source source{bytes, count};
    // Declared after source, so it is destroyed first and TIFFClose still finds source alive on
    // each return.
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFClientOpen("picture", "rm", &source, readBytes, writeBytes, seekTo,
                                                               closeSource, sizeOf, noMapping, noUnmapping),
                                                TIFFClose);
    uint32_t width = 0, height = 0;
    if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
        error = "an unreadable TIFF picture" + (lastComplaint.empty() ? "" : ": " + lastComplaint);
        return std::nullopt;
    }
    // Stands before the allocation, so a header that claims enormous sides costs no memory.
    if (width == 0 || height == 0 || width > uint32_t(largestSide) || height > uint32_t(largestSide)) {
        error = "a TIFF picture of " + std::to_string(width) + "x" + std::to_string(height) + " texels";
        return std::nullopt;
    }
    std::vector<uint32_t> texels(std::size_t(width) * height);
    // TOPLEFT asks for the top row first, the order in which image.rgba is filled below. The final
    // 0 tells libtiff not to stop at the first error, so a partly damaged picture may still come
    // through.
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, texels.data(), ORIENTATION_TOPLEFT, 0)) {
        error = "a damaged TIFF picture" + (lastComplaint.empty() ? "" : ": " + lastComplaint);
        return std::nullopt;
    }
    Image image(static_cast<int>(width), static_cast<int>(height));
    for (std::size_t i = 0; i < texels.size(); ++i) {
        // Each texel is one packed 32-bit number; the macros take the channels out by shifting,
        // whatever the machine's byte order.
        const uint32_t t = texels[i];
        std::uint8_t* out = &image.rgba[4 * i];
        out[0] = std::uint8_t(TIFFGetR(t)), out[1] = std::uint8_t(TIFFGetG(t)), out[2] = std::uint8_t(TIFFGetB(t));
        out[3] = std::uint8_t(TIFFGetA(t));
    }
    return image;
}
