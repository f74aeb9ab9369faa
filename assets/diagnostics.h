// Why a file was refused, one line on standard error; standard output keeps the engine's own lines.
#pragma once
#include <cstdint>

// Prints "file:line: message", or "file: message" when line is 0.
void ReportBadInput(const char* file, uint32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
