#include "scene/CglFaceDrawer.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbVertex.h"

namespace {

int FloatsPerVertex(int format) {
  switch (format) {
    case GL_V3F:
      return 3;
    case GL_C4UB_V3F:
      return 4;
    case GL_N3F_V3F:
      return 6;
    case GL_T2F_N3F_V3F:
      return 8;
    default:
      // Any other format value serves as its own stride.
      return format;
  }
}

void PushPosition(const TesselatorVertex& v, CglGrowableArray<float>& array) {
  array.Push(static_cast<float>(v.x));
  array.Push(static_cast<float>(v.y));
  array.Push(static_cast<float>(v.z));
}

}  // namespace

CglFaceDrawer::CglFaceDrawer() { CglFaceDrawer::Reset(); }

CglFaceDrawer::~CglFaceDrawer() = default;

int CglFaceDrawer::GetFormat() const { return GL_V3F; }

int CglFaceDrawer::GetFloatsPerVertex() const { return FloatsPerVertex(GetFormat()); }

void CglFaceDrawer::Reset() {
  CglDrawer::Reset();
  triangles_.Clear();
  quads_.Clear();
  polygons_.Clear();
  polygonSizes_.Clear();
}

bool CglFaceDrawer::Build(CtbTopoMesh* mesh, CglSubDrawer* subDrawer) {
  bool collected = true;
  if (mesh != nullptr) {
    CtbCollection<CtbFace*>& faces = mesh->Faces();
    if (subDrawer != nullptr) {
      collected = false;
      subDrawer->BeginCollect(mesh);
      for (faces.Rewind(); faces.IsValid(); faces.Next()) {
        CtbFace* face = *faces.Current();
        if (!subDrawer->AcceptFace(face)) continue;
        AddFace(face);
        collected = true;
      }
      subDrawer->EndCollect(mesh);
    } else {
      for (faces.Rewind(); faces.IsValid(); faces.Next()) AddFace(*faces.Current());
    }
  }
  SetValid();
  return collected;
}

void CglFaceDrawer::AddFace(CtbFace* face) {
  if (face == nullptr) return;
  Clear();
  Reserve(face->vertexCount);
  CtbHalfEdge* first = face->firstHalfEdge;
  // Once round the loop; a broken loop (a null link) ends the walk instead of reading past it.
  for (CtbHalfEdge* h = first; h != nullptr;) {
    AddCorner(face, h);
    h = h->next;
    if (h == first) break;
  }
  EndFace(face);
  Tesselate();
}

void CglFaceDrawer::AddCorner(CtbFace*, CtbHalfEdge* corner) {
  const CtbVertex* v = corner->vertex;
  if (v == nullptr) return;
  AddVertex(v->x, v->y, v->z);
}

void CglFaceDrawer::EndFace(CtbFace*) {}

void CglFaceDrawer::EmitVertex(int index, CglGrowableArray<float>& array) {
  PushPosition(vertices_[static_cast<size_t>(index)], array);
  array.GrowIfBelow(GetFloatsPerVertex());
}

void CglFaceDrawer::EmitTriangle(int a, int b, int c) {
  EmitVertex(a, triangles_);
  EmitVertex(b, triangles_);
  EmitVertex(c, triangles_);
}

bool CglFaceDrawer::EmitPolygon(const int* indices, int count) {
  if (count == 4) {
    for (int i = 0; i < 4; ++i) EmitVertex(indices[i], quads_);
    return true;
  }
  polygonSizes_.Push(count);
  polygonSizes_.GrowIfBelow(1);
  for (int i = 0; i < count; ++i) EmitVertex(indices[i], polygons_);
  return true;
}

