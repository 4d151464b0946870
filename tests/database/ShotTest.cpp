#include "database/CtbShot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "image/io/CtbImageSequence.h"
#include "image/io/CtbJpegSaver.h"
#include "stitch/CtbPanoramaConversion.h"
#include "database/CtbPolygon2D.h"
#include "tests/support/ImagePixels.h"
#include "tests/support/TempFolder.h"

namespace {

using ColourImage = CtbImageT<CtbColor>;

// Smooth colour content, so that the JPEG round trip keeps it close.
std::unique_ptr<ColourImage> Gradient(int width, int height) {
  auto image = std::make_unique<ColourImage>(width, height, true);
  unsigned char** rows = image->GetRows();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = rows[y] + 3 * x;
      p[0] = static_cast<unsigned char>(255 * x / width);
      p[1] = static_cast<unsigned char>(255 * y / height);
      p[2] = 128;
    }
  }
  return image;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).string());
  }
  return names;
}

// Photos are written into one temporary folder, and the system's temporary folder points at a
// second one, so that the cube split's files can be seen and counted.
class ShotFiles : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    oldTmp_ = old ? old : "";
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", systemTemp_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  std::string Photo(const std::string& name, int width, int height) {
    const std::string path = photos_.File(name);
    CtbJPGSaver saver(95);
    EXPECT_TRUE(saver.Save(Gradient(width, height).get(), path));
    return path;
  }

  testsupport::TempFolder photos_;
  testsupport::TempFolder systemTemp_;

 private:
  std::string oldTmp_;
  bool hadTmp_ = false;
};

TEST(Shot, NewShotDefaults) {
  CtbShot shot;
  EXPECT_EQ(shot.GetWidth(), -1);
  EXPECT_EQ(shot.GetHeight(), -1);
  EXPECT_EQ(shot.GetFirstFrame(), -1);
  EXPECT_EQ(shot.GetLastFrame(), -1);
  EXPECT_EQ(shot.GetFrameStep(), 1);
  EXPECT_EQ(shot.GetImagePixelFormat(), 10);
  EXPECT_EQ(shot.GetMaskPixelFormat(), 10);
  EXPECT_EQ(shot.GetOverlayPixelFormat(), 10);
  EXPECT_TRUE(shot.GetTfFlag());
  EXPECT_EQ(shot.GetZ(), 0);
  EXPECT_EQ(shot.GetEqualizationFactor(), 1.0f);
  EXPECT_EQ(shot.GetLevelCount(), 1);
  EXPECT_EQ(shot.GetGroup(), 0);
  EXPECT_EQ(shot.GetBitsPerChannel(), 0);
  EXPECT_EQ(shot.GetMask(), nullptr);
  EXPECT_FALSE(shot.HasMask());
  EXPECT_EQ(shot.GetImageSequence(), nullptr);
  EXPECT_EQ(shot.GetImage(-1), nullptr);
  EXPECT_EQ(shot.GetOverlayImage(), nullptr);
  EXPECT_EQ(shot.GetPairEqualizations(), nullptr);
  shot.SetPairEqualizations(nullptr);
  EXPECT_EQ(shot.GetPairEqualizations(), nullptr);
}

TEST(Shot, PixelFormatCodesMapToTheirPixelTypeSets) {
  const std::vector<std::pair<int, int>> table{{0, 1},  {1, 2},   {2, 4},  {3, 8},   {4, 16}, {5, 32},
                                               {6, 9},  {7, 18},  {8, 36}, {9, 27},  {10, 3}, {11, 7},
                                               {12, 24}, {13, 56}, {14, 63}, {99, 3}, {-1, 3}};
  for (const auto& [code, set] : table) EXPECT_EQ(CtbShot::PixelFormatMask(code), set) << "code " << code;
}

