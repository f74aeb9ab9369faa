// The two options every Quorvex program answers: --help (its usage) and --version, both on
// standard output with exit status 0, before it reads anything else or does any work.
#pragma once
#include <cstdio>
#include <cstring>
#include <optional>

inline constexpr const char* kQuorvexVersion = "1.0";

// The exit status when argv asks for help or the version, nothing otherwise. Options end at "--".
inline std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const char* program, const char* usage) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, kQuorvexVersion);
            return 0;
        }
    }
    return std::nullopt;
}
