// Renders of the synthetic world, from views placed with their true cameras, judged against the world
// itself seen through each projection's own definition.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "tests/stitch/RenderTestScene.h"

namespace {

using namespace rendertest;

// One output to judge. The sizes also set the camera: the test puts the principal point at half of
// each and derives the focal length from the width, so changing them changes the view as well as
// the resolution.
struct ProjectionCase {
  const char* name;
  int projection;
  int face;  // cube faces only
  int width, height;
};

// The cube face turns, written out from the face meanings: front, right, back, left, up, down.
CtbMatrix33 FaceTurn(int face) {
  // Face 2, the front, has no case of its own and takes the identity from the default, as would
  // any number outside 3 to 7.
  switch (face) {
    case 3: return CtbMatrix33(0, 0, -1, 0, 1, 0, 1, 0, 0);
    case 4: return CtbMatrix33(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    case 5: return CtbMatrix33(0, 0, 1, 0, 1, 0, -1, 0, 0);
    case 6: return CtbMatrix33(1, 0, 0, 0, 0, 1, 0, -1, 0);
    case 7: return CtbMatrix33(1, 0, 0, 0, 0, -1, 0, 1, 0);
    default: return CtbMatrix33::Identity();
  }
}

class RenderGeometryTest : public ::testing::TestWithParam<ProjectionCase> {};

// Works in two passes: the first asks the scene, for the direction of each output pixel, whether
// it is covered and which colour the world has there; the second compares the render with those
// answers.
TEST_P(RenderGeometryTest, MatchesTheWorldOverTheCoveredPixels) {
  const ProjectionCase& c = GetParam();
  Computation computation;
  Scene scene;
  AddRing(scene, computation);

  CqlRenderingData request;
  request.projection = c.projection;
  request.cubeFace = c.face;
  request.width = c.width;
  request.height = c.height;
  request.channels = 3;
  request.bitsPerChannel = 8;
  request.camera.principalX = c.width / 2.0;
  request.camera.principalY = c.height / 2.0;
  // Half the width as focal length gives a cube face its 90 degrees: for 400 pixels, atan(200 /
  // 200) = 45 degrees to each side.
  request.camera.focal = c.width / 2.0;
  if (c.projection == CqlRenderingData::kPlane) {
    // Looking right and a little up, turned about the view axis.
    request.camera.focal = 300;
    testsupport::SceneCamera look;
    look.WithTurn(40, 10, 5);
    look.Rotation().CopyTo(request.camera.rotation);
  }
  // The expected directions are computed from the request's camera after the render, so a render
  // that altered it would shift the reference too; the comparison with this copy exposes that.
  const CtbCameraParameters before = request.camera;
  request.CreateOutputImage(true);
  ASSERT_TRUE(computation.RenderAndFilter(scene.mosaic, request, nullptr));
  EXPECT_EQ(request.camera, before);
  EXPECT_EQ(computation.Outstanding(), 0);

  // These casts hold only for the 3 channels of 8 bits requested above.
  auto& image = *static_cast<CtbImageT<CtbColor>*>(request.outputImage);
  auto& mask = *static_cast<CtbImageT<CtbGrayT<unsigned char>>*>(request.maskImage);
  const int W = c.width, H = c.height;
  // Kept for the whole output because judging a pixel needs the coverage of its neighbours,
  // including those in the next row.
  std::vector<unsigned char> covered(size_t(W) * H);
  std::vector<CtbColor> expected(size_t(W) * H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      double d[3];
      if (c.projection == CqlRenderingData::kSphere) SphereDirection(x, y, W, H, d);
      else if (c.projection == CqlRenderingData::kCylinder) CylinderDirection(x, y, W, H, d);
      else if (c.projection == CqlRenderingData::kPlane) PlaneDirection(x, y, request.camera, request.camera.rotation, d);
      else PlaneDirection(x, y, request.camera, FaceTurn(c.face), d);
      covered[size_t(y) * W + x] = (unsigned char)scene.Coverage(d);
      expected[size_t(y) * W + x] = WorldColour(d);
    }
  }
  double squared = 0;
  long samples = 0, maskErrors = 0, judged = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int coverage = covered[size_t(y) * W + x];
      const bool in = coverage == 2;
      // Pixels next to the coverage boundary may go either way.
      bool uniform = coverage != 1;
      // The 3 x 3 neighbourhood is clipped at the output's edges, so a corner pixel is compared
      // with three neighbours. A covered pixel (2) beside a 1 or a 0 is not judged.
      for (int j = std::max(0, y - 1); j <= std::min(H - 1, y + 1); ++j)
        for (int i = std::max(0, x - 1); i <= std::min(W - 1, x + 1); ++i)
          uniform = uniform && covered[size_t(j) * W + i] == coverage;
      if (!uniform) continue;
      ++judged;
      const bool rendered = mask.Row(y)[x] != 0;
      if (rendered != in) {
        ++maskErrors;
        ADD_FAILURE() << "coverage differs at " << x << "," << y << ": rendered " << rendered;
      }
      // Only pixels both expected and rendered enter the colour error. One that is wrongly missing
      // already counts as a mask error, and one outside the views must be black whatever the mask
      // says.
      if (!in || !rendered) {
        if (!in) {
          EXPECT_EQ(image.Row(y)[x], CtbColor(0, 0, 0)) << x << "," << y;
        }
        continue;
      }
      const CtbColor a = image.Row(y)[x], b = expected[size_t(y) * W + x];
      squared += double(a.red - b.red) * (a.red - b.red) + double(a.green - b.green) * (a.green - b.green) +
                 double(a.blue - b.blue) * (a.blue - b.blue);
      // Three per pixel, one for each channel, which makes squared / samples the mean error of a
      // single channel.
      samples += 3;
    }
  }
  EXPECT_EQ(maskErrors, 0) << "of " << judged << " pixels";
  // Fatal, so that the division below never sees zero samples and an almost empty output cannot
  // pass: more than 1000 pixels must have been compared.
  ASSERT_GT(samples, 3 * 1000) << "too little of the output is covered to judge";
  // The limit of 30 dB allows a mean squared error of 65025 / 1000, about 65, or roughly 8 levels
  // per channel. An exact match gives infinity, which passes.
  const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / samples));
  EXPECT_GE(psnr, 30.0);
  RecordProperty("psnr", std::to_string(psnr));
}

// Each name becomes part of a test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Projections, RenderGeometryTest,
    ::testing::Values(ProjectionCase{"Sphere", CqlRenderingData::kSphere, 0, 1440, 720},
                      ProjectionCase{"Cylinder", CqlRenderingData::kCylinder, 0, 1440, 400},
                      ProjectionCase{"Plane", CqlRenderingData::kPlane, 0, 640, 480},
                      ProjectionCase{"CubeFront", CqlRenderingData::kCube, 2, 400, 400},
                      ProjectionCase{"CubeRight", CqlRenderingData::kCube, 3, 400, 400},
                      ProjectionCase{"CubeBack", CqlRenderingData::kCube, 4, 400, 400},
                      ProjectionCase{"CubeLeft", CqlRenderingData::kCube, 5, 400, 400},
                      ProjectionCase{"CubeUp", CqlRenderingData::kCube, 6, 400, 400},
                      ProjectionCase{"CubeDown", CqlRenderingData::kCube, 7, 400, 400}),
    [](const ::testing::TestParamInfo<ProjectionCase>& info) { return std::string(info.param.name); });

}  // namespace
