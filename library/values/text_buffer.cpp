// TextBuffer: a growing text block with printf-style appends, through which texts reach the host.
#include "values/text_buffer.h"

#include <cstdarg>
#include <cstring>
#include <functional>
#include <new>

#include "values/platform.h"

namespace tarvenix {

void TextBuffer::reset() {
    if (capacity_ == kInitialCapacity && text_.shareCount() == 1) {
        text_.data()[0] = '\0';
        length_ = 0;
        return;
    }
    // The old block goes only once the fresh one exists, so a failed allocation leaves a usable
    // buffer.
    String fresh;
    fresh.allocate(kInitialCapacity);
    text_.swap(fresh);
    fresh.release();
    capacity_ = kInitialCapacity;
    length_ = 0;
}

bool TextBuffer::contains(const char* text) const {
    const char* block = text_.text();
    return text != nullptr && std::less_equal<const char*>()(block, text) &&
           std::less_equal<const char*>()(text, block + capacity_);
}

void TextBuffer::grow(int32_t extra) {
    if (extra <= 0) return;
    if (int64_t(capacity_) + extra > INT32_MAX) throw std::bad_alloc();
    String block;
    block.allocate(capacity_ + extra);
    std::memcpy(block.data(), text_.text(), static_cast<std::size_t>(length_));
    block.data()[length_] = '\0';
    // The block moves over rather than being shared: sharing a block whose text is still ""
    // would give null and free it.
    text_.swap(block);
    capacity_ += extra;
}

void TextBuffer::makeRoom(int64_t n) {
    if (int64_t(length_) + kGrowthStep > capacity_) grow(kGrowthStep);
    int64_t missing = int64_t(length_) + n - capacity_;
    if (missing <= 0) return;
    int64_t steps = (missing + kGrowthStep - 1) / kGrowthStep;
    if (int64_t(capacity_) + steps * kGrowthStep > INT32_MAX) throw std::bad_alloc();
    grow(static_cast<int32_t>(steps * kGrowthStep));
}

void TextBuffer::append(const char* format, ...) {
    if (format == nullptr) return;
    makeRoom(kPieceLimit);
    va_list arguments;
    va_start(arguments, format);
    int written = formatInCLocale(end(), kPieceLimit + 1, format, arguments);
    va_end(arguments);
    if (written > kPieceLimit) {
        *end() = '\0';  // the text stays as it was should the growth fail
        makeRoom(written);
        va_start(arguments, format);
        written = formatInCLocale(end(), static_cast<std::size_t>(written) + 1, format, arguments);
        va_end(arguments);
    }
    if (written > 0) {
        length_ += written;
    } else {
        *end() = '\0';
    }
}

void TextBuffer::reserve(int64_t n) {
    // Every append first wants a growth step free; the room past n keeps that from growing.
    int64_t missing = int64_t(length_) + n + kGrowthStep - capacity_;
    if (missing <= 0) return;
    if (int64_t(capacity_) + missing > INT32_MAX) throw std::bad_alloc();
    grow(static_cast<int32_t>(missing));
}

void TextBuffer::appendText(const char* text) {
    appendText(std::string_view(text != nullptr ? text : ""));
}

void TextBuffer::appendText(std::string_view text) {
    std::size_t n = text.size();
    makeRoom(static_cast<int64_t>(n));
    if (n > 0) std::memcpy(end(), text.data(), n);  // an empty view may have no characters
    end()[n] = '\0';
    length_ += static_cast<int32_t>(n);
}

}  // namespace tarvenix
