// Reading positions and triangles from OBJ text, including damaged and hostile files.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "core/CtbString.h"
#include "scene/ObjFileMesh.h"
#include "tests/support/TempFolder.h"

namespace {

using Triangles = std::vector<std::array<int, 3>>;

struct ObjCase {
  std::string name;
  std::string text;
  int positions;
  Triangles triangles;
};

void PrintTo(const ObjCase& c, std::ostream* os) { *os << c.name; }

std::string Long(char c, size_t n) { return std::string(n, c); }

const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

class ObjRead : public testing::TestWithParam<ObjCase> {};

TEST_P(ObjRead, KeepsPositionsAndTrianglesWithinThem) {
  testsupport::TempFolder folder;
  const std::string path = folder.Write("mesh.obj", GetParam().text);
  ObjFileMesh mesh;
  mesh.positions.emplace_back(9, 9, 9);  // emptied first
  mesh.triangles.push_back({7, 7, 7});
  ASSERT_TRUE(ObjFileReadMesh(mesh, CtbString(path)));
  EXPECT_EQ(static_cast<int>(mesh.positions.size()), GetParam().positions);
  EXPECT_EQ(mesh.triangles, GetParam().triangles);
}

INSTANTIATE_TEST_SUITE_P(
    Obj, ObjRead,
    testing::Values(
        ObjCase{"Plain", kTriangle + "f 1 2 3\n", 3, {{0, 1, 2}}},
        ObjCase{"TextureAndNormalNumbersDropped", kTriangle + "f 1/4/7 2/5/8 3/6/9\nf 3//1 2//1 1//1\n", 3,
                {{0, 1, 2}, {2, 1, 0}}},
        ObjCase{"FirstThreeCornersOfAQuad", kTriangle + "v 1 1 0\nf 1 2 3 4\n", 4, {{0, 1, 2}}},
        ObjCase{"Empty", "", 0, {}},
        ObjCase{"OtherLinesSkipped",
                "# made by hand\nmtllib x.mtl\no thing\n" + kTriangle +
                    "vt 0.5 0.5\nvn 0 0 1\ng side\nusemtl red\ns off\nf 1/1/1 2/1/1 3/1/1\n",
                3, {{0, 1, 2}}},
        ObjCase{"CornersOutsideThePositionsDropped",
                kTriangle + "f 0 1 2\nf 1 2 4\nf -1 -2 -3\nf 99999999999999999999 1 2\nf 2147483648 1 2\nf x y z\n"
                            "f 2 3 1\n",
                3, {{1, 2, 0}}},
        ObjCase{"FaceLaterInTheFileThanItsPositions", "f 1 2 3\n" + kTriangle, 3, {{0, 1, 2}}},
        ObjCase{"MissingNumbersReadAsZero", "v 1 2\nv 3 4 5\nv\nf 1 2 3\n", 3, {{0, 1, 2}}},
        ObjCase{"FaceCutShortByTheEnd", kTriangle + "f 1 2", 3, {}},
        ObjCase{"VeryLongWords",
                Long('v', 100000) + " 1 2 3\nv " + Long('1', 5000) + " 0 0\n" + kTriangle + "f " + Long('1', 300) +
                    " 2 3\nf 2 3 4\n" + Long('f', 70000),
                4, {{1, 2, 3}}},
        ObjCase{"BinaryNoise", std::string("\x01\xff\x7f \0 \r\n", 8) + kTriangle + "f 1 2 3", 3, {{0, 1, 2}}}),
    [](const testing::TestParamInfo<ObjCase>& info) { return info.param.name; });

TEST(ObjReadMissing, AnUnopenableFileIsReportedOnTheConsole) {
  testsupport::TempFolder folder;
  ObjFileMesh mesh;
  mesh.positions.emplace_back(1, 2, 3);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ObjFileReadMesh(mesh, CtbString(folder.File("absent.obj"))));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "The file was not opened\n");
  EXPECT_TRUE(mesh.positions.empty());
}

TEST(ObjReadNoise, RandomFilesKeepEveryTriangleWithinThePositions) {
  testsupport::TempFolder folder;
  const std::vector<std::string> words = {"v", "f", "vt", "vn", "#", "1", "2", "3", "-1", "0", "4/5/6", "2//3",
                                          "1e40", "nan", "-0.5", "/", "//", "99999999999", "\n", " ", "\t"};
  std::mt19937 random(44);
  for (int file = 0; file < 150; ++file) {
    std::string text;
    const int count = static_cast<int>(random() % 400);
    for (int k = 0; k < count; ++k) {
      if (random() % 10 == 0) {
        text += static_cast<char>(random() % 256);
      } else {
        text += words[random() % words.size()];
      }
      if (random() % 2 == 0) text += ' ';
    }
    const std::string path = folder.Write("noise.obj", text);
    ObjFileMesh mesh;
    ASSERT_TRUE(ObjFileReadMesh(mesh, CtbString(path)));
    for (const auto& t : mesh.triangles) {
      for (int corner : t) {
        ASSERT_GE(corner, 0);
        ASSERT_LT(corner, static_cast<int>(mesh.positions.size()));
      }
    }
  }
}

}  // namespace
