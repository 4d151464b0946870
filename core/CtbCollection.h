#pragma once
// The general list type: an ordered, growable array that carries its own iteration cursor.
//
// Elements are pointers to objects owned elsewhere or small values copied bit for bit (ints, vectors).
// The collection owns its array only: destroying, clearing or removing never touches what a pointer
// element points to; whoever put owned objects in deletes them.
//
// The cursor belongs to the collection, so two walks over one collection cannot nest. Code that may be
// called while its caller walks a collection copies the collection and walks the copy. The usual walk:
//
//   for (list.Rewind(); list.IsValid(); list.Next()) Use(*list.Current());
//
// The cursor is free state: any value may be stored, and it is valid exactly while
// 0 <= cursor < Count(). Only the walking operations, Clear, the removals, copying and SetCursor change
// it; Append and GetAt leave it alone.
//
// Growth: a full array grows to Count() + max(Count(), 1) places (1, 2, 4, 8 ... when filled one at a
// time). A pointer from Current() is no longer valid after an Append that grew the array.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>

template <class T>
class CtbCollection {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "collection elements are pointers or plain values copied bit for bit");

 public:
  CtbCollection() = default;

  // Storage for exactly the other's elements (capacity equals count); the cursor is copied too.
  CtbCollection(const CtbCollection& other) : cursor_(other.cursor_) { CopyElementsOf(other); }

  CtbCollection& operator=(const CtbCollection& other) {
    if (this != &other) {
      CtbCollection copy(other);
      Swap(copy);
    }
    return *this;
  }

  CtbCollection(CtbCollection&& other) noexcept { Swap(other); }
  CtbCollection& operator=(CtbCollection&& other) noexcept {
    if (this != &other) {
      CtbCollection taken(std::move(other));
      Swap(taken);
    }
    return *this;
  }

  virtual ~CtbCollection() { Release(); }

  int Count() const { return static_cast<int>(end_ - begin_); }
  // Places allocated; appending stays in place until Count() reaches it.
  int Capacity() const { return static_cast<int>(storageEnd_ - begin_); }

  void Append(T element) {
    if (end_ == storageEnd_) Grow();
    std::construct_at(end_, element);
    ++end_;
  }

  // The element at index, or a null (value-initialised) element when the index is out of range.
  T GetAt(int index) const {
    if (index < 0 || index >= Count()) return T{};
    return begin_[index];
  }

  // Makes room for n elements in all (exactly n when the storage is smaller); count and cursor stay.
  void Reserve(int n) {
    if (n > Capacity()) Reallocate(static_cast<std::size_t>(n));
  }

  // Empties the collection but keeps its storage.
  void Clear() {
    end_ = begin_;
    cursor_ = 0;
  }

  void Rewind() { cursor_ = 0; }
  void Last() { cursor_ = Count() - 1; }
  // Stops one past the last element.
  void Next() {
    if (cursor_ < Count()) ++cursor_;
  }
  // Stops at -1.
  void Previous() {
    if (cursor_ >= 0) --cursor_;
  }
  bool IsValid() const { return cursor_ >= 0 && cursor_ < Count(); }
  // The element under the cursor; null while the cursor is not valid.
  T* Current() { return IsValid() ? begin_ + cursor_ : nullptr; }
  const T* Current() const { return IsValid() ? begin_ + cursor_ : nullptr; }

  // Positioned access: the value is stored as it is, valid or not.
  void SetCursor(int index) { cursor_ = index; }
  int GetCursor() const { return cursor_; }

  // Position of the first element equal to the argument, or -1. Leaves the cursor on the element found,
  // or at Count() when there is none.
  int IndexOf(const T& element) {
    for (Rewind(); IsValid(); Next()) {
      if (begin_[cursor_] == element) return cursor_;
    }
    return -1;
  }

  // IndexOf as a yes/no answer, with the same cursor rules.
  bool Find(const T& element) { return IndexOf(element) >= 0; }

  // Erases the element under the cursor (later elements move down, order kept) and rewinds. Nothing is
  // erased while the cursor is not valid.
  void RemoveCurrent() {
    if (Count() == 0) return;
    if (IsValid()) EraseAt(cursor_);
    cursor_ = 0;
  }

  // Erases the first element equal to the argument and rewinds; false (cursor at Count()) when absent.
  bool Remove(const T& element) {
    const int index = IndexOf(element);
    if (index < 0) return false;
    EraseAt(index);
    cursor_ = 0;
    return true;
  }

  // Read-only range access for range-based for loops; leaves the cursor alone.
  const T* begin() const { return begin_; }
  const T* end() const { return end_; }

 private:
  void Swap(CtbCollection& other) noexcept {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(storageEnd_, other.storageEnd_);
    std::swap(cursor_, other.cursor_);
  }

  void CopyElementsOf(const CtbCollection& other) {
    const int count = other.Count();
    if (count == 0) return;
    begin_ = std::allocator<T>().allocate(static_cast<std::size_t>(count));
    end_ = std::uninitialized_copy(other.begin_, other.end_, begin_);
    storageEnd_ = begin_ + count;
  }

  void Grow() {
    const std::size_t count = static_cast<std::size_t>(Count());
    if (count >= static_cast<std::size_t>(INT_MAX)) throw std::length_error("collection is full");
    Reallocate(std::min<std::size_t>(count + std::max<std::size_t>(count, 1), static_cast<std::size_t>(INT_MAX)));
  }

  // Moves the elements, in order, to new storage of the given capacity (at least Count()).
  void Reallocate(std::size_t capacity) {
    const std::size_t count = static_cast<std::size_t>(Count());
    T* storage = std::allocator<T>().allocate(capacity);
    std::uninitialized_copy(begin_, end_, storage);
    Release();
    begin_ = storage;
    end_ = storage + count;
    storageEnd_ = storage + capacity;
  }

  void EraseAt(int index) {
    std::copy(begin_ + index + 1, end_, begin_ + index);
    --end_;
  }

  void Release() {
    if (begin_ != nullptr) std::allocator<T>().deallocate(begin_, static_cast<std::size_t>(storageEnd_ - begin_));
    begin_ = end_ = storageEnd_ = nullptr;
  }

  T* begin_ = nullptr;
  T* end_ = nullptr;
  T* storageEnd_ = nullptr;
  int cursor_ = 0;
};
