// The engine names a material "<library path>-<name>", so that one name in two libraries
// gives two materials; users know it by its own name.
#pragma once
#include <algorithm>
#include <cctype>
#include <string>

// The name after the library's path when the library ends in .mtl; otherwise the name
// without the library's folders.
inline std::string MaterialName(const std::string& joined) {
    std::string lower = joined;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const size_t cut = lower.rfind(".mtl-");
    if (cut != std::string::npos) return joined.substr(cut + 5);
    const size_t slash = joined.rfind('/');
    return slash == std::string::npos ? joined : joined.substr(slash + 1);
}
