#pragma once
// Typed views of an element's children, for the typed element classes of the markup. A view never
// owns anything: every child it creates is appended to the parent's generic children, which own it
// and give the written order, so children of different kinds come out in creation order. The views
// only give typed access to them.
//
//   class CtbmlRuler : public CxmlElement {
//     ...
//     CtbmlVertex* AddVertex() { return m_vertices.Add(*this); }
//     int GetVertexCount() const { return m_vertices.GetCount(); }
//     CtbmlVertex* GetVertex(size_t index) { return m_vertices.Get(index); }
//     CtbmlTransform* CreateTransform() { return m_transform.Create(*this); }
//     CtbmlTransform* GetTransform() { return m_transform.Get(); }
//    private:
//     CxmlChildList<CtbmlVertex> m_vertices;
//     CxmlChildSlot<CtbmlTransform> m_transform;
//   };
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

#include "markup/CxmlElement.h"

// A child kind that may repeat: an ordered list of the children created through it.
template <typename Child>
class CxmlChildList {
public:
  // Constructs a child with its defaults, appends it to the list and to the parent's children, and
  // returns it. Should an allocation fail, the child is released and the parent is unchanged.
  Child* Add(CxmlElement& parent) {
    auto child = std::make_unique<Child>();
    Child* raw = child.get();
    m_children.push_back(raw);
    try {
      parent.AddChild(raw);
    } catch (...) {
      m_children.pop_back();
      throw;
    }
    return child.release();
  }

  // Records a child that the caller has already attached to the parent.
  void Append(Child* child) { m_children.push_back(child); }

  int GetCount() const { return static_cast<int>(m_children.size()); }

  // The child at a 0-based index; an index not below the count throws std::out_of_range.
  Child* Get(size_t index) { return CheckedAt(index); }
  const Child* Get(size_t index) const { return CheckedAt(index); }

  const std::vector<Child*>& Items() const { return m_children; }

private:
  Child* CheckedAt(size_t index) const {
    if (index >= m_children.size()) throw std::out_of_range("child index out of range");
    return m_children[index];
  }

  std::vector<Child*> m_children;
};

// A child kind that occurs once: the first child created through it. Later ones are still attached
// to the parent (and written), but the slot keeps the first.
template <typename Child>
class CxmlChildSlot {
public:
  Child* Create(CxmlElement& parent) {
    auto child = std::make_unique<Child>();
    Child* raw = child.get();
    const bool wasEmpty = m_child == nullptr;
    if (wasEmpty) m_child = raw;
    try {
      parent.AddChild(raw);
    } catch (...) {
      if (wasEmpty) m_child = nullptr;
      throw;
    }
    return child.release();
  }

  // Keeps a child that the caller has already attached, when the slot is still empty.
  void Offer(Child* child) {
    if (m_child == nullptr) m_child = child;
  }

  Child* Get() { return m_child; }
  const Child* Get() const { return m_child; }

private:
  Child* m_child = nullptr;
};

// Whether a real attribute differs from its default: exact comparison, before any rounding, where a
// NaN counts as equal (such a value is not written).
inline bool CxmlRealDiffers(double value, double defaultValue) {
  return value < defaultValue || value > defaultValue;
}
