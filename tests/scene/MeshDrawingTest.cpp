#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CtbRect.h"
#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbVertex.h"
#include "scene/CsgCamera.h"
#include "scene/CsgDrawContext.h"
#include "scene/CsgGroup.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgMesh.h"
#include "scene/CsgRuler.h"
#include "tests/scene/OffscreenGl.h"
#include "tests/scene/TestGlPort.h"

namespace {

using V3 = CtbVect3<double>;

// A closed cube with corners at -1 and 1, faces wound counter-clockwise seen from outside; the faces
// are made in the order -z, +z, -y, +y, -x, +x.
void MakeCube(CsgMesh& node) {
  CtbTopoMeshCreator creator(&node.GetTopoMesh());
  CtbVertex* v[8];
  // The faces enter the vertices into the mesh in the order they first use them.
  for (int i = 0; i < 8; ++i) v[i] = new CtbVertex(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    CtbCollection<CtbVertex*> loop;
    for (int k : f) loop.Append(v[k]);
    ASSERT_NE(creator.MakeFace(loop), nullptr);
  }
}

// The index of the node's vertex at the position, or -1.
int IndexAt(CsgMesh& node, const CtbVect3<double>& p) {
  for (int i = 0; i < node.GetVertexCount(); ++i) {
    if (node.GetVertex(i)->Position() == p) return i;
  }
  return -1;
}

// The pixel (x right, y up) of a world point seen by a camera at `eye` looking down -z with a
// symmetric frustum of half width `h` at distance `n` on a `size` x `size` viewport.
std::pair<double, double> Project(const V3& p, const V3& eye, double h, double n, int size) {
  const V3 q = p - eye;
  const double u = (q.x * n / -q.z) / h;
  const double v = (q.y * n / -q.z) / h;
  return {(u + 1) * size / 2, (v + 1) * size / 2};
}

// Whether the point lies inside the convex hull of the points, at least `margin` pixels from its edge
// (a negative margin widens the hull).
bool InsideHull(std::vector<std::pair<double, double>> pts, double x, double y, double margin) {
  std::sort(pts.begin(), pts.end());
  std::vector<std::pair<double, double>> hull;
  const auto cross = [](auto o, auto a, auto b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
  };
  for (int pass = 0; pass < 2; ++pass) {
    const size_t start = hull.size();
    for (const auto& p : pts) {
      while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
      hull.push_back(p);
    }
    hull.pop_back();
    std::reverse(pts.begin(), pts.end());
  }
  for (size_t i = 0; i < hull.size(); ++i) {
    const auto& a = hull[i];
    const auto& b = hull[(i + 1) % hull.size()];
    const double len = std::hypot(b.first - a.first, b.second - a.second);
    const double d = cross(a, b, std::make_pair(x, y)) / len;  // > 0 inside (counter-clockwise hull)
    if (d < margin) return false;
  }
  return true;
}

class MeshDrawing : public ::testing::Test {
 protected:
  static constexpr int kSize = 120;
  void SetUp() override {
    ASSERT_TRUE(gl_.IsCurrent());
    context_.SetPort(&port_);
    context_.SetViewportSize(kSize, kSize);
    CsgDrawContext::ResetSharedValues();
    glViewport(0, 0, kSize, kSize);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glColor3ub(255, 255, 255);
    MakeCube(cube_);
    camera_.GetFrustum(left_, right_, bottom_, top_, near_, far_);
  }
  void TearDown() override { glDisable(GL_DEPTH_TEST); }
  // Renders the node through the camera and reads the red channel back with glReadPixels.
  std::vector<uint8_t> Render(CsgTransformed& node, CsgMaterial* material) {
    camera_.LoadMatrices();
    node.DrawTraverse(context_, material);
    glFinish();
    std::vector<uint8_t> rgba(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint8_t> red(kSize * kSize);
    for (int i = 0; i < kSize * kSize; ++i) red[i] = rgba[static_cast<size_t>(i) * 4];
    return red;
  }

  OffscreenGl gl_{kSize, kSize};
  TestGlContext glContext_;
  TestGlPort port_{&glContext_};
  CsgCamera camera_;  // at (0, 0, 10) looking down -z
  CsgDrawContext context_{&camera_};
  CsgMesh cube_;
  double left_, right_, bottom_, top_, near_, far_;
};

TEST_F(MeshDrawing, TheCubesSilhouetteMatchesItsProjectedCorners) {
  cube_.GetTransform().SetRotation(V3(0.4, 0.7, 0.0));
  cube_.GetTransform().SetTranslation(V3(0.5, -0.3, 0.0));
  const std::vector<uint8_t> red = Render(cube_, nullptr);
  // The corners projected independently: rotation Rz Ry Rx, then the translation.
  std::vector<std::pair<double, double>> corners;
  const double cx = std::cos(0.4), sx = std::sin(0.4), cy = std::cos(0.7), sy = std::sin(0.7);
  for (int i = 0; i < 8; ++i) {
    const V3 p(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    const V3 rx(p.x, cx * p.y - sx * p.z, sx * p.y + cx * p.z);
    const V3 ry(cy * rx.x + sy * rx.z, rx.y, -sy * rx.x + cy * rx.z);
    corners.push_back(Project(ry + V3(0.5, -0.3, 0.0), V3(0, 0, 10), right_, near_, kSize));
  }
  int inside = 0, outside = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const bool lit = red[static_cast<size_t>(y) * kSize + x] != 0;
      if (InsideHull(corners, px, py, 1.0)) {
        EXPECT_TRUE(lit) << x << "," << y;
        ++inside;
      } else if (!InsideHull(corners, px, py, -1.0)) {
        EXPECT_FALSE(lit) << x << "," << y;
        ++outside;
      }
    }
  }
  EXPECT_GT(inside, 500);
  EXPECT_GT(outside, 5000);
}

TEST_F(MeshDrawing, ARulerIsDrawnAsItsSegment) {
  CsgRuler ruler;
  ruler.SetPoints(-3, -3, 0, 3, -3, 0);
  CsgLocatorMaterial material;
  context_.SetPassNumber(3);
  const std::vector<uint8_t> red = Render(ruler, &material);
  const auto [x0, y0] = Project(V3(-3, -3, 0), V3(0, 0, 10), right_, near_, kSize);
  const auto [x1, y1] = Project(V3(3, -3, 0), V3(0, 0, 10), right_, near_, kSize);
  EXPECT_NEAR(y0, y1, 1e-9);
  int lit = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (red[static_cast<size_t>(y) * kSize + x] == 0) continue;
      ++lit;
      // Every lit pixel lies on the segment, its end points (6 pixels wide) included.
      EXPECT_LE(std::fabs(y + 0.5 - y0), 4.0) << x << "," << y;
      EXPECT_GE(x + 0.5, x0 - 4.0);
      EXPECT_LE(x + 0.5, x1 + 4.0);
    }
  }
  EXPECT_GE(lit, static_cast<int>(x1 - x0));
  // Without a material nothing is drawn.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const std::vector<uint8_t> none = Render(ruler, nullptr);
  EXPECT_EQ(std::count(none.begin(), none.end(), 0), kSize * kSize);
}

