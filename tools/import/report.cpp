/*
 * Collects what an import leaves out, cannot find or has to say, and prints progress lines to
 * standard error while it runs. Findings go through leaveOut(), notFound(), outside() and note()
 * into one ReportLines; add() sends another report's lines through the same four, so counts sum
 * and repeated names stay single. details() then renders what has gathered, changing nothing, as
 * the indented lines of the summary.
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

void addOnce(std::vector<std::string>& list, const std::string& what) {
    if (std::find(list.begin(), list.end(), what) == list.end()) list.push_back(what);
}

}  // namespace

std::string Printable(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        const auto byte = static_cast<unsigned char>(in[i]);
        // Bytes 0x80 to 0xc1 and 0xf5 upwards cannot begin a character and get length 0, which
        // makes them question marks below.
        const std::size_t length = byte < 0x80                   ? 1
                                   : byte >= 0xc2 && byte < 0xe0 ? 2
                                   : byte >= 0xe0 && byte < 0xf0 ? 3
                                   : byte >= 0xf0 && byte < 0xf5 ? 4
                                                                 : 0;
        bool whole = length > 0 && i + length <= in.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(in[i + k]) & 0xc0) == 0x80;
        // Only the one bad byte is skipped, so reading picks up again at the next: e2 41 gives
        // "?A".
        if (!whole) {
            out += '?';
            ++i;
            continue;
        }
        // in[i + 1] exists here, as 0xc2 passes for whole only with its second byte present. The
        // pair c2 85 becomes one space, not two.
        const bool control =
            byte < 0x20 || byte == 0x7f || (byte == 0xc2 && static_cast<unsigned char>(in[i + 1]) < 0xa0);
        out += control ? std::string(1, ' ') : in.substr(i, length);
        i += length;
    }
    return out;
}

void ImportReport::progress(const std::string& step, bool repeating) {
    if (watcher) watcher(step);
    const Clock::time_point now = Clock::now();
    // lastProgress_ moves with each printed line, repeating or not: after a line at 1.2 s a
    // percentage at 1.5 s is dropped and one at 1.8 s printed.
    if (now - start_ < kQuietFor || (repeating && now - lastProgress_ < kBetweenLines)) return;
    lastProgress_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "quorvex-import: %.1f s: %s\n", seconds, Printable(step).c_str());
}

void ImportReport::leaveOut(const std::string& what, int count) {
    // Without the test a count of 0 would make an entry that details() shows as "(0)".
    if (count > 0) lines_.leftOut[what] += count;
}

void ImportReport::notFound(const std::string& what) { addOnce(lines_.notFound, what); }

void ImportReport::outside(const std::string& what) { addOnce(lines_.outside, what); }

void ImportReport::note(const std::string& what) { lines_.notes.push_back(what); }

void ImportReport::add(const ReportLines& lines) {
    for (const auto& [what, count] : lines.leftOut) leaveOut(what, count);
    for (const std::string& what : lines.notFound) notFound(what);
    for (const std::string& what : lines.outside) outside(what);
    for (const std::string& what : lines.notes) note(what);
}

std::string ImportReport::details() const {
    std::vector<std::string> leftOut;
    // The map hands out the kinds sorted by name, whatever order they were reported in.
    for (const auto& [what, count] : lines_.leftOut) leftOut.push_back(what + " (" + std::to_string(count) + ")");
    std::string out;
    if (!leftOut.empty()) out += "  left out: " + joined(leftOut) + "\n";
    if (!lines_.notFound.empty()) out += "  not found: " + joined(lines_.notFound) + "\n";
    if (!lines_.outside.empty())
        out += "  outside the model's folder, not read (--allow-outside reads them): " + joined(lines_.outside) + "\n";
    for (const std::string& line : lines_.notes) out += "  " + line + "\n";
    return out;
}
