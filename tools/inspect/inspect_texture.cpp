/*
 * Loads a texture through the engine, describes it and, on request, writes its level 0 as a PNG.
 * The PNG takes a second load: the first shows what the rasterizer accepts by itself, the second
 * is made with decoding forced so that there are plain texels to convert. Descriptions join the
 * engine's record of a texture with the session's note, found by the texture's handle.
 */
#include <cstdio>
#include <string>

#include "assets/textures.h"
#include "host/image/png_file.h"
#include "tools/inspect/inspect.h"

namespace {

// Scales 0..max to 0..255, adding half of max so that the division rounds: 16 of 31 gives 4095 /
// 31, which is 132.
uint32_t expand(uint32_t value, uint32_t max) { return (value * 255 + max / 2) / max; }

// The decoded R5G6B5 texels as 0xAARRGGBB.
host::Image toImage(const Texture* texture, const TextureNote& note) {
    host::Image image;
    image.width = note.width;
    image.height = note.height;
    // Holds only for a texture loaded with decoding forced; compressed blocks would be misread as
    // texels here.
    const uint16_t* texels = reinterpret_cast<const uint16_t*>(texture->image);
    for (uint32_t i = 0; i < note.width * note.height; i++) {
        const uint32_t t = texels[i];
        // Red is the top five bits, green the middle six and blue the low five; alpha is set to
        // opaque.
        image.pixels.push_back(0xff000000u | expand(t >> 11, 31) << 16 | expand((t >> 5) & 63, 63) << 8 |
                               expand(t & 31, 31));
    }
    return image;
}

bool writeDecoded(Session& session, const char* path, const char* pngPath) {
    // Must come before the load, which is when the texture's form is settled. It is not switched
    // off again, so it lasts for the rest of the session.
    session.forceDecoding();
    const int32_t index = KOV_LoadTexture(path);
    const Texture* texture = index >= 0 ? WS->textures[index] : nullptr;
    const TextureNote* note = texture ? session.note(texture->handle) : nullptr;
    // One test covers a failed load, an empty slot and a handle without a note, as each leaves the
    // note null.
    if (!note) return false;
    std::string reason;
    if (!host::WritePng(pngPath, toImage(texture, *note), &reason)) {
        fprintf(stderr, "quorvex-inspect: %s\n", reason.c_str());
        return false;
    }
    printf("level 0 decoded by the engine written to %s\n", pngPath);
    return true;
}

}  // namespace

std::string DescribeTexture(const Session& session, int32_t index) {
    if (index < 0) return std::to_string(index) + " (failed to load)";
    // Negative indices have returned above, so the cast cannot turn one into a large number.
    const Texture* texture = uint32_t(index) < WS->textureCount ? WS->textures[index] : nullptr;
    if (!texture) return std::to_string(index) + " (no texture)";
    const TextureNote* note = session.note(texture->handle);
    std::string text = std::to_string(index) + " (" + texture->name;
    // The bracket opened with the name is closed on each path, here or at the end of the details.
    if (!note) return text + ", no texture object)";
    char details[128];
    if (note->format == W3D_DXT1)
        snprintf(details, sizeof details, ", %ux%u DXT1, %u levels)", note->width, note->height, note->levels);
    else
        snprintf(details, sizeof details, ", %ux%u R5G6B5 decoded, mipmaps built by the rasterizer)", note->width,
                 note->height);
    return text + details;
}

int InspectTexture(Session& session, const char* path, const char* pngPath) {
    const int32_t index = KOV_LoadTexture(path);
    if (index < 0) return 1;
    printf("texture %s\n", DescribeTexture(session, index).c_str());
    // The decoding path makes a texture of its own: free the first so the path loads again.
    KOV_FreeTexture(index);
    // A PNG that was asked for but not written makes the status 1, even though the texture itself
    // loaded.
    return pngPath && !writeDecoded(session, path, pngPath) ? 1 : 0;
}
