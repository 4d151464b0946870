#pragma once
// An array of elements filed under a tuple of N integer keys, searchable and walkable by any key first.
//
// For each dimension d the array keeps one order of all elements: by key d+1, then d+2, ..., wrapping
// round, with key d last. keys[d][p] is key d of the element at position p of order d, and links[d][p]
// is the position of that same element in order d+1 (mod N). Following links from any position round
// the N orders visits the element's N keys in exactly the order in which order d compares them, so a
// comparison never needs more than the links. The element records themselves are kept in order 0.
//
// Appends go to the end of every order without searching and leave the array unsorted; the next search
// sorts it (stable, so elements with equal keys keep their relative order). Set, Insert and GetOrInsert
// place the element at its sorted position in every order at once.
//
// The capacity moves by whole increments, but the arrays behind it grow by half their length at least
// when they must grow, so that filing many elements one by one moves the records a few times only. The
// capacity never exceeds the length of the shortest of the element, key and link arrays: a
// reallocation that fails halfway never leaves an array shorter than the capacity that later writes
// trust. Reserve sets the arrays to exactly the capacity asked for.
//
// Removing every element of a range (RemoveAll, RemoveRange) compacts the orders in one pass, however
// many elements go.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

// An optional memory manager for the array's storage; without one the C library's heap is used.
class CtbMultiDimArrayAllocator {
 public:
  virtual ~CtbMultiDimArrayAllocator() = default;
  virtual void* Allocate(size_t bytes) = 0;
  virtual void Free(void* block) = 0;
  // Like realloc: null on failure, the block then untouched.
  virtual void* Reallocate(void* block, size_t bytes) = 0;
};

// The allocation failure that growing inside Set, Insert and GetOrInsert throws.
class CtbBadAllocation : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "bad allocation"; }
};

template <class T>
class CtbMultiDimArray;

// A cursor over the elements whose keys equal a given tuple in every dimension but one, the slice
// dimension, in increasing order of that dimension's key. Returned by value; any change to the array
// invalidates it.
//
//   for (auto slice = array.GetSlice3(keys); slice.IsValid(); slice.Next()) Use(*slice.GetCurrent());
template <class T>
class CtbMultiDimArraySlice {
 public:
  bool IsValid() const {
    if (!valid_) return false;
    const int n = static_cast<int>(keys_.size());
    if (n < 2) return true;
    for (int e = 0; e < n; ++e)
      if (e != dimension_ && array_->keys_[e][positions_[e]] != keys_[e]) return false;
    return true;
  }
  // Key of a dimension of the current element; 0 for a dimension outside the array's.
  int GetKey(int dimension) const {
    if (dimension < 0 || dimension >= static_cast<int>(keys_.size())) return 0;
    return array_->keys_[dimension][positions_[dimension]];
  }
  T* GetCurrent() const { return current_; }
  int GetDimension() const { return dimension_; }

  // Recomputes the positions in the other orders from the position in the slice dimension.
  void Sync() {
    const int n = static_cast<int>(keys_.size());
    int position = positions_[dimension_];
    for (int step = 1; step < n; ++step) {
      const int from = (dimension_ + step - 1) % n;
      position = array_->links_[from][position];
      positions_[(dimension_ + step) % n] = position;
    }
  }

  void Next() {
    if (!valid_) return;
    if (++positions_[dimension_] >= array_->size_) {
      valid_ = false;
      current_ = nullptr;
      return;
    }
    Sync();
    current_ = array_->elements_ + positions_[0];
  }

 private:
  friend class CtbMultiDimArray<T>;
  CtbMultiDimArraySlice(CtbMultiDimArray<T>* array, const int* keys, int dimension, int position)
      : array_(array),
        keys_(keys, keys + array->dimensions_),
        positions_(array->dimensions_, 0),
        dimension_(dimension) {
    positions_[dimension] = position;
    valid_ = position < array->size_;
    if (valid_) {
      Sync();
      current_ = array->elements_ + positions_[0];
    }
  }

  CtbMultiDimArray<T>* array_;
  std::vector<int> keys_;
  std::vector<int> positions_;  // the current element's position in each order
  int dimension_;
  bool valid_ = false;
  T* current_ = nullptr;
};

template <class T>
class CtbMultiDimArray {
 public:
  using Slice = CtbMultiDimArraySlice<T>;

