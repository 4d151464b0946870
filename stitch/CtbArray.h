#pragma once
// A sorted array of unique keys with a value per key, kept in two parallel arrays that grow by a
// fixed increment. The engine uses CtbArray<int, bool> as a small ordered set of shot ids. Storage
// comes from a CtbMemHeap when one is given, else from the run-time heap; a failed allocation throws
// CtbArrayAllocationError, a std::bad_alloc whose text is "bad allocation".
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/CtbMemHeap.h"

class CtbArrayAllocationError : public std::bad_alloc {
public:
  const char* what() const noexcept override { return "bad allocation"; }
};

template <class K, class V>
class CtbArray {
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                "the arrays are moved with memmove and grown with realloc");

public:
  // Refers to the entry at one index while the array is not changed.
  class Position {
  public:
    Position(CtbArray& array, int index) : array_(&array), index_(index) {}
    bool IsValid() const { return index_ >= 0 && index_ < array_->count_; }
    int GetIndex() const { return index_; }
    const K& Key() const { return array_->keys_[index_]; }
    V& Value() const { return array_->values_[index_]; }

  private:
    CtbArray* array_;
    int index_;
  };

  CtbArray(int capacity, int increment, CtbMemHeap* heap = nullptr)
      : heap_(heap), capacity_(capacity > 0 ? capacity : 0), increment_(increment > 0 ? increment : 1) {
    values_ = static_cast<V*>(Reallocate(nullptr, static_cast<size_t>(capacity_) * sizeof(V)));
    keys_ = static_cast<K*>(Reallocate(nullptr, static_cast<size_t>(capacity_) * sizeof(K)));
    if (capacity_ > 0 && (!values_ || !keys_)) {
      Release();
      throw CtbArrayAllocationError();
    }
  }
  CtbArray(const CtbArray&) = delete;
  CtbArray& operator=(const CtbArray&) = delete;
  virtual ~CtbArray() { Release(); }

  // Removes the key and its value when present; the later entries move down one place.
  virtual void Remove(const K& key) {
    bool found = false;
    const int i = FindPosition(key, found);
    if (!found) return;
    std::memmove(keys_ + i, keys_ + i + 1, static_cast<size_t>(count_ - i - 1) * sizeof(K));
    std::memmove(values_ + i, values_ + i + 1, static_cast<size_t>(count_ - i - 1) * sizeof(V));
    --count_;
    std::memset(static_cast<void*>(keys_ + count_), 0, sizeof(K));
    std::memset(static_cast<void*>(values_ + count_), 0, sizeof(V));
  }

  // Gives an existing key the value, or inserts the key with it. Always true; a failed growth throws.
  virtual bool Set(const K& key, const V& value) {
    bool found = false;
    const int i = FindPosition(key, found);
    if (found) {
      values_[i] = value;
    } else {
      InsertAt(i, key);
      values_[i] = value;
    }
    return true;
  }

  // The index of the key with `found` set, or the number of smaller keys (where it would go).
  int FindPosition(const K& key, bool& found) const {
    int lo = 0, hi = count_;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (keys_[mid] < key) lo = mid + 1; else hi = mid;
    }
    found = lo < count_ && !(key < keys_[lo]);
    return lo;
  }

  // The key's value, inserting the key first when it is absent (its value is then zero until the
  // caller sets it). A read-only array refuses to insert and hands back a scratch value instead.
  V& FindOrInsert(const K& key) {
    bool found = false;
    const int i = FindPosition(key, found);
    if (found) return values_[i];
    if (readOnly_) {
      scratch_ = V{};
      return scratch_;
    }
    InsertAt(i, key);
    values_[i] = V{};
    return values_[i];
  }

  // Capacity += increment; false, with the array as it was, when storage cannot be had.
  bool Grow() {
    const size_t newCapacity = static_cast<size_t>(capacity_) + static_cast<size_t>(increment_);
    V* values = static_cast<V*>(Reallocate(values_, newCapacity * sizeof(V)));
    if (!values) return false;
    values_ = values;
    K* keys = static_cast<K*>(Reallocate(keys_, newCapacity * sizeof(K)));
    if (!keys) return false;
    keys_ = keys;
    capacity_ = static_cast<int>(newCapacity);
    return true;
  }

  bool Contains(const K& key) const {
    bool found = false;
    FindPosition(key, found);
    return found;
  }
  int GetCount() const { return count_; }
  int GetCapacity() const { return capacity_; }
  const K& KeyAt(int i) const { return keys_[i]; }
  const V& ValueAt(int i) const { return values_[i]; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool IsReadOnly() const { return readOnly_; }

private:
  void InsertAt(int i, const K& key) {
    if (count_ == capacity_ && !Grow()) throw CtbArrayAllocationError();
    std::memmove(keys_ + i + 1, keys_ + i, static_cast<size_t>(count_ - i) * sizeof(K));
    std::memmove(values_ + i + 1, values_ + i, static_cast<size_t>(count_ - i) * sizeof(V));
    keys_[i] = key;
    ++count_;
  }

  void* Reallocate(void* block, size_t bytes) {
    if (bytes == 0) bytes = 1;  // a zero-capacity array still owns (empty) storage
    return heap_ ? heap_->Reallocate(block, bytes) : std::realloc(block, bytes);
  }
  void Free(void* block) {
    if (heap_) heap_->Free(block); else std::free(block);
  }
  void Release() {
    Free(values_);
    Free(keys_);
    values_ = nullptr;
    keys_ = nullptr;
    count_ = capacity_ = 0;
  }

  CtbMemHeap* heap_;   // supplies the storage, or null for the run-time heap
  V* values_ = nullptr;
  K* keys_ = nullptr;  // strictly ascending over [0, count_)
  int capacity_;
  int count_ = 0;
  int increment_;
  bool readOnly_ = false;
  V scratch_{};        // what FindOrInsert hands out when a read-only array refuses a key
};
