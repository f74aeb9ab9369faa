/*
 * Sends progress to standard error at once, held back by elapsed time, and stores everything else
 * until details() puts it into text. The stored kinds stay apart: omissions are summed in a map,
 * missing things are listed once each, and notes are kept as they come.
 */
#include "tools/import/report.h"

#include <algorithm>
#include <cstdio>

namespace {

// Short conversions stay quiet; long ones say what they are doing, percentages twice a second.
constexpr auto kQuietFor = std::chrono::milliseconds(1000);
constexpr auto kBetweenLines = std::chrono::milliseconds(500);

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : "; ") + item;
    return out;
}

}  // namespace

void ImportReport::progress(const std::string& step, bool repeating) {
    const Clock::time_point now = Clock::now();
    // A step that does not repeat is printed however recent the last line was, and it too restarts
    // the half second that a repeating one has to wait.
    if (now - start_ < kQuietFor || (repeating && now - lastProgress_ < kBetweenLines)) return;
    lastProgress_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "quorvex-import: %.1f s: %s\n", seconds, step.c_str());
}

void ImportReport::leaveOut(const std::string& what, int count) {
    // A count of zero makes no entry, so callers can pass a total without testing it first.
    if (count > 0) leftOut_[what] += count;
}

void ImportReport::notFound(const std::string& what) {
    // Searching the vector instead of using a set keeps the order in which things were first
    // missed.
    if (std::find(notFound_.begin(), notFound_.end(), what) == notFound_.end()) notFound_.push_back(what);
}

void ImportReport::note(const std::string& what) { notes_.push_back(what); }

std::string ImportReport::details() const {
    std::vector<std::string> leftOut;
    for (const auto& [what, count] : leftOut_) leftOut.push_back(what + " (" + std::to_string(count) + ")");
    std::string out;
    if (!leftOut.empty()) out += "  left out: " + joined(leftOut) + "\n";
    if (!notFound_.empty()) out += "  not found: " + joined(notFound_) + "\n";
    for (const std::string& line : notes_) out += "  " + line + "\n";
    return out;
}
