// What an import tells its user: progress on standard error while it works, and at the end
// what it left out and what it could not find.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Names from a model, fit to be shown: control characters (C0, DEL, and C1 as UTF-8, which
// terminals may obey) become spaces, bytes that are not UTF-8 question marks.
std::string Printable(const std::string& text);

// What the summary tells, by kind.
struct ReportLines {
    std::map<std::string, int> leftOut;
    std::vector<std::string> notFound, outside, notes;
};

class ImportReport {
public:
    // Told every step as it starts, quiet or not (the viewer shows them in its window's title).
    std::function<void(const std::string& step)> watcher;

    // A line on standard error once the import has run for a while; a step that repeats
    // (a percentage) at most twice a second.
    void progress(const std::string& step, bool repeating = false);
    // Counted by kind: "animations (2)", "specular maps (3)".
    void leaveOut(const std::string& what, int count = 1);
    void notFound(const std::string& what);
    // A picture named outside the model's folder, not read.
    void outside(const std::string& what);
    void note(const std::string& what);

    // What another report (the reader's) found, added to this one's.
    const ReportLines& lines() const { return lines_; }
    void add(const ReportLines& lines);

    // The summary's lines after the first, each starting with two spaces.
    std::string details() const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastProgress_{};
    ReportLines lines_;
};
