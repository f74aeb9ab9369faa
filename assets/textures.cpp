/*
 * Turns a DXT1 file into a Warp3D texture and keeps it in a workspace table, whose index is what
 * callers hold. Loading first looks for the path in the table, then checks the header, picks the
 * levels to keep, reads just those bytes, creates the texture object and takes the next slot. One
 * driver query chooses between two routes: compressed blocks uploaded level by level, or level 0
 * decoded to 16-bit pixels. That choice also sets how much is read, so it has to come before the
 * read. The context in WS must exist before a texture is loaded or freed.
 */
#include "assets/textures.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/diagnostics.h"
#include "assets/dxt1_decode.h"
#include "assets/files.h"
#include "assets/little_endian.h"
#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/workspace.h"

namespace {

// Larger files are not refused: levels are dropped from the top until both sides fit, so 8192x1024
// is kept as 4096x512.
constexpr uint32_t kMaxKeptSize = 4096;
// Beyond this a header is taken as damaged: the skipped levels' offset must fit a file offset.
constexpr uint32_t kMaxFileDimension = 32768;
constexpr uint32_t kHeaderSize = 128;

// Counts the levels down to 1x1 by halving the longer side: 256x64 gives 9 (256, 128, 64, 32, 16,
// 8, 4, 2, 1).
uint32_t chainLength(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    for (uint32_t size = width > height ? width : height; size > 1; size /= 2) levels++;
    return levels;
}

struct DDSHeader {
    uint32_t width, height, levels;
};

// Why the header could not be read: the file's own failure, or that it is shorter.
void reportUnreadHeader(const char* path) {
    // Cleared first so that an open that fails without setting errno is told apart from a system
    // error and gets the "not a plain file" text.
    errno = 0;
    FILE* file = IDOS->FOpen(path, "rb");
    if (!file) {
        ReportBadInput(path, 0, "can't open: %s", errno ? strerror(errno) : "not a plain file");
        return;
    }
    uint8_t bytes[kHeaderSize];
    const size_t got = fread(bytes, 1, kHeaderSize, file);
    // Taken before fclose, which may change errno. A full header on this second read means the
    // first failure left no cause to name, so EIO stands in.
    const int error = ferror(file) ? errno : 0;
    fclose(file);
    if (error || got == kHeaderSize)
        ReportBadInput(path, 0, "can't read: %s", strerror(error ? error : EIO));
    else
        ReportBadInput(path, 0, "%zu bytes, shorter than a %u-byte DDS header", got, kHeaderSize);
}

// Fills the header and returns true if it is usable; otherwise the reason has already been
// reported and the caller just gives up. The signature is tested before the sizes, so a file of
// another kind is not reported as having odd dimensions.
bool readHeader(const char* path, DDSHeader* header) {
    uint8_t* bytes = nullptr;
    if (KOV_OpenFile(path, &bytes, 0, kHeaderSize) != int32_t(kHeaderSize)) {
        free(bytes);
        reportUnreadHeader(path);
        return false;
    }
    const bool isDDS = memcmp(bytes, "DDS ", 4) == 0;
    header->height = ReadLE32(bytes + 12);
    header->width = ReadLE32(bytes + 16);
    header->levels = ReadLE32(bytes + 28);
    free(bytes);
    if (!isDDS) {
        ReportBadInput(path, 0, "not a DDS file");
        return false;
    }
    const auto inRange = [](uint32_t size) { return size >= 1 && size <= kMaxFileDimension; };
    if (!inRange(header->width) || !inRange(header->height)) {
        ReportBadInput(path, 0, "DDS size %ux%u out of range", header->width, header->height);
        return false;
    }
    // The range check above has to come first, as the limit is computed from both sides. A count
    // of 0 passes: nothing is then uploaded one by one, yet neededBytes still asks for level 0.
    if (header->levels > chainLength(header->width, header->height)) {
        ReportBadInput(path, 0, "DDS declares %u mipmap levels, more than %ux%u has", header->levels,
                       header->width, header->height);
        return false;
    }
    return true;
}

// What the loader keeps of a file: the levels from the first one within the size limit.
struct KeptLevels {
    uint32_t skip;     // bytes of the skipped levels
    uint32_t skipped;  // how many levels were skipped
    uint32_t width, height;
    uint32_t uploads;  // levels handed over one by one in the block path
};

// Walks down the chain, adding up the bytes of each level it passes. An 8192x8192 file with 14
// levels skips one, 2048 x 2048 blocks of 8 bytes or 33554432 bytes, and leaves 13 to upload from
// 4096x4096.
KeptLevels keptLevels(const DDSHeader& header) {
    KeptLevels kept = {0, 0, header.width, header.height, 0};
    while (kept.width > kMaxKeptSize || kept.height > kMaxKeptSize) {
        kept.skip += DXT1LevelBytes(kept.width, kept.height);
        kept.width = HalfLevelSide(kept.width);
        kept.height = HalfLevelSide(kept.height);
        kept.skipped++;
    }
    // Guards the unsigned subtraction: a file declaring no more levels than were skipped gets 0
    // rather than a huge count.
    kept.uploads = header.levels > kept.skipped ? header.levels - kept.skipped : 0;
    return kept;
}

// Bytes the kept levels need: level 0 always, then every level that is uploaded.
uint32_t neededBytes(const KeptLevels& kept, bool blockPath) {
    // The decoding route reads a single level whatever the file declares, since its smaller levels
    // are left to the driver through the mipmap mask.
    uint32_t levels = blockPath && kept.uploads > 1 ? kept.uploads : 1;
    uint32_t bytes = 0;
    for (uint32_t w = kept.width, h = kept.height; levels; levels--, w = HalfLevelSide(w), h = HalfLevelSide(h)) bytes += DXT1LevelBytes(w, h);
    return bytes;
}

// The image handed to the rasterizer, in memory the Texture owns. Only the bytes the kept levels
// need are read: whatever follows them in the file is never loaded.
uint8_t* readImage(const char* path, const KeptLevels& kept, bool blockPath, uint32_t* format) {
    uint8_t* data = nullptr;
    const uint32_t needed = neededBytes(kept, blockPath);
    const uint32_t start = kHeaderSize + kept.skip;
    // The range is given as start and end offsets, and anything but the full count is a failure,
    // so the copy and the decoder below never run past the data.
    if (KOV_OpenFile(path, &data, int32_t(start), int32_t(start + needed)) != int32_t(needed)) {
        free(data);
        ReportBadInput(path, 0, "DDS data truncated: fewer than the %u bytes its levels need", needed);
        return nullptr;
    }
    uint8_t* image = nullptr;
    if (blockPath) {
        // Copied rather than handed on, because the file buffer is released with free while
        // freeTexture releases the image with FreeVec.
        image = static_cast<uint8_t*>(IExec->AllocVec(needed, MEMF_ANY));
        if (image) memcpy(image, data, needed);
        *format = W3D_DXT1;
    } else {
        image = static_cast<uint8_t*>(IExec->AllocVec(size_t(kept.width) * kept.height * 2, MEMF_CLEAR));
        if (image) DecodeDXT1(data, reinterpret_cast<uint16_t*>(image), kept.width, kept.height);
        *format = W3D_R5G6B5;
    }
    free(data);
    if (!image) ReportBadInput(path, 0, "out of memory for a %ux%u texture", kept.width, kept.height);
    return image;
}

// Levels lie back to back in the image, so the pointer advances by each level's size before the
// sides are halved. This must follow the same steps as neededBytes, which sized the buffer.
void uploadLevels(Texture* texture, const KeptLevels& kept) {
    const uint8_t* level = texture->image;
    uint32_t w = kept.width, h = kept.height;
    for (uint32_t n = 0; n < kept.uploads; n++) {
        IWarp3D->W3D_UpdateTexImage(WS->context, texture->handle, level, int32_t(n), nullptr);
        level += DXT1LevelBytes(w, h);
        w = HalfLevelSide(w);
        h = HalfLevelSide(h);
    }
}

// The five refusals that fail the load; other codes keep a texture without wrap and filter.
const char* refusal(uint32_t error) {
    switch (int32_t(error)) {
        case W3D_ILLEGALINPUT: return "KOV_LoadTexture(); W3D_ILLEGALINPUT";
        case W3D_NOMEMORY: return "KOV_LoadTexture(); W3D_NOMEMORY";
        case W3D_UNSUPPORTEDTEXSIZE: return "KOV_LoadTexture(); W3D_UNSUPPORTEDTEXSIZE";
        case W3D_NOPALETTE: return "KOV_LoadTexture(); W3D_NOPALETTE";
        case W3D_UNSUPPORTEDTEXFMT: return "KOV_LoadTexture(); W3D_UNSUPPORTEDTEXFMT";
        default: return nullptr;
    }
}

// Also serves a load that failed halfway, hence the tests for a missing image or handle. The
// record goes last because both pointers are read from it.
void freeTexture(Texture* texture) {
    if (texture->image) IExec->FreeVec(texture->image);
    if (texture->handle) IWarp3D->W3D_FreeTexObj(WS->context, texture->handle);
    IExec->FreeVec(texture);
}

}  // namespace

