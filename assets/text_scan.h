// Scanners for the numbers and names of model and material lines, with the conventions of
// scanf's %f and %s but bounded and faster. Each takes the text from s to the line's NUL and
// returns where it stopped, or null when there was nothing to read (the value is then untouched).
#pragma once
#include <cstdint>

inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline const char* SkipBlanks(const char* s) {
    while (IsBlank(*s)) s++;
    return s;
}

const char* ScanFloat(const char* s, float* value);
// A decimal integer with an optional sign; huge magnitudes saturate far beyond 2^32.
const char* ScanInteger(const char* s, int64_t* value);
// A word up to the next blank, cut to capacity - 1 characters; false when there is none.
const char* ScanWord(const char* s, char* word, uint32_t capacity);
