#include <csignal>

#include "app/demo.h"
#include "app/help_version.h"

// The stack the program asks the platform for.
[[gnu::used]] static const char stackRequest[] = "$STACK: 1000000";

namespace {

// A closed terminal ends the demo as SIGTERM does, whatever SIGTERM does at that moment (the
// display's clean stop once it is up). Left ignored when started so (nohup).
void hangUp(int) { std::raise(SIGTERM); }

constexpr const char* kUsage =
    "usage: quorvex [--help | --version]\n"
    "Runs the demo for 30 seconds or until Esc: a screen-mode requester first on a desktop,\n"
    "then the model and its music. Other arguments are ignored; the host reads QUORVEX_*\n"
    "environment variables (see README.md).\n";

}  // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = AnswerHelpOrVersion(argc, argv, "quorvex", kUsage)) return *status;
    if (std::signal(SIGHUP, hangUp) == SIG_IGN) std::signal(SIGHUP, SIG_IGN);
    return QuorvexMain(argc, argv);
}
