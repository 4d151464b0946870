#include "scene/CsgRuler.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/CtbRect.h"
#include "mesh/CtbEdge.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbVertex.h"
#include "scene/CoglPort.h"
#include "scene/CsgCamera.h"
#include "scene/CsgDrawContext.h"
#include "scene/CsgMaterial.h"

namespace {

constexpr unsigned kPivotPickMode = 7;

}  // namespace

CsgRuler::CsgRuler() : CsgRuler(-1, 0, 0, 1, 0, 0) {}

CsgRuler::CsgRuler(double x1, double y1, double z1, double x2, double y2, double z2) {
  CtbTopoMeshCreator creator(&GetTopoMesh());
  // The edge enters both new vertices into the mesh.
  start_ = new CtbVertex(x1, y1, z1);
  end_ = new CtbVertex(x2, y2, z2);
  creator.GetEdgeForFace(start_, end_);
  SetName(CtbString("Ruler"));
  Recenter();
}

CtbEntity* CsgRuler::Clone() const {
  auto* copy = new CsgRuler();
  copy->GetTransform().CopyTransform(GetTransform());
  copy->StorePoint(copy->start_, GetStart());
  copy->StorePoint(copy->end_, GetEnd());
  return copy;
}

void CsgRuler::CopyGeometryTo(CtbTopoMesh& target) { target.CopyFrom(GetTopoMesh()); }

CtbVect3<double> CsgRuler::GetStart() const { return start_->Position(); }

CtbVect3<double> CsgRuler::GetEnd() const { return end_->Position(); }

void CsgRuler::StorePoint(CtbVertex* v, const CtbVect3<double>& p) {
  v->x = p.x;
  v->y = p.y;
  v->z = p.z;
}

void CsgRuler::SetPoints(double x1, double y1, double z1, double x2, double y2, double z2) {
  StorePoint(start_, CtbVect3<double>(x1, y1, z1));
  StorePoint(end_, CtbVect3<double>(x2, y2, z2));
  Recenter();
}

void CsgRuler::SetStart(double x, double y, double z) {
  StorePoint(start_, CtbVect3<double>(x, y, z));
  Recenter();
}

void CsgRuler::SetEnd(double x, double y, double z) {
  StorePoint(end_, CtbVect3<double>(x, y, z));
  Recenter();
}

void CsgRuler::SetStartX(double v) { SetStart(v, start_->y, start_->z); }
void CsgRuler::SetStartY(double v) { SetStart(start_->x, v, start_->z); }
void CsgRuler::SetStartZ(double v) { SetStart(start_->x, start_->y, v); }
void CsgRuler::SetEndX(double v) { SetEnd(v, end_->y, end_->z); }
void CsgRuler::SetEndY(double v) { SetEnd(end_->x, v, end_->z); }
void CsgRuler::SetEndZ(double v) { SetEnd(end_->x, end_->y, v); }

double CsgRuler::GetLength() {
  const CtbVect3<double> d = LocalToWorldPoint(GetEnd()) - LocalToWorldPoint(GetStart());
  return std::sqrt(d.Dot(d));
}

double CsgRuler::GetLengthX() { return std::fabs(LocalToWorldPoint(GetEnd()).x - LocalToWorldPoint(GetStart()).x); }
double CsgRuler::GetLengthY() { return std::fabs(LocalToWorldPoint(GetEnd()).y - LocalToWorldPoint(GetStart()).y); }
double CsgRuler::GetLengthZ() { return std::fabs(LocalToWorldPoint(GetEnd()).z - LocalToWorldPoint(GetStart()).z); }

CtbString CsgRuler::GetLabel() {
  const int decimals = std::clamp(CsgDrawContext::GetLabelNumber(), 0, 20);
  char text[400];
  std::snprintf(text, sizeof(text), "%.*f", decimals, GetLength());
  return CtbString(text);
}

void CsgRuler::Recenter() {
  const CtbVect3<double> a = LocalToWorldPoint(GetStart());
  const CtbVect3<double> b = LocalToWorldPoint(GetEnd());
  transform_.SetTranslation((a + b) * 0.5);
  StorePoint(start_, WorldToLocalPoint(a));
  StorePoint(end_, WorldToLocalPoint(b));
  transform_.SetRotatePivot(CtbVect3<double>(0, 0, 0));
  transform_.SetScalePivot(CtbVect3<double>(0, 0, 0));
  MarkChanged();
}

