#include "database/CtbQuiltorRenderParams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "database/CtbDatabase.h"
#include "geometry/CtbMatrix33.h"
#include "image/CtbImage.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(RenderParams, NewRequestDefaults) {
  CtbQuiltorRenderParams params;
  EXPECT_EQ(params.projection, 0);
  EXPECT_EQ(params.sharpenLevel, 1);
  EXPECT_EQ(params.appendExtension, 1);
  EXPECT_EQ(params.cameraFile, 0);
  EXPECT_EQ(params.outputFormat, 0);
  EXPECT_EQ(params.imageFileType, 0);
  EXPECT_EQ(params.cubeFaceNaming, CtbQuiltorRenderParams::kFaceLetters);
  EXPECT_TRUE(params.outputFolder.IsEmpty());
  EXPECT_TRUE(params.outputBaseName.IsEmpty());
  EXPECT_EQ(params.channels, 3);
  EXPECT_EQ(params.bitsPerChannel, 8);
  EXPECT_EQ(params.outputImage, nullptr);
}

TEST(RenderParams, EmptyingTheDatabaseBringsBackTheDefaults) {
  CtbDatabase database(true);
  CtbQuiltorRenderParams& params = database.GetRenderParams();
  params.projection = CqlRenderingData::kCube;
  params.outputBaseName = "pano";
  params.sharpenLevel = 3;
  params.width = 4000;
  params.height = 2000;
  params.CreateOutputImage(true);
  ASSERT_NE(params.outputImage, nullptr);
  database.DeleteAllElements();
  EXPECT_EQ(params.projection, 0);
  EXPECT_TRUE(params.outputBaseName.IsEmpty());
  EXPECT_EQ(params.sharpenLevel, 1);
  EXPECT_EQ(params.width, 0);
  EXPECT_EQ(params.outputImage, nullptr);
  EXPECT_EQ(params.maskImage, nullptr);
}

TEST(RenderParams, ACopyTakesTheSettingsButNoImagesOrMeshes) {
  CtbDatabase database(true);
  CtbQuiltorRenderParams& params = database.GetRenderParams();
  params.projection = CqlRenderingData::kSphere;
  params.outputFolder = "/out/";
  params.outputBaseName = "pano";
  params.imageFileType = 8;
  params.camera.focal = 1000;
  params.width = 64;
  params.height = 32;
  params.cropFlag = true;
  params.cropWidth = 16;
  params.cropHeight = 8;
  params.observations[1][2] = {3, 4};
  params.targets[2][1] = {5, 6};
  params.CreateOutputImage(true);

  const std::unique_ptr<CtbQuiltorRenderParams> copy = database.CopyRenderParams();
  EXPECT_EQ(copy->projection, CqlRenderingData::kSphere);
  EXPECT_EQ(copy->outputFolder, "/out/");
  EXPECT_EQ(copy->outputBaseName, "pano");
  EXPECT_EQ(copy->imageFileType, 8);
  EXPECT_EQ(copy->camera.focal, 1000);
  EXPECT_TRUE(copy->cropFlag);
  EXPECT_EQ(copy->cropWidth, 16);
  EXPECT_EQ(copy->observations, params.observations);
  EXPECT_EQ(copy->targets, params.targets);
  EXPECT_EQ(copy->outputImage, nullptr);
  EXPECT_EQ(copy->maskImage, nullptr);
  EXPECT_TRUE(copy->meshes.empty());
  EXPECT_NE(params.outputImage, nullptr);
}

