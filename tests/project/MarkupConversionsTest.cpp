// The conversions the project file's elements share: camera rotations against the markup's angles,
// focal lengths against fields of view, serials, and texture file names made from material names.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "project/CtbMarkupConversions.h"
#include "project/CtbProjectWriter.h"

namespace {

using namespace markup_conversions;

CtbMatrix33 Rx(double t) { return CtbMatrix33(1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t)); }
CtbMatrix33 Ry(double t) { return CtbMatrix33(std::cos(t), 0, std::sin(t), 0, 1, 0, -std::sin(t), 0, std::cos(t)); }
CtbMatrix33 Rz(double t) { return CtbMatrix33(std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1); }

CtbMatrix33 Product(const CtbMatrix33& a, const CtbMatrix33& b) {
  CtbMatrix33 p = CtbMatrix33::Zero();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) p(i, j) += a(i, k) * b(k, j);
  return p;
}

void ExpectNear(const CtbMatrix33& a, const CtbMatrix33& b, double tolerance) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

TEST(MarkupAngles, RandomRotationsSurviveASaveAndALoad) {
  unsigned state = 12345;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 8) / double(1 << 24);
  };
  for (int n = 0; n < 200; ++n) {
    const CtbMatrix33 r = Product(Product(Rz(6 * next() - 3), Ry(3 * next() - 1.5)), Rx(6 * next() - 3));
    double x = 0, y = 0, z = 0;
    RotationToMarkupAngles(r, x, y, z);
    CtbMatrix33 back;
    MarkupAnglesToRotation(x, y, z, back);
    ExpectNear(back, r, 1e-12);
  }
}

TEST(MarkupAngles, TheMarkupConventionNegatesTheSecondAndThirdRows) {
  // Angles (x, 0, 0) in the markup give D Rx(-x): the camera frame of the file looks down -z.
  CtbMatrix33 r;
  MarkupAnglesToRotation(90, 0, 0, r);
  ExpectNear(r, CtbMatrix33(1, 0, 0, 0, 0, -1, 0, 1, 0), 1e-15);
  double x = 0, y = 0, z = 0;
  RotationToMarkupAngles(r, x, y, z);
  EXPECT_NEAR(x, 90, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  EXPECT_NEAR(z, 0, 1e-12);
  // The identity camera is the markup's half turn about x.
  RotationToMarkupAngles(CtbMatrix33::Identity(), x, y, z);
  EXPECT_NEAR(std::fabs(x), 180, 1e-12);
}

TEST(MarkupFieldOfView, IsTwiceTheArcTangentOfHalfTheWidthOverTheFocal) {
  EXPECT_NEAR(FieldOfViewFromFocal(400, 800), 90, 1e-12);
  EXPECT_NEAR(FieldOfViewFromFocal(700, 800), 2 * std::atan(800.0 / 1400) * 180 / M_PI, 1e-12);
  EXPECT_NEAR(FocalFromFieldOfView(FieldOfViewFromFocal(1234.5, 3000), 3000), 1234.5, 1e-9);
}

// A lens measured on no width is a focal of 0 for every field of view, the one of 0 included.
TEST(MarkupFieldOfView, OnAZeroWidthEveryFieldOfViewIsAFocalOfZero) {
  for (double fieldOfView : {0.0, 1e-9, 60.0, 180.0}) EXPECT_EQ(FocalFromFieldOfView(fieldOfView, 0), 0.0) << fieldOfView;
}

TEST(MarkupSerials, AFileSerialIsShiftedByItsBaseAndKeepsItsKind) {
  EXPECT_EQ(SerialOf(0x01000007), 7);
  EXPECT_EQ(IdFromSerial(7, 3, 1), 0x0100000A);
  EXPECT_EQ(IdFromSerial(0, 3, 1), 0);
  // The sum keeps its low 24 bits.
  EXPECT_EQ(IdFromSerial(0xFFFFFF, 2, 5), 0x05000001);
}

struct NameCase {
  const char* name;
  std::u16string material;
  std::u16string component;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class TextureFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TextureFileName, IsOneSafeComponent) {
  EXPECT_EQ(CtbProjectWriter::TextureFileComponent(CtbString(GetParam().material)).Units(), GetParam().component);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TextureFileName,
    ::testing::Values(NameCase{"Plain", u"wood", u"wood"}, NameCase{"Blank", u"dark wood", u"dark wood"},
                      NameCase{"Parent", u"..", u"__"}, NameCase{"Dot", u".", u"_"},
                      NameCase{"Hidden", u".profile", u"_profile"},
                      NameCase{"Climbing", u"../../etc/passwd", u"_._.._etc_passwd"},
                      NameCase{"Backslashes", u"..\\..\\x", u"_._.._x"},
                      NameCase{"Absolute", u"/tmp/x", u"_tmp_x"}, NameCase{"Control", u"a\nb\tc", u"a_b_c"},
                      NameCase{"Empty", u"", u"material"}, NameCase{"TrailingDot", u"wood.", u"wood_"},
                      NameCase{"Accents", u"h\u00eatre", u"h\u00eatre"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

}  // namespace
