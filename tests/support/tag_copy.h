// A copy of a tag list up to and with its TAG_DONE, for the doubles that record what they were
// given after the caller's list has gone.
#pragma once
#include <vector>

#include "platform/types.h"

// An empty copy of no list at all.
std::vector<TagItem> CopyTags(const TagItem* tags);