TEST(Shot, FrameCountFollowsTheRangeAndStep) {
  struct Case {
    int first, last, step, count;
  } cases[] = {{0, 4, 2, 3}, {5, 4, 1, 0}, {0, 0, 1, 1}, {0, 5, 1, 6}, {2, 9, 3, 3}, {0, 4, 0, 0}, {0, 4, -1, 0}};
  for (const Case& c : cases) {
    CtbShot shot;
    shot.SetFrameRange(c.first, c.last, c.step);
    EXPECT_EQ(shot.GetImageFrameCount(), c.count) << c.first << ".." << c.last << " step " << c.step;
  }
}

TEST(Shot, CreateFramesMakesEveryFrameOfTheRangeWhateverTheStep) {
  CtbShot shot;
  shot.SetFrameRange(3, 5, 2);
  CtbCameraParameters custom;
  custom.focal = 99;
  shot.GetCamera().SetFrame(4, custom);
  shot.CreateFrames();
  EXPECT_EQ(shot.GetCamera().Count(), 3);
  for (int frame : {3, 4, 5}) {
    double focal = 0;
    ASSERT_TRUE(shot.GetCamera().GetFocal(focal, frame)) << frame;
    EXPECT_EQ(focal, CtbCameraParameters::kDefaultFocal) << frame;  // an existing frame is reset too
  }
}

TEST(Shot, CreateFramesStopsAtTheEndOfTheIntegersAndAtTheFrameBound) {
  const struct {
    int first, last, count;
  } cases[] = {{INT_MAX - 2, INT_MAX, 3},
               {INT_MAX, INT_MAX, 1},
               {0, INT_MAX, CtbShot::kMaxCameraFrames},
               {INT_MIN, INT_MAX, CtbShot::kMaxCameraFrames},
               {7, 7 + CtbShot::kMaxCameraFrames - 1, CtbShot::kMaxCameraFrames}};
  for (const auto& c : cases) {
    CtbShot shot;
    shot.SetFrameRange(c.first, c.last, 1);
    shot.CreateFrames();
    EXPECT_EQ(shot.GetCamera().Count(), c.count) << c.first << ".." << c.last;
    double focal = 0;
    EXPECT_TRUE(shot.GetCamera().GetFocal(focal, c.first)) << c.first << ".." << c.last;
  }
}

// The frames the kernels set camera values on: every step-th frame of the range that the camera
// holds, ending even where the range ends at the largest int (where a loop in int would run past
// it into undefined behaviour and never end).
TEST(Shot, ForEachCameraFrameVisitsTheRangeByStepUpToTheFrameBound) {
  const struct {
    int first, last, step;
    int64_t count;
    int lastVisited;
  } cases[] = {{INT_MAX - 2, INT_MAX, 1, 3, INT_MAX},
               {INT_MAX - 4, INT_MAX, 2, 3, INT_MAX},
               {INT_MAX - 1, INT_MAX, 3, 1, INT_MAX - 1},
               {INT_MAX, INT_MAX, INT_MAX, 1, INT_MAX},
               {0, INT_MAX, 1, CtbShot::kMaxCameraFrames, CtbShot::kMaxCameraFrames - 1},
               {INT_MIN, INT_MAX, 1000, CtbShot::kMaxCameraFrames / 1000, INT_MIN + CtbShot::kMaxCameraFrames - 1000},
               {3, 5, 0, 3, 5},
               {3, 5, -2, 3, 5},
               {5, 3, 1, 0, 0}};
  for (const auto& c : cases) {
    CtbShot shot;
    shot.SetFrameRange(c.first, c.last, c.step);
    int64_t count = 0;
    int previous = 0, lastVisited = 0;
    shot.ForEachCameraFrame([&](int frame) {
      if (count > 0) {
        EXPECT_GT(frame, previous) << c.first << ".." << c.last << " step " << c.step;
      }
      previous = lastVisited = frame;
      ++count;
    });
    EXPECT_EQ(count, c.count) << c.first << ".." << c.last << " step " << c.step;
    if (c.count > 0) {
      EXPECT_EQ(lastVisited, c.lastVisited) << c.first << ".." << c.last << " step " << c.step;
    }
  }
}

