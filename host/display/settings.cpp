#include "host/display/settings.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace host::display {

namespace {

std::optional<std::string> Variable(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

// Parses "AxB[xC...]" into exactly count positive numbers.
std::optional<std::vector<int>> ParseNumbers(const std::string& text, size_t count) {
    std::vector<int> numbers;
    size_t at = 0;
    while (numbers.size() < count) {
        size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end == at || end - at > 6) return std::nullopt;
        numbers.push_back(std::atoi(text.substr(at, end - at).c_str()));
        if (numbers.back() <= 0) return std::nullopt;
        if (numbers.size() < count) {
            if (end >= text.size() || (text[end] != 'x' && text[end] != 'X')) return std::nullopt;
            ++end;
        }
        at = end;
    }
    if (at != text.size()) return std::nullopt;
    return numbers;
}

void Complain(const char* name, const std::string& value) {
    std::fprintf(stderr, "quorvex: ignoring %s=\"%s\"\n", name, value.c_str());
}

}  // namespace

std::optional<Size> ParseSize(const std::string& text) {
    auto numbers = ParseNumbers(text, 2);
    if (!numbers) return std::nullopt;
    return Size{(*numbers)[0], (*numbers)[1]};
}

std::optional<Mode> ParseMode(const std::string& text) {
    auto numbers = ParseNumbers(text, 3);
    if (!numbers || (*numbers)[2] < 8 || (*numbers)[2] > 32) return std::nullopt;
    return Mode{(*numbers)[0], (*numbers)[1], (*numbers)[2]};
}

std::optional<Size> DesktopSetting() {
    auto text = Variable("QUORVEX_DESKTOP");
    if (!text || text->empty()) return std::nullopt;
    auto size = ParseSize(*text);
    if (!size) Complain("QUORVEX_DESKTOP", *text);
    return size;
}

std::string VideoDriverSetting() { return Variable("QUORVEX_VIDEO_DRIVER").value_or(""); }

ModeAnswer ModeAnswerSetting() {
    auto text = Variable("QUORVEX_MODE");
    if (!text || text->empty()) return {};
    if (*text == "cancel") return {true, true, {}};
    auto mode = ParseMode(*text);
    if (!mode) {
        Complain("QUORVEX_MODE", *text);
        return {};
    }
    return {true, false, *mode};
}

std::vector<Mode> ModesSetting() {
    std::vector<Mode> modes;
    auto text = Variable("QUORVEX_MODES");
    if (!text) return modes;
    std::stringstream list(*text);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (auto mode = ParseMode(item)) {
            modes.push_back(*mode);
        } else if (!item.empty()) {
            Complain("QUORVEX_MODES", item);
        }
    }
    return modes;
}

std::optional<std::string> CaptureDirSetting() {
    auto text = Variable("QUORVEX_CAPTURE_DIR");
    if (!text || text->empty()) return std::nullopt;
    return text;
}

double CaptureIntervalSetting() {
    auto text = Variable("QUORVEX_CAPTURE_INTERVAL");
    if (!text || text->empty()) return 1.0;
    char* end = nullptr;
    double seconds = std::strtod(text->c_str(), &end);
    if (*end != '\0' || !(seconds >= 0.0)) {
        Complain("QUORVEX_CAPTURE_INTERVAL", *text);
        return 1.0;
    }
    return seconds;
}

bool FrameSharesSetting() {
    auto text = Variable("QUORVEX_FRAME_SHARES");
    if (!text || text->empty() || *text == "0") return false;
    if (*text == "1") return true;
    Complain("QUORVEX_FRAME_SHARES", *text);
    return false;
}

}  // namespace host::display
