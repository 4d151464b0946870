#pragma once
// Questions about the connectivity of a half-edge mesh, and a few geometric tests on its faces.
//
// They only read the mesh; they move the cursors of the collections they are given or fill.
#include <vector>

#include "core/CtbCollection.h"
#include "geometry/CtbVect3.h"

class CtbEdge;
class CtbFace;
class CtbHalfEdge;
class CtbVertex;

// The half-edges of the face's loop from its first half-edge, following next once round; empty for a
// null face or one without half-edges.
std::vector<CtbHalfEdge*> LoopOf(const CtbFace* face);
// The distance between the edge's two ends.
double LengthOf(const CtbEdge* e);
// The vector scaled to length 1; the zero vector stays zero.
CtbVect3<double> Unit(const CtbVect3<double>& v);

// A vertex of both edges, tested (e first, f first), (e first, f second), (e second, f first),
// (e second, f second); null when none or when either is null.
CtbVertex* CommonVertexOfEdges(const CtbEdge* e, const CtbEdge* f);
// The first edge of a's loop that is also an edge of b.
CtbEdge* CommonEdgeOfFaces(const CtbFace* a, const CtbFace* b);
// The first face around a (rotation order) that is also a face at b.
CtbFace* CommonFaceOfVertices(CtbVertex* a, CtbVertex* b);
bool VerticesShareFace(CtbVertex* a, CtbVertex* b);
// A face of e (its primary side first) is a face of f.
bool EdgesShareFace(const CtbEdge* e, const CtbEdge* f);
bool FacesShareEdge(const CtbFace* a, const CtbFace* b);
bool EdgesShareVertex(const CtbEdge* e, const CtbEdge* f);
// Both faces without material, or a holds one of b's material ids.
bool FacesShareMaterial(const CtbFace* a, const CtbFace* b);
bool IsBoundaryVertex(CtbVertex* v);
bool IsBoundaryFace(const CtbFace* f);
bool IsInteriorFace(const CtbFace* f);

// The first edge in a's edge list (the edges of its half-edges, in list order) with b as one of its
// ends; null when none. With a equal to b, any edge at a.
CtbEdge* FindEdge(CtbVertex* a, CtbVertex* b);
// The same as FindCornerHalfEdge.
CtbHalfEdge* FindHalfEdgeToVertex(const CtbFace* f, const CtbVertex* v);
// The edges met turning round v from its recorded half-edge (h becomes the previous of h's twin) until
// the turn closes; meant for vertices surrounded by faces, it stops at an open side.
void CollectEdgesAroundVertex(const CtbVertex* v, CtbCollection<CtbEdge*>& out);
// The texture coordinate of f's corner at v; (0, 0, 0) when there is none.
CtbVect3<double> GetFaceCornerUV(const CtbFace* f, const CtbVertex* v);
// The face that every edge of the list already borders on one side, each having no face on the other
// side; null otherwise (and for fewer than two edges). A face over such a loop would be the other side
// of the face found, so face construction refuses it.
CtbFace* EdgeLoopFindBreak(CtbCollection<CtbEdge*>& edges);
// Null when a consecutive pair of corners (or the last and the first) has no edge; otherwise
// EdgeLoopFindBreak of those edges in corner order.
CtbFace* FindFaceOfVertexLoop(CtbCollection<CtbVertex*>& corners);

// Coplanar segments P0P1 and Q0Q1 cross strictly inside both (meet, ends included); out receives the
// point. Parallel segments never cross.
bool SegmentsCross(const CtbVect3<double>* p0, const CtbVect3<double>* p1, const CtbVect3<double>* q0,
                   const CtbVect3<double>* q1, CtbVect3<double>* out);
bool SegmentsMeet(const CtbVect3<double>* p0, const CtbVect3<double>* p1, const CtbVect3<double>* q0,
                  const CtbVect3<double>* q1, CtbVect3<double>* out);
// Whether the path from c to d on the surface passes the edge AB: d must lie on the other side of the
// plane through AB that stands up from the surface (along the vertices' normals); out receives the
// point of AB where the line CD meets that plane.
bool CrossEdgeOnSurface(CtbVertex* a, CtbVertex* b, const CtbVect3<double>* c, const CtbVect3<double>* d,
                        CtbVect3<double>* out);

// Whether the unit normal of every listed face lies within the cone of full opening angleDegrees
// around the face's unit normal; true for an empty list.
bool AllFacesWithinAngle(const CtbFace* face, CtbCollection<CtbFace*> faces, double angleDegrees);
// Keeps the faces of the region that are mostly surrounded by it: the region becomes the seed followed
// by each face of d edges of which at least d - 2 (d >= 5), 3 (d = 4) or 2 (d = 3) border a face of the
// region as it was. True when the region ends with fewer faces than it started with.
bool FilterRegionByNeighbours(CtbFace* seed, CtbCollection<CtbFace*>& region);
