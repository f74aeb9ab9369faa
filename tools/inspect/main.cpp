// quorvex-inspect model FILE.obj | texture FILE.dds [--png OUT.png]
#include <cstdio>
#include <cstring>

#include "tools/inspect/inspect.h"

namespace {

// Status 2 sets a wrong command line apart from the 1 of a failed inspection.
int usage() {
    fprintf(stderr, "usage: quorvex-inspect model FILE.obj\n"
                    "       quorvex-inspect texture FILE.dds [--png OUT.png]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool model = argc == 3 && strcmp(argv[1], "model") == 0;
    // The argument count is tested before any argument is read. The option is accepted only after
    // the file and with a name of its own.
    const bool texture = (argc == 3 || (argc == 5 && strcmp(argv[3], "--png") == 0)) && strcmp(argv[1], "texture") == 0;
    if (!model && !texture) return usage();
    Session session;
    // The session has already printed why it is not ready.
    if (!session.ready()) return 1;
    return model ? InspectModel(session, argv[2]) : InspectTexture(session, argv[2], argc == 5 ? argv[4] : nullptr);
}
