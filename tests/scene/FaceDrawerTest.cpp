#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <memory>
#include <vector>

#include "database/CtbElement.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "scene/CglFaceDrawer.h"
#include "scene/CglLineDrawer.h"
#include "scene/CglSubDrawers.h"
#include "tests/scene/OffscreenGl.h"

namespace {

using V = CtbVect3<double>;

// A mesh made of the given faces over the given points (0-based corner numbers).
class TestMesh {
 public:
  TestMesh(const std::vector<V>& points, const std::vector<std::vector<int>>& faces) {
    for (const V& p : points) vertices_.push_back(new CtbVertex(p.x, p.y, p.z));
    CtbTopoMeshCreator creator(&mesh_);
    for (const auto& face : faces) {
      CtbCollection<CtbVertex*> loop;
      for (int corner : face) loop.Append(vertices_[static_cast<size_t>(corner)]);
      EXPECT_NE(creator.MakeFace(loop), nullptr);
    }
    for (CtbVertex* v : vertices_) {
      if (v->halfEdge == nullptr) {
        v->FreeStorage();
        delete v;
      }
    }
  }
  CtbTopoMesh* operator->() { return &mesh_; }
  CtbTopoMesh* get() { return &mesh_; }

 private:
  std::vector<CtbVertex*> vertices_;
  CtbTopoMesh mesh_;
};

// Two triangles and a quadrilateral side by side in z = 0.
TestMesh TwoTrianglesAndAQuad() {
  return TestMesh({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(2, 0, 0), V(2, 1, 0)},
                  {{0, 1, 2}, {0, 2, 3}, {1, 4, 5, 2}});
}

std::vector<V> RegularPolygon(int n, double cx) {
  std::vector<V> out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.141592653589793 * i / n;
    out.push_back(V(cx + std::cos(a), std::sin(a), 0));
  }
  return out;
}

TEST(FaceDrawers, TrianglesAndQuadsGoToTheirArrays) {
  TestMesh mesh = TwoTrianglesAndAQuad();
  CglFaceDrawer drawer;
  EXPECT_FALSE(drawer.IsValid());
  EXPECT_TRUE(drawer.Build(mesh.get(), nullptr));
  EXPECT_TRUE(drawer.IsValid());
  EXPECT_EQ(drawer.Triangles().Count(), 18);
  EXPECT_EQ(drawer.Quads().Count(), 12);
  EXPECT_EQ(drawer.Polygons().Count(), 0);
  drawer.Reset();
  EXPECT_FALSE(drawer.IsValid());
  EXPECT_EQ(drawer.Triangles().Count(), 0);
}

TEST(FaceDrawers, FloatsPerVertexFollowTheFormat) {
  TestMesh mesh = TwoTrianglesAndAQuad();
  CglFlatDrawer flat;
  CglSmoothDrawer smooth;
  flat.Build(mesh.get(), nullptr);
  smooth.Build(mesh.get(), nullptr);
  EXPECT_EQ(flat.Triangles().Count(), 6 * 4);
  EXPECT_EQ(flat.Quads().Count(), 4 * 4);
  EXPECT_EQ(smooth.Triangles().Count(), 6 * 8);
  EXPECT_EQ(smooth.Quads().Count(), 4 * 8);
  // A corner without texture coordinates has u = v = 0; the flat mesh's normals are +z.
  for (int vertex = 0; vertex < 6; ++vertex) {
    EXPECT_EQ(smooth.Triangles()[8 * vertex + 0], 0.0f);
    EXPECT_EQ(smooth.Triangles()[8 * vertex + 1], 0.0f);
    EXPECT_FLOAT_EQ(smooth.Triangles()[8 * vertex + 4], 1.0f);
  }
}

TEST(FaceDrawers, SmoothDrawerCarriesTextureCoordinates) {
  std::vector<CtbVertex*> v = {new CtbVertex(0, 0, 0), new CtbVertex(1, 0, 0), new CtbVertex(0, 1, 0)};
  CtbTopoMesh mesh;
  CtbTopoMeshCreator creator(&mesh);
  ASSERT_NE(creator.MakeTriangleWithUVs(v[0], V(0.25, 0.5, 0), v[1], V(0.75, 0.5, 0), v[2], V(0.25, 1, 0)), nullptr);
  CglSmoothDrawer smooth;
  smooth.Build(&mesh, nullptr);
  ASSERT_EQ(smooth.Triangles().Count(), 24);
  std::vector<std::pair<float, float>> uvs;
  for (int k = 0; k < 3; ++k) uvs.emplace_back(smooth.Triangles()[8 * k], smooth.Triangles()[8 * k + 1]);
  std::sort(uvs.begin(), uvs.end());
  EXPECT_EQ(uvs[0], std::make_pair(0.25f, 0.5f));
  EXPECT_EQ(uvs[1], std::make_pair(0.25f, 1.0f));
  EXPECT_EQ(uvs[2], std::make_pair(0.75f, 0.5f));
}

