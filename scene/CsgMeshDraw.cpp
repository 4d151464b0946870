// Drawing and picking of the mesh node: faces through the cached drawers, edges and vertices one by
// one (optionally only those turned towards the eye), and picks through the OpenGL selection buffer.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/CtbRect.h"
#include "geometry/CtbTesselator.h"
#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbVertex.h"
#include "scene/CglFaceDrawer.h"
#include "scene/CsgCamera.h"
#include "scene/CsgDrawContext.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgMesh.h"

namespace {

// Stands in the mark field of faces, edges and vertices between MarkFrontFaces and
// UnmarkFrontFaces. The mesh's visit stamps use the same field, so this value must differ from any
// stamp in use.
constexpr int32_t kFrontMark = -3;
constexpr unsigned kPivotPickMode = 7;
// Most hits a rectangle pick reads back; hits beyond it are not passed on to the caller's list.
constexpr int kRectPickCapacity = 51200;

void SendColor(const CtbColor& c) { glColor3ub(c.red, c.green, c.blue); }

// The darker shade for flag B elements; integer division rounds down, so 255 becomes 127.
CtbColor HalfOf(const CtbColor& c) {
  return CtbColor(static_cast<uint8_t>(c.red / 2), static_cast<uint8_t>(c.green / 2), static_cast<uint8_t>(c.blue / 2));
}

void Vertex(const CtbVertex* v) { glVertex3d(v->x, v->y, v->z); }

// Whether q, projected with the triangle onto the coordinate plane its normal is closest to, lies
// strictly inside it.
bool TriangleHolds(const CtbVect3<double> p[3], const CtbVect3<double>& q) {
  // Only the direction of the normal matters here, so it is not normalised. Dropping its largest
  // axis keeps the projected triangle from collapsing to a line; for a normal of (0, 0, 5) z is
  // dropped and i, j are x and y.
  const CtbVect3<double> normal = (p[1] - p[0]).Cross(p[2] - p[0]);
  const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  const int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
  const int i = drop == 0 ? 1 : 0, j = drop == 2 ? 1 : 2;
  double sign = 0;
  for (int k = 0; k < 3; ++k) {
    const CtbVect3<double>& a = p[k];
    const CtbVect3<double>& b = p[(k + 1) % 3];
    // Twice the signed area of a, b and q. For the triangle (0,0), (4,0), (0,4) and q = (1,1) the
    // three values are 4, 8 and 4, so q is inside; for q = (4,4) the second is -16 against a first
    // of 16, so it is outside.
    const double side = (b[i] - a[i]) * (q[j] - a[j]) - (b[j] - a[j]) * (q[i] - a[i]);
    // A point exactly on an edge line counts as outside, so a point on the diagonal shared by two
    // triangles is held by neither.
    if (side == 0) return false;
    // The first side fixes the expected sign, which makes the test work for either winding.
    if (sign == 0) sign = side;
    if ((side > 0) != (sign > 0)) return false;
  }
  return true;
}

// A node counts as selected when it or any node above it is selected; a null node is not selected.
bool IsSelectedInHierarchy(const CsgTransformed* node) {
  for (const CsgTransformed* n = node; n != nullptr; n = n->GetParent()) {
    if (n->IsSelected()) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Drawing

void CsgMesh::Draw(CsgDrawContext& context, CsgMaterial* material) {
  // Covers the culling switch and the polygon offset set below, so both are back to the caller's
  // values after the pop.
  glPushAttrib(GL_POLYGON_BIT);
  if (context.GetFrontFacesOnly()) {
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_CULL_FACE);
  }
  // The depth offset depends on the world distance between the eye and the node's rotate pivot. It
  // acts on filled polygons only, so edges and points drawn as lines and points keep their true
  // depth. Without a camera the offset state is left as it was.
  if (CsgCamera* camera = context.GetCamera()) {
    const CtbVect3<double> eye = camera->LocalToWorldPoint(CtbVect3<double>(0, 0, 0));
    const CtbVect3<double> pivot = LocalToWorldPoint(transform_.GetRotatePivot());
    const CtbVect3<double> d = eye - pivot;
    const double f = context.GetVendorDepthFactor(std::sqrt(d.Dot(d)));
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(static_cast<GLfloat>(f), static_cast<GLfloat>(f));
  }

  if (material == nullptr) {
    DrawFaces(context, nullptr, true, false);
  } else if (dynamic_cast<CsgSelectionMaterial*>(material) != nullptr) {
    DrawSelectionPass(context);
  } else {
    // A render mode other than 0 draws faces for every remaining material, a wireframe one through
    // the node's own drawers. In mode 0 only a wireframe material draws, and only when front faces
    // alone are wanted; any other material draws nothing.
    const bool wireframe = dynamic_cast<CsgWireframeMaterial*>(material) != nullptr;
    if (!wireframe || context.GetRenderMode() != 0) {
      if (context.GetRenderMode() != 0) DrawFaces(context, material, wireframe, false);
    } else if (context.GetFrontFacesOnly()) {
      DrawFaces(context, nullptr, true, false);
    }
  }
  glPopAttrib();
}

// Draws the edges and the flagged elements over the faces, by pass number. The attribute push
// covers the depth state alone: colours, line widths, point sizes and the stipple pattern set here
// carry on to whatever is drawn next.
void CsgMesh::DrawSelectionPass(CsgDrawContext& context) {
  glPushAttrib(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  const bool styled = context.GetDisplayFlag(9);
  // Dashes of four pixels on and four off. This sets the pattern only; DrawEdgeSet switches
  // stippling on for the edges that need it.
  if (styled) glLineStipple(1, 0x0F0F);
  const bool selected = IsSelectedInHierarchy(this);
  const int pass = context.GetPassNumber();
  const CtbColor selection = CsgDrawContext::GetSelectionColor();
  const auto drawEdges = [&] {
    if (styled) {
      DrawEdges(context, false, nullptr, true);
    } else {
      DrawEdgesCached(context);
    }
  };
  if (context.GetRenderMode() == 0) {
    // The whole wire takes the selection colour only in pass 4; in the component passes it stays
    // in the plain colour so that the selected elements stand out from it.
    SendColor(selected && pass == 4 ? selection : CsgDrawContext::GetColor5());
    drawEdges();
  }
  if (context.GetDisplayFlagB()) {
    const bool visibleOnly = context.GetFrontFacesOnly();
    // The marks must be set before any draw that asks for visible elements only, and taken off
    // again after the switch, because each such draw tests them.
    if (visibleOnly) MarkFrontFaces(context);
    // Mode 0 has drawn its edges above, so this never draws them a second time.
    if (selected && context.GetRenderMode() != 0) drawEdges();
    switch (pass) {
      case 1:
        if (selected) {
          glPointSize(CsgDrawContext::GetNormalPointSize());
          SendColor(CsgDrawContext::GetColor1());
          DrawVerticesWithFlagA(0, visibleOnly);
          glPointSize(CsgDrawContext::GetLargePointSize());
          SendColor(selection);
          DrawVerticesWithFlagA(1, visibleOnly);
          SendColor(HalfOf(selection));
          DrawVerticesWithFlagB(1, visibleOnly);
        }
        break;
      case 2:
        // The one case neither edge draw above covers: an unselected node in a mode other than 0.
        // With it, pass 2 shows the edges in every mode.
        if (!selected && context.GetRenderMode() != 0) {
          SendColor(CsgDrawContext::GetColor5());
          DrawEdgesCached(context);
        }
        SendColor(selection);
        glLineWidth(1.5f * CsgDrawContext::GetWideLineWidth());
        DrawEdgesWithFlagA(1, visibleOnly, styled);
        // Flagging an edge flags its two ends, so this puts dots on the ends of the selected
        // edges.
        glPointSize(2 * CsgDrawContext::GetNormalPointSize());
        DrawVerticesWithFlagA(1, visibleOnly);
        SendColor(HalfOf(selection));
        DrawEdgesWithFlagB(1, visibleOnly, styled);
        break;
      case 3: {
        glLineWidth(CsgDrawContext::GetWideLineWidth());
        // About 39 percent opacity over shaded faces and 78 percent in mode 0. Blending is not
        // switched on here, so the alpha shows only where the caller has enabled it.
        const uint8_t alpha = context.GetRenderMode() != 0 ? 100 : 200;
        glColor4ub(selection.red, selection.green, selection.blue, alpha);
        DrawFlagAFaces();
        DrawEdgesWithFlagA(1, visibleOnly, styled);
        const CtbColor half = HalfOf(selection);
        glColor4ub(half.red, half.green, half.blue, alpha);
        DrawFlagBFaces();
        DrawEdgesWithFlagB(1, visibleOnly, styled);
        break;
      }
      case 5:
        // The qualified call goes past virtual dispatch, which would lead back into this class's
        // Draw.
        CsgTransformed::Draw(context, nullptr);
        if (IsHighlighted()) {
          glLineWidth(CsgDrawContext::GetDefaultLineWidth());
          DrawEdges(context, visibleOnly, nullptr, styled);
        }
        break;
      default:
        break;
    }
    if (visibleOnly) UnmarkFrontFaces(context);
  }
  glPopAttrib();
}

// Cached arrays may be used only while the geometry is unchanged, and then only if the context
// allows it or the node was told to keep its cache. Callers test the drawer's own validity
// separately.
bool CsgMesh::CanReuseDrawers(const CsgDrawContext& context) const {
  return !geometryDirty_ && (context.AllowsCachedArrays() || keepCache_);
}

// Reuses a cached drawer where CanReuseDrawers permits, otherwise builds one and draws it. The
// default material has its own drawer and never shares the smooth one; a null material counts as
// not default and uses the node's own drawers.
void CsgMesh::DrawFaces(CsgDrawContext& context, CsgMaterial* material, bool ownDrawers, bool retried) {
  const bool isDefault = dynamic_cast<CsgDefaultMaterial*>(material) != nullptr;
  CtbTopoMesh* mesh = &mesh_;
  if (smoothDrawer_.IsValid() && CanReuseDrawers(context) && !isDefault) {
    if (ownDrawers || material == nullptr) {
      if (!smoothDrawer_.Flush()) {
        smoothDrawer_.Reset();
        lineDrawer_.Reset();
        // After the reset the second call is meant to reach the building branch; the retried flag
        // stops it from recursing again should the flush fail once more.
        if (!retried) DrawFaces(context, material, ownDrawers, true);
      }
    } else if (!material->GetDrawer().Flush()) {
      material->GetDrawer().Reset();
      if (!retried) DrawFaces(context, material, ownDrawers, true);
    }
  } else if (defaultMaterialDrawer_.IsValid() && CanReuseDrawers(context) && isDefault) {
    defaultMaterialDrawer_.Flush();
  } else if (ownDrawers || material == nullptr) {
    // The line and smooth drawers are renewed together because one geometryDirty_ flag speaks for
    // both: stale line arrays left in place would pass CanReuseDrawers once the flag is cleared
    // below.
    smoothDrawer_.Reset();
    lineDrawer_.Reset();
    smoothDrawer_.Build(mesh, nullptr);
    lineDrawer_.Build(mesh, nullptr);
    smoothDrawer_.Flush();
  } else if (!isDefault) {
    CglSmoothDrawer& drawer = material->GetDrawer();
    if (!drawer.IsValid()) {
      drawer.Reset();
      // The sub-drawer is a member used for one material after another, so it must be given this
      // material before Build receives it.
      materialSubDrawer_.SetMaterial(material);
      if (drawer.Build(mesh, &materialSubDrawer_)) drawer.Flush();
    } else {
      // Nothing is rebuilt on this path, and the return leaves geometryDirty_ as it was.
      drawer.Flush();
      return;
    }
  } else {
    defaultMaterialDrawer_.Reset();
    if (defaultMaterialDrawer_.Build(mesh, &defaultSubDrawer_)) defaultMaterialDrawer_.Flush();
  }
  geometryDirty_ = false;
}

void CsgMesh::DrawEdgesCached(CsgDrawContext& context) {
  if (lineDrawer_.IsValid() && CanReuseDrawers(context)) {
    if (!lineDrawer_.Flush()) {
      lineDrawer_.Reset();
      smoothDrawer_.Reset();
      // Relies on Reset leaving the line drawer invalid: the second call then takes the building
      // branch, which ignores the flush result and does not recurse.
      DrawEdgesCached(context);
      return;
    }
  } else {
    lineDrawer_.Reset();
    smoothDrawer_.Reset();
    smoothDrawer_.Build(&mesh_, nullptr);
    lineDrawer_.Build(&mesh_, nullptr);
    lineDrawer_.Flush();
  }
  geometryDirty_ = false;
}

// Draws the accepted edges. Plain edges share one glBegin/glEnd pair; styled ones need a pair
// each, since line width and stippling cannot change inside one. When styled, a boundary edge is
// drawn at double width, an inner smooth edge dashed and an inner sharp edge solid.
void CsgMesh::DrawEdgeSet(bool visibleOnly, bool styled, const std::function<bool(const CtbEdge*)>& accept) {
  CtbCollection<CtbEdge*>& edges = mesh_.Edges();
  if (!styled) {
    glBegin(GL_LINES);
    for (CtbEdge* e : edges) {
      if (!accept(e) || (visibleOnly && e->mark != kFrontMark)) continue;
      CtbVertex *a = nullptr, *b = nullptr;
      e->GetVertices(a, b);
      if (a == nullptr || b == nullptr) continue;
      Vertex(a);
      Vertex(b);
    }
    glEnd();
    return;
  }
  for (CtbEdge* e : edges) {
    if (!accept(e) || (visibleOnly && e->mark != kFrontMark)) continue;
    CtbVertex *a = nullptr, *b = nullptr;
    e->GetVertices(a, b);
    if (a == nullptr || b == nullptr) continue;
    const bool boundary = e->IsBoundary();
    GLfloat width = 1.0f;
    if (boundary) {
      // Reading the current width keeps the caller's choice: a width of 1.5 becomes 3 for this
      // edge and returns to 1.5 after it.
      glGetFloatv(GL_LINE_WIDTH, &width);
      glLineWidth(2 * width);
    } else if (e->sharp == 0) {
      glEnable(GL_LINE_STIPPLE);
    }
    glBegin(GL_LINES);
    Vertex(a);
    Vertex(b);
    glEnd();
    if (boundary) {
      glLineWidth(width);
    } else if (e->sharp == 0) {
      glDisable(GL_LINE_STIPPLE);
    }
  }
}

// Sets the default width itself, whereas the two flag variants below keep whatever width the
// caller has set. The context and the material play no part.
void CsgMesh::DrawEdges(CsgDrawContext&, bool visibleOnly, CsgMaterial*, bool styled) {
  glLineWidth(CsgDrawContext::GetDefaultLineWidth());
  DrawEdgeSet(visibleOnly, styled, [](const CtbEdge*) { return true; });
}

void CsgMesh::DrawEdgesWithFlagA(int key, bool visibleOnly, bool styled) {
  DrawEdgeSet(visibleOnly, styled, [key](const CtbEdge* e) { return e->flagA == key; });
}

void CsgMesh::DrawEdgesWithFlagB(int key, bool visibleOnly, bool styled) {
  DrawEdgeSet(visibleOnly, styled, [key](const CtbEdge* e) { return e->flagB == key; });
}

void CsgMesh::DrawVertexSet(bool visibleOnly, const std::function<bool(const CtbVertex*)>& accept) {
  glBegin(GL_POINTS);
  for (CtbVertex* v : mesh_.Vertices()) {
    if (!accept(v) || (visibleOnly && v->mark != kFrontMark)) continue;
    Vertex(v);
  }
  glEnd();
}

void CsgMesh::DrawVertices(bool visibleOnly) {
  DrawVertexSet(visibleOnly, [](const CtbVertex*) { return true; });
}

// The key is compared with the flag for equality, so 0 draws the unselected vertices and 1 the
// selected ones.
void CsgMesh::DrawVerticesWithFlagA(int key, bool visibleOnly) {
  DrawVertexSet(visibleOnly, [key](const CtbVertex* v) { return v->flagA == key; });
}

void CsgMesh::DrawVerticesWithFlagB(int key, bool visibleOnly) {
  DrawVertexSet(visibleOnly, [key](const CtbVertex* v) { return v->flagB == key; });
}

// Sends what the drawer already holds and builds nothing, so the drawer has to be brought up to
// date whenever the flags change.
void CsgMesh::DrawFlagAFaces() { flagAFaceDrawer_.Flush(); }

void CsgMesh::DrawFlagBFaces() { flagBFaceDrawer_.Flush(); }

// The eye must be in the mesh's own coordinates. With the centroid at the origin and the normal
// (0, 0, 1), an eye at (0, 0, 5) gives -5 and the face is seen; an eye at (0, 0, -5) gives 5 and
// it is not. A face seen exactly edge-on counts as facing.
bool CsgMesh::FacesEye(const CtbFace* face, const CtbVect3<double>& eye) {
  CtbVect3<double> centroid, normal;
  face->GetCentroid(centroid);
  face->ComputeNormal(normal);
  return (centroid - eye).Dot(normal) <= 0;
}

// One facing face is enough to mark an edge or vertex, so outline edges shared with a face turned
// away count as visible. Nothing tests whether other faces cover them. Without a camera nothing is
// marked, and draws limited to visible elements then draw nothing.
void CsgMesh::MarkFrontFaces(CsgDrawContext& context) {
  CsgCamera* camera = context.GetCamera();
  if (camera == nullptr) return;
  const CtbVect3<double> eye =
      transform_.InverseTransformPoint(camera->GetTransform().TransformPoint(CtbVect3<double>(0, 0, 0)));
  CtbCollection<CtbEdge*> edges;
  CtbCollection<CtbVertex*> vertices;
  for (CtbFace* face : mesh_.Faces()) {
    if (!FacesEye(face, eye)) continue;
    face->mark = kFrontMark;
    edges.Clear();
    vertices.Clear();
    face->CollectEdges(edges);
    face->CollectVertices(vertices);
    for (CtbEdge* e : edges) e->mark = kFrontMark;
    for (CtbVertex* v : vertices) v->mark = kFrontMark;
  }
}

// Edges and vertices were marked only through their facing faces, so walking those faces again
// reaches each of them. The mesh's elements must not be changed between the two calls.
void CsgMesh::UnmarkFrontFaces(CsgDrawContext&) {
  const int32_t stamp = mesh_.visitStamp;
  CtbCollection<CtbEdge*> edges;
  CtbCollection<CtbVertex*> vertices;
  for (CtbFace* face : mesh_.Faces()) {
    if (face->mark != kFrontMark) continue;
    face->mark = stamp;
    edges.Clear();
    vertices.Clear();
    face->CollectEdges(edges);
    face->CollectVertices(vertices);
    for (CtbEdge* e : edges) e->mark = stamp;
    for (CtbVertex* v : vertices) v->mark = stamp;
  }
}

void CsgMesh::DrawFaceNormals(CsgDrawContext& context) {
  const bool visibleOnly = context.GetFrontFacesOnly();
  if (visibleOnly) MarkFrontFaces(context);
  const bool lit = glIsEnabled(GL_LIGHTING);
  if (lit) glDisable(GL_LIGHTING);
  // The points need a glBegin of their own, so the centroids are kept until the lines are done;
  // faces skipped as not visible get neither line nor point.
  std::vector<CtbVect3<double>> centroids;
  glBegin(GL_LINES);
  for (CtbFace* face : mesh_.Faces()) {
    if (visibleOnly && face->mark != kFrontMark) continue;
    CtbVect3<double> c, n;
    face->GetCentroid(c);
    GetFaceNormalScaled(face, n);
    centroids.push_back(c);
    glVertex3d(c.x, c.y, c.z);
    // The normal has unit length, so each line is 0.2 long in the mesh's coordinates: from (1, 0,
    // 0) along (0, 0, 1) it ends at (1, 0, 0.2).
    glVertex3d(c.x + 0.2 * n.x, c.y + 0.2 * n.y, c.z + 0.2 * n.z);
  }
  glEnd();
  glBegin(GL_POINTS);
  for (const auto& c : centroids) glVertex3d(c.x, c.y, c.z);
  glEnd();
  if (lit) glEnable(GL_LIGHTING);
  if (visibleOnly) UnmarkFrontFaces(context);
}

void CsgMesh::DrawFlat() {
  // Built anew on every call and dropped at the end, so it can never be stale and leaves the
  // cached drawers alone, at the price of a full build each time.
  CglFlatDrawer drawer;
  drawer.Reset();
  drawer.Build(&mesh_, nullptr);
  drawer.Flush();
}

// ---------------------------------------------------------------------------------------------------
// Picking

void CsgMesh::PickFaces(CsgDrawContext& context, bool) {
  // The visible-only argument is not used: culling takes its place, as culled polygons give no
  // selection hits. Fill mode is needed for a hit inside a face; in line mode only its outline
  // would count.
  glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (context.GetFrontFacesOnly()) {
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_CULL_FACE);
  }
  selectBuffer_.Reset();
  // No Flush follows, so Build itself has to send the faces while the selection pass is running.
  selectBuffer_.Build(&mesh_, nullptr);
  glPopAttrib();
}

void CsgMesh::PickEdges(CsgDrawContext&, bool visibleOnly) {
  GLuint position = 0;
  for (CtbEdge* e : mesh_.Edges()) {
    // The position advances before any edge is skipped, so the name is the edge's index in the
    // mesh: with edge 0 hidden, edge 1 still gets the name 1. PickedPoint looks the edge up by
    // that number.
    const GLuint name = position++;
    if (visibleOnly && e->mark != kFrontMark) continue;
    CtbVertex *a = nullptr, *b = nullptr;
    e->GetVertices(a, b);
    if (a == nullptr || b == nullptr) continue;
    // Names cannot be pushed between glBegin and glEnd, so each edge has its own pair.
    glPushName(name);
    glBegin(GL_LINES);
    Vertex(a);
    Vertex(b);
    glEnd();
    glPopName();
  }
}

void CsgMesh::PickVertices(CsgDrawContext&, bool visibleOnly) {
  GLuint position = 0;
  for (CtbVertex* v : mesh_.Vertices()) {
    const GLuint name = position++;
    if (visibleOnly && v->mark != kFrontMark) continue;
    glPushName(name);
    glBegin(GL_POINTS);
    Vertex(v);
    glEnd();
    glPopName();
  }
}

int CsgMesh::RunPickPass(const CtbRect& region, CsgDrawContext& context,
                         const std::function<void(bool)>& drawElements) {
  CsgCamera* camera = context.GetCamera();
  if (camera == nullptr) return 0;
  camera->LoadMatrices();
  camera->SetPickMatrixForRect(region);
  glShadeModel(GL_FLAT);
  // OpenGL accepts the buffer only outside selection mode, and ignores glInitNames outside it, so
  // these three calls must stay in this order.
  glSelectBuffer(context.GetSelectBufferSize(), context.GetSelectBuffer());
  glRenderMode(GL_SELECT);
  glInitNames();
  glPushMatrix();
  glMultMatrixd(GetWorldMatrix().m);
  const bool visibleOnly = context.GetFrontFacesOnly();
  if (visibleOnly) MarkFrontFaces(context);
  drawElements(visibleOnly);
  if (visibleOnly) UnmarkFrontFaces(context);
  glPopMatrix();
  // Leaving selection mode answers the number of hits, or a negative number when the buffer
  // overflowed; both pick methods treat 0 and below as nothing found.
  return glRenderMode(GL_RENDER);
}

void CsgMesh::DrawPickElements(CsgDrawContext& context, unsigned mode, bool visibleOnly) {
  switch (mode) {
    case 0:
    case 3:
    case 4:
      PickFaces(context, visibleOnly);
      break;
    case 5:
      PickEdges(context, visibleOnly);
      break;
    case 6:
      PickVertices(context, visibleOnly);
      break;
    // An unknown mode draws nothing, so the pass ends without hits and the pick answers false.
    default:
      break;
  }
}

bool CsgMesh::PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned* mode, void* extra) {
  if (rect == nullptr || mode == nullptr) return false;
  if (*mode == kPivotPickMode) return CsgTransformed::PickInRect(rect, context, mode, extra);
  CtbRect region = *rect;
  // The rectangle may have been dragged in any direction, so its corners are put in order first.
  region.NormalizeRect();
  const unsigned pickMode = *mode;
  const int hits = RunPickPass(region, context, [&](bool visibleOnly) { DrawPickElements(context, pickMode, visibleOnly); });
  if (hits <= 0) return false;
  auto* out = static_cast<CtbCollection<int>*>(extra);
  const int count = std::min(hits, kRectPickCapacity);
  std::vector<GLuint> names(static_cast<size_t>(count) * 2);
  context.ReadHits(count, reinterpret_cast<GLuint(*)[2]>(names.data()));
  if (out != nullptr) {
    // Each hit fills two entries and the second is the element's index, so hit 2 is read from
    // entry 5. Indices are appended, and what the list held before stays.
    for (int i = 0; i < count; ++i) out->Append(static_cast<int>(names[static_cast<size_t>(i) * 2 + 1]));
  }
  return true;
}

bool CsgMesh::PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>* hit,
                          const unsigned* mode, void* extra) {
  if (point == nullptr || mode == nullptr) return false;
  if (*mode == kPivotPickMode) return CsgTransformed::PickAtPoint(point, context, hit, mode, extra);
  const int size = context.GetPickRadius();
  // The pick radius is used as the whole side of the square, halved in integers: 5 around x = 100
  // gives 98 to 102.
  CtbRect region(point->x - size / 2, point->y - size / 2, point->x + size / 2, point->y + size / 2);
  region.NormalizeRect();
  const unsigned pickMode = *mode;
  const int hits = RunPickPass(region, context, [&](bool visibleOnly) { DrawPickElements(context, pickMode, visibleOnly); });
  if (hits <= 0) return false;
  GLuint names[2] = {0, 0};
  context.NearestHit(hits, names);
  const int name = static_cast<int>(names[1]);
  // Here extra has to point to a single int, unlike the rectangle pick, which takes a collection
  // through the same parameter.
  if (extra != nullptr) *static_cast<int*>(extra) = name;
  if (hit != nullptr) *hit = PickedPoint(*point, context, *mode, name);
  return true;
}

