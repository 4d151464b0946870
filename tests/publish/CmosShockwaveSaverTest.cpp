// The cube saver over its recording stand-in: the faces it takes, the textures it builds and the
// container it writes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "publish/CmosShockwaveSaver.h"
#include "tests/publish/PublishTestSupport.h"

namespace {

using namespace publishtest;
using testsupport::HaveProgram;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

uint32_t BigEndian(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | uint8_t(bytes[at + i]);
  return v;
}

TEST(CmosShockwaveSaver, QualityIsClampedAndASeventhFaceIsRefused) {
  CmosShockwaveSaver saver;
  ASSERT_EQ(saver.MakeCubicPanoramaBegin(CtbString("/nowhere/cube.w3d"), 150), 0);
  EXPECT_EQ(saver.GetQuality(), 100);
  EXPECT_EQ(saver.GetNextFace(), 2);
  auto face = Gradient(8, 8);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(saver.MakeCubicPanoramaAddImage(*face), 0);
  EXPECT_EQ(saver.MakeCubicPanoramaAddImage(*face), CmosShockwaveSaver::kTooManyFaces);
  EXPECT_EQ(saver.GetNextFace(), 9);
  CmosShockwaveSaver other;
  other.MakeCubicPanoramaBegin(CtbString("x"), -5);
  EXPECT_EQ(other.GetQuality(), 0);
}

TEST(CmosShockwaveSaver, ATextureHoldsTheFaceFromItsBottomRowUp) {
  CmosShockwaveSaver saver;
  saver.MakeCubicPanoramaBegin(CtbString("unused.w3d"), 75);
  auto face = Gradient(512, 512);
  ASSERT_EQ(saver.MakeCubicPanoramaAddImage(*face), 0);
  const cubescene::Scene* scene = saver.GetScene();
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->textures.size(), 1u);
  const auto& pixels = scene->textures[0].pixels;
  EXPECT_EQ(pixels.size(), 786432u);
  // The bottom row, blue first: blue 90, green 255, red 0 at its left end.
  EXPECT_EQ(pixels[0], 90);
  EXPECT_EQ(pixels[1], 255);
  EXPECT_EQ(pixels[2], 0);
  EXPECT_EQ(scene->textures[0].quality, 75);
  EXPECT_EQ(scene->palettes[cubescene::Scene::kTextures].Find("Texture Front"), 1);
  ASSERT_EQ(scene->shaders.size(), 1u);
  EXPECT_EQ(scene->shaders[0].enableFlags, 0x10003u);
  EXPECT_EQ(scene->shaders[0].materialIndex, 1);
}

TEST(CmosShockwaveSaver, ACancelledSaveReleasesEverythingAndWritesNothing) {
  TempFolder folder;
  CmosShockwaveSaver saver;
  saver.MakeCubicPanoramaBegin(CtbString(folder.File("cube.w3d")), 75);
  auto face = Gradient(8, 8);
  saver.MakeCubicPanoramaAddImage(*face);
  EXPECT_EQ(saver.MakeCubicPanoramaFinish(true), 0);
  EXPECT_EQ(saver.GetScene(), nullptr);
  EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

TEST(CmosShockwaveSaver, AnUnwritablePathGivesTheWriteFailure) {
  CmosShockwaveSaver saver;
  saver.MakeCubicPanoramaBegin(CtbString("/nonexistent-folder/cube.w3d"), 75);
  auto face = Gradient(8, 8);
  for (int i = 0; i < 6; ++i) saver.MakeCubicPanoramaAddImage(*face);
  EXPECT_EQ(saver.MakeCubicPanoramaFinish(false), CmosShockwaveSaver::kWriteFailed);
}

TEST(CmosShockwaveSaver, TheContainerHoldsTheSummaryTheMeshesAndSixUprightJpegTextures) {
  TempFolder folder;
  CmosShockwaveSaver saver;
  const std::string path = folder.File("cube.w3d");
  ASSERT_EQ(saver.MakeCubicPanoramaBegin(CtbString(path), 90), 0);
  auto face = Gradient(32, 16);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(saver.MakeCubicPanoramaAddImage(*face), 0);
  ASSERT_EQ(saver.MakeCubicPanoramaFinish(false), 0);

  const std::string bytes = ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 4), "VQC3");
  EXPECT_EQ(BigEndian(bytes, 4), 1u);
  std::string summary;
  std::vector<std::string> textures;
  uint32_t meshes = 0;
  for (size_t at = 8; at + 8 <= bytes.size();) {
    const std::string tag = bytes.substr(at, 4);
    const uint32_t length = BigEndian(bytes, at + 4);
    ASSERT_LE(at + 8 + length, bytes.size());
    const std::string data = bytes.substr(at + 8, length);
    if (tag == "SCEN") summary = data;
    if (tag == "MESH") meshes = BigEndian(data, 0);
    if (tag == "TEXR") textures.push_back(data);
    at += 8 + length;
  }
  EXPECT_NE(summary.find("quality 90\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("palette textures 6 Texture Bottom\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("palette nodes 2 Panorama Cube\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("palette models 1 Panorama Cube Resource\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("model resource 1 parent world style 1 2 3 4 5 6\n"), std::string::npos) << summary;
  EXPECT_EQ(meshes, 6u);
  ASSERT_EQ(textures.size(), 6u);
  EXPECT_EQ(BigEndian(textures[0], 0), 1u);
  EXPECT_EQ(BigEndian(textures[0], 4), 32u);
  EXPECT_EQ(BigEndian(textures[0], 8), 16u);

  if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
  const std::string jpeg = folder.File("front.jpg");
  std::ofstream(jpeg, std::ios::binary) << textures[0].substr(12);
  const std::string rgb = RunCommand("convert '" + jpeg + "' -depth 8 rgb:- 2>/dev/null");
  ASSERT_EQ(rgb.size(), 32u * 16u * 3u);
  // Upright: the top-left pixel is the face's (red 0, green 0, blue 90), the bottom-right
  // (255, 255, 90).
  EXPECT_NEAR(uint8_t(rgb[0]), 0, 10);
  EXPECT_NEAR(uint8_t(rgb[1]), 0, 10);
  EXPECT_NEAR(uint8_t(rgb[2]), 90, 10);
  const size_t last = (16 * 32 - 1) * 3;
  EXPECT_NEAR(uint8_t(rgb[last]), 255, 10);
  EXPECT_NEAR(uint8_t(rgb[last + 1]), 255, 10);
}

}  // namespace