TEST_F(MeshDrawing, CachedArraysAreReusedOnlyWhenAllowed) {
  cube_.SetKeepCache(true);
  EXPECT_FALSE(cube_.CanReuseDrawers(context_));  // nothing drawn yet
  Render(cube_, nullptr);
  EXPECT_FALSE(cube_.IsGeometryDirty());
  EXPECT_TRUE(cube_.GetSmoothDrawer().IsValid());
  EXPECT_TRUE(cube_.CanReuseDrawers(context_));
  cube_.SetKeepCache(false);
  Render(cube_, nullptr);
  EXPECT_FALSE(cube_.CanReuseDrawers(context_));  // the context refreshes its arrays
  context_.SetRefreshArrays(false);
  EXPECT_TRUE(cube_.CanReuseDrawers(context_));
  cube_.Changed(0);
  EXPECT_FALSE(cube_.CanReuseDrawers(context_));
  EXPECT_FALSE(cube_.GetSmoothDrawer().IsValid());
}

class MeshPicking : public MeshDrawing {
 protected:
  // The ray through a pixel as the draw context takes it, computed from the frustum.
  std::pair<V3, V3> Ray(const CtbPoint& p) {
    const double u = 2.0 * p.x / kSize - 1, v = 2.0 * p.y / kSize - 1;
    const V3 eye(0, 0, 10);
    V3 d(u * right_, v * top_, -near_);
    d = d / std::sqrt(d.Dot(d));
    return {eye, d};
  }
  unsigned mode_ = 0;
  int name_ = -1;
};

