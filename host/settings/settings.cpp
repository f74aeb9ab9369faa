/*
 * Turns QUORVEX_ environment variables into typed values. Most readers hand Read their kind and a
 * small parser; Read gets the text and its table entry from Raw, runs the parser and prints one
 * line when it yields nothing. Text goes straight to Raw since any text will do, and ModesValue
 * does too because it drops bad items one by one. Values are not cached, so a reader looks at the
 * environment on every call. An unset variable comes back as nothing, never as the fallback, which
 * is only printed here, so the caller supplies the default.
 */
#include "host/settings/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include <unistd.h>

namespace host::settings {

namespace {

// Exactly `count` positive numbers of at most six digits, separated by 'x' or 'X'.
std::optional<std::vector<int>> ParseNumbers(const std::string& text, size_t count) {
    std::vector<int> numbers;
    size_t at = 0;
    while (numbers.size() < count) {
        size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // Six digits always fit an int, so atoi below cannot overflow. The limit counts digits,
        // not size: "0000640" is refused.
        if (end == at || end - at > 6) return std::nullopt;
        numbers.push_back(std::atoi(text.substr(at, end - at).c_str()));
        if (numbers.back() <= 0) return std::nullopt;
        if (numbers.size() < count) {
            if (end >= text.size() || (text[end] != 'x' && text[end] != 'X')) return std::nullopt;
            ++end;
        }
        at = end;
    }
    // The loop asks for a separator only between numbers, so extra text is caught here: with a
    // count of 2, "640x480x32" leaves at on the second x.
    if (at != text.size()) return std::nullopt;
    return numbers;
}

std::vector<std::string> Words(const char* choices) {
    std::vector<std::string> words;
    // Null choices become an empty list, which gives no words, so IsChoice then matches nothing.
    std::stringstream list(choices ? choices : "");
    std::string word;
    while (std::getline(list, word, '|')) words.push_back(word);
    return words;
}

bool IsChoice(const Setting& setting, const std::string& text) {
    // Whole words are compared, case included: "GL" is not "gl".
    for (const std::string& word : Words(setting.choices))
        if (word == text) return true;
    return false;
}

// "a, b or c".
std::string Listed(const std::vector<std::string>& words) {
    std::string listed;
    for (size_t n = 0; n < words.size(); ++n) {
        // Only the last word is joined with "or": "soft|gl|auto" is listed as "soft, gl or auto",
        // and a single word gets no joiner.
        if (n > 0) listed += n + 1 == words.size() ? " or " : ", ";
        listed += words[n];
    }
    return listed;
}

const char* const kModeForm = "a mode WxHxD with a depth of 8 to 32";

// What a value of the setting's kind looks like, for the line that says one is not.
std::string Expected(const Setting& setting) {
    switch (setting.kind) {
        case Kind::Text: return "text";
        case Kind::Choice: return Listed(Words(setting.choices));
        case Kind::Count:
            return "a whole number from " + std::to_string(setting.least) + " to " + std::to_string(setting.most);
        case Kind::Seconds: return "a number of seconds, 0 or more";
        case Kind::Size: return "a size WxH";
        case Kind::Mode: return Listed(Words(setting.choices)) + " or " + kModeForm;
        case Kind::Modes: return kModeForm;
    }
    return "";
}

void NotUnderstood(const Setting& setting, const std::string& text) {
    // Only prints; it is the reader's empty answer that makes the caller use its default.
    std::fprintf(stderr, "quorvex: %s=\"%s\" is not %s; using %s\n", setting.name, text.c_str(),
                 Expected(setting).c_str(), setting.fallback);
}

// A QUORVEX_ variable the table does not know is most likely a typing error, or a setting
// this host no longer reads: said once, as the first setting is read.
void SayUnknownVariables() {
    for (const std::string& name : UnknownVariables())
        std::fprintf(stderr, "quorvex: %s is not a setting of this host; ignoring it\n", name.c_str());
}

// The variable's text when it is set and not empty, with its entry, which must be of `kind`.
std::optional<std::string> Raw(const char* name, Kind kind, const Setting** entry) {
    static std::once_flag unknownSaid;
    // Threads reading their first settings together wait here until the one report is finished.
    std::call_once(unknownSaid, SayUnknownVariables);
    *entry = &Find(name);
    // Checked before the environment is read, so a reader of the wrong kind aborts even while the
    // variable is unset.
    if ((*entry)->kind != kind) {
        std::fprintf(stderr, "quorvex: %s is not read as the table's kind of setting\n", name);
        std::abort();
    }
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::string(text);
}

// The setting's value as `parse` reads its text (nothing when unset or empty), and the line
// that says so when it cannot.
template <typename Parse>
auto Read(const char* name, Kind kind, Parse parse) -> decltype(parse(Find(name), std::string())) {
    const Setting* setting;
    // The entry is filled in even when there is no text, and points into the static table, so it
    // stays valid.
    const auto text = Raw(name, kind, &setting);
    if (!text) return std::nullopt;
    auto value = parse(*setting, *text);
    if (!value) NotUnderstood(*setting, *text);
    return value;
}

}  // namespace

std::vector<std::string> UnknownVariables() {
    std::vector<std::string> unknown;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string name(*variable, std::strcspn(*variable, "="));
        // A search allowed to match only at position 0, which makes it a prefix test.
        if (name.rfind("QUORVEX_", 0) != 0) continue;
        bool known = false;
        for (const Setting& setting : Table()) known = known || name == setting.name;
        if (!known) unknown.push_back(name);
    }
    return unknown;
}