TEST(RenderParams, OutputFormatRules) {
  using P = CtbQuiltorRenderParams;
  struct Case {
    int format, chosenType, projection, type, multiple;
  } cases[] = {{1, 5, P::kCylinder, 5, 24}, {2, 0, P::kCube, 0, 2},   {3, 7, P::kCube, 7, 2},
               {4, 4, P::kCube, 4, 2},      {4, 3, P::kCube, 2, 2},   {4, 0, P::kCube, 2, 2},
               {5, 0, P::kPlane, 2, 2},     {6, 9, P::kCube, 2, 2},   {7, 4, P::kSphere, 4, 4},
               {8, 8, P::kCylinder, 8, 2},  {9, 0, 0, 2, 2}};
  for (const Case& c : cases) {
    const P::OutputFormatRule rule = P::RuleOfOutputFormat(c.format, c.chosenType);
    EXPECT_EQ(rule.projection, c.projection) << "format " << c.format;
    EXPECT_EQ(rule.imageFileType, c.type) << "format " << c.format << " type " << c.chosenType;
    EXPECT_EQ(rule.widthMultiple, c.multiple) << "format " << c.format;
  }
  EXPECT_STREQ(P::RuleOfOutputFormat(4, 2).extension, ".wrl");
  EXPECT_STREQ(P::RuleOfOutputFormat(3, 2).extension, ".w3d");
  EXPECT_EQ(P::RuleOfOutputFormat(6, 2).extension, nullptr);
}

TEST(RenderParams, WidthsMoveToTheNearestMultipleWithinBounds) {
  struct Case {
    int width, multiple, expected;
  } cases[] = {{1001, 4, 1000}, {1002, 4, 1000}, {1003, 4, 1004}, {50, 4, 100},  {50, 24, 120},
               {5000000, 24, 999984}, {5000000, 4, 1000000}, {1013, 24, 1008}, {1020, 24, 1008}, {1021, 24, 1032}, {101, 2, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(CtbQuiltorRenderParams::WidthToMultiple(c.width, c.multiple), c.expected)
        << c.width << " to a multiple of " << c.multiple;
  }
}

TEST(RenderParams, ExtensionsAndCubeFaceSuffixes) {
  const std::vector<std::string> extensions{".iff", ".jpg", ".pic", ".png", ".ppm", ".sgi", ".tga", ".tif"};
  for (int type = 1; type <= 8; ++type) EXPECT_EQ(CtbQuiltorRenderParams::ImageFileExtension(type), extensions[type - 1]);
  EXPECT_STREQ(CtbQuiltorRenderParams::ImageFileExtension(0), "");
  EXPECT_STREQ(CtbQuiltorRenderParams::CubeFaceSuffix(2, CtbQuiltorRenderParams::kFaceDigits), "1");
  EXPECT_STREQ(CtbQuiltorRenderParams::CubeFaceSuffix(7, CtbQuiltorRenderParams::kFaceDigits), "6");
  EXPECT_STREQ(CtbQuiltorRenderParams::CubeFaceSuffix(3, CtbQuiltorRenderParams::kFaceLetters), "_r");
  EXPECT_STREQ(CtbQuiltorRenderParams::CubeFaceSuffix(6, CtbQuiltorRenderParams::kFaceLetters), "_u");
  EXPECT_STREQ(CtbQuiltorRenderParams::CubeFaceSuffix(8, CtbQuiltorRenderParams::kFaceLetters), "");
}


// Runs the independent reader of the database's dumps (tests/database/dump_reader.py) on a file.
std::string ReadDumpIndependently(const std::string& kind, const std::string& path, int* status) {
  const std::string script = std::string(VELQUIN_SOURCE_DIR) + "/tests/database/dump_reader.py";
  return testsupport::RunCommand("python3 '" + script + "' " + kind + " '" + path + "' 2>&1", status);
}

TEST(RenderParams, BinaryDumpIsReadByAnIndependentReader) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
  CtbQuiltorRenderParams params;
  params.outputFormat = 6;
  params.projection = CqlRenderingData::kCube;
  params.imageFileType = 4;
  params.cubeFace = 5;
  params.blockMode = 1;
  params.orientation = 3;
  params.camera.focal = 812.5;
  params.camera.distortion = 0.0625;
  params.camera.aspect = 0.75;
  params.camera.rotation = CtbMatrix33(1, 0, 0, 0, 0, 1, 0, -1, 0);
  params.camera.centre = CtbVect3<double>(0, 0, -4);
  params.camera.principalX = 1024;
  params.camera.principalY = 512.5;
  params.camera.flag = false;
  params.referenceWidth = 640;
  params.referenceHeight = -480;
  params.referenceFocal = 700.25;
  params.cameraFile = 1;
  params.width = 2048;
  params.height = 1024;
  params.channels = 4;
  params.bitsPerChannel = 16;
  params.outputFolder = CtbString(u"/data/\u00e9t\u00e9/\u4e2d/");
  params.outputBaseName = "";
  params.cubeFaceNaming = CtbQuiltorRenderParams::kFaceDigits;
  params.appendExtension = 0;
  testsupport::TempFolder folder;
  const std::string path = folder.File("request.bin");
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const bool written = params.WriteBinary(file);
  ASSERT_EQ(std::fclose(file), 0);
  ASSERT_TRUE(written);

  int status = -1;
  const std::string fields = ReadDumpIndependently("render-request", path, &status);
  ASSERT_EQ(status, 0) << fields;
  EXPECT_EQ(fields,
            "output-format 6\n"
            "projection 3\n"
            "image-file-type 4\n"
            "cube-face 5\n"
            "block-mode 1\n"
            "orientation 3\n"
            "camera 812.5 0.0625 0.75 1.0 0.0 0.0 0.0 0.0 1.0 0.0 -1.0 0.0 0.0 0.0 -4.0 1024.0 512.5 0\n"
            "reference-width 640\n"
            "reference-height -480\n"
            "reference-focal 700.25\n"
            "camera-file 1\n"
            "width 2048\n"
            "height 1024\n"
            "channels 4\n"
            "bits-per-channel 16\n"
            "output-folder '/data/\\xe9t\\xe9/\\u4e2d/'\n"
            "output-base-name ''\n"
            "cube-face-naming 1\n"
            "append-extension 0\n");
}