  // Storage for `capacity` elements; every growth or shrink moves the capacity by `increment`. Throws
  // CtbBadAllocation when the storage cannot be had, std::invalid_argument for sizes below 1.
  CtbMultiDimArray(int dimensions, int capacity, int increment, CtbMultiDimArrayAllocator* allocator = nullptr)
      : allocator_(allocator), dimensions_(dimensions), increment_(increment) {
    if (dimensions < 1 || capacity < 1 || increment < 1)
      throw std::invalid_argument("multi-dimensional array: dimensions, capacity and increment must be positive");
    AllocateStorage(capacity);
  }

  CtbMultiDimArray(const CtbMultiDimArray& other)
      : sorted_(other.sorted_),
        sortedCount_(other.sortedCount_),
        allocator_(other.allocator_),
        dimensions_(other.dimensions_),
        increment_(other.increment_) {
    AllocateStorage(other.capacity_);
    for (int d = 0; d < dimensions_; ++d) {
      std::memcpy(keys_[d], other.keys_[d], sizeof(int) * static_cast<size_t>(other.size_));
      std::memcpy(links_[d], other.links_[d], sizeof(int) * static_cast<size_t>(other.size_));
    }
    for (; size_ < other.size_; ++size_) new (elements_ + size_) T(other.elements_[size_]);
  }

  CtbMultiDimArray& operator=(const CtbMultiDimArray& other) {
    if (this != &other) {
      CtbMultiDimArray copy(other);
      Swap(copy);
    }
    return *this;
  }

  virtual ~CtbMultiDimArray() { FreeStorage(); }

  // Removes the element with exactly these keys; false when there is none.
  virtual bool Remove(const int* keys) {
    EnsureSorted();
    const Found found = Search(0, keys);
    if (!found.found) return false;
    RemoveAt(PositionsFrom(0, found.position));
    Shrink();
    return true;
  }

  // Removes every element whose keys equal the given ones in every dimension but d and whose key d is
  // not below keys[d]; the count removed.
  virtual int RemoveAll(int d, const int* keys) { return RemoveMatching(d, keys, false, 0); }

  // As RemoveAll, also requiring key d to be at most `last` (0x7FFFFFFF for an open end).
  virtual int RemoveRange(int d, const int* keys, int last) { return RemoveMatching(d, keys, true, last); }

  // No element; the capacity stays.
  virtual void Clear() {
    for (int p = 0; p < size_; ++p) elements_[p].~T();
    size_ = 0;
    sorted_ = true;
  }

  // Overwrites the element with exactly these keys, or inserts it at its sorted place. Growing throws
  // CtbBadAllocation when memory runs out.
  virtual bool Set(const T& value, const int* keys) {
    EnsureSorted();
    const Found found = Search(0, keys);
    if (found.found)
      elements_[found.position] = value;
    else
      InsertNew(value, keys, found.position);
    return true;
  }

  // Inserts at the sorted place only when no element has exactly these keys.
  virtual bool Insert(const T& value, const int* keys) {
    EnsureSorted();
    const Found found = Search(0, keys);
    if (found.found) return false;
    InsertNew(value, keys, found.position);
    return true;
  }

  // Adds the element at the end, without any duplicate check; false, nothing added, when the array is
  // full and cannot grow.
  virtual bool Append(const T& value, const int* keys) {
    if (size_ == capacity_ && !Grow()) return false;
    new (elements_ + size_) T(value);
    for (int d = 0; d < dimensions_; ++d) {
      keys_[d][size_] = keys[d];
      links_[d][size_] = size_;
    }
    if (sorted_) sortedCount_ = size_;
    ++size_;
    sorted_ = false;
    return true;
  }

  // The element with exactly these keys; when absent a default element is first inserted at its sorted
  // place for the caller to fill.
  T* GetOrInsert(const int* keys) {
    EnsureSorted();
    const Found found = Search(0, keys);
    if (!found.found) InsertNew(T(), keys, found.position);
    return elements_ + found.position;
  }

  bool Contains(const int* keys) {
    EnsureSorted();
    return Search(0, keys).found;
  }

  // The first element of order 0 whose keys are not below the given ones, or null.
  T* GetLowerBound(const int* keys) {
    EnsureSorted();
    const Found found = Search(0, keys);
    return found.position < size_ ? elements_ + found.position : nullptr;
  }

