// The platform's file names are case-insensitive; Linux's are not.
#pragma once
#include <cstdio>
#include <string>

namespace host {

// The path itself when it exists; otherwise the path whose components match it without regard
// to case (the first match in name order, so the choice is stable); otherwise the path as given.
// A folder's listing is remembered until the folder changes.
std::string ResolveCaseless(const std::string& path);
// How many folder listings that has made so far.
long CaselessListingsMade();
// Opens a resolved path; refuses anything but a plain file.
FILE* OpenCaseless(const char* path, const char* mode);

}  // namespace host
