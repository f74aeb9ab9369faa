#include "assets/line_reader.h"

#include <cstring>
#include "platform/dos.h"

namespace {

constexpr uint32_t kChunkBytes = sizeof(LineReader::chunk) - 1;  // one left for a last NUL

// Moves the unread bytes to the front and reads behind them; false when nothing more came.
bool refill(LineReader* reader) {
    const uint32_t kept = reader->chunkEnd - reader->chunkStart;
    memmove(reader->chunk, reader->chunk + reader->chunkStart, kept);
    reader->chunkStart = 0;
    reader->chunkEnd = kept + uint32_t(fread(reader->chunk + kept, 1, kChunkBytes - kept, reader->file));
    return reader->chunkEnd > kept;
}

}  // namespace

bool OpenLines(LineReader* reader, const char* path) {
    reader->file = IDOS->FOpen(path, "rb");
    RewindLines(reader);
    return reader->file != nullptr;
}

void CloseLines(LineReader* reader) {
    if (reader->file) fclose(reader->file);
    reader->file = nullptr;
}

void RewindLines(LineReader* reader) {
    if (reader->file) fseek(reader->file, 0, SEEK_SET);
    reader->number = 0;
    reader->chunkStart = reader->chunkEnd = 0;
}

// The line is cut out of the chunk where it lies, its line feed overwritten by the NUL.
bool NextLine(LineReader* reader) {
    uint32_t searched = 0;  // bytes of the line known to hold no line feed
    bool cut = false;       // the line is longer than the 255 characters kept of it
    char* feed = nullptr;
    for (;;) {
        char* start = reader->chunk + reader->chunkStart;
        const uint32_t available = reader->chunkEnd - reader->chunkStart;
        feed = static_cast<char*>(memchr(start + searched, '\n', available - searched));
        if (feed) break;
        if (available > LINE_CAPACITY - 1) {
            cut = true;
            reader->chunkEnd = reader->chunkStart + LINE_CAPACITY - 1;
        }
        searched = reader->chunkEnd - reader->chunkStart;
        if (!refill(reader)) break;
    }
    char* start = reader->chunk + reader->chunkStart;
    char* end = feed ? feed : reader->chunk + reader->chunkEnd;
    if (end == start && !feed) return false;
    reader->chunkStart = feed ? uint32_t(feed + 1 - reader->chunk) : reader->chunkEnd;
    reader->tooLong = cut || end - start > LINE_CAPACITY - 1;
    if (reader->tooLong) end = start + LINE_CAPACITY - 1;
    *end = '\0';
    reader->line = start;
    reader->number++;
    return true;
}
