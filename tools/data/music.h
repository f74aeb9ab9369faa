// The demo's soundtrack: sixteen bars in A minor at 96 beats a minute (40 seconds).
#pragma once

#include "tools/data/instruments.h"

StereoBuffer composeMusic(int sampleRate);
