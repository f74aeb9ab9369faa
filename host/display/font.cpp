/*
 * Finds the dot pattern of a character by scanning a small constant table from the front. The rows
 * are string literals, so the pointer handed out stays valid for the whole run and no one frees
 * it.
 */
#include "host/display/font.h"

namespace host::display {

namespace {

struct Glyph {
    char character;
    const char* rows;
};

// The cell at column c of row r is character r * 5 + c: in '1', column 2 of row 1 is character 7,
// a '#'. Each string must keep its 35 characters, since nothing here checks the length.
constexpr Glyph kGlyphs[] = {
    {'0', " ### #   ##  ### # ###  ##   # ### "}, {'1', "  #   ##    #    #    #    #   ### "},
    {'2', " ### #   #    #   #   #   #   #####"}, {'3', "#####   #   #     #     ##   # ### "},
    {'4', "   #   ##  # # #  # #####   #    # "}, {'5', "######    ####     #    ##   # ### "},
    {'6', "  ##  #   #    #### #   ##   # ### "}, {'7', "#####    #   #   #   #    #    #   "},
    {'8', " ### #   ##   # ### #   ##   # ### "}, {'9', " ### #   ##   # ####    #   #  ##  "},
    {'x', "          #   # # #   #   # # #   #"}, {'A', " ### #   ##   #######   ##   ##   #"},
    {'B', "#### #   ##   ##### #   ##   ##### "}, {'C', " ### #   ##    #    #    #   # ### "},
    {'D', "#### #   ##   ##   ##   ##   ##### "}, {'E', "######    #    #### #    #    #####"},
    {'F', "######    #    #### #    #    #    "}, {'G', " ### #   ##    # ####   ##   # ### "},
    {'I', " ###   #    #    #    #    #   ### "}, {'K', "#   ##  # # #  ##   # #  #  # #   #"},
    {'L', "#    #    #    #    #    #    #####"}, {'M', "#   ### ### # ## # ##   ##   ##   #"},
    {'N', "#   ###  ## # ##  ###   ##   ##   #"}, {'O', " ### #   ##   ##   ##   ##   # ### "},
    {'P', "#### #   ##   ##### #    #    #    "}, {'R', "#### #   ##   ##### # #  #  # #   #"},
    {'S', " #####    #     ###     #    ##### "}, {'T', "#####  #    #    #    #    #    #  "},
};

}  // namespace

const char* GlyphOf(char character) {
    // 'x' stays as it is because the table holds it in lower case only; 'X' finds nothing. 'a'
    // becomes 'A', while 'h' becomes 'H', which has no entry and ends in null.
    if (character >= 'a' && character <= 'z' && character != 'x') character = char(character - 'a' + 'A');
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.character == character) return glyph.rows;
    }
    return nullptr;
}

}  // namespace host::display
