#include "app/demo.h"

// The stack the program asks the platform for.
[[gnu::used]] static const char stackRequest[] = "$STACK: 1000000";

int main(int argc, char** argv) { return QuorvexMain(argc, argv); }