// Every frame visited is one CreateFrames made, so a setter on it reaches the camera.
TEST(Shot, ForEachCameraFrameVisitsOnlyFramesTheCameraHolds) {
  CtbShot shot;
  shot.SetFrameRange(INT_MAX - 6, INT_MAX, 3);
  shot.CreateFrames();
  int set = 0;
  shot.ForEachCameraFrame([&](int frame) { set += shot.GetCamera().SetFocal(123.0, frame); });
  EXPECT_EQ(set, 3);
}

TEST_F(ShotFiles, OpeningAPhotoReportsItsSizeFramesAndPlanes) {
  CtbShot shot;
  ASSERT_TRUE(shot.SetImageFile(CtbString(Photo("photo.jpg", 64, 48)), CtbShot::kPlane));
  EXPECT_EQ(shot.GetWidth(), 64);
  EXPECT_EQ(shot.GetHeight(), 48);
  EXPECT_EQ(shot.GetBitsPerChannel(), 8);
  EXPECT_EQ(shot.GetFirstFrame(), 0);
  EXPECT_EQ(shot.GetLastFrame(), 0);
  EXPECT_EQ(shot.GetImageFrameCount(), 1);
  EXPECT_EQ(shot.GetImageName(), "photo.jpg");
  ASSERT_NE(shot.GetImageSequence(), nullptr);
  CtbImage* image = shot.GetImage(CtbShot::kFirstFrame);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 64);
  EXPECT_EQ(image->GetPixelType(), kPixelColor);

  // A mask of the image's size and depth, empty for every frame.
  shot.CreateMask();
  EXPECT_TRUE(shot.HasMask());
  EXPECT_FALSE(shot.HasMaskOfKindOne());
  EXPECT_TRUE(shot.IsMaskEmptyAt(0));
  std::unique_ptr<CtbImage> mask(shot.GetMaskImage(0));
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->GetWidth(), 64);
  EXPECT_EQ(mask->GetHeight(), 48);
  EXPECT_EQ(mask->GetPixelType(), kPixelGray8);

  // Only the grey types accepted: the sequence delivers grey.
  shot.SetImagePixelFormat(0);
  EXPECT_EQ(shot.GetImageSequence()->GetPixelTypes(), 1);
  EXPECT_EQ(shot.GetImage(0)->GetPixelType(), kPixelGray8);
}

TEST_F(ShotFiles, AnUnreadableFileLeavesNoImageSequenceAndTheFormerSize) {
  CtbShot shot;
  ASSERT_TRUE(shot.SetImageFile(CtbString(Photo("photo.jpg", 40, 30)), CtbShot::kPlane));
  const std::string missing = photos_.File("missing.jpg");
  EXPECT_FALSE(shot.SetImageFile(CtbString(missing), CtbShot::kPlane));
  EXPECT_EQ(shot.GetImageSequence(), nullptr);
  EXPECT_EQ(shot.GetImage(0), nullptr);
  EXPECT_EQ(shot.GetWidth(), 40);
  EXPECT_EQ(shot.GetHeight(), 30);
  EXPECT_EQ(shot.GetImageFile(), missing);
  EXPECT_EQ(shot.GetImageName(), "photo.jpg");  // kept: it was set by the first opening

  // A file that claims to be a JPEG but holds no image.
  const std::string broken = photos_.Write("broken.jpg", std::string("\xFF\xD8\xFF\xE0 not really", 15));
  EXPECT_FALSE(shot.SetImageFile(CtbString(broken), CtbShot::kPlane));
  EXPECT_EQ(shot.GetImageSequence(), nullptr);
}