void CsgRuler::Draw(CsgDrawContext& context, CsgMaterial* material) {
  if (material == nullptr) return;
  glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_LINE_BIT);
  glDisable(GL_LIGHTING);
  glPointSize(0.75f * CsgDrawContext::GetLargePointSize());
  const int pass = context.GetPassNumber();
  if (dynamic_cast<CsgSelectionMaterial*>(material) == nullptr) {
    switch (pass) {
      case 1:
        DrawVerticesWithFlagA(0, false);
        DrawEdges(context, false, nullptr, false);
        break;
      case 2:
        DrawEdgesWithFlagA(0, false, false);
        DrawVerticesWithFlagA(0, false);
        break;
      case 4:
        if (IsSelected()) break;
        [[fallthrough]];
      case 3:
      case 5:
        DrawEdges(context, false, nullptr, false);
        DrawVertices(false);
        break;
      default:
        break;
    }
    const CtbVect3<double> mid = (GetStart() + GetEnd()) * 0.5;
    glRasterPos3d(mid.x, mid.y, mid.z);
    if (CoglPort* port = context.GetPort()) port->DrawText(GetLabel());
  } else if (context.GetDisplayFlagB()) {
    switch (pass) {
      case 1:
        DrawVerticesWithFlagA(1, false);
        break;
      case 2:
        DrawEdgesWithFlagA(1, false, false);
        DrawVerticesWithFlagA(1, false);
        break;
      case 4:
        if (IsSelected()) {
          DrawEdges(context, false, nullptr, false);
          DrawVertices(false);
        }
        break;
      default:
        break;
    }
  }
  glPopAttrib();
}

void CsgRuler::DrawRulerPickElements(CsgDrawContext& context, unsigned mode) {
  if (mode == 0 || mode == 6) PickVertices(context, false);
  if (mode == 0 || mode == 5) PickEdges(context, false);
}

bool CsgRuler::PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned* mode, void* extra) {
  if (rect == nullptr || mode == nullptr || *mode == kPivotPickMode) return false;
  CtbRect region = *rect;
  region.NormalizeRect();
  const unsigned pickMode = *mode;
  const int hits = RunPickPass(region, context, [&](bool) { DrawRulerPickElements(context, pickMode); });
  if (hits <= 0) return false;
  const int count = std::min(hits, 51200);
  std::vector<GLuint> names(static_cast<size_t>(count) * 2);
  context.ReadHits(count, reinterpret_cast<GLuint(*)[2]>(names.data()));
  if (auto* out = static_cast<CtbCollection<int>*>(extra)) {
    for (int i = 0; i < count; ++i) out->Append(static_cast<int>(names[static_cast<size_t>(i) * 2 + 1]));
  }
  return true;
}

bool CsgRuler::PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>* hit,
                           const unsigned* mode, void* extra) {
  if (point == nullptr || mode == nullptr || *mode == kPivotPickMode) return false;
  const int size = context.GetPickRadius();
  CtbRect region(point->x - size / 2, point->y - size / 2, point->x + size / 2, point->y + size / 2);
  region.NormalizeRect();
  const unsigned pickMode = *mode;
  const int hits = RunPickPass(region, context, [&](bool) { DrawRulerPickElements(context, pickMode); });
  if (hits <= 0) return false;
  GLuint names[2] = {0, 0};
  context.NearestHit(hits, names);
  const int name = static_cast<int>(names[1]);
  if (extra != nullptr) *static_cast<int*>(extra) = name;
  if (hit == nullptr) return true;
  // Mode 0 reads the name as a vertex first; mode 5 picks edges only, so its name is an edge.
  const CtbVertex* v = pickMode == 5 ? nullptr : GetTopoMesh().GetVertex(name);
  if (v != nullptr) {
    *hit = LocalToWorldPoint(v->Position());
    return true;
  }
  const CtbEdge* e = GetTopoMesh().GetEdge(name);
  CtbVertex *a = nullptr, *b = nullptr;
  if (e != nullptr) e->GetVertices(a, b);
  if (a == nullptr || b == nullptr) return true;
  double origin[4], direction[3];
  context.UnprojectPixel(*point, origin, direction);
  const CtbRay ray{CtbVect3<double>(origin[0], origin[1], origin[2]),
                   CtbVect3<double>(direction[0], direction[1], direction[2])};
  const CtbVect3<double> d = LocalToWorldDirection(b->Position() - a->Position());
  const CtbVect3<double> n = d.Cross(ray.direction.Cross(d));
  const CtbVect3<double> through = LocalToWorldPoint(b->Position());
  IntersectPlaneRay(CtbPlane(n.x, n.y, n.z, -n.Dot(through)), ray, *hit);
  return true;
}
