/*
 * Picks a decoder for a picture and returns its texels, or nothing and a reason in `error`. Texels
 * given as such are only checked for size; otherwise the bytes come from the source or, if it
 * carries none, from the file at its path, and are tried as SGI, then as TIFF, then left to
 * stb_image.
 */
#include "tools/import/picture_decode.h"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <memory>

#include "tools/common/regular_file.h"
#include "tools/import/sgi_picture.h"
#include "tools/import/tiff_picture.h"

namespace {

// Larger files are no pictures of at most kLargestPictureSide texels a side.
constexpr std::size_t kLargestPictureFile = std::size_t(1) << 30;

std::optional<Image> checked(int width, int height, std::string& error) {
    if (width <= 0 || height <= 0 || width > kLargestPictureSide || height > kLargestPictureSide) {
        error = "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " texels is too large";
        return std::nullopt;
    }
    return Image(width, height);
}

std::optional<Image> taken(stbi_uc* texels, int width, int height, std::string& error) {
    if (!texels) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable picture";
        return std::nullopt;
    }
    // Owns the texels from here on, so they are freed also when their size is refused.
    std::unique_ptr<stbi_uc, void (*)(void*)> owner(texels, stbi_image_free);
    std::optional<Image> image = checked(width, height, error);
    if (image) std::memcpy(image->rgba.data(), texels, image->rgba.size());
    return image;
}

}  // namespace

std::optional<Image> DecodePicture(const PictureSource& source, std::string& error) {
    if (!source.pixels.rgba.empty())
        return checked(source.pixels.width, source.pixels.height, error) ? std::optional(source.pixels) : std::nullopt;
    std::string file;
    if (source.encoded.empty() && !ReadRegularFile(source.path, kLargestPictureFile, file, error)) return std::nullopt;
    const std::uint8_t* bytes =
        source.encoded.empty() ? reinterpret_cast<const std::uint8_t*>(file.data()) : source.encoded.data();
    const std::size_t count = source.encoded.empty() ? file.size() : source.encoded.size();
    // stb_image takes lengths as int, so a larger count would not survive the casts below.
    if (count > std::size_t(INT_MAX)) {
        error = "picture too large";
        return std::nullopt;
    }
    // The kinds stb_image does not read.
    if (IsSgiPicture(bytes, count)) return DecodeSgiPicture(bytes, count, kLargestPictureSide, error);
    if (IsTiffPicture(bytes, count)) return DecodeTiffPicture(bytes, count, kLargestPictureSide, error);
    int width = 0, height = 0, channels = 0;
    // Finds the sides without decoding, so they are judged before stb_image makes room for texels:
    // 8192x8192 at 4 bytes each already comes to 256 MiB.
    if (!stbi_info_from_memory(bytes, int(count), &width, &height, &channels)) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable picture";
        return std::nullopt;
    }
    if (!checked(width, height, error)) return std::nullopt;
    // The 4 asks for RGBA whatever the file holds, which the memcpy in taken counts on: a grey
    // picture of 100x50 still gives 20,000 bytes.
    return taken(stbi_load_from_memory(bytes, int(count), &width, &height, &channels, 4), width, height, error);
}
