// A small bitmap font of our own: 5 x 7 glyphs for digits, 'x' and the capitals the
// requester and the viewer write.
#pragma once

namespace host::display {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// 35 characters, row by row, '#' for a set pixel; null for a character without a glyph
// (drawn as a space). Lower-case letters other than 'x' take the capital's glyph.
const char* GlyphOf(char character);

}  // namespace host::display