  // Rebuilds every order. False, the array unchanged, when the working memory cannot be had.
  bool Sort() {
    try {
      SortOrders();
      sorted_ = true;
    } catch (const std::bad_alloc&) {
      sorted_ = false;
    }
    return sorted_;
  }

  // Reallocates the storage to room for `capacity` elements, growing or shrinking; never below the
  // elements held (nor below 1). False when a reallocation fails: the arrays reallocated before it keep
  // their new length and the capacity becomes the shortest length, so it never overstates the room.
  bool Reserve(int capacity) {
    if (capacity < std::max(size_, 1)) return false;
    const bool ok = ResizeStorage(capacity);
    capacity_ = ShortestLength();
    return ok;
  }

  // A slice over dimension d, on the first element of order d not below the keys.
  // A dimension outside the array's gives a slice that is not valid.
  Slice GetSlice(int d, const int* keys) {
    if (d < 0 || d >= dimensions_) return Slice(this, keys, 0, size_);
    EnsureSorted();
    return Slice(this, keys, d, Search(d, keys).position);
  }
  Slice GetSlice0(const int* keys) { return GetSlice(0, keys); }
  Slice GetSlice1(const int* keys) { return GetSlice(1, keys); }
  Slice GetSlice2(const int* keys) { return GetSlice(2, keys); }
  Slice GetSlice3(const int* keys) { return GetSlice(3, keys); }

  int GetSize() const { return size_; }
  int GetCapacity() const { return capacity_; }
  int GetIncrement() const { return increment_; }
  int GetDimensionCount() const { return dimensions_; }
  bool IsSorted() const { return sorted_; }

  // Positioned access in order 0 (the order of the element records).
  T& GetAt(int position) { return elements_[position]; }
  const T& GetAt(int position) const { return elements_[position]; }
  // The keys, in dimension order, of the element at a position of order d; and its position in order 0.
  void GetKeysAt(int d, int position, int* keys) const {
    for (int step = 0; step < dimensions_; ++step) {
      const int dimension = (d + step) % dimensions_;
      keys[dimension] = keys_[dimension][position];
      position = links_[dimension][position];
    }
  }
  int GetElementPosition(int d, int position) const {
    for (int dimension = d; dimension % dimensions_ != 0; ++dimension) position = links_[dimension][position];
    return position;
  }

 protected:
  void Swap(CtbMultiDimArray& other) noexcept {
    std::swap(sorted_, other.sorted_);
    std::swap(sortedCount_, other.sortedCount_);
    std::swap(allocator_, other.allocator_);
    std::swap(dimensions_, other.dimensions_);
    std::swap(elements_, other.elements_);
    std::swap(elementsLength_, other.elementsLength_);
    std::swap(keys_, other.keys_);
    std::swap(keyLengths_, other.keyLengths_);
    std::swap(links_, other.links_);
    std::swap(linkLengths_, other.linkLengths_);
    std::swap(capacity_, other.capacity_);
    std::swap(size_, other.size_);
    std::swap(increment_, other.increment_);
  }

 private:
  friend class CtbMultiDimArraySlice<T>;

  struct Found {
    int position;  // of the element found, or where the keys would be inserted
    bool found;
  };

  // Compares a key tuple with the element at a position of order d, in that order's key sequence;
  // negative, 0 or positive as the tuple sorts before, with or after the element.
  int Compare(int d, const int* keys, int position) const {
    for (int step = 1; step <= dimensions_; ++step) {
      const int from = (d + step - 1) % dimensions_;
      const int dimension = (d + step) % dimensions_;
      position = links_[from][position];
      const int key = keys_[dimension][position];
      if (keys[dimension] != key) return keys[dimension] < key ? -1 : 1;
    }
    return 0;
  }

