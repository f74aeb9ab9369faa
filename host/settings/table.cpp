// Every setting the host reads. The users' ones are README.md's table of host settings, the
// tests' ones its list of test hooks (a test holds the two to the same names).
#include "host/settings/settings.h"

namespace host::settings {

namespace {

// Short forms for the audience column. The readers in settings.cpp never look at it, so a test
// setting is read just like a user's one.
constexpr Audience kUsers = Audience::Users;
constexpr Audience kTests = Audience::Tests;

// Each row fills Setting in declaration order: name, kind, choices, least, most, fallback,
// audience, purpose. Only Count rows use the range, both ends included; the others write 0, 0. The
// fallback is wording for the message and need not parse: QUORVEX_MODE falls back to "the
// requester", which is neither a mode nor its word "cancel". Changing it does not change the
// default in force, which belongs to the code calling the reader, so keep the two in step. Names
// must be unique, since Find stops at the first match.
constexpr Setting kSettings[] = {
    {"QUORVEX_MODE", Kind::Mode, "cancel", 0, 0, "the requester", kUsers, "the mode requester's answer"},
    {"QUORVEX_MODES", Kind::Modes, nullptr, 0, 0, "the display's modes", kUsers, "the modes the requester offers"},
    {"QUORVEX_DESKTOP", Kind::Size, nullptr, 0, 0, "the display's size (1920x1080 headless)", kUsers,
     "the desktop size"},
    {"QUORVEX_CAPTURE_DIR", Kind::Text, nullptr, 0, 0, "no captures (quorvex-frames headless)", kUsers,
     "the folder shown frames are saved into"},
    {"QUORVEX_CAPTURE_INTERVAL", Kind::Seconds, nullptr, 0, 0, "1", kUsers, "seconds between captured frames"},
    {"QUORVEX_RASTER", Kind::Choice, "soft|gl|auto", 0, 0, "auto", kUsers, "which rasterizer draws"},
    {"QUORVEX_RASTER_THREADS", Kind::Count, nullptr, 1, 256, "every core the process may run on", kUsers,
     "rasterizer threads"},
    {"QUORVEX_RASTER_SIMD", Kind::Choice, "scalar|sse4|avx2|avx512", 0, 0, "the widest the processor runs up to avx2",
     kUsers, "the rasterizer's shading tier"},
    {"QUORVEX_FRAME_SHARES", Kind::Choice, "0|1", 0, 0, "0", kUsers, "a line at exit with where a frame's time goes"},
    {"QUORVEX_AUDIO_FILE", Kind::Text, nullptr, 0, 0, "the sound system", kUsers,
     "a file the sound is written into instead of played"},
    {"QUORVEX_AUDIO_CLOCKED_FILE", Kind::Text, nullptr, 0, 0, "the sound system", kUsers,
     "a file the sound is written into at the wall clock's pace, as a sound card takes it"},
    {"QUORVEX_RASTER_TAKEOVER_US", Kind::Count, nullptr, 0, 1000000, "250", kTests,
     "microseconds before an idle rasterizer thread sets up again a slice another still holds"},
    {"QUORVEX_DXT1_QUERY", Kind::Choice, "1|4096", 0, 0, "1", kTests,
     "the rasterizer's answer to the DXT1 query: 4096 refuses DXT1, so the loader decodes it"},
    {"QUORVEX_TEST_READER_FAULT", Kind::Choice, "segv|abort|spin|sleep|grow|fill|escape|garbage", 0, 0,
     "the reader as it is", kTests, "makes the importer's reader fail on purpose, in its child"},
    {"QUORVEX_UPDATE_REFERENCES", Kind::Choice, "1", 0, 0, "the reference images as they are", kTests,
     "1 makes the tests rewrite their reference images"},
};

}  // namespace

// A view of the static array, not a copy, so references that Find returns stay valid for the whole
// run.
std::span<const Setting> Table() { return kSettings; }

}  // namespace host::settings
