#pragma once
// Helpers shared by the renderers, which build a shot's deformation mesh, and the warpers, which look
// points up in it.
#include <functional>

#include "geometry/CtbDelaunayTriangulation.h"

// Border vertices of a mesh are this many pixels apart.
constexpr int kMeshBorderSpacing = 50;

// The border points of a width x height shot in the mesh's order: for x = 0, 50, ... up to the width
// the pair (x, 0) and (x, height), then (width, 0) and (width, height) when the width is not a
// multiple of 50, then for y = 50, 100, ... below the height the pair (0, y) and (width, y).
void ForEachMeshBorderPoint(int width, int height, const std::function<void(double x, double y)>& visit);

// The finite triangle of the mesh that holds p. A point on the mesh's outer edge (a shot's image
// border) can be located beyond the hull; it then takes the finite triangle across the hull edge (of
// the two at a hull vertex, the one whose centre is nearer), so border pixels deform like their
// neighbours. Null when the mesh has no finite triangle there.
CtbDelaunayTriangle* FindMeshTriangle(CtbDelaunayTriangulation& mesh, const CtbDelaunayVertex& p);