bool CglFaceDrawer::Flush() {
  if (triangles_.Count() == 0 && quads_.Count() == 0 && polygons_.Count() == 0) return false;
  const int format = GetFormat();
  const int stride = GetFloatsPerVertex();
  if (triangles_.Count() > 0) {
    glInterleavedArrays(format, 0, triangles_.Data());
    glDrawArrays(GL_TRIANGLES, 0, triangles_.Count() / stride);
  }
  if (quads_.Count() > 0) {
    glInterleavedArrays(format, 0, quads_.Data());
    glDrawArrays(GL_QUADS, 0, quads_.Count() / stride);
  }
  int first = 0;
  for (int i = 0; i < polygonSizes_.Count(); ++i) {
    glInterleavedArrays(format, 0, polygons_.Data());
    glDrawArrays(GL_POLYGON, first, polygonSizes_[i]);
    first += polygonSizes_[i];
  }
  return true;
}

int CglFlatDrawer::GetFormat() const { return GL_C4UB_V3F; }

void CglFlatDrawer::SetColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  const uint8_t bytes[4] = {red, green, blue, alpha};
  std::memcpy(&colourWord_, bytes, sizeof colourWord_);
}

void CglFlatDrawer::EndFace(CtbFace*) { faceColourWord_ = colourWord_; }

void CglFlatDrawer::EmitVertex(int index, CglGrowableArray<float>& array) {
  float colour;
  std::memcpy(&colour, &faceColourWord_, sizeof colour);
  array.Push(colour);
  PushPosition(vertices_[static_cast<size_t>(index)], array);
  array.GrowIfBelow(GetFloatsPerVertex());
}

int CglSmoothDrawer::GetFormat() const { return GL_T2F_N3F_V3F; }

void CglSmoothDrawer::AddCorner(CtbFace* face, CtbHalfEdge* corner) {
  const CtbVertex* v = corner->vertex;
  if (v == nullptr) return;
  AddVertex(v->x, v->y, v->z);
  TesselatorVertex& record = vertices_.back();
  CtbVect3<double> normal;
  v->ComputeCornerNormal(normal, face);
  // Lighting expects unit normals; the corner normal is a sum of face normals.
  const double length = std::sqrt(normal.Dot(normal));
  if (length > 0) normal = normal / length;
  record.attribute[0] = normal.x;
  record.attribute[1] = normal.y;
  record.attribute[2] = normal.z;
  CtbVect3<double> uv;
  if (corner->GetUV(uv)) {
    record.texCoord[0] = uv.x;
    record.texCoord[1] = uv.y;
    record.texCoord[2] = 0;
    record.texCoord[3] = 1;
  }
}

void CglSmoothDrawer::EmitVertex(int index, CglGrowableArray<float>& array) {
  const TesselatorVertex& v = vertices_[static_cast<size_t>(index)];
  array.Push(static_cast<float>(v.texCoord[0]));
  array.Push(static_cast<float>(v.texCoord[1]));
  array.Push(static_cast<float>(v.attribute[0]));
  array.Push(static_cast<float>(v.attribute[1]));
  array.Push(static_cast<float>(v.attribute[2]));
  PushPosition(v, array);
  array.GrowIfBelow(GetFloatsPerVertex());
}

bool CglSelectBuffer::Build(CtbTopoMesh* mesh, CglSubDrawer*) {
  if (mesh == nullptr) return false;
  CtbCollection<CtbFace*>& faces = mesh->Faces();
  for (faces.Rewind(); faces.IsValid(); faces.Next()) {
    glPushName(static_cast<GLuint>(faces.GetCursor()));
    AddFace(*faces.Current());
    glPopName();
  }
  return false;
}

void CglSelectBuffer::EmitTriangle(int a, int b, int c) {
  glBegin(GL_TRIANGLES);
  for (int index : {a, b, c}) {
    const TesselatorVertex& v = vertices_[static_cast<size_t>(index)];
    const double position[3] = {v.x, v.y, v.z};
    glVertex3dv(position);
  }
  glEnd();
}

bool CglSelectBuffer::EmitPolygon(const int* indices, int count) {
  glBegin(GL_POLYGON);
  for (int i = 0; i < count; ++i) {
    const TesselatorVertex& v = vertices_[static_cast<size_t>(indices[i])];
    const double position[3] = {v.x, v.y, v.z};
    glVertex3dv(position);
  }
  glEnd();
  return true;
}
