/*
 * Builds one line on stderr in steps: the place, the caller's formatted message, then the newline,
 * so callers pass none.
 */
#include "assets/diagnostics.h"

#include <cstdarg>
#include <cstdio>

void ReportBadInput(const char* file, uint32_t line, const char* format, ...) {
    if (line)
        fprintf(stderr, "%s:%u: ", file, line);
    else
        fprintf(stderr, "%s: ", file);
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fputc('\n', stderr);
}
