// One stitch saved at both resolutions: the web picture and the print show the same part of the
// scene, at their own sizes. Automatic cropping keeps the rectangle chosen on the preview, in the
// panorama's own coordinates, for every output of the stitch: the print shrunk to the web picture's
// size is that picture, the two aspects agree within a pixel's rounding, and the print is never the
// smaller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevLoadGrid.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevSaveJob.h"
#include "app/CbrevStitchRun.h"
#include "database/CtbDatabase.h"
#include "database/CtbQuiltorRenderParams.h"
#include "database/CtbShot.h"
#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/PhotoRow.h"
#include "tests/support/SyntheticScene.h"

namespace web_and_print_framing {

constexpr double kPi = 3.14159265358979323846;
constexpr int kViewWidth = 480;
constexpr int kViewHeight = 320;

enum class Photos { kRow, kMosaic, kScans };

struct FramingCase {
  const char* name;
  int projectType;
  Photos photos;
  int columns;
  // The web picture's render height (a row of it), well below the photographs' resolution, at
  // which the print is made.
  int renderHeight;
  // Whether the print is made before the web picture (the save page takes them in either order).
  bool printFirst;
  // Whether the panorama is flipped after the preview, as the publish page's flip does.
  bool flipped = false;
};

void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

// Views of the wallpapers laid round the viewer, `field` degrees across, as a camera held by hand
// takes them (each turned a little of its own in tilt and roll), neighbours overlapping by 30 %: a
// row, or two rows. The wide lenses bend the panorama's edges, and the largest rectangle they
// leave depends on the mask's size.
std::vector<std::unique_ptr<CtbImageT<CtbColor>>> HandHeldViews(int columns, int rows, double field) {
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views;
  testsupport::PhotoWorld world;
  if (!world.Load(testsupport::TexturedWallpapers(), 60)) return views;
  const double focal = kViewWidth / 2.0 / std::tan(field / 2 * kPi / 180);
  const double high = 2 * std::atan(kViewHeight / 2.0 / focal) * 180 / kPi;
  const double ownTilt[6] = {0.6, -0.9, 0.3, -0.5, 1.0, -0.2}, ownRoll[6] = {0.5, -0.7, 0.2, 0.9, -0.5, 0.4};
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const int k = (row * columns + column) % 6;
      testsupport::SceneCamera camera;
      camera.WithSize(kViewWidth, kViewHeight);
      camera.focal = focal;
      camera.pan = 10 + 0.7 * field * column;
      camera.tilt = (rows == 1 ? 0 : 0.35 * high * (1 - 2.0 * row / (rows - 1))) + ownTilt[k];
      camera.roll = ownRoll[k];
      views.push_back(world.Render(camera, 1.0));
    }
  return views;
}

// Scans of a flat page, three across and two down, overlapping by about 30 %, each laid on the
// glass a little turned and a few pixels off the grid, so that together they cover no rectangle.
std::vector<std::unique_ptr<CtbImageT<CtbColor>>> Scans() {
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> scans;
  std::unique_ptr<CtbImage> loaded(
      CtbImageLoaderRegistry::Shared().Load((std::string(testsupport::kWallpaperFolder) + "/LadyBird.jpg").c_str()));
  if (!loaded || loaded->IsEmpty()) return scans;
  const CtbImageT<CtbColor> whole(*loaded);
  std::unique_ptr<CtbImageT<CtbColor>> page(whole.Resample(1280, 800));
  const int offsets[6][2] = {{0, 9}, {14, 0}, {5, 17}, {11, 3}, {0, 12}, {16, 6}};
  const double degrees[6] = {0.8, -0.5, 1.1, -0.9, 0.4, -1.2};
  for (int k = 0; k < 6; ++k) {
    const double cx = 40 + (k % 3) * 336 + offsets[k][0] + kViewWidth / 2.0;
    const double cy = 40 + (k / 3) * 224 + offsets[k][1] + kViewHeight / 2.0;
    const double c = std::cos(degrees[k] * kPi / 180), s = std::sin(degrees[k] * kPi / 180);
    auto scan = std::make_unique<CtbImageT<CtbColor>>(kViewWidth, kViewHeight, true);
    for (int y = 0; y < kViewHeight; ++y)
      for (int x = 0; x < kViewWidth; ++x) {
        const double u = x + 0.5 - kViewWidth / 2.0, v = y + 0.5 - kViewHeight / 2.0;
        scan->Row(y)[x] = page->GetPixelBilinear(cx + c * u - s * v - 0.5, cy + s * u + c * v - 0.5);
      }
    scans.push_back(std::move(scan));
  }
  return scans;
}