TEST_F(ShotFiles, OverlaySizeIsCheckedOnlyInModeOne) {
  CtbShot shot;
  ASSERT_TRUE(shot.SetImageFile(CtbString(Photo("photo.jpg", 40, 30)), CtbShot::kPlane));
  const CtbString fitting(Photo("fit.jpg", 40, 30));
  const CtbString other(Photo("other.jpg", 20, 30));

  ASSERT_TRUE(shot.SetOverlayMode(1));
  EXPECT_FALSE(shot.OpenOverlay(other));
  EXPECT_EQ(shot.GetOverlaySequence(), nullptr);
  EXPECT_EQ(shot.GetOverlayFile(), other);
  EXPECT_TRUE(shot.OpenOverlay(fitting));
  ASSERT_NE(shot.GetOverlayImage(), nullptr);

  ASSERT_TRUE(shot.SetOverlayMode(2));
  EXPECT_TRUE(shot.OpenOverlay(other));
  EXPECT_EQ(shot.GetOverlayImage()->GetWidth(), 20);
  EXPECT_FALSE(shot.SetOverlayMode(1));
  EXPECT_EQ(shot.GetOverlayMode(), 2);
  EXPECT_FALSE(shot.OpenOverlay(CtbString(photos_.File("missing.jpg"))));
  EXPECT_EQ(shot.GetOverlaySequence(), nullptr);
}

TEST_F(ShotFiles, PlaneShotsHaveNoCubeShotAndCubeShotsAreTheirOwn) {
  const CtbString photo(Photo("photo.jpg", 64, 32));
  for (int kind : {int{CtbShot::kPlane}, int{CtbShot::kPlaneToo}, 7}) {
    CtbShot shot;
    ASSERT_TRUE(shot.SetImageFile(photo, kind));
    EXPECT_EQ(shot.GetCubeShot(), nullptr) << kind;
  }
  CtbShot cube;
  cube.SetImagePlaneKind(CtbShot::kCubeFaces);
  EXPECT_EQ(cube.GetCubeShot(), &cube);
  CtbShot unopened;
  unopened.SetImagePlaneKind(CtbShot::kSphere);
  EXPECT_EQ(unopened.GetCubeShot(), nullptr);
  EXPECT_TRUE(FilesIn(systemTemp_.Path()).empty());
}

TEST_F(ShotFiles, CubeSplitWritesSixColourFacesThatGoWithTheShot) {
  std::string facesPath;
  {
    CtbShot shot;
    ASSERT_TRUE(shot.SetImageFile(CtbString(Photo("pano.jpg", 2048, 1024)), CtbShot::kSphere));
    shot.CreateFrames();
    CtbCameraParameters first;
    first.distortion = 0.125;
    first.aspect = 1.5;
    ASSERT_TRUE(shot.GetCamera().SetFrame(0, first));

    CtbShot* cube = shot.GetCubeShot();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetImagePlaneKind(), CtbShot::kCubeFaces);
    EXPECT_EQ(cube->GetFirstFrame(), 0);
    EXPECT_EQ(cube->GetLastFrame(), 5);
    EXPECT_EQ(cube->GetWidth(), 650);
    EXPECT_EQ(cube->GetHeight(), 650);
    EXPECT_EQ(cube->GetCamera().Count(), 6);
    CtbCameraParameters p;
    ASSERT_TRUE(cube->GetCamera().GetParameters(p, 0));
    EXPECT_EQ(p.focal, 325);
    EXPECT_EQ(p.principalX, 325);
    EXPECT_EQ(p.principalY, 325);
    EXPECT_EQ(p.distortion, 0.125);
    EXPECT_EQ(p.aspect, 1.5);
    for (int frame = 0; frame <= 5; ++frame) ASSERT_NE(cube->GetImage(frame), nullptr) << frame;

    facesPath = shot.GetCubeFacesPath().ToStdString();
    ASSERT_FALSE(facesPath.empty());
    // The faces lie in a folder of their own under the temporary folder, readable by us only.
    const std::filesystem::path folder = std::filesystem::path(facesPath).parent_path();
    EXPECT_EQ(folder.parent_path(), std::filesystem::path(systemTemp_.Path()));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    for (const char* suffix : {"_f.tif", "_r.tif", "_b.tif", "_l.tif", "_u.tif", "_d.tif"}) {
      const std::string file = facesPath + suffix;
      ASSERT_TRUE(std::filesystem::exists(file)) << file;
      if (testsupport::HaveProgram("tiffinfo")) {
        int status = -1;
        const std::string info = testsupport::RunCommand("tiffinfo '" + file + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_NE(info.find("Image Width: 650 Image Length: 650"), std::string::npos) << info;
        EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
        EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
      }
    }

    // A second call hands back the same cube shot with the panorama's camera copied again.
    first.focal = 1234;
    ASSERT_TRUE(shot.GetCamera().SetFrame(0, first));
    EXPECT_EQ(shot.GetCubeShot(), cube);
    ASSERT_TRUE(cube->GetCamera().GetParameters(p, 0));
    EXPECT_EQ(p.focal, 1234);
    EXPECT_EQ(p.principalX, 325);

    // The pixel format reaches the cube shot's open sequence.
    shot.SetImagePixelFormat(0);
    EXPECT_EQ(cube->GetImagePixelFormat(), 0);
    EXPECT_EQ(cube->GetImageSequence()->GetPixelTypes(), 1);
  }
  EXPECT_TRUE(FilesIn(systemTemp_.Path()).empty()) << "face files left behind";
}

