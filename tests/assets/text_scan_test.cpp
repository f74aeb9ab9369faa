/*
 * Holds ScanFloat to strtof as the reference, over hand-picked edge cases, random decimals and
 * printf output. The three tests feed their strings to one helper, which runs both functions and
 * compares the end position and the bits of the float. On text without a number, ScanFloat must
 * return null and leave its output alone. The random generators have fixed seeds, so a failing
 * string comes back on the next run.
 */
#include "assets/text_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// ScanFloat must give strtof's float, to the bit, and stop where strtof stops.
void expectAsStrtof(const std::string& text) {
    char* strtofEnd = nullptr;
    const float expected = strtof(text.c_str(), &strtofEnd);
    // 12345 marks the output, so that a write on the failure path shows.
    float scanned = 12345.0f;
    const char* scanEnd = ScanFloat(text.c_str(), &scanned);
    // strtof reports that it read nothing by leaving its end at the start of the text.
    if (strtofEnd == text.c_str()) {
        EXPECT_EQ(scanEnd, nullptr) << '"' << text << '"';
        EXPECT_EQ(scanned, 12345.0f) << '"' << text << '"';
        return;
    }
    ASSERT_NE(scanEnd, nullptr) << '"' << text << '"';
    EXPECT_EQ(scanEnd - text.c_str(), strtofEnd - text.c_str()) << '"' << text << '"';
    // NaN is unequal to itself, so any NaN counts as a match and its bits are left out.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(scanned)) << '"' << text << '"';
        return;
    }
    // Comparing bits tells -0 from 0 and catches an error in the last place. For example, 16777217
    // is 2^24 + 1, which a float cannot hold, and must round to 16777216 as in strtof.
    uint32_t expectedBits, scannedBits;
    memcpy(&expectedBits, &expected, sizeof expectedBits);
    memcpy(&scannedBits, &scanned, sizeof scannedBits);
    EXPECT_EQ(scannedBits, expectedBits) << '"' << text << '"' << " gave " << scanned << ", strtof " << expected;
}

TEST(ScanFloatTest, EdgeCasesReadAsStrtof) {
    const char* cases[] = {
        "0", "-0", "+0", "0.", "-0.", ".5", "-.5", "+.5", ".", "-", "+", "+-1", "-+1", "", "   ", " \t 1.25",
        "5.", "1.5.3", "1.5/2", "1.5x", "0x1p3", "-0x1.8p1", "0X10", "1e5", "1E-5", "1.5e", "1.5e+", "2.e3",
        "16777216", "16777217", "16777215.0", "1677721.7", "0.16777217", "000000001", "0000000001", "000000001.",
        "123456789", "12345678.9", "0.000000001", "0.0000000001", "9.99999999", "0.1", "0.2", "0.3", "0.7",
        "3.4028235e38", "3.5e38", "1e-46", "1.4e-45", "1e-40", "inf", "-inf", "infinity", "nan", "abc",
        "0.100000", "-0.049020", "1.000000", "0.999999", "0.5000001", "8388607.5", "8388608.5", "4194304.25",
    };
    for (const char* text : cases) expectAsStrtof(text);
}

// Decimal strings of every length and split, with what commonly follows a number on a line.
TEST(ScanFloatTest, RandomDecimalsReadAsStrtof) {
    std::mt19937 random(20261220);
    const char* signs[] = {"", "-", "+"};
    const char* tails[] = {"", " ", "/", "x", "e", "e7", "E-3", ".", "5", "\t2"};
    auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; i++) text += char('0' + random() % 10);
        return text;
    };
    for (int i = 0; i < 200000; i++) {
        std::string text = signs[random() % 3];
        // Either digit count can be 0, which gives strings such as "-", "." and ".5" beside the
        // ordinary ones.
        text += digits(int(random() % 11));
        if (random() % 4 != 0) {
            text += '.';
            text += digits(int(random() % 12));
        }
        text += tails[random() % 10];
        expectAsStrtof(text);
    }
}

// The usual output of "%f" and "%g", over magnitudes from 1e-8 to 1e8.
TEST(ScanFloatTest, PrintedFloatsReadAsStrtof) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> exponent(-8.0, 8.0);
    const char* formats[] = {"%.6f", "%.3f", "%.9f", "%g", "%.1f"};
    for (int i = 0; i < 200000; i++) {
        const float value = float((random() % 2 ? -1.0 : 1.0) * std::pow(10.0, exponent(random)));
        char text[80];
        // The longest text is %.9f near -1e8: a sign, 9 digits, a point and 9 more, 20 characters,
        // well inside the buffer.
        snprintf(text, sizeof text, formats[i % 5], double(value));
        expectAsStrtof(text);
    }
}

}  // namespace
