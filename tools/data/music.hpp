// The demo's soundtrack: sixteen bars in A minor at 96 beats a minute (40 seconds).
#pragma once

#include "instruments.hpp"

StereoBuffer composeMusic(int sampleRate);
