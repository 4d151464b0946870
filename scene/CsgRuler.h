#pragma once
// The measuring tape of the scene: a mesh node whose mesh is one edge between its two end points,
// drawn with its length as a label at its middle.
//
// The node keeps its two points in its own coordinates and its translation at their world midpoint:
// every setter takes its point(s) in the node's coordinates of that moment and then recentres the
// node, so the points' world positions are those that were set. Setting both points at once
// (SetPoints) is the way to restore a saved ruler: one-at-a-time setters move the node between them.
#include "geometry/CtbVect3.h"
#include "scene/CsgMesh.h"

class CtbVertex;

class CsgRuler : public CsgMesh {
 public:
  // From (-1, 0, 0) to (1, 0, 0), named "Ruler".
  CsgRuler();
  CsgRuler(double x1, double y1, double z1, double x2, double y2, double z2);
  ~CsgRuler() override = default;

  // A new ruler with this one's transform and points (copied as they are); named "Ruler".
  CtbEntity* Clone() const override;
  // Replaces the target's contents by a copy of the ruler's mesh.
  void CopyGeometryTo(CtbTopoMesh& target) override;

  // Points in node coordinates.
  CtbVect3<double> GetStart() const;
  CtbVect3<double> GetEnd() const;
  double GetStartX() const { return GetStart().x; }
  double GetStartY() const { return GetStart().y; }
  double GetStartZ() const { return GetStart().z; }
  double GetEndX() const { return GetEnd().x; }
  double GetEndY() const { return GetEnd().y; }
  double GetEndZ() const { return GetEnd().z; }
  void SetPoints(double x1, double y1, double z1, double x2, double y2, double z2);
  void SetStart(double x, double y, double z);
  void SetEnd(double x, double y, double z);
  void SetStartX(double v);
  void SetStartY(double v);
  void SetStartZ(double v);
  void SetEndX(double v);
  void SetEndY(double v);
  void SetEndZ(double v);

  // Between the two points in world coordinates, and along each world axis.
  double GetLength();
  double GetLengthX();
  double GetLengthY();
  double GetLengthZ();
  // The label: the length with the context's class-wide number of decimals.
  CtbString GetLabel();

  // Translation at the world midpoint, points brought back around the node's origin, pivots at 0.
  void Recenter();

  // Nothing without a material; see the drawing file for the passes.
  void Draw(CsgDrawContext& context, CsgMaterial* material) override;
  // Mode 7 answers false; mode 0 vertices and edges (vertices first), 5 edges, 6 vertices.
  bool PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned* mode, void* extra) override;
  bool PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>* hit, const unsigned* mode,
                   void* extra) override;

  CtbVertex* GetStartVertex() const { return start_; }
  CtbVertex* GetEndVertex() const { return end_; }

 private:
  void StorePoint(CtbVertex* v, const CtbVect3<double>& p);
  void DrawRulerPickElements(CsgDrawContext& context, unsigned mode);

  CtbVertex* start_ = nullptr;
  CtbVertex* end_ = nullptr;
};
