#pragma once
// The record of one pair equalization function and a shot's set of them.
//
// A CtbIndexTable is a tone table (output level per input level) together with the geometry that
// places the correction on the shot: a reference point where its weight is zero, a unit direction
// towards the neighbour the tones were matched against, and the shot's extent along that direction.
// The exposure equalisation fills them, the mosaic and the project's shots keep deep copies, and the
// renderers read them (see PairEqualization.h).
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/CtbVect2.h"

class CtbIndexTable {
public:
  // `count` entries, entry i = i when `identity` is set, else all 0.
  CtbIndexTable(uint32_t count, bool identity);
  CtbIndexTable(const CtbIndexTable&) = default;
  CtbIndexTable& operator=(const CtbIndexTable&) = default;

  uint32_t GetCount() const { return static_cast<uint32_t>(entries.size()); }
  int32_t& operator[](uint32_t i) { return entries[i]; }
  int32_t operator[](uint32_t i) const { return entries[i]; }

  // Writes "Size: n" and then one line per entry, the index in 3 columns and the entry in 4, to
  // standard output. A debugging aid.
  void Dump() const;

  std::vector<int32_t> entries;           // output level per input level
  double length = -1.0;                   // extent along the direction; -1 while not measured
  CtbVect2<double> referencePoint{0, 0};  // where the correction's weight is zero
  CtbVect2<double> direction{0, 0};       // unit vector towards the neighbour
  int32_t referenceWidth = -1;            // the shot's image size when the table was measured
  int32_t referenceHeight = -1;
};

// A shot's pair equalization functions keyed by the neighbour's shot id. The map owns its tables;
// copying it copies every table. A key may hold a null table, which readers skip.
class CtbIndexTableMap {
public:
  using Map = std::map<int32_t, std::unique_ptr<CtbIndexTable>>;
  using const_iterator = Map::const_iterator;

  CtbIndexTableMap() = default;
  CtbIndexTableMap(const CtbIndexTableMap& other);
  CtbIndexTableMap& operator=(const CtbIndexTableMap& other);
  CtbIndexTableMap(CtbIndexTableMap&&) noexcept = default;
  CtbIndexTableMap& operator=(CtbIndexTableMap&&) noexcept = default;
  ~CtbIndexTableMap() = default;

  // The key takes ownership of `table`; a table the key held before is deleted first.
  void Set(int32_t key, CtbIndexTable* table);
  void Set(int32_t key, std::unique_ptr<CtbIndexTable> table);
  // The table under `key`, or null.
  CtbIndexTable* Find(int32_t key);
  const CtbIndexTable* Find(int32_t key) const;
  // Deletes the key's table and the key; false when the key is absent.
  bool Remove(int32_t key);
  void Clear() { tables_.clear(); }

  size_t Size() const { return tables_.size(); }
  bool Empty() const { return tables_.empty(); }
  const_iterator begin() const { return tables_.begin(); }
  const_iterator end() const { return tables_.end(); }

private:
  Map tables_;
};