TEST(RenderParams, BinaryDumpReadsBackAndAShortDumpFails) {
  CtbQuiltorRenderParams params;
  params.outputFormat = 6;
  params.projection = CqlRenderingData::kCube;
  params.imageFileType = 4;
  params.cubeFace = 5;
  params.blockMode = 1;
  params.orientation = 3;
  params.camera.focal = 812.5;
  params.referenceWidth = 640;
  params.referenceHeight = 480;
  params.referenceFocal = 700.25;
  params.cameraFile = 1;
  params.width = 2048;
  params.height = 1024;
  params.channels = 4;
  params.bitsPerChannel = 16;
  params.outputFolder = "/data/out/";
  params.outputBaseName = "tour";
  params.cubeFaceNaming = CtbQuiltorRenderParams::kFaceDigits;
  params.appendExtension = 0;

  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(params.WriteBinary(file));
  const long size = std::ftell(file);
  std::rewind(file);
  CtbQuiltorRenderParams read;
  ASSERT_TRUE(read.ReadBinary(file));
  EXPECT_EQ(std::ftell(file), size);
  EXPECT_EQ(read.outputFormat, 6);
  EXPECT_EQ(read.projection, CqlRenderingData::kCube);
  EXPECT_EQ(read.imageFileType, 4);
  EXPECT_EQ(read.cubeFace, 5);
  EXPECT_EQ(read.blockMode, 1);
  EXPECT_EQ(read.orientation, 3);
  EXPECT_TRUE(read.camera == params.camera);
  EXPECT_EQ(read.referenceWidth, 640);
  EXPECT_EQ(read.referenceHeight, 480);
  EXPECT_EQ(read.referenceFocal, 700.25);
  EXPECT_EQ(read.cameraFile, 1);
  EXPECT_EQ(read.width, 2048);
  EXPECT_EQ(read.height, 1024);
  EXPECT_EQ(read.channels, 4);
  EXPECT_EQ(read.bitsPerChannel, 16);
  EXPECT_EQ(read.outputFolder, "/data/out/");
  EXPECT_EQ(read.outputBaseName, "tour");
  EXPECT_EQ(read.cubeFaceNaming, CtbQuiltorRenderParams::kFaceDigits);
  EXPECT_EQ(read.appendExtension, 0);

  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  std::rewind(file);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  FILE* shorter = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size() - 1, shorter);
  std::rewind(shorter);
  CtbQuiltorRenderParams partial;
  EXPECT_FALSE(partial.ReadBinary(shorter));
  std::fclose(shorter);
}

}  // namespace
