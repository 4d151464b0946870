/*
 * Builds and prints tone tables, and gives the keyed map its deep copies and its ownership. Each
 * table in the map belongs to one unique_ptr, so copying clones the tables, and replacing or
 * erasing an entry deletes the table it held. The raw-pointer Set only wraps its argument and
 * passes it to the other overload.
 */
#include "stitch/CtbIndexTable.h"

#include <iomanip>
#include <iostream>
#include <utility>

CtbIndexTable::CtbIndexTable(uint32_t count, bool identity) : entries(count, 0) {
  if (identity) {
    for (uint32_t i = 0; i < count; ++i) entries[i] = static_cast<int32_t>(i);
  }
}

void CtbIndexTable::Dump() const {
  std::cout << "Size: " << GetCount() << '\n';
  for (uint32_t i = 0; i < GetCount(); ++i) {
    std::cout << std::setw(3) << i << std::setw(4) << entries[i] << '\n';
  }
  std::cout.flush();
}

CtbIndexTableMap::CtbIndexTableMap(const CtbIndexTableMap& other) {
  for (const auto& [key, table] : other.tables_) {
    // A null table stays null in the copy, so its key is kept.
    tables_.emplace(key, table ? std::make_unique<CtbIndexTable>(*table) : nullptr);
  }
}

CtbIndexTableMap& CtbIndexTableMap::operator=(const CtbIndexTableMap& other) {
  if (this != &other) {
    // Clone first and move afterwards, so an allocation that throws leaves the old tables in
    // place.
    CtbIndexTableMap copy(other);
    tables_ = std::move(copy.tables_);
  }
  return *this;
}

void CtbIndexTableMap::Set(int32_t key, CtbIndexTable* table) { Set(key, std::unique_ptr<CtbIndexTable>(table)); }

void CtbIndexTableMap::Set(int32_t key, std::unique_ptr<CtbIndexTable> table) {
  auto it = tables_.find(key);
  if (it == tables_.end()) {
    tables_.emplace(key, std::move(table));
  } else if (it->second.get() != table.get()) {
    it->second = std::move(table);
  } else {
    // The key already holds this very table: keep it, and do not let the argument delete it too.
    (void)table.release();
  }
}

CtbIndexTable* CtbIndexTableMap::Find(int32_t key) {
  auto it = tables_.find(key);
  return it == tables_.end() ? nullptr : it->second.get();
}

const CtbIndexTable* CtbIndexTableMap::Find(int32_t key) const {
  auto it = tables_.find(key);
  return it == tables_.end() ? nullptr : it->second.get();
}

bool CtbIndexTableMap::Remove(int32_t key) { return tables_.erase(key) != 0; }
