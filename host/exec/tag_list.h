// Reading a tag list: its items in order up to TAG_DONE, none at all for a null list.
//   for (const TagItem& tag : host::TagList(tags)) ...
#pragma once
#include "platform/types.h"

namespace host {

class TagList {
public:
    explicit TagList(const TagItem* items) : items_(items) {}

    struct End {};
    class Iterator {
    public:
        explicit Iterator(const TagItem* at) : at_(at) {}
        const TagItem& operator*() const { return *at_; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(End) const { return at_ == nullptr || at_->ti_Tag == TAG_DONE; }

    private:
        const TagItem* at_;
    };

    Iterator begin() const { return Iterator(items_); }
    End end() const { return {}; }

private:
    const TagItem* items_;
};

}  // namespace host
