#pragma once
// An int-keyed ordered map that remembers the entry found last.
//
// Callers very often look up one key several times in a row, or look up the entry an iterator stands
// on (CtbMapIterator keeps the cache there); remembering the last entry found turns those lookups into
// one key comparison. Key -1 is reserved: in a seek or lookup it means the lowest key present.
//
// The map holds its values; a map of pointers never deletes what they point to. The cache is not part
// of the map's value, so lookups on a const map move it too.
#include <map>

template <class T>
class CtbCachedMap {
 public:
  using Entries = std::map<int, T>;

  CtbCachedMap() = default;
  // A copy has its own cache, on no entry.
  CtbCachedMap(const CtbCachedMap& other) : entries_(other.entries_) {}
  CtbCachedMap& operator=(const CtbCachedMap& other) {
    if (this != &other) {
      entries_ = other.entries_;
      cache_ = entries_.end();
    }
    return *this;
  }
  virtual ~CtbCachedMap() = default;

  // Moves the cache onto the entry for key (-1: the lowest key) and answers whether there is one. An
  // absent key, or an empty map, leaves the cache where it was.
  bool Seek(int key) const {
    if (entries_.empty()) return false;
    if (key == -1) key = entries_.begin()->first;
    if (cache_ != entries_.end() && cache_->first == key) return true;
    // Seeking changes no entry; the cache keeps a mutable position so Lookup can hand out the value.
    const auto found = const_cast<Entries&>(entries_).find(key);
    if (found == entries_.end()) return false;
    cache_ = found;
    return true;
  }

  // The value filed under key (-1: the lowest key), or null.
  T* Lookup(int key) { return Seek(key) ? &cache_->second : nullptr; }
  const T* Lookup(int key) const { return Seek(key) ? &cache_->second : nullptr; }

  // Files the value under key, replacing the value of an entry already there, and moves the cache onto
  // the entry.
  void File(int key, const T& value) {
    cache_ = entries_.insert_or_assign(key, value).first;
  }

  // Erases the entry of key (no -1 meaning here); false when there is none.
  bool Erase(int key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return false;
    if (cache_ == found) cache_ = entries_.end();
    entries_.erase(found);
    return true;
  }

  // Erases every entry.
  void EraseAll() {
    entries_.clear();
    cache_ = entries_.end();
  }

  int Count() const { return static_cast<int>(entries_.size()); }
  bool IsEmpty() const { return entries_.empty(); }
  // The lowest key, or -1 for an empty map.
  int LowestKey() const { return entries_.empty() ? -1 : entries_.begin()->first; }
  bool Contains(int key) const { return entries_.find(key) != entries_.end(); }

  // True when the cache sits on the entry of key: the next lookup of key costs one comparison.
  bool IsCachedOn(int key) const { return cache_ != entries_.end() && cache_->first == key; }

  // The entries in ascending key order, for iterators and for walks that change no entry.
  const Entries& GetEntries() const { return entries_; }

 private:
  Entries entries_;
  // The entry found last, or entries_.end() for none.
  mutable typename Entries::iterator cache_ = entries_.end();
};
