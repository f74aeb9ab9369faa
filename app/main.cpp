#include <csignal>

#include "app/demo.h"

// The stack the program asks the platform for.
[[gnu::used]] static const char stackRequest[] = "$STACK: 1000000";

namespace {

// A closed terminal ends the demo as SIGTERM does, whatever SIGTERM does at that moment (the
// display's clean stop once it is up). Left ignored when started so (nohup).
void hangUp(int) { std::raise(SIGTERM); }

}  // namespace

int main(int argc, char** argv) {
    if (std::signal(SIGHUP, hangUp) == SIG_IGN) std::signal(SIGHUP, SIG_IGN);
    return QuorvexMain(argc, argv);
}
