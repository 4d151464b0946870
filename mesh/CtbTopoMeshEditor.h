#pragma once
// The toolbox of topological edits on one polygon mesh: extruding faces, welding vertices, edges and
// faces, merging faces and joining edges, reversing and appending whole meshes, splitting edges and
// faces, subdividing and triangulating.
//
// The editor holds nothing but the mesh it edits (not owned), so one is made around a single call.
// Every operator that reports a status returns 0 when done; otherwise the status names the first
// check that failed and the mesh is as it was: checks come before changes. Operators tag elements with
// visit marks while they work (an element is marked while its mark equals the mesh's visit stamp plus
// one; unmarking writes the stamp) and clear them before they return. New vertices, edges and faces go
// to the end of the mesh's lists, so a composite edit finds what a step just made as the last element.
//
// Where our operators depart from the plain sequence of steps, it is to keep the mesh sound: a null
// argument is refused with kMeshEditBadArrangement, a face is only built on free edge sides, records
// that leave the mesh are released at once, and texture coordinates made here always join the mesh's
// list (which owns them).
#include <vector>

#include "core/CtbCollection.h"
#include "geometry/CtbVect3.h"

class CtbEdge;
class CtbFace;
class CtbHalfEdge;
class CtbTopoMesh;
class CtbVertex;

// The operators' status codes; the values are fixed.
enum CtbMeshEditStatus : int {
  kMeshEditDone = 0,
  kMeshEditNoMesh = 1,
  kMeshEditOffsetInFacePlane = 2,
  kMeshEditFacesNotOpposed = 3,
  kMeshEditBadArrangement = 4,
  kMeshEditSameVertex = 5,
  kMeshEditShareFace = 6,
  kMeshEditAlreadyJoined = 7,
  kMeshEditOutlineTouchesItself = 8,
  kMeshEditCornerCountsDiffer = 9,
  kMeshEditNoBoundaryEdge = 10,
  kMeshEditBoundaryEdge = 11,
  kMeshEditNoCommonFace = 12,
  kMeshEditNotConnected = 13,
  kMeshEditNotContiguous = 14,
  kMeshEditMaterialsDiffer = 15,
  kMeshEditBadArgument = 16,
};

class CtbTopoMeshEditor {
 public:
  explicit CtbTopoMeshEditor(CtbTopoMesh* mesh) : mesh_(mesh) {}
  virtual ~CtbTopoMeshEditor() = default;
  CtbTopoMeshEditor(const CtbTopoMeshEditor&) = delete;
  CtbTopoMeshEditor& operator=(const CtbTopoMeshEditor&) = delete;

  CtbTopoMesh* Mesh() const { return mesh_; }

  // Element factories (they need a mesh). A new vertex joins the end of the mesh's vertex list at
  // once. A face over a closed loop of edges (each sharing a vertex with the next, the last with the
  // first) takes, on each edge, the half-edge pointing to the vertex shared with the next edge; it is
  // refused (null, nothing added) for fewer than three edges, a broken loop, an edge taken twice, a
  // side that already has a face, or a loop that runs round an existing face from its back.
  CtbVertex* MakeVertex(double x, double y, double z);
  CtbFace* MakeFaceFromEdges(CtbCollection<CtbEdge*>& loop);

  // Visit marks. Each returns its list; the list's cursor ends at its count.
  CtbCollection<CtbVertex*>& UnmarkVertices(CtbCollection<CtbVertex*>& list);
  CtbCollection<CtbEdge*>& UnmarkEdges(CtbCollection<CtbEdge*>& list);
  CtbCollection<CtbFace*>& UnmarkFaces(CtbCollection<CtbFace*>& list);
  // Every face of the list reachable from its first face across shared edges, through faces of the
  // list only. False for an empty list. The faces are left unmarked.
  bool FacesConnected(CtbCollection<CtbFace*>& faces);
  // Unmarks, depth first, every marked face reachable from the start across shared edges.
  void UnmarkConnectedFaces(CtbFace* start);

  // Extrusion. One face moved by the offset, closed by a four-sided face per edge; or a connected set
  // moved as one block, along the direction (null or zero: each vertex along the mean normal of the
  // selected faces around it) by the distance.
  int ExtrudeFace(CtbFace* face, const CtbVect3<double>& offset);
  int ExtrudeFaces(CtbCollection<CtbFace*>* faces, const CtbVect3<double>* direction, double distance);

