#pragma once
// The polygon-mesh entity of the scene graph: a group node that owns one half-edge mesh in the node's
// own coordinates, together with the drawers that hold that mesh as OpenGL vertex arrays.
//
// Project files keep a mesh as a "MESH" element: lists of vertices "V", texture coordinates "TC",
// faces "F" (1-based vertex, normal and texture-coordinate numbers per corner), normals "N", sharp
// edges "SE" and material groups "MG". BuildFromMarkup reads one and WriteToMarkup writes one; a face
// whose numbers lie outside their lists is dropped on reading, never used to index. A mesh read and
// written again gives the same lists: its vertices keep the element's order and each face is written
// from the corner it was read from.
//
// Smooth corner normals are not stored as such: on reading, an edge between two faces whose corner
// normal numbers differ at one of its ends becomes a sharp edge, and on writing each corner's smooth
// normal (which stops at sharp edges) is numbered, equal normals to three decimals sharing one "N".
//
// Every edit marks the node changed: the drawers are emptied (the flag-A drawer is refilled with the
// selected faces at once) and the change is reported once through TakeChanged.
#include <functional>

#include "core/CtbCollection.h"
#include "mesh/CtbTopoMesh.h"
#include "scene/CglFaceDrawer.h"
#include "scene/CglLineDrawer.h"
#include "scene/CglSubDrawers.h"
#include "scene/CsgGroup.h"

class CtbEdge;
class CtbFace;
class CtbString;
class CtbVertex;
class CtbmlMesh;

class CsgMesh : public CsgGroup {
 public:
  // What WriteToMarkup writes: the element to fill, the material id given to faces without one (none
  // when not above 0), and whether to write normals and material groups.
  struct MarkupRecord {
    CtbmlMesh* element = nullptr;
    int defaultMaterialId = 0;
    bool writeNormals = false;
    bool writeMaterialGroups = false;
  };

  CsgMesh();
  // The union of the nodes' meshes, in world coordinates; the nodes end as they began.
  explicit CsgMesh(const CtbCollection<CsgMesh*>& nodes);
  ~CsgMesh() override;

  // The node part (as CsgTransformed's assignment), a copy of the other's mesh, and the cache,
  // auxiliary and dirty flags.
  void CopyFrom(const CsgMesh& other);
  CtbEntity* Clone() const override;
  // Frees every element of the mesh.
  void Clear();
  // Drops the cached arrays of the smooth, line and selection drawers, then marks the node changed.
  void Changed(int what) override;
  void MarkChanged();
  // The changed flag, cleared by the call.
  bool TakeChanged();
  void SetKeepCache(bool keep);
  bool GetKeepCache() const { return keepCache_; }
  bool IsGeometryDirty() const { return geometryDirty_; }

  // Reads the mesh element (material ids of its groups offset by materialIdBase); false only for a
  // null element. The node's mesh is added to, not replaced.
  bool BuildFromMarkup(const CtbmlMesh* element, int materialIdBase);
  // Writes the mesh into the (empty) element; false for a null element or when a child cannot be
  // made (the children made so far stay).
  bool WriteToMarkup(const MarkupRecord& record);
  // Appends the faces that carry the material id; the collection's new count.
  int CollectFacesWithMaterial(int materialId, CtbCollection<CtbFace*>& faces);

