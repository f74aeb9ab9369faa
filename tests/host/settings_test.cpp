// The host's settings: one table, one parser, one line for a value not understood.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/display/settings.h"
#include "host/raster/settings.h"
#include "host/settings/settings.h"
#include "tests/support/scoped_env.h"

namespace {

using host::settings::Mode;
using host::settings::ParseMode;
using host::settings::ParseSize;

// Checks how the host turns QUORVEX_ environment variables into values. The parsers are tried on
// plain strings; the table's readers are reached through Read, which picks one by the setting's
// kind, while ScopedEnv sets the variable and a capture of standard error holds what was said
// about it. The display and raster accessors built on the same settings are then checked for their
// defaults and units. The last tests compare the table with the environment, the sources and the
// README, and two of them need the source tree at run time.
TEST(Settings, SizesAreTwoPositiveNumbers) {
    ASSERT_TRUE(ParseSize("1920x1080"));
    // Either case of the letter x separates the numbers.
    EXPECT_EQ(ParseSize("3840X2160")->width, 3840);
    EXPECT_EQ(ParseSize("1x2")->height, 2);
    // "0x100" is a width of zero and not a hexadecimal number, so the digits must be read as
    // decimal. Spaces, signs and a third number are refused rather than skipped, and 9999999 is
    // refused for its size.
    for (const char* bad : {"", "1920", "1920x", "x1080", "0x100", "100x0", "-5x10", "10x10x10", "10 x10", "10x10 ",
                            "9999999x10", "axb"}) {
        EXPECT_FALSE(ParseSize(bad)) << '"' << bad << '"';
    }
}

TEST(Settings, ModesHaveADepthOf8To32) {
    auto mode = ParseMode("1280x720x16");
    ASSERT_TRUE(mode);
    // The extra parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(*mode, (Mode{1280, 720, 16}));
    EXPECT_TRUE(ParseMode("640x480x8"));
    // Depths 7 and 33 lie just outside the range; a mode without a depth is refused, not given a
    // default one.
    for (const char* bad : {"1280x720", "1280x720x7", "1280x720x33", "1280x720x16x1", "x720x16"}) {
        EXPECT_FALSE(ParseMode(bad)) << '"' << bad << '"';
    }
}

// Reads the setting as its kind's reader does; whether a value came back.
bool Read(const char* name) {
    switch (host::settings::Find(name).kind) {
        case host::settings::Kind::Text: return host::settings::Text(name).has_value();
        case host::settings::Kind::Choice: return host::settings::Choice(name).has_value();
        case host::settings::Kind::Count: return host::settings::Count(name).has_value();
        case host::settings::Kind::Seconds: return host::settings::Seconds(name).has_value();
        case host::settings::Kind::Size: return host::settings::SizeValue(name).has_value();
        // Cancel is understood but is no mode, so the reader answers it with an empty optional and
        // leaves the word in its second argument. A refused value leaves both empty, which is how
        // the two are told apart.
        case host::settings::Kind::Mode: {
            std::string word;
            return host::settings::ModeValue(name, &word).has_value() || !word.empty();
        }
        // Items that can't be read are left out of the list, so this is true when at least one
        // mode remains.
        case host::settings::Kind::Modes: return !host::settings::ModesValue(name).empty();
    }
    return false;
}

struct BadValue {
    const char* name;
    const char* value;
    // Null where the wording is not pinned: the test then asks for a single line that begins with
    // the variable's name.
    const char* line;  // what standard error says
};

TEST(Settings, AValueNotUnderstoodIsSaidInOneLineAndTheDefaultUsed) {
    // Values sit just past a limit (0 and 257 for 1 to 256, 1000001), overflow (a number of 23
    // digits, 1e999), or would pass a lax parser (a leading space, "4x", "2s", "nan"). "GL" and
    // "Cancel" show that words must match in case. One variable comes up several times in a row,
    // so a complaint made once per variable would fail the later cases.
    const BadValue cases[] = {
        {"QUORVEX_RASTER_THREADS", "0",
         "quorvex: QUORVEX_RASTER_THREADS=\"0\" is not a whole number from 1 to 256; using every core the process "
         "may run on\n"},
        {"QUORVEX_RASTER_THREADS", "abc",
         "quorvex: QUORVEX_RASTER_THREADS=\"abc\" is not a whole number from 1 to 256; using every core the "
         "process may run on\n"},
        {"QUORVEX_RASTER_THREADS", "257", nullptr},
        {"QUORVEX_RASTER_THREADS", "-4", nullptr},
        {"QUORVEX_RASTER_THREADS", " 4", nullptr},
        {"QUORVEX_RASTER_THREADS", "4x", nullptr},
        {"QUORVEX_RASTER_THREADS", "99999999999999999999999", nullptr},
        {"QUORVEX_RASTER_TAKEOVER_US", "1000001", nullptr},
        {"QUORVEX_RASTER", "fast", "quorvex: QUORVEX_RASTER=\"fast\" is not soft, gl or auto; using auto\n"},
        {"QUORVEX_RASTER", "GL", nullptr},
        {"QUORVEX_RASTER_SIMD", "avx3",
         "quorvex: QUORVEX_RASTER_SIMD=\"avx3\" is not scalar, sse4, avx2 or avx512; using the widest the processor "
         "runs up to avx2\n"},
        {"QUORVEX_DXT1_QUERY", "77", "quorvex: QUORVEX_DXT1_QUERY=\"77\" is not 1 or 4096; using 1\n"},
        {"QUORVEX_CAPTURE_INTERVAL", "-1",
         "quorvex: QUORVEX_CAPTURE_INTERVAL=\"-1\" is not a number of seconds, 0 or more; using 1\n"},
        {"QUORVEX_CAPTURE_INTERVAL", "nan", nullptr},
        {"QUORVEX_CAPTURE_INTERVAL", "1e999", nullptr},
        {"QUORVEX_CAPTURE_INTERVAL", "2s", nullptr},
        {"QUORVEX_DESKTOP", "1920",
         "quorvex: QUORVEX_DESKTOP=\"1920\" is not a size WxH; using the display's size (1920x1080 headless)\n"},
        {"QUORVEX_MODE", "800x600x4",
         "quorvex: QUORVEX_MODE=\"800x600x4\" is not cancel or a mode WxHxD with a depth of 8 to 32; using the "
         "requester\n"},
        {"QUORVEX_MODE", "Cancel", nullptr},
        {"QUORVEX_MODES", "bad",
         "quorvex: QUORVEX_MODES item \"bad\" is not a mode WxHxD with a depth of 8 to 32; leaving it out\n"},
    };
    Read("QUORVEX_RASTER");  // whatever else the environment holds is said before the capture
    for (const BadValue& c : cases) {
        ScopedEnv setting(c.name, c.value);
        // Nothing but the read lies between the start and the end of the capture, so the text is
        // what this one value caused.
        testing::internal::CaptureStderr();
        const bool read = Read(c.name);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(read) << c.name << "=" << c.value;
        if (c.line) {
            EXPECT_EQ(said, c.line);
        } else {
            // rfind from position 0 matches at the start or not at all, a prefix test.
            EXPECT_EQ(said.rfind(std::string("quorvex: ") + c.name, 0), 0u) << said;
            // The first line break must be the last character, so there is one line. For an empty
            // text both sides would be npos and agree; the prefix check above catches silence.
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        }
    }
}

TEST(Settings, ValuesUnderstoodAreTakenSilently) {
    struct Good {
        const char* name;
        const char* value;
    };
    // The limits themselves are allowed: 1 and 256 threads, and 0 for the takeover and the
    // interval.
    const Good cases[] = {
        {"QUORVEX_RASTER_THREADS", "1"},      {"QUORVEX_RASTER_THREADS", "256"}, {"QUORVEX_RASTER_TAKEOVER_US", "0"},
        {"QUORVEX_RASTER", "soft"},           {"QUORVEX_RASTER_SIMD", "scalar"}, {"QUORVEX_CAPTURE_INTERVAL", "0"},
        {"QUORVEX_CAPTURE_INTERVAL", "0.25"}, {"QUORVEX_DESKTOP", "640x480"},    {"QUORVEX_MODE", "cancel"},
        {"QUORVEX_MODES", "800x600x24"},      {"QUORVEX_AUDIO_FILE", "out.raw"}};
    for (const Good& c : cases) {
        ScopedEnv setting(c.name, c.value);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Read(c.name)) << c.name << "=" << c.value;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name << "=" << c.value;
    }
    // With the loop's ScopedEnv gone the variable is unset, which reads as no value. This holds as
    // long as the environment the tests run in doesn't set it.
    EXPECT_EQ(host::settings::Count("QUORVEX_RASTER_THREADS"), std::nullopt);
}

