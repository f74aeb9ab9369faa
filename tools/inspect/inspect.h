// The two inspections; each returns the exit status: 0 loaded, 1 refused by the engine.
#pragma once
#include <string>

#include "tools/inspect/session.h"

int InspectModel(Session& session, const char* path);
int InspectTexture(Session& session, const char* path, const char* pngPath);
// "index (path, 1024x1024 DXT1, 11 levels)", or what the index means when no texture is there.
std::string DescribeTexture(const Session& session, int32_t index);
