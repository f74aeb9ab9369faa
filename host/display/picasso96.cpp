// The Picasso96 interface: the mode requester and the attributes of a mode.
#include <algorithm>
#include <cstdio>

#include "host/display/display_host.h"
#include "host/display/input.h"
#include "host/display/mode_ids.h"
#include "host/display/mode_requester.h"
#include "host/display/video.h"
#include "host/exec/tag_list.h"

namespace host::display {

namespace {

// The limits when the program gives no tags: any size, 16 to 32 bits deep.
struct RequestTags {
    int maxWidth = INT32_MAX, maxHeight = INT32_MAX, minDepth = 16, maxDepth = 32;
    std::string title = "Mode";
};

RequestTags ReadTags(const TagItem* tags) {
    RequestTags t;
    for (const TagItem& tag : TagList(tags)) {
        // ti_Data is as wide as a pointer; a larger number is cut to INT32_MAX so that it can't
        // turn negative and rule out every mode.
        int value = int(std::min<uintptr_t>(tag.ti_Data, INT32_MAX));
        switch (tag.ti_Tag) {
            case P96MA_MaxWidth: t.maxWidth = value; break;
            case P96MA_MaxHeight: t.maxHeight = value; break;
            case P96MA_MinDepth: t.minDepth = value; break;
            case P96MA_MaxDepth: t.maxDepth = value; break;
            case P96MA_WindowTitle:
                // Reads ti_Data itself, since the limited value could have lost part of the
                // pointer. A null title keeps "Mode".
                if (tag.ti_Data) t.title = reinterpret_cast<const char*>(tag.ti_Data);
                break;
            default: break;
        }
    }
    return t;
}

// Narrows the video's modes to those the tags allow, then takes the answer from the setting or,
// failing that, from the user. Every way out without a mode returns INVALID_ID.
uint32_t RequestModeIDTags(const TagItem* tags) {
    Video* video = Video::Get();
    if (video == nullptr) return INVALID_ID;
    RequestTags t = ReadTags(tags);
    std::vector<Mode> offered;
    for (const Mode& mode : video->Modes()) {
        if (mode.width <= t.maxWidth && mode.height <= t.maxHeight && mode.depth >= t.minDepth &&
            mode.depth <= t.maxDepth)
            offered.push_back(mode);
    }
    // Looked at before the headless test, so a run without a visible display can still be given a
    // mode.
    ModeAnswer answer = ModeAnswerSetting();
    if (answer.given) {
        if (answer.cancel) return INVALID_ID;
        for (const Mode& mode : offered) {
            // The setting can't get round the program's limits: a 1920x1080 answer is refused when
            // the tags allow a width of 1280 at most.
            if (mode == answer.mode) return ModeIdOf(mode);
        }
        std::fprintf(stderr, "quorvex: QUORVEX_MODE %dx%dx%d is not among the modes offered\n", answer.mode.width,
                     answer.mode.height, answer.mode.depth);
        return INVALID_ID;
    }
    // Nobody can answer a requester that is never seen.
    if (video->headless() || offered.empty()) return INVALID_ID;
    ModeChoice choice = AskForMode(t.title, offered);
    // Told to end: no screen, and the window mode that follows stops at its first frame.
    if (choice.kind == ModeChoice::kQuit) RequestQuit();
    // Cancel and quit look alike to the caller; only the request made above tells them apart.
    return choice.kind == ModeChoice::kChosen ? ModeIdOf(choice.mode) : INVALID_ID;
}

// An id that ModeIdOf has not handed out, INVALID_ID among them, gives 0, as an unknown attribute
// does.
uint32_t GetModeIDAttr(uint32_t modeId, uint32_t attribute) {
    std::optional<Mode> mode = ModeOfId(modeId);
    if (!mode) return 0;
    switch (attribute) {
        case P96IDA_WIDTH: return uint32_t(mode->width);
        case P96IDA_HEIGHT: return uint32_t(mode->height);
        case P96IDA_DEPTH: return uint32_t(mode->depth);
        default: return 0;
    }
}

}  // namespace

}  // namespace host::display

P96IFace* HostP96Interface() {
    // Matched by position: the two functions must stay in the order of the members of P96IFace.
    static P96IFace face{{}, host::display::RequestModeIDTags, host::display::GetModeIDAttr};
    return &face;
}

const host::LibraryEntry host::kPicasso96Library = {"Picasso96API.library", 2,
                                                    [] { return &HostP96Interface()->base; }};
