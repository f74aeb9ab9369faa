/*
 * Turns a picture source into RGBA texels, taking the first of three forms it finds: texels
 * already decoded, encoded bytes in memory, then a path to a file. The two encoded forms go
 * through stb_image twice, first for the header alone and then for the texels, and the size is
 * checked both times. A failure comes back as nothing, with the reason in the caller's string.
 */
#include "tools/import/picture_decode.h"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <memory>

namespace {

// An image of the given size ready to be filled, or nothing and a reason: 8192 texels a side still
// pass, 8193 do not.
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
    // From here on the texels are freed on every way out, the refusal of their size included.
    std::unique_ptr<stbi_uc, void (*)(void*)> owner(texels, stbi_image_free);
    std::optional<Image> image = checked(width, height, error);
    // The length is that of the new image, which fits because the loads below ask for four
    // channels whatever the picture holds.
    if (image) std::memcpy(image->rgba.data(), texels, image->rgba.size());
    return image;
}

}  // namespace

std::optional<Image> DecodePicture(const PictureSource& source, std::string& error) {
    int width = 0, height = 0, channels = 0;
    if (!source.pixels.rgba.empty()) return source.pixels;
    if (!source.encoded.empty()) {
        // stb_image takes the length as an int, so a longer buffer has to be turned away before
        // the cast below.
        if (source.encoded.size() > std::size_t(INT_MAX)) {
            error = "embedded picture too large";
            return std::nullopt;
        }
        const int size = int(source.encoded.size());
        if (!stbi_info_from_memory(source.encoded.data(), size, &width, &height, &channels)) {
            error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable picture";
            return std::nullopt;
        }
        if (!checked(width, height, error)) return std::nullopt;
        return taken(stbi_load_from_memory(source.encoded.data(), size, &width, &height, &channels, 4), width, height,
                     error);
    }
    if (!stbi_info(source.path.c_str(), &width, &height, &channels)) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable picture";
        return std::nullopt;
    }
    if (!checked(width, height, error)) return std::nullopt;
    return taken(stbi_load(source.path.c_str(), &width, &height, &channels, 4), width, height, error);
}
