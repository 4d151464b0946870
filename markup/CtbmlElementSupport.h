#pragma once
// What the project-markup element classes share beyond the typed-children views and keyword tables
// of the XML core.
#include <cstddef>
#include <memory>
#include <stdexcept>

#include "markup/CxmlElement.h"
#include "markup/CxmlTranscoder.h"

// The member at a 0-based position of an integer-list attribute; a position not below the count (a
// negative one counts as too large) throws std::out_of_range.
inline int32_t CtbmlIntListAt(const CxmlIntList& list, long long index) {
  if (index < 0 || static_cast<unsigned long long>(index) >= list.size())
    throw std::out_of_range("invalid vector<T> subscript");
  return list[static_cast<size_t>(index)];
}

// Constructs a child with its defaults and attaches it to the parent, which owns it from then on;
// for the exclusive slot pairs, which decide for themselves whether to keep the new child.
template <class Child>
Child* CtbmlAttachNewChild(CxmlElement& parent) {
  auto child = std::make_unique<Child>();
  Child* raw = child.get();
  parent.AddChild(raw);  // leaves the child with us should the append fail
  return child.release();
}