class WebAndPrintFraming : public apptest::AppTest, public testing::WithParamInterface<FramingCase> {
 protected:
  // Saves the photos of the case, loads them into the document and stitches them as the load page
  // does, the preview rendered; false when a step fails.
  bool Stitch(CbrevDoc& doc) {
    const FramingCase& c = GetParam();
    const std::vector<std::unique_ptr<CtbImageT<CtbColor>>> photos =
        c.photos == Photos::kRow      ? HandHeldViews(5, 1, 65)
        : c.photos == Photos::kMosaic ? HandHeldViews(3, 2, 55)
                                      : Scans();
    if (photos.empty()) return false;
    std::list<CtbString> paths;
    for (size_t k = 0; k < photos.size(); ++k) {
      const std::string path = folder.File("photo-" + std::to_string(k + 1) + ".jpg");
      if (!photos[k] || !CtbJPGSaver(92).Save(photos[k].get(), path)) return false;
      paths.emplace_back(path.c_str());
    }
    doc.projectType = c.projectType;
    CqlkKernel& kernel = doc.GetKernel();
    kernel.SetAnimationFrameMilliseconds(0);
    kernel.LoadImages(paths, 0, false);
    CqlShotPairList pairs;
    if (c.projectType == CbrevDoc::kPanorama) {
      CbrevLoadGrid::PrepareOneRow(doc, pairs);
    } else {
      std::vector<int> ids;
      for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
        ids.push_back(it.GetKey());
      CbrevLoadGrid slots;
      if (!slots.PlaceInRows(ids, c.columns) ||
          slots.PrepareStitch(doc, pairs, [] { return true; }) != CbrevLoadGrid::Check::kReady)
        return false;
    }
    CbrevRenderReceiver preview(doc, CbrevRenderReceiver::kPreview);
    CbrevStitchRun run(doc);
    return run.Run(pairs) && preview.HasImage();
  }
};

// The print shrunk to the web picture's size against the web picture, moved by (dx, dy) web pixels.
double Correlation(const CtbImageT<CtbColor>& web, const CtbImageT<CtbColor>& shrunk, int dx, int dy) {
  const int w = web.GetWidth() - 2 * 3, h = web.GetHeight() - 2 * 3;
  std::unique_ptr<CtbImageT<CtbColor>> a(web.Crop(3, 3, w, h));
  std::unique_ptr<CtbImageT<CtbColor>> b(shrunk.Crop(3 + dx, 3 + dy, w, h));
  return apptest::GreyCorrelation(*a, *b);
}

TEST_P(WebAndPrintFraming, ShowTheSamePartOfTheSceneAtTheirOwnSizes) {
  CbrevDoc doc(preferences);
  doc.renderHeight = GetParam().renderHeight;
  // The pictures as rendered, to be compared pixel for pixel.
  doc.GetKernel().GetDatabase()->GetRenderParams().sharpenLevel = 0;
  ASSERT_TRUE(Stitch(doc));
  if (GetParam().flipped) doc.flip = !doc.flip;

  CbrevSaveJob web(doc), print(doc);
  const auto render = [&doc](CbrevSaveJob& job, int resolution) {
    doc.renderResolution = resolution;
    return job.RenderFinal();
  };
  if (GetParam().printFirst) {
    ASSERT_TRUE(render(print, CbrevDoc::kPrintResolution));
  }
  ASSERT_TRUE(render(web, CbrevDoc::kWebResolution));
  if (!GetParam().printFirst) {
    ASSERT_TRUE(render(print, CbrevDoc::kPrintResolution));
  }
  const CtbImageT<CtbColor>& webImage = *web.GetImage();
  const CtbImageT<CtbColor>& printImage = *print.GetImage();
  const double ww = webImage.GetWidth(), wh = webImage.GetHeight();
  const double pw = printImage.GetWidth(), ph = printImage.GetHeight();
  SCOPED_TRACE("web " + std::to_string(int(ww)) + " x " + std::to_string(int(wh)) + ", print " +
               std::to_string(int(pw)) + " x " + std::to_string(int(ph)));
  // The print is made at the photographs' resolution, well above the web picture's.
  ASSERT_GT(ph, 1.5 * wh);
  EXPECT_GT(pw, 1.5 * ww);

  // Each side of either picture may gain or lose a pixel to its rounding.
  const double webAspect = ww / wh, printAspect = pw / ph;
  EXPECT_NEAR(printAspect, webAspect, webAspect * (1 / ww + 1 / wh + 1 / pw + 1 / ph));

  // The same scene where each pixel lies: the print brought to the web picture's size matches it
  // best where it lies, not a pixel or two aside.
  std::unique_ptr<CtbImageT<CtbColor>> shrunk(printImage.Resample(int(ww), int(wh)));
  const double inPlace = Correlation(webImage, *shrunk, 0, 0);
  EXPECT_GT(inPlace, 0.95);
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      if (std::max(std::abs(dx), std::abs(dy)) < 2) continue;
      EXPECT_LT(Correlation(webImage, *shrunk, dx, dy), inPlace) << "moved by " << dx << ", " << dy;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WebAndPrintFraming,
                         testing::Values(FramingCase{"Row", CbrevDoc::kPanorama, Photos::kRow, 3, 60, false},
                                         FramingCase{"Mosaic", CbrevDoc::kMosaic, Photos::kMosaic, 3, 100, false},
                                         FramingCase{"Document", CbrevDoc::kDocument, Photos::kScans, 3, 60, false},
                                         FramingCase{"RowPrintedFirst", CbrevDoc::kPanorama, Photos::kRow, 3, 60, true},
                                         FramingCase{"RowFlippedAfterThePreview", CbrevDoc::kPanorama, Photos::kRow, 3,
                                                     60, false, true}),
                         [](const testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

}  // namespace web_and_print_framing
