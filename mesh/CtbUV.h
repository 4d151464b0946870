#pragma once
// A texture coordinate of a mesh corner: (u, v, w) and a stamp.
//
// The mesh owns its texture coordinates (its UV collection); half-edges only point to them, and the
// corners of neighbouring faces at one vertex may share one record. The stamp serves as visit mark
// while the mesh gathers its records, and as the output number while the mesh is written out.
#include <cstddef>

#include "geometry/CtbVect3.h"

class CtbUV {
 public:
  // Records come from a block pool, as the mesh's other records do: a mesh's coordinates lie side by
  // side, and tables keyed by them index by record number.
  static void* operator new(std::size_t size);
  static void operator delete(void* record);

  CtbUV() = default;
  explicit CtbUV(const CtbVect3<double>& value) : value_(value) {}

  void SetValue(const CtbVect3<double>& value) { value_ = value; }
  void SetValue(double u, double v, double w) { value_ = CtbVect3<double>(u, v, w); }
  CtbVect3<double>& GetValue(CtbVect3<double>& out) const {
    out = value_;
    return out;
  }
  const CtbVect3<double>& Value() const { return value_; }

  void SetStamp(int stamp) { stamp_ = stamp; }
  int GetStamp() const { return stamp_; }

 private:
  CtbVect3<double> value_;
  int stamp_ = -1;
};
