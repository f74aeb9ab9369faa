// DOS: processes and files.
#pragma once
#include <cstdio>
#include "platform/exec.h"

struct Process;  // a task started by CreateNewProcTags; its record belongs to the host

enum : uint32_t {
    NP_Entry = 0x800003e9,
    NP_Name = 0x800003f4,
    NP_Priority = 0x800003f7,
};

struct DOSIFace {
    Interface base;

    // NP_Entry is a `void (*)()` run on a new thread; NP_Name and NP_Priority are optional.
    Process* (*CreateNewProcTags)(const TagItem* tags);
    // fopen with the platform's case-insensitive names: when the exact path does not
    // exist, each component is matched without regard to case.
    FILE* (*FOpen)(const char* path, const char* mode);
};

extern DOSIFace* IDOS;
