/*
 * Hands the command line to GlProbeMain, which ends the process itself.
 */
#include "host/gl/gl_probe.h"

int main(int argc, char** argv) { return host::gl::GlProbeMain(argc, argv); }
