// The expressions entered in the window's field, recalled with Up and Down as a shell does.
#include "entry_history.h"

namespace calculator {

void EntryHistory::add(const std::string& text) {
    if (!text.empty() && (entries_.empty() || entries_.back() != text)) entries_.push_back(text);
    position_ = entries_.size();
}

std::optional<std::string> EntryHistory::older(const std::string& shown) {
    if (position_ == entries_.size()) draft_ = shown;
    for (std::size_t at = position_; at > 0; --at) {
        if (entries_[at - 1] != shown) {
            position_ = at - 1;
            return entries_[position_];
        }
    }
    return std::nullopt;
}

std::optional<std::string> EntryHistory::newer(const std::string& shown) {
    while (position_ < entries_.size()) {
        ++position_;
        const std::string& next = position_ == entries_.size() ? draft_ : entries_[position_];
        if (next != shown) return next;
    }
    return std::nullopt;
}

}  // namespace calculator