  // Sweeps the faces along the path's points, segment by segment, each time after turning the caps
  // onto the bisector of the previous and the next direction. Flag A marks the caps as they move:
  // afterwards only the final caps carry it, and only when the first face given had it.
  int ExtrudeFacesAlongPath(CtbCollection<CtbFace*>& faces, CtbCollection<CtbVect3<double>>& path);

  // Welding. remove merges into keep, which moves to the position (null: stays); boundary edges that
  // come to join the same two vertices become one edge. Two open edges are welded end to start; two
  // facing faces are removed and their corners welded in pairs.
  int WeldVertices(CtbVertex* keep, CtbVertex* remove, const CtbVect3<double>* position);
  int WeldEdges(CtbEdge* first, CtbEdge* second);
  int WeldFaces(CtbFace* first, CtbFace* second);

  // Merging and joining.
  int MergeTwoFaces(CtbFace* first, CtbFace* second);
  int MergeFaces(CtbCollection<CtbFace*>* faces);
  int JoinEdges(CtbEdge* first, CtbEdge* second);

  // Whole-mesh rebuilds: every face turned inside out; a copy of another mesh added.
  int FlipAllFaces();
  int AppendMesh(CtbTopoMesh* source);

  // Edge splits. The new vertex of a split at t lies at t * first + (1 - t) * second (t outside [0, 1]
  // or not a number: 0.5); the split edge keeps the first vertex, the new edge runs on to the second.
  int SplitEdge(CtbEdge* edge, float t);
  bool SplitEdgeInto(CtbEdge* edge, float t, CtbCollection<CtbEdge*>& edges, CtbCollection<CtbVertex*>& vertices);
  // Threads existing vertices, in order from the edge's first vertex towards its second, into it.
  bool SplitEdgeAtVertices(CtbEdge* edge, CtbCollection<CtbVertex*>& at, CtbCollection<CtbEdge*>& edges,
                           CtbCollection<CtbVertex*>& vertices);

  // Face splits: a face cut along a new edge between two of its corners, or along a chain through new
  // vertices at the points; the face keeps the corners from p to q, a new face takes those from q to p.
  int ConnectVertices(CtbVertex* p, CtbVertex* q);
  int ConnectVerticesThrough(CtbVertex* p, CtbVertex* q, CtbCollection<CtbVect3<double>>& points);
  bool SplitFace(CtbFace* face, CtbVertex* p, CtbVertex* q, CtbCollection<CtbFace*>& faces,
                 CtbCollection<CtbEdge*>& edges);
  bool SplitFaceThroughPoints(CtbFace* face, CtbVertex* p, CtbVertex* q, CtbCollection<CtbVect3<double>> points,
                              CtbCollection<CtbFace*>& faces, CtbCollection<CtbEdge*>& edges,
                              CtbCollection<CtbVertex*>& vertices);

  // Chains and chamfers. A chain of contiguous edges between the same two faces becomes one edge; each
  // listed vertex is cut off at t times the length of every edge at it, the cut-off pieces merged into
  // one face.
  int JoinEdgeChain(CtbCollection<CtbEdge*>& chain);
  int ChamferVertices(CtbCollection<CtbVertex*> vertices, double t);

  // Loops of vertices, in order round each loop. The faces the loops cap are removed; a bridge fills
  // the space between the loops with a band of faces, a weld merges them vertex to vertex (mode 0 at
  // the midpoints, 1 at the first loop's positions, 2 at the second's; unequal loops: see the source).
  int BridgeLoops(CtbCollection<CtbVertex*>& first, CtbCollection<CtbVertex*>& second);
  int BridgeFaces(CtbFace* first, CtbFace* second);
  int WeldLoops(CtbCollection<CtbVertex*>& first, CtbCollection<CtbVertex*>& second, int mode);
  int WeldLoopsAtMidpoints(CtbCollection<CtbVertex*>& first, CtbCollection<CtbVertex*>& second);
  int WeldLoopsAtFirst(CtbCollection<CtbVertex*>& first, CtbCollection<CtbVertex*>& second);
  int WeldLoopsAtSecond(CtbCollection<CtbVertex*>& first, CtbCollection<CtbVertex*>& second);

  // Removes an interior edge of a quad grid with its two end vertices, leaving a six-sided hole whose
  // new corners lie a tenth of the way along the edges that leave the ends sideways.
  int CutSlotAroundEdge(CtbEdge* edge);

  // Cuts. A chain of interior edges (boundary to boundary, or a closed loop) is opened into a slit
  // about twice the fraction of its shortest spoke wide; a connected set of faces is cut free of the
  // rest along its border.
  int CutAlongEdges(CtbCollection<CtbEdge*>& edges, double fraction);
  int CutAroundFaces(CtbCollection<CtbFace*>& faces);

