#pragma once
// The one place where new topology enters a mesh: it joins vertices by edges, closes edges into face
// loops and appends the new vertices, edges and faces to its mesh.
//
// Corner convention: a face made on the vertex loop P0 ... P(n-1) has one half-edge per corner; the
// half-edge of corner k lies on the edge joining P(k-1) and Pk and points to Pk. So a face with the
// consecutive corners a, b occupies the side of the edge (a, b) that points to b, its b-side. A side
// holds one face: a face whose side of an edge is taken is refused (null) unless the mesh allows
// parallel edges, and so is a loop that runs round an existing face from its other side's point of view
// (EdgeLoopFindBreak). Nothing done before a refusal is undone: vertices and edges appended on the way
// stay in the mesh without a face, where later faces may use them.
//
// A vertex without half-edges is not yet in the mesh; it is appended when the first edge is built at
// it. Vertices made with MakeVertex are appended at once and must not be handed to the face operations
// before an edge has been built at them.
#include "core/CtbCollection.h"
#include "geometry/CtbVect3.h"

class CtbEdge;
class CtbFace;
class CtbTopoMesh;
class CtbUV;
class CtbVertex;

class CtbTopoMeshCreator {
 public:
  explicit CtbTopoMeshCreator(CtbTopoMesh* mesh) : mesh_(mesh) {}
  virtual ~CtbTopoMeshCreator() = default;

  // The edge a face with consecutive corners a, b can use: the first edge joining them when its b-side
  // is free, else a new edge (a, b); null when the side is taken and the mesh allows no parallel edge.
  CtbEdge* GetEdgeForFace(CtbVertex* a, CtbVertex* b);
  // A face on the closed vertex loop, or null when refused. Loops of fewer than three corners, a null
  // corner, or a corner repeated next to itself are refused before anything changes.
  CtbFace* MakeFace(CtbCollection<CtbVertex*>& loop);
  // MakeFace, then uvs[k] becomes the texture coordinate of corner k (by pointer). Refused before
  // anything changes when there are fewer records than corners.
  CtbFace* MakeFaceWithUVs(CtbCollection<CtbVertex*>& loop, CtbCollection<CtbUV*>& uvs);
  CtbFace* MakeTriangle(CtbVertex* a, CtbVertex* b, CtbVertex* c);
  // MakeTriangle with a new texture-coordinate record per corner, appended to the mesh's
  // texture-coordinate collection (the mesh owns them).
  CtbFace* MakeTriangleWithUVs(CtbVertex* a, const CtbVect3<double>& ta, CtbVertex* b,
                               const CtbVect3<double>& tb, CtbVertex* c, const CtbVect3<double>& tc);
  // Faces on edges already in the mesh that form a loop; null when the loop runs round an existing
  // face or does not close.
  CtbFace* MakeTriangleFromEdges(CtbEdge* e0, CtbEdge* e1, CtbEdge* e2);
  CtbFace* MakeFaceFromEdges(CtbCollection<CtbEdge*>& loop);
  // A new vertex appended to the mesh at once.
  CtbVertex* MakeVertex(double x, double y, double z);

  CtbTopoMesh* Mesh() const { return mesh_; }