// Returns the table index, or -1 once the failure has been printed. Loading a path that is already
// in the table gives the same index again without touching the file.
int32_t KOV_LoadTexture(const char* path) {
    for (uint32_t i = 0; i < WS->textureCount; i++)
        if (WS->textures[i] && strcmp(WS->textures[i]->name, path) == 0) return int32_t(i);
    // Leaves room for the NUL, so the strcpy at the end fits: with a 256-byte name, 255 characters
    // are the longest accepted.
    if (strlen(path) >= sizeof(Texture::name)) {
        ReportBadInput(path, 0, "texture path longer than %zu characters", sizeof(Texture::name) - 1);
        return -1;
    }
    if (WS->textureCount >= MAX_TEXTURES) {
        ReportBadInput(path, 0, "texture table full (%d textures)", MAX_TEXTURES);
        return -1;
    }
    DDSHeader header;
    if (!readHeader(path, &header)) return -1;
    const bool blockPath = IWarp3D->W3D_Query(WS->context, W3D_Q_DXT1, 0) <= 2048;
    const KeptLevels kept = keptLevels(header);
    uint32_t format = 0;
    uint8_t* image = readImage(path, kept, blockPath, &format);
    if (!image) return -1;
    Texture* texture = static_cast<Texture*>(IExec->AllocVec(sizeof(Texture), MEMF_CLEAR));
    if (!texture) {
        IExec->FreeVec(image);
        ReportBadInput(path, 0, "out of memory for a texture record");
        return -1;
    }
    // From here the record owns the image, and freeTexture releases both.
    texture->image = image;
    // For a power-of-two side this sets one bit per level: 256 gives 511, nine bits for nine
    // levels. It is 0 on the block route, where uploadLevels supplies the levels from the file.
    const uint32_t mipmapMask = blockPath ? 0 : 2 * (kept.width > kept.height ? kept.width : kept.height) - 1;
    const TagItem tags[] = {{W3D_ATO_IMAGE, reinterpret_cast<uintptr_t>(image)},
                            {W3D_ATO_FORMAT, format},
                            {W3D_ATO_WIDTH, kept.width},
                            {W3D_ATO_HEIGHT, kept.height},
                            {W3D_ATO_MIPMAP, mipmapMask},
                            {TAG_DONE, 0}};
    uint32_t error = 0;
    texture->handle = IWarp3D->W3D_AllocTexObjTags(WS->context, &error, tags);
    if (blockPath && texture->handle) uploadLevels(texture, kept);
    if (error == 0) {
        IWarp3D->W3D_SetWrapMode(WS->context, texture->handle, W3D_REPEAT, W3D_REPEAT, nullptr);
        IWarp3D->W3D_SetFilter(WS->context, texture->handle, W3D_LINEAR_MIP_LINEAR, W3D_LINEAR);
    }
    if (const char* line = refusal(error)) {
        puts(line);
        freeTexture(texture);
        return -1;
    }
    strcpy(texture->name, path);
    // The slot is filled before the count grows, and just after the last possible failure, so a
    // failed load uses up no slot.
    WS->textures[WS->textureCount] = texture;
    return int32_t(WS->textureCount++);
}

// Out-of-range indices, including the -1 of a failed load, and emptied slots are ignored. Loads of
// the same path share one index, so a single call ends the texture for all of them. The count
// stays as it is, which keeps the other indices valid; the null makes the path search pass over
// the slot.
void KOV_FreeTexture(int32_t index) {
    if (index < 0 || index >= MAX_TEXTURES || !WS->textures[index]) return;
    freeTexture(WS->textures[index]);
    WS->textures[index] = nullptr;
}

// Exchanges the two bytes and reads the result as signed: 0x1234 becomes 0x3412, while 0x0080
// becomes 0x8000, that is -32768.
int16_t swap16(uint16_t value) { return int16_t(uint16_t(value >> 8 | value << 8)); }

uint32_t swap32(uint32_t value) { return swapfile(value); }