  bool HasGeometry() const override;
  // The box of the mesh's vertices (the cleared box for a mesh without vertices), extended by the
  // children's box when asked.
  CtbBoundingBox GetBoundingBox(bool includeChildren) override;
  // Adds to the target a closed box mesh of this node's box (children included).
  virtual void CopyGeometryTo(CtbTopoMesh& target);
  double GetSurfaceArea() const;
  // The face normal divided twice by the node's scale on each axis, then normalised: the normal the
  // face has in the parent's space; false for a null face.
  bool GetFaceNormalScaled(const CtbFace* face, CtbVect3<double>& out) const;
  // The same for the normalised sum of the selected faces' normals; answers the number of faces.
  int GetSelectionNormalScaled(CtbVect3<double>& out) const;
  // Input faces with a neighbour outside the input.
  void CollectBorderFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbFace*>& out);
  // Faces outside the input next to one of its faces, once each.
  void CollectRingFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbFace*>& out);
  // The distinct material ids of the faces in face order, 0 standing for faces without one.
  void RebuildMaterialIds();
  bool HasMaterialId(int id);
  CtbCollection<int>& GetMaterialIds() { return materialIds_; }
  CtbTopoMesh& GetTopoMesh() { return mesh_; }
  const CtbTopoMesh& GetTopoMesh() const { return mesh_; }

  // Element access (null for -1 or out of range).
  CtbVertex* GetVertex(int index) { return mesh_.GetVertex(index); }
  CtbEdge* GetEdge(int index) { return mesh_.GetEdge(index); }
  CtbFace* GetFace(int index) { return mesh_.GetFace(index); }
  int IndexOfVertex(CtbVertex* v) { return mesh_.IndexOfVertex(v); }
  int IndexOfEdge(CtbEdge* e) { return mesh_.IndexOfEdge(e); }
  int IndexOfFace(CtbFace* f) { return mesh_.IndexOfFace(f); }
  int GetVertexCount() const { return mesh_.GetVertexCount(); }
  int GetEdgeCount() const { return mesh_.GetEdgeCount(); }
  int GetFaceCount() const { return mesh_.GetFaceCount(); }
  CtbCollection<CtbVertex*>& GetVertices() { return mesh_.Vertices(); }
  CtbCollection<CtbEdge*>& GetEdges() { return mesh_.Edges(); }
  CtbCollection<CtbFace*>& GetFaces() { return mesh_.Faces(); }
  // A face on the vertex loop, or null when the mesh refuses it.
  CtbFace* MakeFace(CtbCollection<CtbVertex*>& loop);
  // Every visit mark and stamp back to 0.
  void ResetIndices() { mesh_.ResetMarks(); }
  // Delete the element with the faces that use it, and whatever they leave without a face (the
  // visit stamp is advanced first); false for null, out of range or an element already going.
  bool DeleteVertex(CtbVertex* vertex);
  bool DeleteEdge(CtbEdge* edge);
  bool DeleteFace(CtbFace* face);
  bool DeleteVertex(int index) { return DeleteVertex(mesh_.GetVertex(index)); }
  bool DeleteEdge(int index) { return DeleteEdge(mesh_.GetEdge(index)); }
  bool DeleteFace(int index) { return DeleteFace(mesh_.GetFace(index)); }

  // Editing (CsgMeshEditing.cpp): one mesh-editor operation each, on copies of the collections given;
  // the node is marked changed afterwards. The editor's status is not passed on.
  void SplitEdge(CtbEdge* edge, float t);
  void ConnectVertices(CtbVertex* a, CtbVertex* b);
  void ConnectVerticesThrough(CtbVertex* a, CtbVertex* b, const CtbCollection<CtbVect3<double>>& points);
  void SplitFace(CtbFace* face, CtbVertex* a, CtbVertex* b);
  void SplitFaceThroughPoints(CtbFace* face, CtbVertex* a, CtbVertex* b, const CtbCollection<CtbVect3<double>>& points);
  void SubdivideFaces(bool flaggedOnly);
  void ChamferVertices(const CtbCollection<CtbVertex*>& vertices, double t);
  // The edges bevelled at the fraction t of the faces beside them, over levels steps.
  void BevelEdges(const CtbCollection<CtbEdge*>& edges, double t, int levels);
  // The polygon of points imprinted into the faces it runs over (a face of its own inside one face,
  // cuts along it across several).
  void ImprintPolygon(const CtbCollection<CtbFace*>& faces, const CtbCollection<CtbVect3<double>>& points);
  // The face moved along its unit normal by the distance.
  void ExtrudeFace(CtbFace* face, double distance);
  // The faces moved as one block along their normals; faces that share no edge each on their own.
  void ExtrudeFaces(const CtbCollection<CtbFace*>& faces, double distance);
  // The faces swept along the path of points.
  void ExtrudeFacesAlongPath(const CtbCollection<CtbFace*>& faces, const CtbCollection<CtbVect3<double>>& path);
  void JoinEdgeChain(const CtbCollection<CtbEdge*>& chain);
  void MergeFaces(const CtbCollection<CtbFace*>& faces);
  // The two vertices welded at their midpoint.
  void WeldVertices(CtbVertex* a, CtbVertex* b);
  void FlipAllFaces();
  // Every edge sharp where its faces meet at the threshold (degrees) or more, smooth below.
  void UpdateSharpEdges(double thresholdDegrees);

  // Building from other meshes. AddMeshes appends the nodes' geometry as it lies in this node's
  // coordinates (the nodes end as they began); CopyMeshFrom appends the other node's mesh as it stands
  // and takes its transform and parent.
  void AddMeshes(const CtbCollection<CsgMesh*>& nodes);
  void CopyMeshFrom(CsgMesh& other);
  // The face replaced by triangles from the tesselator, keeping its materials, first flag and
  // texture coordinates; false (the face stays) when it cannot be cut.
  bool TriangulateFace(CtbFace* face);
  // The triangles of a Wavefront OBJ file; false when the file cannot be opened.
  bool ImportObj(const CtbString& path);

  // Lists of the elements the given or selected elements touch, each once, in the mesh's order.
  void CollectVerticesOfFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbVertex*>& out);
  void CollectEdgesOfFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbEdge*>& out);
  void CollectVerticesOfEdges(const CtbCollection<CtbEdge*>& edges, CtbCollection<CtbVertex*>& out);
  void CollectVerticesOfSelectedFaces(CtbCollection<CtbVertex*>& out);
  void CollectVerticesOfSelectedEdges(CtbCollection<CtbVertex*>& out);
  void CollectVertexIndicesOfSelectedFaces(CtbCollection<int>& out);
  void CollectVertexIndicesOfSelectedEdges(CtbCollection<int>& out);
  // The normalised sum of the normals beside the selected edges or around the selected vertices (in
  // the node's coordinates); the number of normals summed.
  int GetSelectedEdgesNormal(CtbVect3<double>& out);
  int GetSelectedVerticesNormal(CtbVect3<double>& out);
  // Faces around the seed whose normals stay within the tolerance of the seed's, smoothed.
  void GrowFacesFromFace(CtbFace* seed, double tolerance, CtbCollection<CtbFace*>& out);
  // Faces around the seed within a disc holding percent of the mesh's area (and, for a non-zero angle,
  // within that cone of the seed's normal).
  void CollectRegionFaces(CtbFace* seed, int percent, double angleDegrees, CtbCollection<CtbFace*>& out);

  // Flags: the first flag byte of vertices, edges and faces is the mesh's selection, the second a
  // further marking. Indices out of range change nothing. Flagging an edge flags its two ends;
  // flagging a face flags its edges and corners. Clearing an edge or a face clears its ends or
  // corners (and a face its edges) except where another flagged edge (or the face across) keeps them.
  void SetVertexFlagA(int index, bool value);
  void SetVertexFlagB(int index, bool value);
  void SetEdgeFlagA(int index, bool value);
  void SetEdgeFlagB(int index, bool value);
  void ToggleVertexFlagA(int index);
  void ToggleEdgeFlagA(int index);
  void ToggleFaceFlagA(int index);
  // Keep the flag drawers in step without marking the node changed.
  void SetFaceFlagA(int index, bool value);
  void SetFaceFlagB(int index, bool value);
  void ClearFlagsA();
  bool HasSelectedVertices() const;
  bool HasSelectedEdges() const;
  bool HasSelectedFaces() const;
  void CollectSelectedVertices(CtbCollection<CtbVertex*>& out) const;
  void CollectSelectedVertexIndices(CtbCollection<int>& out) const;
  void CollectSelectedEdges(CtbCollection<CtbEdge*>& out) const;
  void CollectSelectedFaces(CtbCollection<CtbFace*>& out) const;

  bool GetAuxiliaryFlag() const { return meshAuxiliaryFlag_; }
  void SetAuxiliaryFlag(bool value) { meshAuxiliaryFlag_ = value; }

  // The drawers, for the drawing pass.
  CglSmoothDrawer& GetSmoothDrawer() { return smoothDrawer_; }
  CglSmoothDrawer& GetDefaultMaterialDrawer() { return defaultMaterialDrawer_; }
  CglFaceDrawer& GetFlagAFaceDrawer() { return flagAFaceDrawer_; }
  CglFaceDrawer& GetFlagBFaceDrawer() { return flagBFaceDrawer_; }
  CglLineDrawer& GetLineDrawer() { return lineDrawer_; }
  CglSelectBuffer& GetSelectBuffer() { return selectBuffer_; }
  CglMaterialSubDrawer& GetMaterialSubDrawer() { return materialSubDrawer_; }
  CglDefaultSubDrawer& GetDefaultSubDrawer() { return defaultSubDrawer_; }

  // Drawing and picking (CsgMeshDraw.cpp). The context's pass number is the component mode: 1 vertices,
  // 2 edges, 3 faces, 4 and 5 the node. Pick modes: 0, 3 and 4 faces, 5 edges, 6 vertices, 7 the
  // pivot. Window points and rectangles are in pixels with y up. A point pick writes the element's
  // index to the int `extra` points to; a rectangle pick appends the indices to the CtbCollection<int>
  // `extra` points to. "Visible only" keeps to the elements marked as facing the eye.
  void Draw(CsgDrawContext& context, CsgMaterial* material) override;
  bool PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned* mode, void* extra) override;
  bool PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>* hit, const unsigned* mode,
                   void* extra) override;
  void DrawFaces(CsgDrawContext& context, CsgMaterial* material, bool ownDrawers, bool retried);
  void DrawEdgesCached(CsgDrawContext& context);
  void DrawEdges(CsgDrawContext& context, bool visibleOnly, CsgMaterial* material, bool styled);
  void DrawEdgesWithFlagA(int key, bool visibleOnly, bool styled);
  void DrawEdgesWithFlagB(int key, bool visibleOnly, bool styled);
  void DrawVertices(bool visibleOnly);
  void DrawVerticesWithFlagA(int key, bool visibleOnly);
  void DrawVerticesWithFlagB(int key, bool visibleOnly);
  void DrawFlagAFaces();
  void DrawFlagBFaces();
  void PickFaces(CsgDrawContext& context, bool visibleOnly);
  void PickEdges(CsgDrawContext& context, bool visibleOnly);
  void PickVertices(CsgDrawContext& context, bool visibleOnly);
  void MarkFrontFaces(CsgDrawContext& context);
  void UnmarkFrontFaces(CsgDrawContext& context);
  static bool FacesEye(const CtbFace* face, const CtbVect3<double>& eye);
  bool CanReuseDrawers(const CsgDrawContext& context) const;
  void DrawFaceNormals(CsgDrawContext& context);
  void DrawFlat();

 protected:
  // One GL_SELECT pass through the context's camera over the region, drawing what the callback draws
  // (its argument: visible only); answers the hit count.
  int RunPickPass(const CtbRect& region, CsgDrawContext& context, const std::function<void(bool)>& drawElements);
  // The world point a point pick of the element found: the vertex, the edge line's point nearest to the
  // eye ray, or where the eye ray meets the face's plane.
  CtbVect3<double> PickedPoint(const CtbPoint& point, CsgDrawContext& context, unsigned mode, int name);
  void DrawSelectionPass(CsgDrawContext& context);
  void DrawPickElements(CsgDrawContext& context, unsigned mode, bool visibleOnly);
  void DrawEdgeSet(bool visibleOnly, bool styled, const std::function<bool(const CtbEdge*)>& accept);
  void DrawVertexSet(bool visibleOnly, const std::function<bool(const CtbVertex*)>& accept);

 private:
  void RebuildFlagADrawer();
  // Appends the nodes' meshes, each moved for the time of the copy from its node's coordinates to the
  // world's (and on into this node's when intoLocal).
  void MergeNodes(const CtbCollection<CsgMesh*>& nodes, bool intoLocal);
  // Transforms a normal into the parent's space by the node's scale alone, then normalises it.
  CtbVect3<double> ScaleNormal(const CtbVect3<double>& n) const;

  CtbTopoMesh mesh_;
  bool keepCache_ = false;
  bool geometryDirty_ = true;
  bool changedSinceQuery_ = false;
  bool meshAuxiliaryFlag_ = true;
  CtbCollection<int> materialIds_;
  CglSmoothDrawer smoothDrawer_;
  CglSmoothDrawer defaultMaterialDrawer_;
  CglFaceDrawer flagAFaceDrawer_;
  CglFaceDrawer flagBFaceDrawer_;
  CglLineDrawer lineDrawer_;
  CglSelectBuffer selectBuffer_;
  CglMaterialSubDrawer materialSubDrawer_;
  CglDefaultSubDrawer defaultSubDrawer_;
};
