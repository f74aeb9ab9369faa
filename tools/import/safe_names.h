// Names for the files and materials the importer writes: letters, digits, '_' and '-' only, so
// no name taken from a model can leave the output folder or break a Wavefront line.
#pragma once

#include <string>

// At most `longest` characters of `raw`, every other character turned into '_'; `fallback`
// when nothing usable is left.
std::string SafeName(const std::string& raw, std::size_t longest, const std::string& fallback);