TEST(Settings, TheReadersAnswerAsTheTableSays) {
    {
        ScopedEnv mode("QUORVEX_MODE", "cancel");
        // Cancel counts as an answer given, with cancel set beside it.
        EXPECT_TRUE(host::display::ModeAnswerSetting().given);
        EXPECT_TRUE(host::display::ModeAnswerSetting().cancel);
    }
    {
        ScopedEnv mode("QUORVEX_MODE", "800x600x24");
        EXPECT_EQ(host::display::ModeAnswerSetting().mode, (Mode{800, 600, 24}));
    }
    {
        ScopedEnv mode("QUORVEX_MODE", "");
        EXPECT_FALSE(host::display::ModeAnswerSetting().given);
    }
    {
        ScopedEnv modes("QUORVEX_MODES", "800x600x24,bad,640x480x16");
        // The complaint about "bad" is expected here; capturing it and dropping the text keeps it
        // out of the test's output.
        testing::internal::CaptureStderr();
        // The bad item is dropped alone, and the modes on either side keep their order.
        EXPECT_EQ(host::display::ModesSetting(), (std::vector<Mode>{{800, 600, 24}, {640, 480, 16}}));
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(host::display::CaptureIntervalSetting(), 1.0);
    {
        ScopedEnv interval("QUORVEX_CAPTURE_INTERVAL", "0.25");
        EXPECT_EQ(host::display::CaptureIntervalSetting(), 0.25);
    }
    // The variable counts microseconds and the accessor answers in nanoseconds: the default is 250
    // us, 250 * 1000 = 250000.
    EXPECT_EQ(host::raster::TakeoverNanosecondsSetting(), 250000);
    {
        ScopedEnv takeover("QUORVEX_RASTER_TAKEOVER_US", "0");
        // Zero is a value of its own and must not fall back to the default.
        EXPECT_EQ(host::raster::TakeoverNanosecondsSetting(), 0);
    }
    {
        ScopedEnv threads("QUORVEX_RASTER_THREADS", "abc");
        testing::internal::CaptureStderr();
        // A refused count gives the same answer as no setting: the cores the process may run on.
        EXPECT_EQ(host::raster::ThreadCountSetting(), host::raster::AllowedCores());
        testing::internal::GetCapturedStderr();
    }
}

TEST(Settings, VariablesTheTableDoesNotKnowAreFound) {
    // Both variables are set, one outside the table and one in it, so the check that the known
    // name is absent is made while that name is in the environment.
    ScopedEnv retired("QUORVEX_VIDEO_DRIVER", "offscreen");
    ScopedEnv known("QUORVEX_RASTER", "soft");
    const std::vector<std::string> unknown = host::settings::UnknownVariables();
    EXPECT_NE(std::find(unknown.begin(), unknown.end(), "QUORVEX_VIDEO_DRIVER"), unknown.end());
    EXPECT_EQ(std::find(unknown.begin(), unknown.end(), "QUORVEX_RASTER"), unknown.end());
}

// A QUORVEX_ variable read with getenv escapes the table: its bad values go unsaid, and the
// host calls it unknown.
TEST(Settings, EveryVariableIsReadThroughTheTable) {
    // In this line the quote is written with a backslash before it, so the search doesn't find
    // itself when it reads this file.
    const std::string read = "getenv(\"QUORVEX_";
    // The iterator throws when a folder doesn't exist, so renaming one of these fails the test
    // until the list follows.
    for (const char* folder : {"app", "platform", "maths", "assets", "render", "audio", "host", "tools", "tests"}) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::string(QUORVEX_SOURCE_DIR) + "/" + folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            std::ifstream file(entry.path());
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            for (size_t at = text.find(read); at != std::string::npos; at = text.find(read, at + 1)) {
                // Steps back over the 8 characters of "QUORVEX_" at the end of the search text, so
                // the name is reported whole, up to its closing quote. The failure isn't fatal,
                // and one run lists all such reads.
                const size_t name = at + read.size() - 8;
                ADD_FAILURE() << entry.path().string() << " reads " << text.substr(name, text.find('"', name) - name)
                              << " with getenv";
            }
        }
    }
}

