// Text files read line by line, as the model and material loaders do. Lines end at LF, CRLF or
// CR; a UTF-8 byte-order mark is skipped. Only the lines a filter keeps are handed out: the
// others (comments, names, groups) are skipped whatever their length, without being stored.
#pragma once
#include <cstdint>
#include <cstdio>

enum { LINE_CAPACITY = 65536 };  // a kept line holds at most 65535 characters and its NUL

// Whether a line is one the reader hands out. `start` is the line's beginning followed by at
// least its first eight bytes or the rest of the file (then a NUL); the line's end is in there
// as a line-feed or carriage-return byte.
using LineFilter = bool (*)(const char* start);

enum class LineFault : uint8_t {
    None,
    TooLong,  // a kept line longer than LINE_CAPACITY - 1 characters; `number` is its line
    Utf16,    // the file is UTF-16 text
};

struct LineReader {
    FILE* file;
    LineFilter keep;
    uint32_t number;  // of the line in `line`, from 1
    LineFault fault;  // why the lines stopped before the end of the file
    bool atStart;     // the byte-order mark is still to be looked for
    bool afterCR;     // the last line ended with a CR: a LF straight after it belongs to it
    const char* line;  // inside `chunk`, NUL-terminated; a NUL in the file ends it early
    uint32_t chunkStart, chunkEnd;  // the bytes read but not yet taken as lines
    uint32_t feedAt, noFeedTo;      // the next LF found, or none up to noFeedTo
    char chunk[2 * LINE_CAPACITY + 1];
};

// Opens with the platform's case-insensitive names; false when the file cannot be opened.
bool OpenLines(LineReader* reader, const char* path, LineFilter keep);
void CloseLines(LineReader* reader);
// The next kept line without its line end; false at the end of the file or on a fault.
bool NextLine(LineReader* reader);
// Back to the first line.
void RewindLines(LineReader* reader);
// After NextLine returned false: true at the end of the file; otherwise reports the fault with
// the file's path and the line's number, and returns false.
bool LinesEnded(const LineReader* reader, const char* path);
