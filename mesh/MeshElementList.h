#pragma once
// The ordered list behind each of a mesh's vertex, edge and face collections: removal, membership and
// position look-up in constant time, the order of the remaining elements kept.
//
// A removed element leaves a hole (null) in its slot, and the holes close in one pass the next time
// the list is read as a whole (Dense), so a run of removals costs one pass over the list instead of
// one pass each. Asking for the last element drops the holes at the end first.
//
// An element's slot is found through its record number in the pool it came from (a table of slots
// by record number, a page per pool block, so the look-up reads neither a hash table nor the element)
// and checked against the list, so a pointer to a released record may still be asked about. Elements
// appended to the collection directly, by code that was handed it as an output list, join the index
// the next time the list is used.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CtbCollection.h"

class CtbEdge;
class CtbFace;
class CtbUV;
class CtbVertex;

// The record's number in its pool (CtbRecordPool::RecordNumber): -1 for null, for a record from
// elsewhere and for an address whose block went back to the heap.
int PoolRecordNumber(const CtbVertex* v);
int PoolRecordNumber(const CtbEdge* e);
int PoolRecordNumber(const CtbFace* f);
int PoolRecordNumber(const CtbUV* uv);

// Open addressing from pointer to slot, linear probing, deletion by shifting the run back. A free
// place holds the null key, so null is never entered (and never found).
class PointerSlotIndex {
 public:
  // The slot recorded for the pointer, or -1.
  int Find(const void* key) const {
    if (size_ == 0 || key == nullptr) return -1;
    const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(key);
    for (std::size_t i = Home(k);; i = (i + 1) & mask_) {
      if (keys_[i] == k) return slots_[i];
      if (keys_[i] == 0) return -1;
    }
  }
  // Records or moves the pointer's slot; nothing for null.
  void Put(const void* key, int slot) {
    if (key == nullptr) return;
    if ((size_ + 1) * 4 > keys_.size() * 3) Grow();
    const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(key);
    std::size_t i = Home(k);
    while (keys_[i] != 0 && keys_[i] != k) i = (i + 1) & mask_;
    if (keys_[i] == 0) ++size_;
    keys_[i] = k;
    slots_[i] = slot;
  }
  // The pointer's slot, forgotten; -1 when it had none.
  int Erase(const void* key) {
    if (size_ == 0 || key == nullptr) return -1;
    const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(key);
    std::size_t i = Home(k);
    while (keys_[i] != k) {
      if (keys_[i] == 0) return -1;
      i = (i + 1) & mask_;
    }
    const int slot = slots_[i];
    // Entries further along the run move back into the gap unless their home lies after it.
    for (std::size_t j = (i + 1) & mask_; keys_[j] != 0; j = (j + 1) & mask_) {
      const std::size_t home = Home(keys_[j]);
      const bool homeAfterGap = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (homeAfterGap) continue;
      keys_[i] = keys_[j];
      slots_[i] = slots_[j];
      i = j;
    }
    keys_[i] = 0;
    --size_;
    return slot;
  }
  void Clear() {
    keys_.assign(keys_.size(), 0);
    size_ = 0;
  }

 private:
  std::size_t Home(std::uintptr_t k) const {
    return static_cast<std::size_t>((k >> 3) * 0x9E3779B97F4A7C15ull >> 17) & mask_;
  }
  void Grow() {
    std::vector<std::uintptr_t> keys(keys_.empty() ? 64 : keys_.size() * 2, 0);
    std::vector<int> slots(keys.size());
    keys.swap(keys_);
    slots.swap(slots_);
    mask_ = keys_.size() - 1;
    size_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != 0) Put(reinterpret_cast<const void*>(keys[i]), slots[i]);
    }
  }

  std::vector<std::uintptr_t> keys_;
  std::vector<int> slots_;
  std::size_t size_ = 0;
  std::size_t mask_ = 0;
};

// From pointers to values, on the pointer index: no heap node per entry. A value erased leaves its
// place in the value array unused, so a table lives for one pass.
template <class Value>
class PointerTable {
 public:
  // Enters the value, or replaces the one entered for the key.
  void Put(const void* key, Value value) {
    const int slot = index_.Find(key);
    if (slot >= 0) {
      values_[static_cast<std::size_t>(slot)] = value;
      return;
    }
    index_.Put(key, static_cast<int>(values_.size()));
    values_.push_back(value);
  }
  // The value entered for the key, or the one given for an absent key.
  Value Get(const void* key, Value absent = Value{}) const {
    const int slot = index_.Find(key);
    return slot < 0 ? absent : values_[static_cast<std::size_t>(slot)];
  }
  bool Contains(const void* key) const { return index_.Find(key) >= 0; }
  // False when the key was not entered.
  bool Erase(const void* key) { return index_.Erase(key) >= 0; }

 private:
  PointerSlotIndex index_;
  std::vector<Value> values_;
};

