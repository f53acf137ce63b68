// The expressions entered in the window's field, recalled with Up and Down as a shell does.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace calculator {

class EntryHistory {
  public:
    // Keeps text as the newest entry, unless it is empty or the newest already; ends a recall.
    void add(const std::string& text);

    // The nearest entry before the one shown that differs from the field's text (so that the
    // first Up after Enter does not offer the line that is still in the field). When a recall
    // starts, the field's text is kept to come back to. None when there is no older entry.
    std::optional<std::string> older(const std::string& shown);

    // The nearest later entry that differs from the field's text, and after the newest the text
    // the recall started from. None when nothing is being recalled.
    std::optional<std::string> newer(const std::string& shown);

  private:
    std::vector<std::string> entries_;
    std::size_t position_ = 0;  // entries_.size() while nothing is being recalled
    std::string draft_;
};

}  // namespace calculator
