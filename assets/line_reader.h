// Text files read line by line in lines of up to 255 characters, as the model and material
// loaders do.
#pragma once
#include <cstdint>
#include <cstdio>

enum { LINE_CAPACITY = 256 };  // 255 characters and the NUL

struct LineReader {
    FILE* file;
    uint32_t number;  // of the line in `line`, from 1
    bool tooLong;     // the line had more than 255 characters; `line` holds the first 255
    const char* line;  // inside `chunk`, NUL-terminated; a NUL in the file ends it early
    uint32_t chunkStart, chunkEnd;  // the bytes read but not yet taken as lines
    char chunk[65536 + 1];
};

// Opens with the platform's case-insensitive names; false when the file cannot be opened.
bool OpenLines(LineReader* reader, const char* path);
void CloseLines(LineReader* reader);
// The next line without its line feed; false at the end of the file.
bool NextLine(LineReader* reader);
// Back to the first line.
void RewindLines(LineReader* reader);