  // Imprinting: the polygon (the list is rewritten with its crossings of the face's outline) becomes
  // a face of its own inside the face, joined to the outline by two bridges; the extruding form then
  // extrudes it along its normal by the height.
  int ImprintPolygonInFace(CtbCollection<CtbVect3<double>>& points, CtbFace* face);
  int ExtrudePolygonInFace(CtbCollection<CtbVect3<double>>& points, CtbFace* face, double height);
  // Across several faces: each point lies inside one of them (the imprint takes the first listing
  // of a face, the extrusion counts every listing, so a face listed twice refuses it).
  int ImprintPolygon(CtbCollection<CtbVect3<double>>& points, CtbCollection<CtbFace*>& faces);
  int ExtrudePolygon(CtbCollection<CtbVect3<double>>& points, CtbCollection<CtbFace*>& faces, double height);

  // Edge bevel with 0 < t < 1 the share of the largest width the neighbourhood allows; each level
  // bevels the previous level's new edges again with a smaller width. Afterwards flag A marks the last
  // level's new edges.
  int BevelEdges(CtbCollection<CtbEdge*> edges, double t, int levels);
  int BevelEdgesLevel(CtbCollection<CtbEdge*> edges, int remaining, int total, double t);
  int BevelFaceEdges(CtbCollection<CtbFace*> faces, double t);

  // Subdivision (the flagged faces, or all) and triangulation.
  int SubdivideFaces(bool flaggedOnly);
  bool SplitFaceAtCentre(CtbFace* face);
  bool TriangulateFace(CtbFace* face, CtbCollection<CtbFace*>& faces, CtbCollection<CtbEdge*>& edges);
  bool TriangulateFaceAround(CtbFace* face, CtbVertex* centre, CtbCollection<CtbFace*>& faces,
                             CtbCollection<CtbEdge*>& edges);

 protected:
  template <class T>
  bool IsMarked(const T* element) const;
  template <class T>
  void Mark(T* element) const;
  template <class T>
  void Unmark(T* element) const;

  CtbTopoMesh* const mesh_;

 private:
  // A new vertex on e at distance p from its end v (the last vertex of the mesh afterwards).
  CtbVertex* SplitEdgeAtDistance(CtbEdge* e, const CtbVertex* v, double p);
  // A chain of edges that the joins one pair at a time would take in whole, joined into one edge at
  // once with the result the joins give; false, with nothing changed, for any other chain.
  bool JoinChainAtOnce(const std::vector<CtbEdge*>& chain);
  // The two halves of a cut: a chain of one edge, and one side of a longer chain.
  void CutSingleEdge(const std::vector<CtbHalfEdge*>& walk, double offset, std::vector<CtbVertex*>& doomed);
  void CutSide(const std::vector<CtbHalfEdge*>& walk, double offset, int limit, std::vector<CtbVertex*>& doomed);
  // The imprint itself; the polygon's face, when it could be told, goes to *polygon.
  int ImprintInFace(CtbCollection<CtbVect3<double>>& points, CtbFace* face, CtbFace** polygon);
  int ImprintAcross(CtbCollection<CtbVect3<double>>& points, CtbCollection<CtbFace*>& faces, bool extrude,
                    double height);
  // Bevel steps: the cut of one face along one side of the selection, and a face's inset.
  void BuildOffsetPath(CtbFace* face, CtbVertex* enter, CtbHalfEdge* h, const std::vector<CtbHalfEdge*>& run,
                       CtbHalfEdge* leave, double w);
  void InsetFace(CtbFace* face, double w);
  // The edge joining a and b, or a new one from a to b added to the mesh.
  CtbEdge* EdgeOrNew(CtbVertex* a, CtbVertex* b);
  // Takes the face out (it is released), with the edges it leaves without any face; vertices stay.
  bool RemoveFaceAndLooseEdges(CtbFace* face);
  // Flag A of a face of the mesh, with its edges and corners; nothing for a face not in the mesh.
  void SetFaceFlag(CtbFace* face, unsigned char value);
  // The unit normals of the faces a run of merges has met, each taken once while its face lives.
  struct FaceNormals;
  // MergeTwoFaces reading and keeping the faces' normals in the given table.
  int MergeTwoFacesWith(CtbFace* first, CtbFace* second, FaceNormals& normals);
  // A set of faces (marked, each listed once, in working order) that the pair-by-pair merges would
  // take into one face, merged at once with the result those merges give; false, with nothing
  // changed, for any other set.
  bool MergeFacesAtOnce(const std::vector<CtbFace*>& working);

};
