#include "assets/text_scan.h"

#include <charconv>
#include <cstdlib>

const char* ScanFloat(const char* s, float* value) {
    s = SkipBlanks(s);
    const char* digits = *s == '+' && s[1] != '-' ? s + 1 : s;
    const bool hex = (digits[0] == '0' || (digits[0] == '-' && digits[1] == '0')) &&
                     (digits[digits[0] == '-' ? 2 : 1] | 0x20) == 'x';
    if (!hex) {
        float parsed;
        const char* token = digits;
        while (*token && !IsBlank(*token)) token++;
        const auto [end, error] = std::from_chars(digits, token, parsed);
        if (error == std::errc()) {
            *value = parsed;
            return end;
        }
    }
    // Hexadecimal, overflowing and underflowing numbers keep the standard library's meaning.
    char* end = nullptr;
    const float parsed = strtof(s, &end);
    if (end == s) return nullptr;
    *value = parsed;
    return end;
}

const char* ScanInteger(const char* s, int64_t* value) {
    s = SkipBlanks(s);
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') s++;
    if (*s < '0' || *s > '9') return nullptr;
    // Past 10^17 a number only needs to stay far beyond any count a file can have.
    constexpr int64_t kSaturation = 100000000000000000;
    int64_t magnitude = 0;
    for (; *s >= '0' && *s <= '9'; s++)
        if (magnitude < kSaturation) magnitude = magnitude * 10 + (*s - '0');
    *value = negative ? -magnitude : magnitude;
    return s;
}

const char* ScanWord(const char* s, char* word, uint32_t capacity) {
    s = SkipBlanks(s);
    if (!*s) return nullptr;
    uint32_t n = 0;
    for (; *s && !IsBlank(*s); s++)
        if (n + 1 < capacity) word[n++] = *s;
    word[n] = '\0';
    return s;
}
