#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

#include "geometry/CtbMatrix33.h"
#include "geometry/Rotations.h"
#include "scene/CsgTransformProperty.h"
#include "scene/CtbArchive.h"

namespace {

using V = CtbVect3<double>;

// Independent factors of the composition, column-vector notation.
CtbMatrix44 Tr(const V& v) {
  CtbMatrix44 m;
  m.m[12] = v.x;
  m.m[13] = v.y;
  m.m[14] = v.z;
  return m;
}

CtbMatrix44 Sc(const V& v) {
  CtbMatrix44 m;
  m.m[0] = v.x;
  m.m[5] = v.y;
  m.m[10] = v.z;
  return m;
}

// Rz(z) Ry(y) Rx(x) written out by hand.
CtbMatrix44 Rot(const V& a) {
  const double cx = std::cos(a.x), sx = std::sin(a.x);
  const double cy = std::cos(a.y), sy = std::sin(a.y);
  const double cz = std::cos(a.z), sz = std::sin(a.z);
  const double r[3][3] = {{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
                          {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
                          {-sy, cy * sx, cy * cx}};
  CtbMatrix44 m;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m.m[4 * col + row] = r[row][col];
  return m;
}

// a * b with b acting first, by the textbook sum over the element grid.
CtbMatrix44 Mul(const CtbMatrix44& a, const CtbMatrix44& b) {
  CtbMatrix44 out;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[4 * k + row] * b.m[4 * col + k];
      out.m[4 * col + row] = sum;
    }
  }
  return out;
}

void ExpectNear(const CtbMatrix44& a, const CtbMatrix44& b, double tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

void ExpectNear(const V& a, const V& b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

class RandomTransforms : public ::testing::Test {
 protected:
  V Vec(double range) {
    std::uniform_real_distribution<double> d(-range, range);
    return V(d(rng_), d(rng_), d(rng_));
  }
  V Scale() {
    std::uniform_real_distribution<double> d(0.3, 3.0);
    return V(d(rng_), d(rng_), d(rng_));
  }
  // A transform with every component in use.
  CsgTransformProperty Full() {
    CsgTransformProperty t;
    t.SetTranslation(Vec(10));
    t.SetRotation(Vec(3));
    t.SetRotationAxis(Vec(1));
    t.SetScale(Scale());
    t.SetScalePivot(Vec(5));
    t.SetRotatePivot(Vec(5));
    t.SetRotatePivotCompensation(Vec(2));
    t.SetScalePivotCompensation(Vec(2));
    return t;
  }
  std::mt19937 rng_{20261213};
};

TEST(TransformProperty, DefaultComposesToTheIdentity) {
  CsgTransformProperty t;
  EXPECT_EQ(t.GetMatrix(), CtbMatrix44());
  EXPECT_FALSE(t.IsDirty());
}

TEST(TransformProperty, TranslationAndScaleFillTheirElements) {
  CsgTransformProperty t;
  t.SetTranslation(V(1, 2, 3));
  CtbMatrix44 m = t.GetMatrix();
  EXPECT_EQ(m.m[12], 1);
  EXPECT_EQ(m.m[13], 2);
  EXPECT_EQ(m.m[14], 3);
  t.Reset();
  t.SetScale(V(2, 3, 4));
  m = t.GetMatrix();
  EXPECT_EQ(m.m[0], 2);
  EXPECT_EQ(m.m[5], 3);
  EXPECT_EQ(m.m[10], 4);
  EXPECT_EQ(m.m[12], 0);
}

TEST(TransformProperty, CompensationAloneTranslatesPivotsAloneDoNot) {
  CsgTransformProperty pivots;
  pivots.SetRotatePivot(V(1, 2, 3));
  pivots.SetScalePivot(V(-4, 5, 6));
  ExpectNear(pivots.GetMatrix(), CtbMatrix44(), 1e-15);

  CsgTransformProperty compensation;
  compensation.SetRotatePivotCompensation(V(1, 2, 3));
  ExpectNear(compensation.GetMatrix(), Tr(V(1, 2, 3)), 0);
}

TEST_F(RandomTransforms, ComposedMatrixEqualsTheProductOfItsFactors) {
  for (int trial = 0; trial < 20; ++trial) {
    CsgTransformProperty t = Full();
    const V T = t.GetTranslation(), S = t.GetScale(), R = t.GetRotation(), A = t.GetRotationAxis();
    const V p = t.GetRotatePivotVector(), q = t.GetScalePivotVector();
    const V c = t.GetRotatePivotCompensation(), k = t.GetScalePivotCompensation();
    CtbMatrix44 expected = Tr(T);
    for (const CtbMatrix44& f : {Tr(c), Tr(-p), Rot(R), Rot(A), Tr(p), Tr(k), Tr(-q), Sc(S), Tr(q)})
      expected = Mul(expected, f);
    ExpectNear(t.GetMatrix(), expected, 1e-11);
  }
}

TEST_F(RandomTransforms, PivotSettersKeepTheMatrix) {
  for (int trial = 0; trial < 20; ++trial) {
    CsgTransformProperty t = Full();
    const CtbMatrix44 before = t.GetMatrix();
    const V rotatePivot = t.GetRotatePivot();

    const V p = Vec(20);
    t.SetRotatePivot(p);
    ExpectNear(t.GetMatrix(), before, 1e-12);
    ExpectNear(t.GetRotatePivot(), p, 1e-12);

    const V rp = t.GetRotatePivot();
    const V s = Vec(20);
    t.SetScalePivot(s);
    ExpectNear(t.GetMatrix(), before, 1e-12);
    EXPECT_EQ(t.GetScalePivotVector(), -s);
    ExpectNear(t.GetRotatePivot(), rp, 1e-12);
    (void)rotatePivot;
  }
}

TEST_F(RandomTransforms, ScaleKeepsTheRotatePivotPoint) {
  CsgTransformProperty t = Full();
  const V pivot = t.GetRotatePivot();
  t.SetScale(Scale());
  ExpectNear(t.GetRotatePivot(), pivot, 1e-12);
  t.ScaleBy(Scale());
  ExpectNear(t.GetRotatePivot(), pivot, 1e-12);
  t.SetScalePivotCompensation(Vec(3));
  ExpectNear(t.GetRotatePivot(), pivot, 1e-12);
}

TEST_F(RandomTransforms, RotateByAppliesTheIncrementAfterTheRotation) {
  for (int trial = 0; trial < 50; ++trial) {
    CsgTransformProperty t;
    const V r = Vec(3), d = Vec(1);
    t.SetRotation(r);
    t.RotateBy(d);
    ExpectNear(Rot(t.GetRotation()), Mul(Rot(d), Rot(r)), 1e-12);
    // Angles stay within half a turn of the plain sum.
    const V target = r + d;
    EXPECT_LE(std::fabs(t.GetRotation().x - target.x), std::numbers::pi + 1e-9);
    EXPECT_LE(std::fabs(t.GetRotation().z - target.z), std::numbers::pi + 1e-9);
  }
}

TEST(TransformProperty, RotateByKeepsSmallIncrementsContinuous) {
  CsgTransformProperty t;
  t.SetRotation(V(0.1, 0.2, 3.1));
  t.RotateBy(V(0, 0, 0.1));
  // 3.2 rad about z, not its wrapped -3.08 form.
  ExpectNear(t.GetRotation(), V(0.1, 0.2, 3.2), 1e-9);
}

TEST(TransformProperty, RotateByThroughGimbalLockKeepsTheMatrix) {
  CsgTransformProperty t;
  t.SetRotation(V(0.3, 0, 0.2));
  t.RotateBy(V(0, std::numbers::pi / 2, 0));
  ExpectNear(Rot(t.GetRotation()), Mul(Rot(V(0, std::numbers::pi / 2, 0)), Rot(V(0.3, 0, 0.2))), 1e-9);
}

TEST_F(RandomTransforms, RotateAxisByLeavesTheMatrixUnchanged) {
  CsgTransformProperty t = Full();
  const CtbMatrix44 before = t.GetMatrix();
  t.RotateAxisBy(Vec(1));
  ExpectNear(t.GetMatrix(), before, 1e-10);
}

TEST_F(RandomTransforms, SetFromMatrixRoundTrips) {
  for (int trial = 0; trial < 20; ++trial) {
    CsgTransformProperty source;
    source.SetTranslation(Vec(10));
    source.SetRotation(Vec(1.5));
    source.SetScale(Scale());
    const CtbMatrix44 m = source.GetMatrix();
    CsgTransformProperty t;
    t.SetFromMatrix(m.m[0], m.m[4], m.m[8], m.m[12], m.m[1], m.m[5], m.m[9], m.m[13], m.m[2], m.m[6], m.m[10],
                    m.m[14]);
    EXPECT_TRUE(t.IsDirty());
    ExpectNear(t.GetMatrix(), m, 1e-12);
    ExpectNear(t.GetScale(), source.GetScale(), 1e-12);
  }
}

TEST(TransformProperty, SetFromMatrixWithAFlatColumnTakesNoRotation) {
  CsgTransformProperty t;
  t.SetRotation(V(1, 1, 1));
  t.SetFromMatrix(0, 0, 1, 5, 1, 0, 0, 6, 0, 0, 0, 7);
  EXPECT_EQ(t.GetRotation(), V(0, 0, 0));
  EXPECT_EQ(t.GetScale(), V(1, 0, 1));
  EXPECT_EQ(t.GetTranslation(), V(5, 6, 7));
}

TEST_F(RandomTransforms, CopyAndEquality) {
  CsgTransformProperty a = Full();
  a.GetMatrix();
  CsgTransformProperty b;
  EXPECT_NE(a, b);
  b.CopyTransform(a);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(b.IsDirty());
  EXPECT_EQ(b.GetMatrix(), a.GetMatrix());
  b.Translate(V(0, 0, 1e-9));
  EXPECT_TRUE(a != b);
}

TEST_F(RandomTransforms, ArchiveRoundTripRestoresTheMatrix) {
  CsgTransformProperty t = Full();
  std::stringstream bytes;
  CtbArchive out(static_cast<std::ostream&>(bytes));
  out << t;
  EXPECT_EQ(bytes.str().size(), 24u * 8u);

  CsgTransformProperty back;
  CtbArchive in(static_cast<std::istream&>(bytes));
  in >> back;
  EXPECT_TRUE(back.IsDirty());
  ExpectNear(back.GetMatrix(), t.GetMatrix(), 1e-11);
  ExpectNear(back.GetRotatePivot(), t.GetRotatePivot(), 1e-11);
  ExpectNear(back.GetScalePivot(), t.GetScalePivot(), 1e-12);
  EXPECT_EQ(back.GetRotatePivotCompensation(), t.GetRotatePivotCompensation());
  EXPECT_EQ(back.GetScalePivotCompensation(), t.GetScalePivotCompensation());
}

TEST(TransformProperty, ArchiveLayoutIsLittleEndianInTheFixedOrder) {
  CsgTransformProperty t;
  t.SetTranslation(V(1, 2, 3));
  std::stringstream bytes;
  CtbArchive out(static_cast<std::ostream&>(bytes));
  out << t;
  const std::string s = bytes.str();
  // 1.0 is 0x3FF0000000000000: its high bytes come last.
  EXPECT_EQ(static_cast<unsigned char>(s[7]), 0x3F);
  EXPECT_EQ(static_cast<unsigned char>(s[6]), 0xF0);
  // The scale group (third) holds ones; the rotation group (second) zeros.
  EXPECT_EQ(static_cast<unsigned char>(s[24 + 7]), 0x00);
  EXPECT_EQ(static_cast<unsigned char>(s[48 + 7]), 0x3F);
}

TEST(TransformProperty, ShortArchiveThrowsAndLeavesTheTransform) {
  std::stringstream bytes(std::string(100, '\0'));
  CsgTransformProperty t;
  t.SetTranslation(V(4, 5, 6));
  CtbArchive in(static_cast<std::istream&>(bytes));
  EXPECT_THROW(in >> t, CtbArchiveException);
  EXPECT_EQ(t.GetTranslation(), V(4, 5, 6));
}

}  // namespace
