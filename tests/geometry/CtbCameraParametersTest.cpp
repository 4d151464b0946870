#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/CtbCameraParameters.h"
#include "tests/geometry/GeometryTestUtil.h"
#include "tests/support/TempFolder.h"

using geometrytest::MatricesNear;
using geometrytest::RodriguesRotation;
using geometrytest::VectorsNear;

namespace {

const std::string kScript = std::string(VELQUIN_SOURCE_DIR) + "/tests/geometry/camera_record.py";

CtbCameraParameters SampleRecord() {
  CtbCameraParameters p(320.25, 240.75, 700.5, -0.125, RodriguesRotation({1, 2, 3}, 0.4));
  p.aspect = 1.25;
  p.centre = CtbVect3<double>(10, -20, 30.5);
  p.flag = true;
  return p;
}

bool Write(const CtbCameraParameters& p, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = p.WriteBinary(f);
  return std::fclose(f) == 0 && ok;
}

// The exact hex form Python prints with float.hex().
std::string Hex(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", v);
  std::string s = buffer;
  // C prints 0x0p+0 for zero, Python 0x0.0p+0; both mean 0.
  if (s == "0x0p+0") return "0x0.0p+0";
  if (s == "-0x0p+0") return "-0x0.0p+0";
  // C omits ".0" after a leading 1 with no fraction (0x1p+3); Python keeps it (0x1.0000000000000p+3).
  const size_t p = s.find('p');
  const size_t dot = s.find('.');
  std::string mantissa = dot == std::string::npos ? "" : s.substr(dot + 1, p - dot - 1);
  mantissa.resize(13, '0');
  return s.substr(0, s.find("0x") + 3) + "." + mantissa + s.substr(p);
}

}  // namespace

TEST(CtbCameraParameters, Defaults) {
  const CtbCameraParameters p;
  EXPECT_EQ(p.focal, 622.222);
  EXPECT_EQ(p.distortion, 0);
  EXPECT_EQ(p.aspect, 1.0);
  EXPECT_EQ(p.rotation, CtbMatrix33());
  EXPECT_EQ(p.centre, CtbVect3<double>(0, 0, 0));
  EXPECT_EQ(p.principalX, 0);
  EXPECT_EQ(p.principalY, 0);
  EXPECT_FALSE(p.flag);
}

TEST(CtbCameraParameters, EqualityIsExactAndIncludesTheFlag) {
  CtbCameraParameters a, b;
  EXPECT_TRUE(a == b);
  b.flag = true;
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);
  b.focal = std::nextafter(a.focal, 1000.0);
  EXPECT_FALSE(a == b);
  b = a;
  b.rotation.m[8] = std::nextafter(1.0, 0.0);
  EXPECT_FALSE(a == b);
  const CtbCameraParameters c = SampleRecord();
  CtbCameraParameters d;
  d = c;
  EXPECT_TRUE(d == c);
  EXPECT_TRUE(d.flag);
}

TEST(CtbCameraParameters, CameraProjectsWithTheRecordsPlacementAndIntrinsics) {
  const CtbCameraParameters p = SampleRecord();
  const CtbDisto1Camera camera = p.GetCamera();
  EXPECT_TRUE(VectorsNear(camera.GetCentre(), p.centre, 1e-12));
  EXPECT_EQ(camera.GetIntrinsicRows(), (Matrix23{700.5, 0, 320.25, 0, 700.5 * 1.25, 240.75}));
  EXPECT_EQ(camera.GetDistortion(), -0.125);
  EXPECT_TRUE(MatricesNear(Affine34Linear(camera.GetExtrinsic()), p.rotation, 0));
  EXPECT_TRUE(VectorsNear(Affine34Column(camera.GetExtrinsic(), 3), -p.rotation.MultVect(p.centre), 1e-12));
  // The principal ray projects to the principal point.
  const CtbVect2<double> c = camera.Project(p.rotation.Transpose().MultVect({0, 0, 1}));
  EXPECT_NEAR(c.x, 320.25, 1e-12);
  EXPECT_NEAR(c.y, 240.75, 1e-12);
}

