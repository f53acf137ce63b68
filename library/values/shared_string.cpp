// String: reference-counted text whose count is stored just before the characters.
#include "values/shared_string.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "values/counters.h"

namespace tarvenix {

namespace {

constexpr std::size_t kCountWidth = sizeof(int32_t);

// A block's size is a 32-bit count; a longer text cannot be held at all.
int32_t checkedLength(std::size_t n) {
    if (n > static_cast<std::size_t>(INT32_MAX)) throw std::bad_alloc();
    return static_cast<int32_t>(n);
}

int foldLetter(signed char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

}  // namespace

String::String(const char* format, const char* argument) {
    const char* mark = nullptr;
    if (format != nullptr && argument != nullptr) mark = std::strstr(format, "%s");
    if (mark == nullptr) {
        copyFrom(format, -1);
        return;
    }
    // The one "%s" is replaced by hand rather than by printf, so a stray directive in a format
    // can never read an argument that is not there.
    std::size_t head = static_cast<std::size_t>(mark - format);
    std::size_t middle = std::strlen(argument);
    std::size_t tail = std::strlen(mark + 2);
    if (head + middle + tail == 0) return;
    allocate(checkedLength(head + middle + tail));
    std::memcpy(chars_, format, head);
    std::memcpy(chars_ + head, argument, middle);
    std::memcpy(chars_ + head + middle, mark + 2, tail + 1);
}

void String::allocate(int32_t n) {
    if (n < 0) n = 0;
    void* block = std::malloc(kCountWidth + static_cast<std::size_t>(n) + 1);
    if (block == nullptr) throw std::bad_alloc();
    chars_ = static_cast<char*>(block) + kCountWidth;
    countOf(chars_) = 1;
    chars_[0] = '\0';
    ++liveCounts->strings;
}

void String::releaseShare() {
    if (countOf(chars_) != kImmortalCount && --countOf(chars_) == 0) {
        std::free(chars_ - kCountWidth);
        --liveCounts->strings;
    }
    chars_ = nullptr;
}

void String::copyFrom(const char* text, int32_t limit) {
    if (text == nullptr || text[0] == '\0') {
        chars_ = nullptr;
        return;
    }
    // A limit bounds the scan too: a caller cutting pieces from a long text must not measure
    // the whole rest of it for every piece.
    std::size_t kept = 0;
    if (limit < 0) {
        kept = std::strlen(text);
    } else {
        const void* zero = std::memchr(text, '\0', static_cast<std::size_t>(limit));
        kept = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text)
                               : static_cast<std::size_t>(limit);
    }
    allocate(checkedLength(kept));
    std::memcpy(chars_, text, kept);
    chars_[kept] = '\0';
}

int32_t String::shareCount() const {
    return chars_ ? countOf(chars_) : 0;
}

void String::makeImmortal() {
    if (chars_ == nullptr || countOf(chars_) == kImmortalCount) return;
    countOf(chars_) = kImmortalCount;
    --liveCounts->strings;
}

int compareNoCase(const char* a, const char* b) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        int difference =
            foldLetter(static_cast<signed char>(*a)) - foldLetter(static_cast<signed char>(*b));
        if (difference != 0) return difference;
    }
    return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}

}  // namespace tarvenix
