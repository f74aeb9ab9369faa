/*
 * Checks that host::TagList, walked by a range-for, gives the items of a tag array in order,
 * repeats included, and stops before TAG_DONE; a null list reads as an empty one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/exec/tag_list.h"

namespace {

std::vector<uint32_t> TagsRead(const TagItem* list) {
    std::vector<uint32_t> read;
    for (const TagItem& tag : host::TagList(list)) read.push_back(tag.ti_Tag);
    return read;
}

TEST(TagList, ReadsTheItemsInOrderUpToTagDone) {
    const TagItem list[] = {{7, 70}, {3, 30}, {7, 71}, {TAG_DONE, 0}, {9, 90}};
    EXPECT_EQ(TagsRead(list), (std::vector<uint32_t>{7, 3, 7}));
    const TagItem empty[] = {{TAG_DONE, 0}, {9, 90}};
    EXPECT_TRUE(TagsRead(empty).empty());
    EXPECT_TRUE(TagsRead(nullptr).empty());
}

}  // namespace
