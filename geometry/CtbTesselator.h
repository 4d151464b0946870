#pragma once
// Ear-clipping tesselator for one planar (or nearly planar) polygon in 3-D space.
//
// The polygon is projected onto its own plane (its normal from Newell's method), oriented so that it
// runs counter-clockwise, and ears are cut one at a time, the sharpest convex corner first. Only the
// two neighbours of a removed corner are re-evaluated after a cut, and the test for other vertices
// inside an ear runs only while reflex or degenerate corners remain. Each triangle goes, as three
// vertex positions in the polygon's winding, to EmitTriangle of a subclass; a subclass may also draw
// the remaining polygon itself whenever it is convex (EmitPolygon).
#include <array>
#include <cstdint>
#include <vector>

class CtbVertex;

struct TesselatorVertex {
  double x, y, z;
  // The caller's own data, never touched here: a per-corner vector (a normal, or a texture coordinate
  // u, v, w), the texture coordinate s, t, r, q handed to a drawer, and the mesh vertex of the corner.
  double attribute[3];
  double texCoord[4];
  CtbVertex* vertex;
  // Position in the polygon's plane, written by Tesselate.
  double u, v;
  // State during clipping: a priority (lower is cut first) or one of the marks of CtbTesselator.
  uint32_t earWord;
  // Twice the signed area of (previous, this, next) in the plane.
  double earArea;

  void Clear();
};

class CtbTesselator {
 public:
  static constexpr uint32_t kDegenerate = 0x40000000;
  static constexpr uint32_t kReflex = 0x80000000;
  static constexpr uint32_t kRejected = 0x20000000;
  // Added to the priority of an ear holding more than three quarters of the area left.
  static constexpr uint32_t kLargeEar = 0x8000000;

  virtual ~CtbTesselator();
  // Empties the vertex array, keeping its capacity.
  virtual void Clear();
  virtual void Reserve(int n);
  // One triangle, as positions in the vertex array, in the polygon's winding.
  virtual void EmitTriangle(int a, int b, int c) = 0;
  // Offered the whole remaining polygon whenever it is convex; true when drawn here.
  virtual bool EmitPolygon(const int* indices, int count);

  // True when the polygon was cut completely; false (possibly after some triangles) when it has fewer
  // than 3 vertices, no area, or no ear can be found.
  bool Tesselate();
  // Recomputes the ear word and area of count consecutive index positions from first (wrapping) and
  // answers how many of them are reflex or degenerate.
  int EvaluateEars(int first, int count, double polygonArea2);

  std::vector<TesselatorVertex>& Vertices() { return vertices_; }
  // Appends a vertex at (x, y, z) with cleared caller data.
  void AddVertex(double x, double y, double z);

 protected:
  std::vector<TesselatorVertex> vertices_;
  // The polygon still to be cut, as positions into the vertex array, in order.
  std::vector<int> indices_;

 private:
  void ProjectOntoPlane(double nx, double ny, double nz);
  int ChooseEar(int& reflexOrDegenerate);
  bool EarHoldsAnotherVertex(int chosen) const;
};

// The tesselator that collects its triangles. Clear empties the triangles with the vertices, and
// Reserve makes room for triangles (the vertex array grows on demand).
class CtbTesselator2 : public CtbTesselator {
 public:
  void Clear() override;
  void Reserve(int n) override;
  void EmitTriangle(int a, int b, int c) override;
  const std::vector<std::array<int, 3>>& Triangles() const { return triangles_; }

 private:
  std::vector<std::array<int, 3>> triangles_;
};
