#pragma once
// Iterators over the database's collections.
//
// CtbMapIterator<T*> walks an int-keyed map of element pointers in ascending key order: either a
// CtbCachedMap, whose cache it keeps on the entry it stands on (so that a lookup of the current id
// costs one comparison), or a plain ordered map, whose walk touches no cache. CtbDequeIterator walks
// one selection list.
//
// An iterator is invalidated when the entry it stands on is erased; callers restart from First.
#include <cstddef>
#include <deque>
#include <map>

#include "database/CtbCachedMap.h"

template <class P>
class CtbMapIterator;

template <class T>
class CtbMapIterator<T*> {
 public:
  using PlainMap = std::map<int, T*>;

  // Over a cached map (or none), on its lowest key, with the map's cache sought there.
  explicit CtbMapIterator(const CtbCachedMap<T*>* map) : cachedMap_(map) { First(); }
  // Over a plain map (or none), on its lowest key.
  explicit CtbMapIterator(const PlainMap* map) : plainMap_(map) { First(); }
  // Over no map: done at once.
  explicit CtbMapIterator(std::nullptr_t) {}
  CtbMapIterator(const CtbMapIterator&) = default;
  CtbMapIterator& operator=(const CtbMapIterator&) = default;
  virtual ~CtbMapIterator() = default;

  // Entries of the map walked; 0 without a map.
  int Count() const { return Entries() == nullptr ? 0 : static_cast<int>(Entries()->size()); }

  void First() {
    if (Entries() == nullptr) return;
    current_ = Entries()->begin();
    KeepCacheHere();
  }
  // Past the last entry the iterator is done.
  void Next() {
    if (IsDone()) return;
    ++current_;
    KeepCacheHere();
  }
  // From the first entry to done; from done to the last entry; otherwise one entry back.
  void Previous() {
    if (Entries() == nullptr) return;
    if (current_ == Entries()->begin())
      current_ = Entries()->end();
    else
      --current_;
    KeepCacheHere();
  }
  // On the entry of key and true; done and false when there is none.
  bool Find(int key) {
    if (Entries() == nullptr) return false;
    current_ = Entries()->find(key);
    KeepCacheHere();
    return current_ != Entries()->end();
  }
  // On the first entry, in ascending key order, that holds the pointer, and true; false with the
  // position unchanged when no entry holds it.
  bool FindValue(T* const& value) {
    if (Entries() == nullptr) return false;
    for (auto it = Entries()->begin(); it != Entries()->end(); ++it) {
      if (it->second == value) {
        current_ = it;
        KeepCacheHere();
        return true;
      }
    }
    return false;
  }

  // Asked only while not done.
  int GetKey() const { return current_->first; }
  T* const& Current() const { return current_->second; }

  bool IsDone() const { return Entries() == nullptr || current_ == Entries()->end(); }

 private:
  const PlainMap* Entries() const {
    if (cachedMap_ != nullptr) return &cachedMap_->GetEntries();
    return plainMap_;
  }
  void KeepCacheHere() {
    if (cachedMap_ != nullptr && current_ != Entries()->end()) cachedMap_->Seek(current_->first);
  }

  const CtbCachedMap<T*>* cachedMap_ = nullptr;
  const PlainMap* plainMap_ = nullptr;
  typename PlainMap::const_iterator current_{};
};

template <class T>
class CtbDequeIterator {
 public:
  // On the first entry of the list.
  explicit CtbDequeIterator(const std::deque<T>& list) : list_(&list), current_(list.begin()) {}
  CtbDequeIterator(const CtbDequeIterator&) = default;
  CtbDequeIterator& operator=(const CtbDequeIterator&) = default;
  virtual ~CtbDequeIterator() = default;

  int Count() const { return static_cast<int>(list_->size()); }
  void First() { current_ = list_->begin(); }
  void Next() {
    if (!IsDone()) ++current_;
  }
  bool IsDone() const { return current_ == list_->end(); }
  // Searches from the first entry, whatever the position; on a match the iterator stands there. A miss
  // leaves the position unchanged.
  bool Find(const T& value) {
    for (auto it = list_->begin(); it != list_->end(); ++it) {
      if (*it == value) {
        current_ = it;
        return true;
      }
    }
    return false;
  }
  // Asked only while not done.
  T Current() const { return *current_; }

 private:
  const std::deque<T>* list_;
  typename std::deque<T>::const_iterator current_;
};
