#pragma once
// Keeps element names unique across a project. One server serves every element kind, so no two
// elements of a project share a name. Names compare exactly, unit by unit (case matters); the empty
// name is a name like any other.
#include <map>
#include <set>
#include <string>

#include "core/CtbString.h"

class CtbNameServer {
 public:
  CtbNameServer() = default;
  virtual ~CtbNameServer() = default;

  bool IsUsed(const CtbString& name) const { return names_.count(name) != 0; }
  // The name itself when free, else the name followed by "_N" for the smallest free N from 2 up; the
  // result is recorded as used.
  CtbString MakeUnique(const CtbString& name);
  // Gives the name back; false when it was not in use.
  bool Release(const CtbString& name);
  void Clear();
  // The first of base_start, base_(start + 1), ... that is not in use; nothing is recorded.
  CtbString NextFreeName(const CtbString& base, int start) const;

  int Count() const { return static_cast<int>(names_.size()); }

 private:
  std::set<CtbString> names_;
  // Per base name that MakeUnique has numbered: the smallest n for which base_n may be free.
  std::map<std::u16string, long long> firstCandidate_;
};
