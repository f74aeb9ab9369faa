/*
 * Copies tag items by value until TAG_DONE; other control tags are copied, not followed.
 */
#include "tests/support/tag_copy.h"

std::vector<TagItem> CopyTags(const TagItem* tags) {
    std::vector<TagItem> copy;
    if (tags == nullptr) return copy;
    for (const TagItem* tag = tags;; tag++) {
        copy.push_back(*tag);
        if (tag->ti_Tag == TAG_DONE) return copy;
    }
}