// From mesh records (vertices, edges, faces) to values, by record number: no hashing, and records made
// one after another sit side by side in the table. Records from elsewhere go to a pointer table. Like
// a pointer table it lives for one pass; a record released during the pass keeps its entry until it
// is erased, and a record made later may take the number over.
//
// A table for fewer entries than a few thousand stays a pointer table: a page of the record table
// costs more than such a table's whole index.
template <class Key, class Value>
class RecordTable {
 public:
  explicit RecordTable(std::size_t expected) : paged_(expected >= kPagedFrom) {}

  // Enters the value, or replaces the one entered for the key.
  void Put(const Key* key, Value value) {
    const int number = paged_ ? PoolRecordNumber(key) : -1;
    if (number < 0) {
      foreign_.Put(key, value);
      return;
    }
    const std::size_t page = static_cast<std::size_t>(number / kPage);
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (pages_[page] == nullptr) pages_[page] = std::make_unique<Entry[]>(kPage);
    Entry& entry = pages_[page][number % kPage];
    entry.value = value;
    entry.present = true;
  }
  // The value entered for the key, or the one given for an absent key.
  Value Get(const Key* key, Value absent = Value{}) const {
    const Entry* entry = Find(key);
    if (entry != nullptr) return entry->present ? entry->value : absent;
    return foreign_.Get(key, absent);
  }
  bool Contains(const Key* key) const {
    const Entry* entry = Find(key);
    return entry != nullptr ? entry->present : foreign_.Contains(key);
  }
  // False when the key was not entered.
  bool Erase(const Key* key) {
    const int number = paged_ ? PoolRecordNumber(key) : -1;
    if (number < 0) return foreign_.Erase(key);
    const std::size_t page = static_cast<std::size_t>(number / kPage);
    if (page >= pages_.size() || pages_[page] == nullptr) return false;
    Entry& entry = pages_[page][number % kPage];
    const bool was = entry.present;
    entry.present = false;
    return was;
  }

 private:
  static constexpr std::size_t kPagedFrom = 4096;
  static constexpr int kPage = 256;
  struct Entry {
    Value value{};
    bool present = false;
  };
  // The key's entry, null for a key outside every pool block or on a page not made.
  const Entry* Find(const Key* key) const {
    const int number = paged_ ? PoolRecordNumber(key) : -1;
    if (number < 0) return nullptr;
    const std::size_t page = static_cast<std::size_t>(number / kPage);
    if (page >= pages_.size() || pages_[page] == nullptr) {
      static const Entry kAbsent;
      return &kAbsent;
    }
    return &pages_[page][number % kPage];
  }

  bool paged_;
  std::vector<std::unique_ptr<Entry[]>> pages_;
  PointerTable<Value> foreign_;
};

// From record numbers to slots: a page of slots per run of record numbers, made when the first record
// of the run is entered. An entry may outlive its record (a record released while listed); the list
// checks each answer against its own slots.
class RecordSlotTable {
 public:
  static constexpr int kPage = 256;

  int Find(int number) const {
    const std::size_t page = static_cast<std::size_t>(number / kPage);
    if (page >= pages_.size() || pages_[page] == nullptr) return -1;
    return pages_[page][number % kPage];
  }
  void Put(int number, int slot) {
    const std::size_t page = static_cast<std::size_t>(number / kPage);
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (pages_[page] == nullptr) {
      pages_[page] = std::make_unique<int[]>(kPage);
      std::fill(pages_[page].get(), pages_[page].get() + kPage, -1);
    }
    pages_[page][number % kPage] = slot;
  }
  void Erase(int number) {
    const std::size_t page = static_cast<std::size_t>(number / kPage);
    if (page < pages_.size() && pages_[page] != nullptr) pages_[page][number % kPage] = -1;
  }
  void Clear() { pages_.clear(); }

 private:
  std::vector<std::unique_ptr<int[]>> pages_;
};

template <class T>
class MeshElementList {
 public:
  // The collection with its holes closed.
  CtbCollection<T*>& Dense() const {
    Sync();
    if (holes_ > 0) Compact();
    return items_;
  }
  // The collection as it stands, holes included; for code that only appends to it.
  CtbCollection<T*>& Store() const {
    Sync();
    return items_;
  }
  int Count() const {
    Sync();
    return items_.Count() - holes_;
  }
  void Append(T* element) {
    Sync();
    GrowingTo(items_.Count());
    PutSlot(element, items_.Count());
    items_.Append(element);
    indexed_ = items_.Count();
  }
  bool Contains(const T* element) const {
    Sync();
    return SlotOf(element) >= 0;
  }
  // Position in the list, -1 when absent.
  int IndexOf(const T* element) const {
    Dense();
    return SlotOf(element);
  }
  // The last element, null for an empty list.
  T* Last() const {
    Sync();
    DropTrailingHoles();
    return items_.Count() > 0 ? items_.GetAt(items_.Count() - 1) : nullptr;
  }
  // Takes the element out; false when absent. The cursor rewinds, as after the collection's removal.
  bool Remove(const T* element) {
    Sync();
    const int slot = SlotOf(element);
    if (slot < 0) return false;
    EraseSlot(element);
    SetSlot(slot, nullptr);
    ++holes_;
    items_.Rewind();
    return true;
  }
  // A place in the list: the slot the element holds now. Places stay valid until the list is next
  // read as a whole (Dense or IndexOf) or asked for its last element.
  int PlaceOf(const T* element) const {
    Sync();
    return SlotOf(element);
  }
  // Moves a listed element into a place left empty by a removal, so it stands where the removed
  // element stood; nothing happens when the place is not empty or the element not listed.
  void MoveToPlace(T* element, int place) {
    Sync();
    if (place < 0 || place >= items_.Count() || items_.GetAt(place) != nullptr) return;
    const int from = SlotOf(element);
    if (from < 0) return;
    SetSlot(from, nullptr);
    SetSlot(place, element);
    PutSlot(element, place);
  }
  void Clear() {
    items_.Clear();
    ClearIndex();
    byNumberOn_ = false;
    holes_ = 0;
    indexed_ = 0;
  }
  void Reserve(int n) { items_.Reserve(n); }