  // Bands between chains of edges (CtbTopoMeshCreatorChains.cpp). An edge chain over the vertices
  // c(-1), c0 ... c(n-1) lists E0 ... E(n-1), each Ei made as (ci, c(i-1)): from the later vertex back
  // to the earlier; a ring is a chain whose c(-1) is c(n-1). Every vertex, edge and face made goes to
  // the mesh. False when the input is refused before anything is built.
  //
  // Triangles c(i-1), ci, apex: spokes shared round a ring; one more spoke on a chain.
  bool MakeFan(CtbVertex* apex, CtbCollection<CtbEdge*>& ring);
  bool MakeOpenFan(CtbVertex* apex, CtbCollection<CtbEdge*>& chain);
  // Quads a(i-1), ai, bi, b(i-1) between two rings (or chains) of equal counts.
  bool BridgeEdgeRings(CtbCollection<CtbEdge*>& a, CtbCollection<CtbEdge*>& b);
  bool BridgeEdgeChains(CtbCollection<CtbEdge*>& a, CtbCollection<CtbEdge*>& b);
  // Quads P(i-1), Pi, Qi, Q(i-1) between two lists of vertices not yet in the mesh, which join it.
  bool BridgeVertexChains(CtbCollection<CtbVertex*>& p, CtbCollection<CtbVertex*>& q);
  // The point at the fraction t of the chain's length (its total length given), as a new vertex not
  // in the mesh; null for t outside [0, 1] or a chain without length. remaining receives the fraction
  // of the edge holding the point that lies ahead of it.
  CtbVertex* PointOnEdgeChain(CtbCollection<CtbEdge*>& chain, double length, double t, double& remaining);
  // Both chains resampled at samples + 1 points of equal arc length, bridged.
  bool LoftEdgeChains(CtbCollection<CtbEdge*>& a, CtbCollection<CtbEdge*>& b, int samples);

  // Ready-made shapes (CtbTopoMeshCreatorPrimitives.cpp). A sweep within 1e-10 of a single-precision
  // full turn closes round; a shorter one leaves the cut open.
  bool MakeGrid(float spacing, int count, int plane);
  bool MakePlaneGrid(float size, int columns, int rows);
  bool MakeSphere(float radius, float sweep, int segments, int rings);
  bool MakeDisc(float radius, float sweep, int segments, int rings);
  bool MakeCylinder(float radius, float height, float sweep, int segments, int divisions, int capRings);
  bool MakeCone(float radius, float height, int segments, int divisions, int baseRings);
  bool MakeSubdividedCube(float size, int nx, int ny, int nz);
  bool MakeSlabWithEndPanels(float length, float height, float depth, int nx, int ny, int nz);
  // A closed box of sizes x, z and y (in that argument order), centred on the origin.
  bool MakeBox(float sizeX, float sizeZ, float sizeY);

  // Whole shells (CtbTopoMeshCreatorShells.cpp); false without a mesh or for refused input.
  // A closed prism swept from a copy of the face by the vector (the face itself stays).
  bool ExtrudeFace(CtbFace* face, const CtbVect3<double>& vector);
  // The mirror image of the source (which may be this mesh) in the plane through the point with the
  // normal (any non-zero length).
  bool MirrorMesh(CtbTopoMesh* source, const CtbVect3<double>& point, const CtbVect3<double>& normal);
  // The profile turned about the axis through the centre in copies steps over the sweep (0: a full
  // turn), the bands between copies cut into quads; the last copy is always joined to the first.
  bool Revolve(CtbCollection<CtbVect3<double>>& profile, const CtbVect3<double>& axis,
               const CtbVect3<double>& centre, int copies, double sweep);
  // A copy of each mesh of the list (null entries skipped).
  bool AppendMeshes(CtbCollection<CtbTopoMesh*>& meshes);

 private:
  // Builds and appends the face on a loop that has passed the checks; null (nothing appended) when
  // the edges do not close into a loop or one of them comes twice.
  CtbFace* AppendFace(CtbCollection<CtbEdge*>& loop);

  // The fans of a sphere's or disc's first ring and of a cap, and the box surfaces of the cube and the
  // slab; see their sources.
  bool FanFaces(CtbVertex* apex, CtbCollection<CtbEdge*>& chain, bool closed, bool checked);
  // Triangles from the hub to a ring of count vertices at radius rho and the height, at the angles
  // -q·sweep/m; the ring's edges go to `outer`, the closing edge first when the ring is closed.
  void HubFan(CtbVertex* hub, double rho, double height, int count, int m, float sweep, bool closed,
              CtbCollection<CtbEdge*>& outer);
  CtbVertex* RingOfVertices(double radius, double height, int axis, int segments, double sweep, bool closed,
                            CtbCollection<CtbEdge*>& edges, CtbCollection<CtbVertex*>& vertices);

  CtbTopoMesh* const mesh_;
};