TEST_F(MeshPicking, APointPickFindsTheFrontFaceAndWhereTheRayMeetsIt) {
  context_.SetPickRadius(4);
  const CtbPoint p(70, 52);
  V3 hit(0, 0, 0);
  mode_ = 0;
  ASSERT_TRUE(cube_.PickAtPoint(&p, context_, &hit, &mode_, &name_));
  EXPECT_EQ(name_, 1);  // the +z face
  const auto [o, d] = Ray(p);
  const V3 expected = o + d * ((1 - o.z) / d.z);
  EXPECT_NEAR(hit.x, expected.x, 1e-3);
  EXPECT_NEAR(hit.y, expected.y, 1e-3);
  EXPECT_NEAR(hit.z, 1.0, 1e-3);
  const CtbPoint away(2, 2);
  EXPECT_FALSE(cube_.PickAtPoint(&away, context_, &hit, &mode_, &name_));
}

TEST_F(MeshPicking, APickInsideAConcaveFaceFindsItsTriangle) {
  // An L-shaped face in the plane z = 2, seen head on; the pick lands in its lower right arm.
  CsgMesh node;
  CtbTopoMeshCreator creator(&node.GetTopoMesh());
  const double corners[6][2] = {{-1, -1}, {1, -1}, {1, 0}, {0, 0}, {0, 1}, {-1, 1}};
  CtbCollection<CtbVertex*> loop;
  for (const auto& c : corners) loop.Append(new CtbVertex(c[0], c[1], 2));
  ASSERT_NE(creator.MakeFace(loop), nullptr);
  context_.SetPickRadius(2);
  const CtbPoint p = context_.ProjectToPixel(V3(0.7, -0.5, 2));
  V3 hit;
  mode_ = 0;
  ASSERT_TRUE(node.PickAtPoint(&p, context_, &hit, &mode_, &name_));
  EXPECT_EQ(name_, 0);
  const auto [o, d] = Ray(p);
  const V3 expected = o + d * ((2 - o.z) / d.z);
  EXPECT_NEAR(hit.x, expected.x, 1e-3);
  EXPECT_NEAR(hit.y, expected.y, 1e-3);
  EXPECT_NEAR(hit.z, 2.0, 1e-3);
}

TEST_F(MeshPicking, AFacePickOnATurnedAndMovedNodeLandsOnThatFace) {
  // Faces are made in the order -z, +z, -y, +y, -x, +x. The cube turned and moved on its own, then under a turned and moved group; the pick aims at the
  // middle of the face that looks most towards the eye.
  struct Placement {
    V3 rotation, translation, groupRotation, groupTranslation;
  };
  const Placement placements[] = {
      {V3(0.5, 0.7, 0.2), V3(0.3, -0.2, 1), V3(), V3()},
      {V3(0, 0.9, 0), V3(0, 0, 0), V3(0.3, -0.4, 0.6), V3(-0.2, 0.4, -1)},
      {V3(-0.6, 0.3, 1.1), V3(-0.4, 0.3, 0.5), V3(0.2, 0.5, 0), V3(0.1, 0, 0)},
  };
  for (const Placement& at : placements) {
    SCOPED_TRACE(testing::Message() << "rotation " << at.rotation.x << " " << at.rotation.y);
    // The group goes first and lets go of the node.
    CsgMesh cube;
    CsgGroup group;
    group.GetTransform().SetRotation(at.groupRotation);
    group.GetTransform().SetTranslation(at.groupTranslation);
    CsgMesh* node = &cube;
    MakeCube(*node);
    node->GetTransform().SetRotation(at.rotation);
    node->GetTransform().SetTranslation(at.translation);
    group.AddChild(node);
    // The face whose outward normal is turned most towards the eye at (0, 0, 10).
    int best = -1;
    double bestFacing = -2;
    for (int k = 0; k < 6; ++k) {
      V3 outward;
      outward[2 - k / 2] = k % 2 == 0 ? -1 : 1;
      const V3 toEye = V3(0, 0, 10) - node->LocalToWorldPoint(outward);
      const double facing = node->LocalToWorldDirection(outward).Dot(toEye) / std::sqrt(toEye.Dot(toEye));
      if (facing > bestFacing) bestFacing = facing, best = k;
    }
    V3 centre;
    centre[2 - best / 2] = best % 2 == 0 ? -1 : 1;
    V3 aim(0.2, 0.15, 0.1);
    aim[2 - best / 2] = centre[2 - best / 2];
    const CtbPoint p = context_.ProjectToPixel(node->LocalToWorldPoint(aim));
    context_.SetPickRadius(2);
    V3 hit;
    mode_ = 0;
    ASSERT_TRUE(node->PickAtPoint(&p, context_, &hit, &mode_, &name_));
    ASSERT_EQ(name_, best);
    // The hit lies on the eye ray and on the face's plane.
    const auto [o, d] = Ray(p);
    const V3 off = (hit - o) - d * (hit - o).Dot(d);
    EXPECT_LT(std::sqrt(off.Dot(off)), 1e-6);
    const V3 local = node->WorldToLocalPoint(hit);
    EXPECT_NEAR(local[2 - best / 2], centre[2 - best / 2], 1e-9);
    for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::fabs(local[axis]), 1 + 1e-9);
  }
}

