#pragma once
// The ordered list behind each of a mesh's vertex, edge and face collections: removal, membership and
// position look-up in constant time, the order of the remaining elements kept.
//
// A removed element leaves a hole (null) in its slot, and the holes close in one pass the next time
// the list is read as a whole (Dense), so a run of removals costs one pass over the list instead of
// one pass each. Asking for the last element drops the holes at the end first.
//
// A pointer index answers an element's slot without reading the element, so a pointer to a released
// record may still be asked about. Elements appended to the collection directly, by code that was
// handed it as an output list, join the index the next time the list is used.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CtbCollection.h"

// Open addressing from pointer to slot, linear probing, deletion by shifting the run back.
class PointerSlotIndex {
 public:
  // The slot recorded for the pointer, or -1.
  int Find(const void* key) const {
    if (size_ == 0) return -1;
    const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(key);
    for (std::size_t i = Home(k);; i = (i + 1) & mask_) {
      if (keys_[i] == k) return slots_[i];
      if (keys_[i] == 0) return -1;
    }
  }
  // Records or moves the pointer's slot.
  void Put(const void* key, int slot) {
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
    if (size_ == 0) return -1;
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
    index_.Put(element, items_.Count());
    items_.Append(element);
    indexed_ = items_.Count();
  }
  bool Contains(const T* element) const {
    Sync();
    return element != nullptr && index_.Find(element) >= 0;
  }
  // Position in the list, -1 when absent.
  int IndexOf(const T* element) const {
    Dense();
    return element == nullptr ? -1 : index_.Find(element);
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
    if (element == nullptr) return false;
    const int slot = index_.Erase(element);
    if (slot < 0) return false;
    SetSlot(slot, nullptr);
    ++holes_;
    items_.Rewind();
    return true;
  }
  // A place in the list: the slot the element holds now. Places stay valid until the list is next
  // read as a whole (Dense or IndexOf) or asked for its last element.
  int PlaceOf(const T* element) const {
    Sync();
    return element == nullptr ? -1 : index_.Find(element);
  }
  // Moves a listed element into a place left empty by a removal, so it stands where the removed
  // element stood; nothing happens when the place is not empty or the element not listed.
  void MoveToPlace(T* element, int place) {
    Sync();
    if (place < 0 || place >= items_.Count() || items_.GetAt(place) != nullptr) return;
    const int from = index_.Find(element);
    if (from < 0) return;
    SetSlot(from, nullptr);
    SetSlot(place, element);
    index_.Put(element, place);
  }
  void Clear() {
    items_.Clear();
    index_.Clear();
    holes_ = 0;
    indexed_ = 0;
  }
  void Reserve(int n) { items_.Reserve(n); }

 private:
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
        index_.Put(element, indexed_);
      }
    }
  }
  void Reindex() const {
    index_.Clear();
    holes_ = 0;
    for (int k = 0; k < items_.Count(); ++k) {
      T* element = items_.GetAt(k);
      if (element == nullptr) {
        ++holes_;
      } else {
        index_.Put(element, k);
      }
    }
    indexed_ = items_.Count();
  }
  void Compact() const {
    const int cursor = items_.GetCursor();
    std::vector<T*> kept;
    kept.reserve(static_cast<std::size_t>(items_.Count() - holes_));
    for (T* element : items_) {
      if (element != nullptr) kept.push_back(element);
    }
    items_.Clear();
    for (T* element : kept) {
      if (index_.Find(element) != items_.Count()) index_.Put(element, items_.Count());
      items_.Append(element);
    }
    holes_ = 0;
    indexed_ = items_.Count();
    items_.SetCursor(cursor);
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
  mutable PointerSlotIndex index_;
  mutable int holes_ = 0;
  mutable int indexed_ = 0;
};
