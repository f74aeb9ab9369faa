#include "assets/text_scan.h"

#include <charconv>
#include <cstdlib>

namespace {

// Powers of ten that are exact in a float: 5^10 still fits its 24-bit significand.
constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// "%f"-style numbers with at most 2^24 as their digits read as an integer are exact floats; one
// correctly rounded division by an exact power of ten then gives the nearest float, as
// from_chars would. Anything else (exponents, hexadecimal, long digit strings) returns null for
// the full parse.
const char* scanShortDecimal(const char* s, float* value) {
    const bool negative = *s == '-';
    const char* p = negative ? s + 1 : s;
    uint32_t digits = 0, count = 0, fraction = 0;
    for (; *p >= '0' && *p <= '9' && count < 9; p++, count++) digits = digits * 10 + uint32_t(*p - '0');
    if (*p == '.')
        for (p++; *p >= '0' && *p <= '9' && count < 9; p++, count++, fraction++)
            digits = digits * 10 + uint32_t(*p - '0');
    const char next = char(*p | 0x20);
    if (count == 0 || (*p >= '0' && *p <= '9') || next == 'e' || next == 'x' || digits > (1u << 24)) return nullptr;
    const float magnitude = float(digits) / kExactPowersOfTen[fraction];
    *value = negative ? -magnitude : magnitude;
    return p;
}

}  // namespace

const char* ScanFloat(const char* s, float* value) {
    s = SkipBlanks(s);
    const char* digits = *s == '+' && s[1] != '-' ? s + 1 : s;
    if (const char* end = scanShortDecimal(digits, value)) return end;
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
    // Past 10^17 a number only needs to stay far beyond any count a file can have; the first
    // 17 digits never reach that, so they go without the check.
    constexpr int64_t kSaturation = 100000000000000000;
    int64_t magnitude = 0;
    uint32_t digit = 0;
    for (int n = 0; n < 17 && (digit = uint32_t(*s - '0')) <= 9; n++, s++) magnitude = magnitude * 10 + digit;
    for (; (digit = uint32_t(*s - '0')) <= 9; s++)
        if (magnitude < kSaturation) magnitude = magnitude * 10 + digit;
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