TEST(CtbCameraParameters, DefaultRecordIs137LittleEndianBytes) {
  testsupport::TempFolder folder;
  const std::string path = folder.File("default.cam");
  const CtbCameraParameters p;
  ASSERT_TRUE(Write(p, path));
  const std::string bytes = testsupport::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 137u);
  // 622.222 is 0x408371C6A7EF9DB2 in IEEE 754; the file starts with its low byte.
  const unsigned char first8[8] = {0xB2, 0x9D, 0xEF, 0xA7, 0xC6, 0x71, 0x83, 0x40};
  EXPECT_EQ(std::memcmp(bytes.data(), first8, 8), 0);
  EXPECT_EQ(bytes[136], 0);
  FILE* f = std::fopen(path.c_str(), "rb");
  CtbCameraParameters q = SampleRecord();
  EXPECT_TRUE(q.ReadBinary(f));
  std::fclose(f);
  EXPECT_TRUE(q == p);
}

TEST(CtbCameraParameters, IndependentReaderSeesEveryFieldInPlace) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  testsupport::TempFolder folder;
  const std::string path = folder.File("sample.cam");
  const CtbCameraParameters p = SampleRecord();
  ASSERT_TRUE(Write(p, path));
  int status = -1;
  const std::string out = testsupport::RunCommand("python3 '" + kScript + "' read '" + path + "'", &status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> expected = {Hex(p.focal), Hex(p.distortion), Hex(p.aspect)};
  for (double v : p.rotation.m) expected.push_back(Hex(v));
  for (double v : {p.centre.x, p.centre.y, p.centre.z, p.principalX, p.principalY}) expected.push_back(Hex(v));
  expected.push_back("1");
  std::istringstream lines(out);
  std::string line;
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(std::getline(lines, line)) << "field " << i;
    EXPECT_EQ(line, expected[i]) << "field " << i;
  }
}

TEST(CtbCameraParameters, ReadsARecordWrittenByTheIndependentWriter) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  testsupport::TempFolder folder;
  const std::string path = folder.File("python.cam");
  int status = -1;
  testsupport::RunCommand("python3 '" + kScript + "' write '" + path + "'", &status);
  ASSERT_EQ(status, 0);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  CtbCameraParameters p;
  EXPECT_TRUE(p.ReadBinary(f));
  std::fclose(f);
  CtbCameraParameters expected(320.25, 240.75, 700.5, -0.125, CtbMatrix33(0, -1, 0, 1, 0, 0, 0, 0, 1));
  expected.aspect = 1.25;
  expected.centre = CtbVect3<double>(10, -20, 30.5);
  expected.flag = true;
  EXPECT_TRUE(p == expected);
}

TEST(CtbCameraParameters, ShortReadKeepsTheFieldsItDidNotReach) {
  testsupport::TempFolder folder;
  const std::string path = folder.File("full.cam");
  const CtbCameraParameters written = SampleRecord();
  ASSERT_TRUE(Write(written, path));
  const std::string bytes = testsupport::ReadFileBytes(path);
  const std::string shortPath = folder.Write("short.cam", bytes.substr(0, 96));
  FILE* f = std::fopen(shortPath.c_str(), "rb");
  CtbCameraParameters p;
  EXPECT_FALSE(p.ReadBinary(f));
  std::fclose(f);
  EXPECT_EQ(p.focal, written.focal);
  EXPECT_EQ(p.distortion, written.distortion);
  EXPECT_EQ(p.aspect, written.aspect);
  EXPECT_EQ(p.rotation, written.rotation);
  const CtbCameraParameters defaults;
  EXPECT_EQ(p.centre, defaults.centre);
  EXPECT_EQ(p.principalX, defaults.principalX);
  EXPECT_EQ(p.principalY, defaults.principalY);
  EXPECT_EQ(p.flag, defaults.flag);

  // One byte short: everything but the flag arrives.
  const std::string almost = folder.Write("almost.cam", bytes.substr(0, 136));
  f = std::fopen(almost.c_str(), "rb");
  CtbCameraParameters q;
  EXPECT_FALSE(q.ReadBinary(f));
  std::fclose(f);
  EXPECT_EQ(q.principalY, written.principalY);
  EXPECT_FALSE(q.flag);
}

TEST(CtbCameraParameters, WriteToAReadOnlyStreamFails) {
  testsupport::TempFolder folder;
  const std::string path = folder.Write("existing.cam", "x");
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(SampleRecord().WriteBinary(f));
  std::fclose(f);
}
