#include "assets/line_reader.h"

#include <cstring>
#include "assets/diagnostics.h"
#include "platform/dos.h"

namespace {

constexpr uint32_t kChunkBytes = sizeof(LineReader::chunk) - 1;  // one left for a last NUL
constexpr uint32_t kFilterBytes = 8;                             // what a filter may look at
constexpr uint32_t kNoFeed = UINT32_MAX;

// Moves the unread bytes to the front and reads behind them; false when nothing more came.
bool refill(LineReader* reader) {
    const uint32_t shift = reader->chunkStart, kept = reader->chunkEnd - shift;
    memmove(reader->chunk, reader->chunk + shift, kept);
    reader->chunkStart = 0;
    reader->feedAt = reader->feedAt != kNoFeed && reader->feedAt >= shift ? reader->feedAt - shift : kNoFeed;
    reader->noFeedTo = reader->noFeedTo >= shift ? reader->noFeedTo - shift : 0;
    reader->chunkEnd = kept + uint32_t(fread(reader->chunk + kept, 1, kChunkBytes - kept, reader->file));
    reader->chunk[reader->chunkEnd] = '\0';
    return reader->chunkEnd > kept;
}

uint32_t available(const LineReader* reader) { return reader->chunkEnd - reader->chunkStart; }

// The first LF or CR at or after offset `from` of the chunk; null when it holds none. The LF
// found is remembered: in a file of CR line ends the search for one would otherwise cross the
// whole chunk on every line.
const char* findLineEnd(LineReader* reader, uint32_t from) {
    if (reader->feedAt == kNoFeed || reader->feedAt < from) {
        const uint32_t begin = from > reader->noFeedTo ? from : reader->noFeedTo;
        const void* feed = memchr(reader->chunk + begin, '\n', reader->chunkEnd - begin);
        reader->feedAt = feed ? uint32_t(static_cast<const char*>(feed) - reader->chunk) : kNoFeed;
        if (!feed) reader->noFeedTo = reader->chunkEnd;
    }
    const uint32_t limit = reader->feedAt == kNoFeed ? reader->chunkEnd : reader->feedAt;
    if (const void* cr = memchr(reader->chunk + from, '\r', limit - from)) return static_cast<const char*>(cr);
    return reader->feedAt == kNoFeed ? nullptr : reader->chunk + reader->feedAt;
}

// Text that starts with a UTF-16 byte-order mark, or ASCII with a NUL beside its first character.
bool looksUtf16(const unsigned char* b, uint32_t size) {
    if (size < 2) return false;
    if ((b[0] == 0xfe && b[1] == 0xff) || (b[0] == 0xff && b[1] == 0xfe)) return true;
    return (b[0] == 0) != (b[1] == 0);
}

// Before each line: enough bytes for the filter, the mark, the LF of a CRLF cut by a refill.
void prepareLine(LineReader* reader) {
    if (available(reader) < kFilterBytes) refill(reader);
    if (reader->atStart) {
        reader->atStart = false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(reader->chunk + reader->chunkStart);
        if (looksUtf16(bytes, available(reader))) {
            reader->fault = LineFault::Utf16;
            return;
        }
        if (available(reader) >= 3 && memcmp(bytes, "\xef\xbb\xbf", 3) == 0) reader->chunkStart += 3;
    }
    if (reader->afterCR && available(reader) && reader->chunk[reader->chunkStart] == '\n') reader->chunkStart++;
    reader->afterCR = false;
    if (available(reader) < kFilterBytes) refill(reader);
}

}  // namespace

bool OpenLines(LineReader* reader, const char* path, LineFilter keep) {
    reader->file = IDOS->FOpen(path, "rb");
    reader->keep = keep;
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
    reader->fault = LineFault::None;
    reader->atStart = true;
    reader->afterCR = false;
    reader->chunkStart = reader->chunkEnd = 0;
    reader->feedAt = kNoFeed;
    reader->noFeedTo = 0;
    reader->chunk[0] = '\0';
}

// A kept line is cut out of the chunk where it lies, its line end overwritten by the NUL. A
// skipped line is scanned through chunk by chunk and dropped as it goes.
bool NextLine(LineReader* reader) {
    while (reader->fault == LineFault::None) {
        prepareLine(reader);
        if (reader->fault != LineFault::None || available(reader) == 0) return false;
        reader->number++;
        const bool keep = reader->keep(reader->chunk + reader->chunkStart);
        uint32_t searched = 0;  // bytes of the line known to hold no line end
        const char* end = nullptr;
        for (;;) {
            end = findLineEnd(reader, reader->chunkStart + searched);
            if (end) break;
            if (!keep) {
                reader->chunkStart = reader->chunkEnd;
                searched = 0;
            } else if (available(reader) >= LINE_CAPACITY) {
                reader->fault = LineFault::TooLong;
                return false;
            } else {
                searched = available(reader);
            }
            if (!refill(reader)) {
                end = reader->chunk + reader->chunkEnd;  // the last line, without a line end
                break;
            }
        }
        char* start = reader->chunk + reader->chunkStart;
        const bool atEnd = end == reader->chunk + reader->chunkEnd;
        reader->afterCR = !atEnd && *end == '\r';
        reader->chunkStart = uint32_t(end - reader->chunk) + (atEnd ? 0 : 1);
        if (!keep) continue;
        if (end - start >= LINE_CAPACITY) {
            reader->fault = LineFault::TooLong;
            return false;
        }
        start[end - start] = '\0';
        reader->line = start;
        return true;
    }
    return false;
}

bool LinesEnded(const LineReader* reader, const char* path) {
    switch (reader->fault) {
        case LineFault::None: return true;
        case LineFault::TooLong:
            ReportBadInput(path, reader->number, "line longer than %d characters", LINE_CAPACITY - 1);
            return false;
        case LineFault::Utf16:
            ReportBadInput(path, 0, "UTF-16 text; only ASCII or UTF-8 text is read");
            return false;
    }
    return false;
}
