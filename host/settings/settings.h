// The host's settings: QUORVEX_ environment variables, every one listed in one table (name,
// type, default, range, purpose, audience) and read by one parser. A value that is not
// understood is said in one line on standard error, naming the variable, the value and what
// is used instead, and the reader answers as if the variable were unset.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host::settings {

enum class Kind {
    Text,     // any text; empty is unset
    Choice,   // one of the words in `choices`
    Count,    // a whole number from `least` to `most`
    Seconds,  // a decimal number of seconds, 0 or more
    Size,     // WxH, both positive
    Mode,     // WxHxD with a depth of 8 to 32, or one of the words in `choices`
    Modes,    // comma-separated modes; an item not understood is left out
};

enum class Audience { Users, Tests };

struct Setting {
    const char* name;
    Kind kind;
    const char* choices;   // Choice and Mode: the words taken, separated by '|'
    long least, most;      // Count: the range
    const char* fallback;  // what is used when unset or not understood
    Audience audience;
    const char* purpose;
};

std::span<const Setting> Table();
// The table's entry of that name; a name not in the table is a fault of the caller's, said
// and aborted on.
const Setting& Find(const char* name);
// The QUORVEX_ variables set that the table does not list (said once, as the first setting is read).
std::vector<std::string> UnknownVariables();

struct Size {
    int width = 0;
    int height = 0;
};

struct Mode {
    int width = 0;
    int height = 0;
    int depth = 0;
    bool operator==(const Mode&) const = default;
};

// "WxH" with both sides positive, or nothing.
std::optional<Size> ParseSize(const std::string& text);
// "WxHxD" with positive sides and a depth of 8 to 32, or nothing.
std::optional<Mode> ParseMode(const std::string& text);

// The readers, each for settings of its kind: nothing when unset, empty or not understood.
std::optional<std::string> Text(const char* name);
std::optional<std::string> Choice(const char* name);  // the word, one of the choices
std::optional<long> Count(const char* name);
std::optional<double> Seconds(const char* name);
std::optional<Size> SizeValue(const char* name);
// A Mode setting's mode, or its word in `word` (then no mode).
std::optional<Mode> ModeValue(const char* name, std::string* word);
std::vector<Mode> ModesValue(const char* name);

}  // namespace host::settings