TEST(FaceDrawers, OtherPolygonsKeepTheirSizes) {
  std::vector<V> points = RegularPolygon(5, 0);
  for (const V& p : RegularPolygon(6, 5)) points.push_back(p);
  TestMesh mesh(points, {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}});
  CglFaceDrawer drawer;
  drawer.Build(mesh.get(), nullptr);
  ASSERT_EQ(drawer.PolygonSizes().Count(), 2);
  EXPECT_EQ(drawer.PolygonSizes()[0], 5);
  EXPECT_EQ(drawer.PolygonSizes()[1], 6);
  EXPECT_EQ(drawer.Polygons().Count(), 33);
  EXPECT_EQ(drawer.Triangles().Count(), 0);
}

TEST(FaceDrawers, AConcaveFaceIsCutIntoTriangles) {
  // An L-shaped hexagon.
  TestMesh mesh({V(0, 0, 0), V(2, 0, 0), V(2, 1, 0), V(1, 1, 0), V(1, 2, 0), V(0, 2, 0)}, {{0, 1, 2, 3, 4, 5}});
  CglFaceDrawer drawer;
  drawer.Build(mesh.get(), nullptr);
  // Ears are cut until the rest is convex; whatever the cut, the pieces cover the L's area of 3.
  auto area = [](const CglGrowableArray<float>& a, int first, int n) {
    double twice = 0;
    for (int k = 0; k < n; ++k) {
      const int i = 3 * (first + k), j = 3 * (first + (k + 1) % n);
      twice += a[i] * a[j + 1] - a[j] * a[i + 1];
    }
    return std::fabs(twice) / 2;
  };
  double total = 0;
  for (int t = 0; t < drawer.Triangles().Count() / 9; ++t) total += area(drawer.Triangles(), 3 * t, 3);
  for (int q = 0; q < drawer.Quads().Count() / 12; ++q) total += area(drawer.Quads(), 4 * q, 4);
  for (int p = 0, first = 0; p < drawer.PolygonSizes().Count(); first += drawer.PolygonSizes()[p++])
    total += area(drawer.Polygons(), first, drawer.PolygonSizes()[p]);
  EXPECT_NEAR(total, 3, 1e-6);
  EXPECT_GT(drawer.Triangles().Count(), 0);
}

TEST(FaceDrawers, SubDrawersChooseFacesByMaterial) {
  TestMesh mesh = TwoTrianglesAndAQuad();
  CtbElementNamed material;
  material.id = MakeElementId(kElementKindEntity, 9);
  mesh->GetFace(2)->AddMaterial(9);

  CglMaterialSubDrawer ofMaterial;
  ofMaterial.SetMaterial(&material);
  CglFaceDrawer drawer;
  EXPECT_TRUE(drawer.Build(mesh.get(), &ofMaterial));
  EXPECT_EQ(drawer.Triangles().Count(), 0);
  EXPECT_EQ(drawer.Quads().Count(), 12);

  CglDefaultSubDrawer withoutMaterial;
  CglFaceDrawer others;
  EXPECT_TRUE(others.Build(mesh.get(), &withoutMaterial));
  EXPECT_EQ(others.Triangles().Count(), 18);
  EXPECT_EQ(others.Quads().Count(), 0);

  material.id = MakeElementId(kElementKindEntity, 10);
  CglFaceDrawer none;
  EXPECT_FALSE(none.Build(mesh.get(), &ofMaterial));
  EXPECT_EQ(none.Triangles().Count() + none.Quads().Count() + none.Polygons().Count(), 0);
  EXPECT_FALSE(none.Flush());
}

TEST(FaceDrawers, ArraysGrowByDoubling) {
  std::vector<V> points;
  std::vector<std::vector<int>> faces;
  for (int i = 0; i < 1000; ++i) {
    points.push_back(V(i, 0, 0));
    points.push_back(V(i + 1, 0, 0));
    points.push_back(V(i, 1, 0));
    faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  }
  TestMesh mesh(points, faces);
  CglFaceDrawer drawer;
  drawer.Build(mesh.get(), nullptr);
  EXPECT_EQ(drawer.Triangles().Count(), 9000);
  const int capacity = drawer.Triangles().Capacity();
  EXPECT_GE(capacity, 9000);
  EXPECT_EQ(capacity % 16, 0);
  EXPECT_EQ(capacity & (capacity / 16 - 1) * 16, 0) << "a power of two times 16: " << capacity;
}

