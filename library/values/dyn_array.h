// DynArray: a chunked array whose elements never move, with a default element for bad indexes.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "values/counters.h"
#include "values/shared_string.h"

namespace tarvenix {

// The value a removed element is reset to: one per element type, made on first use and kept for
// the life of the process.
template <typename T>
const T& staticDefault() {
    static const T value{};
    return value;
}

template <typename T>
class DynArray {
  public:
    // A size of 0 or less stands for a value not given: chunk size 1, table capacity the chunk
    // size.
    explicit DynArray(int32_t chunkSize = 0, int32_t tableCapacity = 0)
        : chunkSize_(chunkSize >= 1 ? chunkSize : 1),
          tableCapacity_(tableCapacity >= 1 ? tableCapacity : chunkSize_) {
        ++liveCounts->dynArrays;
    }
    ~DynArray() {
        freeChunks(0);
        delete[] table_;
        table_ = nullptr;
        count_ = 0;
        --liveCounts->dynArrays;
    }
    DynArray(const DynArray&) = delete;
    DynArray& operator=(const DynArray&) = delete;

    int32_t count() const { return count_; }
    int32_t chunkSize() const { return chunkSize_; }
    int32_t tableCapacity() const { return tableCapacity_; }
    bool hasTable() const { return table_ != nullptr; }
    T& defaultElement() { return default_; }

    // Element i, or the default element for an index outside the array.
    T& at(int32_t i) {
        if (i < 0 || i >= count_) return default_;
        if (i < chunkSize_) return table_[0][i];  // most look-ups: no division
        return table_[i / chunkSize_][i % chunkSize_];
    }
    const T& at(int32_t i) const { return const_cast<DynArray*>(this)->at(i); }

    // Adds n default elements at the end; nothing for n of 0 or less. When memory runs out, or the
    // count would pass 32 bits, the array is left as it was and std::bad_alloc is thrown.
    void grow(int32_t n);
    // Removes the last min(n, count) elements, resetting them to the type's default value;
    // nothing for n of 0 or less.
    void shrink(int32_t n);
    // A negative size counts as 0.
    void setSize(int32_t n) {
        if (n < 0) n = 0;
        if (n > count_) grow(n - count_);
        if (n < count_) shrink(count_ - n);
    }
    // Appends one element and returns it.
    T& append() {
        grow(1);
        return at(count_ - 1);
    }
    // Exchanges the elements of two arrays with their chunk and table sizes; each array keeps
    // its own default element. No element is copied or moved.
    void swap(DynArray& other) noexcept {
        std::swap(count_, other.count_);
        std::swap(chunkSize_, other.chunkSize_);
        std::swap(tableCapacity_, other.tableCapacity_);
        std::swap(table_, other.table_);
    }
    // The index of the first element named name (letter case ignored), or -1.
    int32_t find(const char* name) const {
        for (int32_t i = 0; i < count_; ++i) {
            if (compareNoCase(at(i).name.text(), name) == 0) return i;
        }
        return -1;
    }

  private:
    // Chunks from..(count div chunk size) exist whenever there is a table.
    void freeChunks(int32_t from) {
        if (table_ == nullptr) return;
        for (int32_t c = from; c <= count_ / chunkSize_; ++c) {
            delete[] table_[c];
            table_[c] = nullptr;
        }
    }
    void growTable(int32_t firstNew, int32_t lastNew, int32_t capacity);

    int32_t count_ = 0;
    int32_t chunkSize_;
    int32_t tableCapacity_;
    T** table_ = nullptr;
    T default_{};
};

template <typename T>
void DynArray<T>::growTable(int32_t firstNew, int32_t lastNew, int32_t capacity) {
    T** table = table_;
    if (table == nullptr || capacity != tableCapacity_) {
        table = new T*[static_cast<std::size_t>(capacity)]();
        for (int32_t c = 0; c < firstNew; ++c) table[c] = table_[c];
    }
    int32_t made = firstNew;
    try {
        // Value-initialised, so elements of plain types such as operand numbers start at 0.
        for (; made <= lastNew; ++made) table[made] = new T[static_cast<std::size_t>(chunkSize_)]();
    } catch (...) {
        for (int32_t c = firstNew; c < made; ++c) {
            delete[] table[c];
            table[c] = nullptr;
        }
        if (table != table_) delete[] table;
        throw;
    }
    if (table != table_) {
        delete[] table_;
        table_ = table;
    }
    tableCapacity_ = capacity;
}

template <typename T>
void DynArray<T>::grow(int32_t n) {
    if (n <= 0) return;
    if (int64_t(count_) + n > INT32_MAX - chunkSize_) throw std::bad_alloc();
    int32_t newCount = count_ + n;
    int32_t needed = newCount / chunkSize_ + 1;
    int64_t capacity = tableCapacity_;
    while (capacity < needed) capacity *= 2;
    if (capacity > INT32_MAX) capacity = needed;
    int32_t firstNew = table_ == nullptr ? 0 : count_ / chunkSize_ + 1;
    growTable(firstNew, newCount / chunkSize_, static_cast<int32_t>(capacity));
    count_ = newCount;
}

template <typename T>
void DynArray<T>::shrink(int32_t n) {
    if (table_ == nullptr || n <= 0) return;
    if (n > count_) n = count_;
    const T& reset = staticDefault<T>();
    for (int32_t i = count_ - n; i < count_; ++i) at(i) = reset;
    if (n == count_) {
        freeChunks(0);
        delete[] table_;
        table_ = nullptr;
        count_ = 0;
        return;
    }
    int32_t newCount = count_ - n;
    for (int32_t c = newCount / chunkSize_ + 1; c <= count_ / chunkSize_; ++c) {
        delete[] table_[c];
        table_[c] = nullptr;
    }
    count_ = newCount;
}

}  // namespace tarvenix