  // The first position of order d whose element is not below the keys.
  Found Search(int d, const int* keys) const {
    int lo = 0;
    int hi = size_;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (Compare(d, keys, mid) > 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return {lo, lo < size_ && Compare(d, keys, lo) == 0};
  }

  void EnsureSorted() {
    if (!sorted_) Sort();
  }

  // The positions, in every order, of the element at a position of order d.
  std::vector<int> PositionsFrom(int d, int position) const {
    std::vector<int> positions(dimensions_);
    for (int step = 0; step < dimensions_; ++step) {
      const int dimension = (d + step) % dimensions_;
      positions[dimension] = position;
      position = links_[dimension][position];
    }
    return positions;
  }

  void InsertNew(const T& value, const int* keys, int positionInOrder0) {
    std::vector<int> positions(dimensions_);
    positions[0] = positionInOrder0;
    for (int d = 1; d < dimensions_; ++d) positions[d] = Search(d, keys).position;
    if (size_ == capacity_ && !Grow()) throw CtbBadAllocation();
    InsertAt(positions, value, keys);
  }

  void InsertAt(const std::vector<int>& p, const T& value, const int* keys) {
    if (!sorted_) sortedCount_ = 0;  // only after a sort that failed; the next one starts afresh
    for (int d = 0; d < dimensions_; ++d) {
      const int next = p[(d + 1) % dimensions_];
      int* key = keys_[d];
      int* link = links_[d];
      const size_t moved = static_cast<size_t>(size_ - p[d]);
      std::memmove(key + p[d] + 1, key + p[d], sizeof(int) * moved);
      std::memmove(link + p[d] + 1, link + p[d], sizeof(int) * moved);
      for (int i = 0; i <= size_; ++i)
        if (i != p[d] && link[i] >= next) ++link[i];
      key[p[d]] = keys[d];
      link[p[d]] = next;
    }
    if (p[0] == size_) {
      new (elements_ + size_) T(value);
    } else {
      new (elements_ + size_) T(std::move(elements_[size_ - 1]));
      std::move_backward(elements_ + p[0], elements_ + size_ - 1, elements_ + size_);
      elements_[p[0]] = value;
    }
    ++size_;
  }

  void RemoveAt(const std::vector<int>& p) {
    if (!sorted_) sortedCount_ = 0;
    const int last = size_ - 1;
    for (int d = 0; d < dimensions_; ++d) {
      const int next = p[(d + 1) % dimensions_];
      int* key = keys_[d];
      int* link = links_[d];
      const size_t moved = static_cast<size_t>(last - p[d]);
      std::memmove(key + p[d], key + p[d] + 1, sizeof(int) * moved);
      std::memmove(link + p[d], link + p[d] + 1, sizeof(int) * moved);
      key[last] = 0;
      link[last] = 0;
      for (int i = 0; i < last; ++i)
        if (link[i] > next) --link[i];
    }
    std::move(elements_ + p[0] + 1, elements_ + size_, elements_ + p[0]);
    elements_[last].~T();
    size_ = last;
  }

  int RemoveMatching(int d, const int* keys, bool bounded, int last) {
    if (d < 0 || d >= dimensions_) return 0;
    EnsureSorted();
    // Order d sorts by every other key first and key d last, so the matching elements follow one
    // another from the search position.
    const int first = Search(d, keys).position;
    int end = first;
    std::vector<int> elementKeys(dimensions_);
    for (; end < size_; ++end) {
      GetKeysAt(d, end, elementKeys.data());
      bool matches = !bounded || elementKeys[d] <= last;
      for (int e = 0; matches && e < dimensions_; ++e)
        if (e != d && elementKeys[e] != keys[e]) matches = false;
      if (!matches) break;
    }
    const int removed = end - first;
    if (removed == 0) return 0;
    if (removed == 1)
      RemoveAt(PositionsFrom(d, first));
    else
      RemoveRun(d, first, end);
    Shrink();
    return removed;
  }

  // Removes the elements at positions [first, end) of order d in one pass over every order.
  void RemoveRun(int d, int first, int end) {
    if (!sorted_) sortedCount_ = 0;
    const int n = dimensions_;
    const size_t count = static_cast<size_t>(size_);
    // gone[e * count + p]: the element at position p of order e goes.
    std::vector<unsigned char> gone(count * n, 0);
    for (int p = first; p < end; ++p) {
      int position = p;
      for (int step = 0; step < n; ++step) {
        const int dimension = (d + step) % n;
        gone[dimension * count + position] = 1;
        position = links_[dimension][position];
      }
    }
    // Where each kept position of each order moves.
    std::vector<int> moved(count * n);
    for (int e = 0; e < n; ++e) {
      int kept = 0;
      for (size_t p = 0; p < count; ++p) {
        moved[e * count + p] = kept;
        kept += gone[e * count + p] == 0;
      }
    }
    int kept = 0;
    for (int e = 0; e < n; ++e) {
      const size_t next = static_cast<size_t>((e + 1) % n) * count;
      int* key = keys_[e];
      int* link = links_[e];
      kept = 0;
      for (size_t p = 0; p < count; ++p) {
        if (gone[e * count + p] != 0) continue;
        key[kept] = key[p];
        link[kept] = moved[next + static_cast<size_t>(link[p])];
        ++kept;
      }
      std::fill(key + kept, key + size_, 0);
      std::fill(link + kept, link + size_, 0);
    }
    int to = 0;
    for (int p = 0; p < size_; ++p) {
      if (gone[p] != 0) continue;
      if (to != p) elements_[to] = std::move(elements_[p]);
      ++to;
    }
    for (int p = to; p < size_; ++p) elements_[p].~T();
    size_ = kept;
  }

  // Moves the capacity up by one increment. The arrays grow by half their length at least, so that
  // most growths find the room already there and move nothing.
  bool Grow() {
    const int64_t grown = static_cast<int64_t>(capacity_) + increment_;
    if (grown > INT32_MAX) return false;
    const int64_t shortest = ShortestLength();
    if (grown > shortest) {
      const int64_t room = std::min<int64_t>(INT32_MAX, std::max(grown, shortest + shortest / 2));
      if (!ResizeStorage(static_cast<int>(room)) && room > grown) ResizeStorage(static_cast<int>(grown));
    }
    capacity_ = static_cast<int>(std::min<int64_t>(grown, ShortestLength()));
    return capacity_ == grown;
  }

  // Sets every array to `length`; false when a reallocation fails (those before it keep theirs).
  bool ResizeStorage(int length) {
    bool ok = ResizeElements(length);
    for (int d = 0; ok && d < dimensions_; ++d) ok = ResizeInts(keys_[d], keyLengths_[d], length);
    for (int d = 0; ok && d < dimensions_; ++d) ok = ResizeInts(links_[d], linkLengths_[d], length);
    return ok;
  }

  // Gives back whole increments of room once less than half the capacity is used.
  void Shrink() {
    if (2 * static_cast<int64_t>(size_) >= capacity_) return;
    const int m = (capacity_ - std::max(size_, 1)) / increment_;
    if (m > 0) Reserve(capacity_ - m * increment_);
  }

  void SortOrders() {
    const int n = dimensions_;
    const size_t count = static_cast<size_t>(size_);
    const int sortedHead = sorted_ ? 0 : std::min(sortedCount_, size_);
    // Each element is named by its current position in order 0; gather its positions and keys.
    std::vector<int> oldPositions(count * n);
    std::vector<int> tuples(count * n);
    for (size_t q = 0; q < count; ++q) {
      int position = static_cast<int>(q);
      for (int d = 0; d < n; ++d) {
        oldPositions[q * n + d] = position;
        tuples[q * n + d] = keys_[d][position];
        position = links_[d][position];
      }
    }
    std::vector<int> newPositions(count * n);
    std::vector<int> sequence(count);
    for (int d = 0; d < n; ++d) {
      for (size_t q = 0; q < count; ++q) sequence[oldPositions[q * n + d]] = static_cast<int>(q);
      const auto before = [&](int a, int b) {
        for (int step = 1; step <= n; ++step) {
          const int dimension = (d + step) % n;
          const int ka = tuples[a * n + dimension];
          const int kb = tuples[b * n + dimension];
          if (ka != kb) return ka < kb;
        }
        return false;
      };
      // Equal to a stable sort of the whole sequence: the head is sorted already, the tail follows it.
      const auto tail = sequence.begin() + sortedHead;
      std::stable_sort(tail, sequence.end(), before);
      std::inplace_merge(sequence.begin(), tail, sequence.end(), before);
      for (size_t i = 0; i < count; ++i) newPositions[sequence[i] * n + d] = static_cast<int>(i);
    }
    std::vector<T> reordered;
    reordered.reserve(count);
    for (size_t i = 0; i < count; ++i) reordered.push_back(elements_[i]);
    // Everything that can fail has been done; write the new orders.
    for (size_t q = 0; q < count; ++q) {
      for (int d = 0; d < n; ++d) {
        const int position = newPositions[q * n + d];
        keys_[d][position] = tuples[q * n + d];
        links_[d][position] = newPositions[q * n + (d + 1) % n];
      }
      elements_[newPositions[q * n]] = std::move(reordered[q]);
    }
  }

  // Storage.

  void* RawAllocate(size_t bytes) { return allocator_ ? allocator_->Allocate(bytes) : std::malloc(bytes); }
  void RawFree(void* block) {
    if (block == nullptr) return;
    if (allocator_)
      allocator_->Free(block);
    else
      std::free(block);
  }
  void* RawReallocate(void* block, size_t bytes) {
    return allocator_ ? allocator_->Reallocate(block, bytes) : std::realloc(block, bytes);
  }

  void AllocateStorage(int capacity) {
    keys_.assign(dimensions_, nullptr);
    links_.assign(dimensions_, nullptr);
    keyLengths_.assign(dimensions_, 0);
    linkLengths_.assign(dimensions_, 0);
    const size_t intBytes = sizeof(int) * static_cast<size_t>(capacity);
    elements_ = static_cast<T*>(RawAllocate(sizeof(T) * static_cast<size_t>(capacity)));
    bool ok = elements_ != nullptr;
    for (int d = 0; ok && d < dimensions_; ++d) {
      keys_[d] = static_cast<int*>(RawAllocate(intBytes));
      links_[d] = static_cast<int*>(RawAllocate(intBytes));
      ok = keys_[d] != nullptr && links_[d] != nullptr;
      if (ok) {
        std::memset(keys_[d], 0, intBytes);
        std::memset(links_[d], 0, intBytes);
      }
    }
    if (!ok) {
      FreeStorage();
      throw CtbBadAllocation();
    }
    elementsLength_ = capacity;
    std::fill(keyLengths_.begin(), keyLengths_.end(), capacity);
    std::fill(linkLengths_.begin(), linkLengths_.end(), capacity);
    capacity_ = capacity;
  }

  void FreeStorage() {
    if (elements_ != nullptr) {
      for (int p = 0; p < size_; ++p) elements_[p].~T();
      RawFree(elements_);
      elements_ = nullptr;
    }
    for (int*& block : keys_) {
      RawFree(block);
      block = nullptr;
    }
    for (int*& block : links_) {
      RawFree(block);
      block = nullptr;
    }
    size_ = 0;
    capacity_ = 0;
    elementsLength_ = 0;
    std::fill(keyLengths_.begin(), keyLengths_.end(), 0);
    std::fill(linkLengths_.begin(), linkLengths_.end(), 0);
  }

  // The element records move to new storage (they are objects, not bytes), which is then swapped in.
  bool ResizeElements(int length) {
    if (length == elementsLength_) return true;
    T* moved = static_cast<T*>(RawAllocate(sizeof(T) * static_cast<size_t>(length)));
    if (moved == nullptr) return false;
    for (int p = 0; p < size_; ++p) {
      new (moved + p) T(std::move(elements_[p]));
      elements_[p].~T();
    }
    RawFree(elements_);
    elements_ = moved;
    elementsLength_ = length;
    return true;
  }

  bool ResizeInts(int*& block, int& blockLength, int length) {
    if (length == blockLength) return true;
    int* resized = static_cast<int*>(RawReallocate(block, sizeof(int) * static_cast<size_t>(length)));
    if (resized == nullptr) return false;
    block = resized;
    blockLength = length;
    return true;
  }

  int ShortestLength() const {
    int shortest = elementsLength_;
    for (int length : keyLengths_) shortest = std::min(shortest, length);
    for (int length : linkLengths_) shortest = std::min(shortest, length);
    return shortest;
  }

  bool sorted_ = true;
  // While unsorted: the first sortedCount_ positions of every order are still sorted among themselves
  // (appends only ever add after them), so sorting merges the appended tail into them.
  int sortedCount_ = 0;
  CtbMultiDimArrayAllocator* allocator_;
  int dimensions_;
  T* elements_ = nullptr;  // constructed records at [0, size_), raw storage after
  int elementsLength_ = 0;
  std::vector<int*> keys_;
  std::vector<int> keyLengths_;
  std::vector<int*> links_;
  std::vector<int> linkLengths_;
  int capacity_ = 0;  // at most the shortest of the lengths above
  int size_ = 0;
  int increment_;
};