TEST_F(MeshPicking, EdgesAndVerticesArePickedByTheirPositions) {
  context_.SetPickRadius(4);
  // The middle of the front top edge, from (-1, 1, 1) to (1, 1, 1).
  const CtbPoint onEdge = context_.ProjectToPixel(V3(0.3, 1, 1));
  V3 hit(0, 0, 0);
  mode_ = 5;
  ASSERT_TRUE(cube_.PickAtPoint(&onEdge, context_, &hit, &mode_, &name_));
  CtbVertex *a = nullptr, *b = nullptr;
  cube_.GetEdge(name_)->GetVertices(a, b);
  EXPECT_EQ(a->y + b->y, 2.0);
  EXPECT_EQ(a->z + b->z, 2.0);
  // The point of the edge line nearest to the eye ray.
  const auto [o, d] = Ray(onEdge);
  const V3 e0(0, 1, 1), e(1, 0, 0), w = e0 - o;
  const double bb = e.Dot(d), dd = e.Dot(w), ee = d.Dot(w);
  const double s = (bb * ee - dd) / (1 - bb * bb);
  EXPECT_NEAR(hit.x, e0.x + s, 1e-3);
  EXPECT_NEAR(hit.y, 1.0, 1e-3);
  EXPECT_NEAR(hit.z, 1.0, 1e-3);

  mode_ = 6;
  const CtbPoint corner = context_.ProjectToPixel(V3(1, 1, 1));
  ASSERT_TRUE(cube_.PickAtPoint(&corner, context_, &hit, &mode_, &name_));
  EXPECT_EQ(name_, IndexAt(cube_, V3(1, 1, 1)));
  EXPECT_EQ(hit.x, 1.0);
  EXPECT_EQ(hit.z, 1.0);
  // Every index field holds the visit stamp again after the pass.
  for (CtbFace* f : cube_.GetFaces()) EXPECT_NE(f->mark, -3);
  for (CtbVertex* v : cube_.GetVertices()) EXPECT_NE(v->mark, -3);
}

TEST_F(MeshPicking, BackElementsAreHiddenWhileFrontFacesOnly) {
  context_.SetPickRadius(4);
  // The back corner (-1, -1, -1) projects inside the front face: hidden, so only front corners count.
  const CtbPoint back = context_.ProjectToPixel(V3(-1, -1, -1));
  mode_ = 6;
  V3 hit;
  EXPECT_FALSE(cube_.PickAtPoint(&back, context_, &hit, &mode_, &name_));
  context_.SetFrontFacesOnly(false);
  ASSERT_TRUE(cube_.PickAtPoint(&back, context_, &hit, &mode_, &name_));
  EXPECT_EQ(name_, IndexAt(cube_, V3(-1, -1, -1)));
}

TEST_F(MeshPicking, ARectanglePickCollectsEveryVertexInside) {
  const CtbPoint a = context_.ProjectToPixel(V3(-1, -1, 1)), b = context_.ProjectToPixel(V3(1, 1, 1));
  const CtbRect around(a.x - 2, a.y - 2, b.x + 3, b.y + 3);
  CtbCollection<int> names;
  mode_ = 6;
  ASSERT_TRUE(cube_.PickInRect(&around, context_, &mode_, &names));
  std::vector<int> got(names.begin(), names.end());
  std::sort(got.begin(), got.end());
  std::vector<int> front;
  for (double x : {-1.0, 1.0}) {
    for (double y : {-1.0, 1.0}) front.push_back(IndexAt(cube_, V3(x, y, 1)));
  }
  std::sort(front.begin(), front.end());
  EXPECT_EQ(got, front);
  const CtbRect empty(0, 0, 3, 3);
  CtbCollection<int> none;
  EXPECT_FALSE(cube_.PickInRect(&empty, context_, &mode_, &none));
  EXPECT_EQ(none.Count(), 0);
  // Mode 7 is the node's pivot pick.
  mode_ = 7;
  context_.SetPickRadius(3);
  const CtbPoint centre = context_.ProjectToPixel(V3(0, 0, 0));
  V3 hit;
  EXPECT_TRUE(cube_.PickAtPoint(&centre, context_, &hit, &mode_, nullptr));
}