 private:
  // Lists up to this length keep every slot in the pointer index, whose table is then smaller than
  // one page of the record-number table.
  static constexpr int kByNumberFrom = 4096;

  // The record number the element's slot is kept under, -1 when it is kept by address.
  int NumberOf(const T* element) const { return byNumberOn_ ? PoolRecordNumber(element) : -1; }
  // The slot the element holds, -1 when it is not listed.
  int SlotOf(const T* element) const {
    if (element == nullptr) return -1;
    const int number = NumberOf(element);
    const int slot = number >= 0 ? byNumber_.Find(number) : foreign_.Find(element);
    return slot >= 0 && slot < items_.Count() && items_.GetAt(slot) == element ? slot : -1;
  }
  // Once the list grows past the pointer index's length, every slot moves to the record-number table:
  // called before the slot given is entered, when those before it are.
  void GrowingTo(int slot) const {
    if (byNumberOn_ || slot < kByNumberFrom) return;
    byNumberOn_ = true;
    ReindexUpTo(slot);
  }
  void PutSlot(const T* element, int slot) const {
    const int number = NumberOf(element);
    if (number >= 0) {
      byNumber_.Put(number, slot);
    } else {
      foreign_.Put(element, slot);
    }
  }
  void EraseSlot(const T* element) const {
    const int number = NumberOf(element);
    if (number >= 0) {
      byNumber_.Erase(number);
    } else {
      foreign_.Erase(element);
    }
  }
  void ClearIndex() const {
    byNumber_.Clear();
    foreign_.Clear();
  }
  // Enters again the slots before the given one (the list's elements up to there).
  void ReindexUpTo(int end) const {
    ClearIndex();
    for (int k = 0; k < end && k < items_.Count(); ++k) {
      T* element = items_.GetAt(k);
      if (element != nullptr) PutSlot(element, k);
    }
  }
  // Indexes what was appended to the collection directly; reindexes all when it was shortened.
  void Sync() const {
    const int count = items_.Count();
    if (count < indexed_) {
      Reindex();
      return;
    }
    for (; indexed_ < count; ++indexed_) {
      T* element = items_.GetAt(indexed_);
      if (element == nullptr) {
        ++holes_;
      } else {
        GrowingTo(indexed_);
        PutSlot(element, indexed_);
      }
    }
  }
  void Reindex() const {
    ClearIndex();
    byNumberOn_ = items_.Count() > kByNumberFrom;
    holes_ = 0;
    for (int k = 0; k < items_.Count(); ++k) {
      T* element = items_.GetAt(k);
      if (element == nullptr) {
        ++holes_;
      } else {
        PutSlot(element, k);
      }
    }
    indexed_ = items_.Count();
  }
  // Closes the holes in place, in order; each element that moves has its slot entered again.
  void Compact() const {
    const int cursor = items_.GetCursor();
    const int count = items_.Count();
    int kept = 0;
    for (int k = 0; k < count; ++k) {
      T* element = items_.GetAt(k);
      if (element == nullptr) continue;
      if (kept != k) {
        SetSlot(kept, element);
        PutSlot(element, kept);
      }
      ++kept;
    }
    Truncate(kept);
    holes_ = 0;
    indexed_ = items_.Count();
    items_.SetCursor(cursor);
  }
  // Drops the places from count on (their elements are already elsewhere or holes).
  void Truncate(int count) const {
    while (items_.Count() > count) {
      items_.SetCursor(items_.Count() - 1);
      items_.RemoveCurrent();
    }
  }
  void SetSlot(int slot, T* value) const {
    const int cursor = items_.GetCursor();
    items_.SetCursor(slot);
    *items_.Current() = value;
    items_.SetCursor(cursor);
  }
  void DropTrailingHoles() const {
    while (items_.Count() > 0 && items_.GetAt(items_.Count() - 1) == nullptr) {
      items_.SetCursor(items_.Count() - 1);
      items_.RemoveCurrent();
      --holes_;
    }
    indexed_ = items_.Count();
  }

  mutable CtbCollection<T*> items_;
  // Slots of pool records by record number, and of any other records by address.
  mutable RecordSlotTable byNumber_;
  mutable PointerSlotIndex foreign_;
  mutable bool byNumberOn_ = false;
  mutable int holes_ = 0;
  mutable int indexed_ = 0;
};
