#include "assets/line_reader.h"

#include <cstring>
#include "platform/dos.h"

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

bool NextLine(LineReader* reader) {
    size_t kept = 0, total = 0;
    bool any = false;
    for (;;) {
        if (reader->chunkStart == reader->chunkEnd) {
            reader->chunkStart = 0;
            reader->chunkEnd = uint32_t(fread(reader->chunk, 1, sizeof reader->chunk, reader->file));
            if (reader->chunkEnd == 0) break;
        }
        any = true;
        const char* start = reader->chunk + reader->chunkStart;
        const size_t available = reader->chunkEnd - reader->chunkStart;
        const char* feed = static_cast<const char*>(memchr(start, '\n', available));
        const size_t piece = feed ? size_t(feed - start) : available;
        const size_t copied = piece < LINE_CAPACITY - 1 - kept ? piece : LINE_CAPACITY - 1 - kept;
        memcpy(reader->line + kept, start, copied);
        kept += copied;
        total += piece;
        reader->chunkStart += uint32_t(feed ? piece + 1 : piece);
        if (feed) break;
    }
    if (!any) return false;
    reader->line[kept] = '\0';
    reader->tooLong = total > LINE_CAPACITY - 1;
    reader->number++;
    return true;
}