// Answers in world coordinates. The world origin is returned when the element is not found, or for
// a face the ray runs along.
CtbVect3<double> CsgMesh::PickedPoint(const CtbPoint& point, CsgDrawContext& context, unsigned mode, int name) {
  double origin[4], direction[3];
  context.UnprojectPixel(point, origin, direction);
  const CtbRay ray{CtbVect3<double>(origin[0], origin[1], origin[2]),
                   CtbVect3<double>(direction[0], direction[1], direction[2])};
  CtbVect3<double> result(0, 0, 0);
  if (mode == 6) {
    if (const CtbVertex* v = mesh_.GetVertex(name)) result = LocalToWorldPoint(v->Position());
    return result;
  }
  if (mode == 5) {
    const CtbEdge* e = mesh_.GetEdge(name);
    CtbVertex *a = nullptr, *b = nullptr;
    if (e != nullptr) e->GetVertices(a, b);
    if (a == nullptr || b == nullptr) return result;
    const CtbVect3<double> mid = LocalToWorldPoint((a->Position() + b->Position()) * 0.5);
    const CtbVect3<double> d = LocalToWorldDirection(b->Position() - a->Position());
    // This is the part of the edge direction at right angles to the ray, scaled by the ray's
    // squared length. For a ray along (0, 0, -1) and an edge along (1, 0, 0) it is (1, 0, 0).
    const CtbVect3<double> n = ray.direction.Cross(d.Cross(ray.direction));
    // The plane holds the eye ray; the edge line meets it at its point nearest to the ray.
    const CtbPlane plane(n.x, n.y, n.z, -n.Dot(ray.origin));
    IntersectPlaneRay(plane, CtbRay{mid, d}, result);
    return result;
  }
  // Faces: the face is cut into triangles; from the last triangle to the first, the eye ray meets the
  // plane through the triangle's centroid with the face's normal, until a triangle holds that point.
  const CtbFace* face = mesh_.GetFace(name);
  if (face == nullptr) return result;
  CtbVect3<double> normal;
  GetFaceNormalScaled(face, normal);
  const CtbVect3<double> n = GetWorldMatrix().TransformDirection(normal);
  // A ray almost parallel to the face would meet its plane far away or not at all.
  if (std::fabs(n.Dot(ray.direction)) < 1e-10) return result;
  CtbCollection<CtbVertex*> corners;
  face->CollectVertices(corners);
  CtbTesselator2 tesselator;
  for (const CtbVertex* v : corners) tesselator.AddVertex(v->x, v->y, v->z);
  tesselator.Tesselate();
  const std::vector<TesselatorVertex>& vertices = tesselator.Vertices();
  const auto& triangles = tesselator.Triangles();
  for (auto t = triangles.rbegin(); t != triangles.rend(); ++t) {
    CtbVect3<double> p[3];
    for (int k = 0; k < 3; ++k) {
      const TesselatorVertex& tv = vertices[static_cast<size_t>((*t)[static_cast<size_t>(k)])];
      p[k] = CtbVect3<double>(tv.x, tv.y, tv.z);
    }
    // Each triangle gets a plane through its own centroid, because the corners of a face need not
    // lie in one plane; the normal is the face's throughout.
    const CtbVect3<double> c = LocalToWorldPoint((p[0] + p[1] + p[2]) / 3.0);
    CtbVect3<double> point;
    if (!IntersectPlaneRay(CtbPlane(n.x, n.y, n.z, -n.Dot(c)), ray, point)) continue;
    // Stored before the test, so there is an answer even when no triangle holds the point, as when
    // the pick square touches the face but the ray passes beside it. The result is then the point
    // on the plane met last.
    result = point;
    // The triangle's corners are in the mesh's coordinates, so the world point is taken back there
    // for the test.
    if (TriangleHolds(p, WorldToLocalPoint(point))) break;
  }
  return result;
}