TEST_F(ShotFiles, CubeShotFramesAreTheFacesInTheOrderFrontLeftBackRightUpDown) {
  struct Case {
    int kind;
    const char* name;
  } cases[] = {{CtbShot::kSphere, "sphere"}, {CtbShot::kCylinder, "cylinder"}};
  for (const Case& c : cases) {
    CtbShot shot;
    ASSERT_TRUE(shot.SetImageFile(CtbString(Photo(std::string(c.name) + ".jpg", 512, 256)), c.kind));
    auto* decoded = static_cast<CtbColorImage*>(shot.GetImage(0));
    ASSERT_NE(decoded, nullptr);
    CtbCubeFaceImages expected;
    ASSERT_TRUE(c.kind == CtbShot::kCylinder ? CylinderToCubeFaces(*decoded, expected, false, false)
                                             : EquirectToCubeFaces(*decoded, expected, false));
    CtbShot* cube = shot.GetCubeShot();
    ASSERT_NE(cube, nullptr) << c.name;
    const CubeFaceIndex order[] = {kCubeFront, kCubeLeft, kCubeBack, kCubeRight, kCubeTop, kCubeBottom};
    for (int frame = 0; frame < 6; ++frame) {
      CtbImage* face = cube->GetImage(frame);
      ASSERT_NE(face, nullptr) << c.name << " frame " << frame;
      EXPECT_TRUE(testsupport::SamePixels(*face, *expected[order[frame]])) << c.name << " frame " << frame;
    }
  }
  EXPECT_TRUE(FilesIn(systemTemp_.Path()).empty());
}

TEST_F(ShotFiles, ReopeningTheImagePlaneRemovesTheCubeFaces) {
  CtbShot shot;
  const CtbString pano(Photo("pano.jpg", 512, 256));
  ASSERT_TRUE(shot.SetImageFile(pano, CtbShot::kCylinder));
  shot.CreateFrames();
  ASSERT_NE(shot.GetCubeShot(), nullptr);
  EXPECT_FALSE(FilesIn(systemTemp_.Path()).empty());
  ASSERT_TRUE(shot.SetImageFile(pano, CtbShot::kCylinder));
  EXPECT_TRUE(shot.GetCubeFacesPath().IsEmpty());
  EXPECT_TRUE(FilesIn(systemTemp_.Path()).empty());
}

}  // namespace
