// What an import tells its user: progress on standard error while it works, and at the end
// what it left out and what it could not find.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

class ImportReport {
public:
    // A line on standard error once the import has run for a while; a step that repeats
    // (a percentage) at most twice a second.
    void progress(const std::string& step, bool repeating = false);
    // Counted by kind: "animations (2)", "specular maps (3)".
    void leaveOut(const std::string& what, int count = 1);
    void notFound(const std::string& what);
    void note(const std::string& what);

    // The summary's lines after the first, each starting with two spaces.
    std::string details() const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastProgress_{};
    std::map<std::string, int> leftOut_;
    std::vector<std::string> notFound_;
    std::vector<std::string> notes_;
};
