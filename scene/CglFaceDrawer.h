#pragma once
// Drawers that turn the faces of a mesh into OpenGL vertex arrays once, then draw those arrays as
// often as needed.
//
// A face drawer feeds each face's corners to the tesselator, which hands back triangles, and, for
// convex faces, the whole polygon. Triangles and quadrilaterals go to one interleaved array each;
// other polygons are appended one after another to a third array with their corner counts kept
// beside it. Each variant stores a vertex in one interleaved format:
//
//   CglFaceDrawer    GL_V3F           position                                   3 floats
//   CglFlatDrawer    GL_C4UB_V3F      colour word, position                      4 floats
//   CglSmoothDrawer  GL_T2F_N3F_V3F   texture u, v, normal, position             8 floats
//
// Collecting needs no GL context; Flush draws through glInterleavedArrays and glDrawArrays and needs
// the context current. CglSelectBuffer draws each face at once under its own name for GL_SELECT
// picking and stores nothing.
//
// The arrays start at 16 floats and double whenever less than one vertex of room is left, so
// collecting is amortised constant time; Reset empties them and keeps their storage.
#include <cstdint>
#include <memory>

#include "geometry/CtbTesselator.h"
#include "scene/CglDrawer.h"

class CtbHalfEdge;

// A growable array of plain values that doubles its capacity, starting from 16 places.
template <class T>
class CglGrowableArray {
 public:
  static constexpr int kInitialCapacity = 16;

  CglGrowableArray() : data_(new T[kInitialCapacity]), capacity_(kInitialCapacity) {}
  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  const T* Data() const { return data_.get(); }
  void Clear() { count_ = 0; }
  // The caller keeps enough room for what it writes (see EnsureRoom).
  void Push(T value) { data_[count_++] = value; }
  // Doubles the capacity until at least `room` more values fit.
  void EnsureRoom(int room) {
    while (capacity_ - count_ < room) Grow();
  }
  // Doubles the capacity once, when fewer than `room` free places remain.
  void GrowIfBelow(int room) {
    if (capacity_ - count_ < room) Grow();
  }
  T operator[](int i) const { return data_[i]; }

 private:
  void Grow() {
    std::unique_ptr<T[]> bigger(new T[2 * static_cast<size_t>(capacity_)]);
    for (int i = 0; i < count_; ++i) bigger[i] = data_[i];
    data_ = std::move(bigger);
    capacity_ *= 2;
  }

  std::unique_ptr<T[]> data_;
  int count_ = 0;
  int capacity_ = 0;
};

class CglFaceDrawer : public CglDrawer, public CtbTesselator {
 public:
  CglFaceDrawer();
  ~CglFaceDrawer() override;

  // Collects the faces the sub-drawer accepts (all faces without one); true when something was
  // collected (always true without a sub-drawer). The arrays are not emptied first: the owner resets
  // the drawer when the mesh changed.
  bool Build(CtbTopoMesh* mesh, CglSubDrawer* subDrawer) override;
  // Draws triangles, quadrilaterals, then each other polygon; false when all three arrays are empty.
  bool Flush() override;
  // Tesselates one face into the arrays.
  void AddFace(CtbFace* face) override;
  // Empties the arrays (storage kept) and drops the valid flag.
  void Reset() override;

  // The interleaved format and its floats per vertex.
  virtual int GetFormat() const;
  int GetFloatsPerVertex() const;

  const CglGrowableArray<float>& Triangles() const { return triangles_; }
  const CglGrowableArray<float>& Quads() const { return quads_; }
  const CglGrowableArray<float>& Polygons() const { return polygons_; }
  const CglGrowableArray<int>& PolygonSizes() const { return polygonSizes_; }

 protected:
  // One tesselator record per corner.
  virtual void AddCorner(CtbFace* face, CtbHalfEdge* corner);
  virtual void EndFace(CtbFace* face);
  // Writes the record's floats in the drawer's format at the end of the array.
  virtual void EmitVertex(int index, CglGrowableArray<float>& array);

  void EmitTriangle(int a, int b, int c) override;
  bool EmitPolygon(const int* indices, int count) override;

  CglGrowableArray<float> triangles_;
  CglGrowableArray<float> quads_;
  CglGrowableArray<float> polygons_;
  CglGrowableArray<int> polygonSizes_;
};

// Faces in one colour each: the colour word (red, green, blue, alpha bytes) is chosen when the face
// ends, so every corner of a face carries the same colour.
class CglFlatDrawer : public CglFaceDrawer {
 public:
  int GetFormat() const override;
  // The colour given to faces from now on.
  void SetColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255);
  uint32_t GetColourWord() const { return colourWord_; }

 protected:
  void EndFace(CtbFace* face) override;
  void EmitVertex(int index, CglGrowableArray<float>& array) override;

 private:
  // Bytes in memory order red, green, blue, alpha, as GL_C4UB_V3F reads them.
  uint32_t colourWord_ = 0;
  uint32_t faceColourWord_ = 0;
};

// Faces shaded with corner normals (the smooth normal of each corner within its face, normalised)
// and their corners' texture coordinates (0, 0 where a corner has none).
class CglSmoothDrawer : public CglFaceDrawer {
 public:
  int GetFormat() const override;

 protected:
  void AddCorner(CtbFace* face, CtbHalfEdge* corner) override;
  void EmitVertex(int index, CglGrowableArray<float>& array) override;
};

// Draws the faces at once, each under the name of its position in the mesh's face list, for
// GL_SELECT picking. Nothing is stored; Build answers false.
class CglSelectBuffer : public CglFaceDrawer {
 public:
  bool Build(CtbTopoMesh* mesh, CglSubDrawer* subDrawer) override;

 protected:
  void EmitTriangle(int a, int b, int c) override;
  bool EmitPolygon(const int* indices, int count) override;
};
