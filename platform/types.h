// Basic records shared by every platform service: tag lists and the library handle.
#pragma once
#include <cstddef>
#include <cstdint>

// A tag list is an array of (tag, value) pairs closed by TAG_DONE. Values are wide
// enough to carry a pointer.
struct TagItem {
    uint32_t ti_Tag;
    uintptr_t ti_Data;
};
enum : uint32_t { TAG_DONE = 0 };

struct Library {
    const char* lib_Name;
    uint32_t lib_Version;
};

// Every service interface starts with this header; GetInterface hands out a pointer to it.
struct Interface {
    Library* Data_LibBase;
    uint32_t Data_Version;
};