TEST(LineDrawer, TwoEndsPerEdge) {
  TestMesh mesh({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}});
  CglLineDrawer lines;
  EXPECT_FALSE(lines.Flush());
  EXPECT_TRUE(lines.Build(mesh.get(), nullptr));
  EXPECT_EQ(lines.Lines().Count(), 18);
  lines.Reset();
  EXPECT_EQ(lines.Lines().Count(), 0);
  EXPECT_FALSE(lines.IsValid());
}

// Counts the pixels of the buffer whose red byte is set.
int LitPixels(const OffscreenGl& gl, int x0, int x1) {
  int lit = 0;
  for (int y = 0; y < gl.Height(); ++y)
    for (int x = x0; x < x1; ++x) lit += gl.Pixel(x, y)[0] > 128 ? 1 : 0;
  return lit;
}

void SetUpView(double left, double right) {
  glViewport(0, 0, 64, 32);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(left, right, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 0, 0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

TEST(DrawerFlush, FillsExactlyTheCollectedFaces) {
  OffscreenGl gl(64, 32);
  ASSERT_TRUE(gl.IsCurrent());
  TestMesh mesh = TwoTrianglesAndAQuad();
  CglFaceDrawer drawer;
  drawer.Build(mesh.get(), nullptr);
  // View x in [0, 4]: the mesh covers the left half of the buffer.
  SetUpView(0, 4);
  EXPECT_TRUE(drawer.Flush());
  glFinish();
  EXPECT_EQ(LitPixels(gl, 0, 32), 32 * 32);
  EXPECT_EQ(LitPixels(gl, 32, 64), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(DrawerFlush, PolygonsAreDrawnOneAfterAnother) {
  OffscreenGl gl(64, 32);
  ASSERT_TRUE(gl.IsCurrent());
  // Two unit squares far apart, each a pentagon with a corner in the middle of its bottom side.
  TestMesh mesh({V(0, 0, 0), V(0.5, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(3, 0, 0), V(3.5, 0, 0),
                 V(4, 0, 0), V(4, 1, 0), V(3, 1, 0), V(3.5, 1, 0)},
                {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 10, 9}});
  CglFaceDrawer drawer;
  drawer.Build(mesh.get(), nullptr);
  ASSERT_EQ(drawer.PolygonSizes().Count(), 2);
  SetUpView(0, 4);
  EXPECT_TRUE(drawer.Flush());
  glFinish();
  EXPECT_EQ(LitPixels(gl, 0, 16), 16 * 32);
  EXPECT_EQ(LitPixels(gl, 16, 48), 0);
  EXPECT_EQ(LitPixels(gl, 48, 64), 16 * 32);
}

TEST(DrawerFlush, LinesAndSmoothFacesDrawWithoutErrors) {
  OffscreenGl gl(64, 32);
  ASSERT_TRUE(gl.IsCurrent());
  TestMesh mesh = TwoTrianglesAndAQuad();
  CglLineDrawer lines;
  lines.Build(mesh.get(), nullptr);
  SetUpView(-0.5, 3.5);
  EXPECT_TRUE(lines.Flush());
  glFinish();
  EXPECT_GT(LitPixels(gl, 0, 64), 0);
  EXPECT_LT(LitPixels(gl, 0, 64), 64 * 32 / 2);
  CglSmoothDrawer smooth;
  smooth.Build(mesh.get(), nullptr);
  SetUpView(0, 4);
  EXPECT_TRUE(smooth.Flush());
  glFinish();
  EXPECT_EQ(LitPixels(gl, 0, 32), 32 * 32);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(SelectBuffer, EachFaceIsPickedUnderItsPosition) {
  OffscreenGl gl(64, 32);
  ASSERT_TRUE(gl.IsCurrent());
  TestMesh mesh = TwoTrianglesAndAQuad();
  SetUpView(0, 4);
  GLuint buffer[64];
  glSelectBuffer(64, buffer);
  glRenderMode(GL_SELECT);
  glInitNames();
  CglSelectBuffer select;
  EXPECT_FALSE(select.Build(mesh.get(), nullptr));
  const GLint hits = glRenderMode(GL_RENDER);
  ASSERT_EQ(hits, 3);
  // Each hit record: name count, min and max depth, then the names.
  std::vector<GLuint> names;
  for (int hit = 0, at = 0; hit < hits; ++hit) {
    ASSERT_EQ(buffer[at], 1u);
    names.push_back(buffer[at + 3]);
    at += 4;
  }
  EXPECT_EQ(names, (std::vector<GLuint>{0, 1, 2}));
}

}  // namespace