const Setting& Find(const char* name) {
    for (const Setting& setting : Table())
        if (std::strcmp(setting.name, name) == 0) return setting;
    std::fprintf(stderr, "quorvex: %s is not in the table of settings\n", name);
    std::abort();
}

std::optional<Size> ParseSize(const std::string& text) {
    auto numbers = ParseNumbers(text, 2);
    if (!numbers) return std::nullopt;
    return Size{(*numbers)[0], (*numbers)[1]};
}

std::optional<Mode> ParseMode(const std::string& text) {
    auto numbers = ParseNumbers(text, 3);
    // The depth is looked at only once three numbers are known to exist: "640x480x24" passes,
    // "640x480x4" does not.
    if (!numbers || (*numbers)[2] < 8 || (*numbers)[2] > 32) return std::nullopt;
    return Mode{(*numbers)[0], (*numbers)[1], (*numbers)[2]};
}

std::optional<std::string> Text(const char* name) {
    const Setting* setting;
    return Raw(name, Kind::Text, &setting);
}

std::optional<std::string> Choice(const char* name) {
    return Read(name, Kind::Choice, [](const Setting& setting, const std::string& text) {
        return IsChoice(setting, text) ? std::optional<std::string>(text) : std::nullopt;
    });
}

std::optional<long> Count(const char* name) {
    return Read(name, Kind::Count, [](const Setting& setting, const std::string& text) -> std::optional<long> {
        // Digits only: strtol alone would take a sign, spaces before, and wrap silently.
        bool digits = text.size() <= 18;
        for (char c : text) digits = digits && c >= '0' && c <= '9';
        // Eighteen digits stay within a 64-bit long. The -1 is only a filler: the digits flag is
        // what refuses such text, whatever the setting's range.
        const long value = digits ? std::strtol(text.c_str(), nullptr, 10) : -1;
        if (digits && value >= setting.least && value <= setting.most) return value;
        return std::nullopt;
    });
}

std::optional<double> Seconds(const char* name) {
    return Read(name, Kind::Seconds, [](const Setting&, const std::string& text) -> std::optional<double> {
        char* end = nullptr;
        // strtod sets errno on a range error but never clears it, so an older error would
        // otherwise spoil a good value.
        errno = 0;
        const double seconds = std::strtod(text.c_str(), &end);
        // The end test refuses trailing text such as "1.5s"; the finite test is needed because
        // strtod accepts "inf" and "nan" without an error.
        if (*end == '\0' && errno == 0 && std::isfinite(seconds) && seconds >= 0.0) return seconds;
        return std::nullopt;
    });
}

std::optional<Size> SizeValue(const char* name) {
    return Read(name, Kind::Size, [](const Setting&, const std::string& text) { return ParseSize(text); });
}

std::optional<Mode> ModeValue(const char* name, std::string* word) {
    // Cleared first because the return below takes a non-empty word to mean that a word was given;
    // text left by the caller would hide a real mode.
    word->clear();
    const auto mode = Read(name, Kind::Mode, [word](const Setting& setting, const std::string& text) {
        if (!IsChoice(setting, text)) return ParseMode(text);
        *word = text;  // understood, as a word and no mode
        // A filled optional keeps Read from reporting the word as not understood; the return below
        // turns this dummy mode into nothing.
        return std::optional<Mode>(Mode{});
    });
    return word->empty() ? mode : std::nullopt;
}

std::vector<Mode> ModesValue(const char* name) {
    const Setting* setting;
    std::vector<Mode> modes;
    auto text = Raw(name, Kind::Modes, &setting);
    if (!text) return modes;
    std::stringstream list(*text);
    std::string item;
    while (std::getline(list, item, ',')) {
        // Spaces are not trimmed, so in "640x480x16, 800x600x32" the second item is reported and
        // dropped. Empty items, as from a doubled comma, are skipped silently.
        if (auto mode = ParseMode(item)) {
            modes.push_back(*mode);
        } else if (!item.empty()) {
            std::fprintf(stderr, "quorvex: %s item \"%s\" is not %s; leaving it out\n", setting->name, item.c_str(),
                         kModeForm);
        }
    }
    return modes;
}

}  // namespace host::settings
