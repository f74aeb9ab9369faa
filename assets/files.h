// File helpers for the loaders.
#pragma once
#include <cstdint>

// Reads bytes start..end (end 0 = end of file) into a new buffer the caller frees with free().
int32_t KOV_OpenFile(const char* name, uint8_t** buffer, int32_t start, int32_t end);
// Copies the directory part of name, with its final '/' or ':', into a zero-filled buffer.
void KOV_Path(char* directory, const char* name);
uint32_t swapfile(uint32_t value);