// The rows of README.md's table under `heading` that name a variable.
std::vector<std::string> ReadmeRows(const std::string& heading) {
    // If the file can't be opened the loop ends at once and the list stays empty.
    std::ifstream readme(std::string(QUORVEX_SOURCE_DIR) + "/README.md");
    std::vector<std::string> names;
    std::string line;
    bool in = false;
    while (std::getline(readme, line)) {
        // Any heading of the second level opens or closes the section. "### " doesn't match, so
        // smaller headings inside it change nothing.
        if (line.rfind("## ", 0) == 0) in = line == "## " + heading;
        // The name starts after "| `", three characters in, and ends at the next backtick: for "|
        // `QUORVEX_RASTER` |" that one is at 17, giving 17 - 3 = 14 characters.
        if (in && line.rfind("| `QUORVEX_", 0) == 0) names.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    return names;
}

// Users find their settings in the README's table, the tests' hooks in a section of their own.
TEST(Settings, TheReadmeListsTheTable) {
    std::vector<std::string> users, tests;
    // A setting whose audience isn't Users is put with the test hooks, so each one is looked for
    // under exactly one heading.
    for (const host::settings::Setting& setting : host::settings::Table())
        (setting.audience == host::settings::Audience::Users ? users : tests).push_back(setting.name);
    // Sorting lets the README keep its own order of rows. A missing row, a row for a setting the
    // table lacks, a row written twice or one under the other heading still makes the lists
    // differ.
    std::sort(users.begin(), users.end());
    std::sort(tests.begin(), tests.end());
    std::vector<std::string> readmeUsers = ReadmeRows("Host settings"), readmeTests = ReadmeRows("Test hooks");
    std::sort(readmeUsers.begin(), readmeUsers.end());
    std::sort(readmeTests.begin(), readmeTests.end());
    EXPECT_EQ(readmeUsers, users);
    EXPECT_EQ(readmeTests, tests);
}

}  // namespace