TEST(Ruler, ANewRulerAndTheOneAtATimeSetters) {
  CsgRuler ruler;
  EXPECT_EQ(ruler.GetName(), CtbString("Ruler"));
  EXPECT_EQ(ruler.GetStart(), V3(-1, 0, 0));
  EXPECT_EQ(ruler.GetEnd(), V3(1, 0, 0));
  EXPECT_EQ(ruler.GetTransform().GetTranslation(), V3(0, 0, 0));
  EXPECT_DOUBLE_EQ(ruler.GetLength(), 2.0);
  EXPECT_EQ(ruler.GetLabel(), CtbString("2.00"));
  EXPECT_EQ(ruler.GetVertexCount(), 2);
  EXPECT_EQ(ruler.GetEdgeCount(), 1);

  ruler.SetStart(0, 0, 0);
  ruler.SetEnd(10, 0, 0);
  EXPECT_NEAR(ruler.GetTransform().GetTranslation().x, 5.25, 1e-12);
  EXPECT_NEAR(ruler.GetStartX(), -5.25, 1e-12);
  EXPECT_NEAR(ruler.GetEndX(), 5.25, 1e-12);
  EXPECT_NEAR(ruler.GetLength(), 10.5, 1e-12);

  ruler.SetPoints(2, 2, 2, 2, 2, 2);
  EXPECT_EQ(ruler.GetLength(), 0.0);
  EXPECT_EQ(ruler.GetLabel(), CtbString("0.00"));
}

TEST(Ruler, ASavedRulerComesBackWhereItWas) {
  CsgRuler saved;
  saved.SetName(CtbString("tape"));
  saved.SetPoints(0, 0, 0, 10, 0, 0);
  saved.GetTransform().SetRotation(V3(0, 0, 0.3));
  saved.Recenter();
  const V3 worldStart = saved.LocalToWorldPoint(saved.GetStart());
  const V3 worldEnd = saved.LocalToWorldPoint(saved.GetEnd());
  // What a project file keeps: the transform and the two points in node coordinates.
  CsgRuler loaded;
  loaded.GetTransform().CopyTransform(saved.GetTransform());
  loaded.SetPoints(saved.GetStartX(), saved.GetStartY(), saved.GetStartZ(), saved.GetEndX(), saved.GetEndY(),
                   saved.GetEndZ());
  const V3 s = loaded.LocalToWorldPoint(loaded.GetStart()) - worldStart;
  const V3 e = loaded.LocalToWorldPoint(loaded.GetEnd()) - worldEnd;
  EXPECT_LT(std::sqrt(s.Dot(s)), 1e-9);
  EXPECT_LT(std::sqrt(e.Dot(e)), 1e-9);
  EXPECT_NEAR(loaded.GetLength(), 10.0, 1e-9);

  CtbEntity* clone = saved.Clone();
  auto* copy = dynamic_cast<CsgRuler*>(clone);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), CtbString("Ruler"));
  EXPECT_EQ(copy->GetStart(), saved.GetStart());
  EXPECT_EQ(copy->GetEnd(), saved.GetEnd());
  EXPECT_NEAR(copy->GetLength(), 10.0, 1e-9);
  delete clone;
}

TEST_F(MeshDrawing, RulerPicksItsEndPointsAndItsEdge) {
  CsgRuler ruler;
  ruler.SetPoints(-3, -3, 0, 3, -3, 0);
  context_.SetPickRadius(4);
  unsigned mode = 6;
  int name = -1;
  V3 hit;
  const CtbPoint end = context_.ProjectToPixel(V3(3, -3, 0));
  ASSERT_TRUE(ruler.PickAtPoint(&end, context_, &hit, &mode, &name));
  EXPECT_EQ(name, 1);
  EXPECT_NEAR(hit.x, 3, 1e-9);
  mode = 5;
  const CtbPoint middle = context_.ProjectToPixel(V3(0.5, -3, 0));
  ASSERT_TRUE(ruler.PickAtPoint(&middle, context_, &hit, &mode, &name));
  EXPECT_EQ(name, 0);
  EXPECT_NEAR(hit.y, -3, 0.1);
  EXPECT_NEAR(hit.z, 0, 0.1);
  EXPECT_NEAR(hit.x, 0.5, 0.1);
  mode = 7;
  EXPECT_FALSE(ruler.PickAtPoint(&middle, context_, &hit, &mode, &name));
}

}  // namespace
