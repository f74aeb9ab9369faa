/*
 * Builds a name in one pass, turning each run of unusable characters into at most one underscore
 * and trimming the end, so " My  map!" gives "My_map".
 */
#include "tools/import/safe_names.h"

#include <cctype>

std::string SafeName(const std::string& raw, std::size_t longest, const std::string& fallback) {
    std::string out;
    for (char c : raw) {
        if (out.size() >= longest) break;
        const bool kept = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        if (kept)
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? fallback : out;
}
