// String: reference-counted text whose count is stored just before the characters.
#pragma once

#include <cstdint>

namespace tarvenix {

class String {
  public:
    String() = default;
    // Shares the block; an empty text gives null. Inline, as the copies of the built-in tables
    // copy hundreds of names whose blocks are immortal.
    String(const String& other) {
        if (other.chars_ != nullptr && other.chars_[0] != '\0') {
            chars_ = other.chars_;
            if (countOf(chars_) != kImmortalCount) ++countOf(chars_);
        }
    }
    // Release, then share.
    String& operator=(const String& other) {
        if (this != &other) {
            String shared(other);
            release();
            chars_ = shared.chars_;
            shared.chars_ = nullptr;
        }
        return *this;
    }
    // Formatting construction: the format holds exactly one "%s", replaced by the argument; a
    // null argument keeps the format as it is.
    String(const char* format, const char* argument);
    ~String() { release(); }

    // Makes a block for n characters holding "" with count 1; does not release first.
    void allocate(int32_t n);
    // Drops this holder's share; the last holder frees the block. Inline for the holders of no
    // block, which most temporaries are, and of an immortal one.
    void release() {
        if (chars_ == nullptr) return;
        if (countOf(chars_) == kImmortalCount) {
            chars_ = nullptr;
            return;
        }
        releaseShare();
    }
    // Copies at most limit characters (all when limit is negative); "" or null gives null. Does
    // not release first.
    void copyFrom(const char* text, int32_t limit);
    // Exchanges the blocks of two holders without touching any count; moves a block that holds
    // "" too, where sharing would give null.
    void swap(String& other) noexcept {
        char* mine = chars_;
        chars_ = other.chars_;
        other.chars_ = mine;
    }
    // release, then copyFrom the whole text.
    void set(const char* text) {
        release();
        copyFrom(text, -1);
    }

    const char* text() const { return chars_ ? chars_ : ""; }
    // The characters of a block this holder just allocated; null when there is none.
    char* data() { return chars_; }
    bool isNull() const { return chars_ == nullptr; }
    int32_t shareCount() const;

    // Makes the block of this holder immortal: from here on no copy or release writes its count
    // and nothing frees it, so that holders on many threads may share it. For tables made once
    // for the process; the block no longer counts as a live block.
    void makeImmortal();

  private:
    // The count of holders, stored just before the characters.
    static int32_t& countOf(char* chars) {
        return *reinterpret_cast<int32_t*>(chars - sizeof(int32_t));
    }
    // The count of a block that lives as long as the process: never raised, lowered or freed.
    static constexpr int32_t kImmortalCount = INT32_MAX;

    void releaseShare();  // release of a holder that has a block
    char* chars_ = nullptr;
};

// Compares two texts folding only the letters a-z; characters count as signed 8-bit values. A
// null text reads as "".
int compareNoCase(const char* a, const char* b);

}  // namespace tarvenix
