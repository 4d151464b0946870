#pragma once
// Draws every edge of a mesh as a GL_LINES segment from one interleaved GL_V3F array: two vertices,
// six floats per edge. Collecting needs no GL context; Flush does.
#include "scene/CglFaceDrawer.h"

class CtbEdge;

class CglLineDrawer : public CglDrawer {
 public:
  CglLineDrawer();

  // Every edge of the mesh (a copy of its edge list is walked); the sub-drawer is not consulted for
  // edges. True without a sub-drawer, else when an edge was collected.
  bool Build(CtbTopoMesh* mesh, CglSubDrawer* subDrawer) override;
  // False when there is nothing to draw.
  bool Flush() override;
  // Faces add nothing here; edges come through AddEdge.
  void AddFace(CtbFace* face) override;
  void AddEdge(const CtbEdge* edge);
  void Reset() override;

  const CglGrowableArray<float>& Lines() const { return lines_; }

 private:
  CglGrowableArray<float> lines_;
};
