/*
 * Reads byte ranges of files into malloc buffers, cuts the directory from a path and reverses the
 * bytes of a 32-bit word.
 */
#include "assets/files.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include "platform/dos.h"

int32_t KOV_OpenFile(const char* name, uint8_t** buffer, int32_t start, int32_t end) {
    *buffer = nullptr;
    FILE* file = IDOS->FOpen(name, "rb");
    if (!file) return 0;
    long size = -1;
    const bool positioned = end == 0 ? fseek(file, 0, SEEK_END) == 0 : fseek(file, end, SEEK_SET) == 0;
    if (positioned && start >= 0) {
        const long last = ftell(file);
        // An inverted range, or one beyond 2 GiB, cannot be read; one past the end reads short.
        if (last >= 0 && last <= INT32_MAX) size = last - start;
    }
    if (size <= 0 || fseek(file, start, SEEK_SET) != 0) {
        fclose(file);
        return 0;
    }
    *buffer = static_cast<uint8_t*>(malloc(size_t(size)));
    // A short read counts as failure, so a result of 0 leaves the caller a null buffer, never
    // partial data.
    if (!*buffer || fread(*buffer, 1, size_t(size), file) != size_t(size)) {
        free(*buffer);
        *buffer = nullptr;
        fclose(file);
        return 0;
    }
    fclose(file);
    return int32_t(size);
}

void KOV_Path(char* directory, const char* name) {
    size_t i = strlen(name);
    while (i != 0 && name[i] != '/' && name[i] != ':') i--;
    // The i + 1 bytes include the separator but no NUL, which is why the buffer must arrive
    // zero-filled. A separator found only at index 0, as in "/a", copies nothing.
    if (i != 0) memcpy(directory, name, i + 1);
}

uint32_t swapfile(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
}
