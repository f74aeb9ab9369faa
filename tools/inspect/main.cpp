// quorvex-inspect model FILE.obj | texture FILE.dds [--png OUT.png]
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/help_version.h"
#include "tools/inspect/inspect.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvex-inspect model FILE.obj\n"
    "       quorvex-inspect texture FILE.dds [--png OUT.png]\n"
    "What the engine's loaders make of a model in its own form (quorvex-import makes one of any\n"
    "other), or of a DDS texture, whose level 0 --png writes as the engine decodes it.\n";

// Status 2 keeps a wrong command line apart from the inspections' own 0 and 1.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// The length must exceed 4, so a bare ".png" is refused, and the step back from the end stays
// inside the text.
bool endsWithPng(const char* path) {
    const size_t length = std::strlen(path);
    return length > 4 && strcasecmp(path + length - 4, ".png") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = AnswerHelpOrVersion(argc, argv, "quorvex-inspect", kUsage)) return *status;
    const bool model = argc == 3 && strcmp(argv[1], "model") == 0;
    // The count is tested first, so argv[1] and argv[3] are read only when they exist; five
    // arguments pass only with --png as the fourth.
    const bool texture = (argc == 3 || (argc == 5 && strcmp(argv[3], "--png") == 0)) && strcmp(argv[1], "texture") == 0;
    if (!model && !texture) return usage();
    const char* png = argc == 5 ? argv[4] : nullptr;
    // Settled before the session is built, so a wrong output name is refused without starting a
    // rasterizer.
    if (png && !endsWithPng(png)) {
        fprintf(stderr, "quorvex-inspect: --png writes PNG files only, not %s\n", png);
        return 2;
    }
    Session session;
    if (!session.ready()) return 1;
    return model ? InspectModel(session, argv[2]) : InspectTexture(session, argv[2], png);
}
