// Wavefront OBJ models and their MTL material libraries.
#pragma once
#include "assets/objects.h"

Object* KOV_OpenWavefront(const char* path);
