#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "stitch/CtbPanoramaConversion.h"

namespace {

struct Direction {
  double x, y, z;  // x right, y down, z towards the front face
};

Direction Normalised(double x, double y, double z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  return {x / n, y / n, z / n};
}

double AngleDegrees(const Direction& a, const Direction& b) {
  const double dot = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0);
  return std::acos(dot) * 180 / M_PI;
}

// The direction an equirectangular pixel looks at, the front at the middle column.
Direction EquirectDirection(double u, double v, int width, int height) {
  const double lon = (u - width / 2.0) / width * 2 * M_PI;
  const double lat = (v - height / 2.0) / height * M_PI;
  return {std::sin(lon) * std::cos(lat), std::sin(lat), std::cos(lon) * std::cos(lat)};
}

// The direction through the centre of face pixel (x, y) of a cube whose faces are 2R pixels wide,
// the faces spanning r pixels from their centre to the unit cube's edge.
Direction FaceDirection(int face, int x, int y, int R, double r) {
  const double fx = (x + 0.5 - R) / r;
  const double fy = (y + 0.5 - R) / r;
  switch (face) {
    case kCubeFront: return Normalised(fx, fy, 1);
    case kCubeRight: return Normalised(1, fy, -fx);
    case kCubeBack: return Normalised(-fx, fy, -1);
    case kCubeLeft: return Normalised(-1, fy, fx);
    case kCubeTop: return Normalised(fx, -1, fy);
    default: return Normalised(fx, 1, -fy);
  }
}

// A colour that encodes a direction, one component per channel.
CtbColor EncodeDirection(const Direction& d) {
  const auto q = [](double c) { return uint8_t(std::lround(127.5 * (1 + c))); };
  return CtbColor(q(d.x), q(d.y), q(d.z));
}

Direction DecodeDirection(const CtbColor& c) {
  return Normalised(c.red / 127.5 - 1, c.green / 127.5 - 1, c.blue / 127.5 - 1);
}

// A smooth test pattern over the sphere.
CtbColor SmoothPattern(const Direction& d) {
  const auto channel = [](double v) { return uint8_t(std::lround(128 + 90 * v)); };
  return CtbColor(channel(std::sin(2 * d.x) * std::cos(d.z)), channel(d.y * d.y - 0.5 * d.x),
                  channel(std::cos(3 * d.z + d.y) * 0.8));
}

std::unique_ptr<CtbColorImage> MakeEquirect(int width, int height,
                                            const std::function<CtbColor(const Direction&)>& colour) {
  auto image = std::make_unique<CtbColorImage>(width, height, true);
  for (int v = 0; v < height; ++v)
    for (int u = 0; u < width; ++u) image->Row(v)[u] = colour(EquirectDirection(u, v, width, height));
  return image;
}

double ChannelSquaredError(const CtbColor& a, const CtbColor& b) {
  const double dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
  return (dr * dr + dg * dg + db * db) / 3;
}

}  // namespace

TEST(EquirectToCubeFaces, FaceSizeFollowsTheSourceWidth) {
  CtbColorImage source(4096, 2048, true);
  CtbCubeFaceImages faces;
  ASSERT_TRUE(EquirectToCubeFaces(source, faces, true));
  for (const auto& face : faces) {
    ASSERT_TRUE(face);
    EXPECT_EQ(face->GetWidth(), 1302);
    EXPECT_EQ(face->GetHeight(), 1302);
  }
  CtbColorImage narrow(6, 3, true);
  ASSERT_TRUE(EquirectToCubeFaces(narrow, faces, false));
  for (const auto& face : faces) EXPECT_TRUE(face && face->IsEmpty());
}

TEST(EquirectToCubeFaces, FrontCentreSamplesTheMiddleOrTheEighthColumn) {
  // Each source column carries its own number, so the sampled column can be read back.
  CtbColorImage source(4096, 2048, true);
  for (int v = 0; v < 2048; ++v)
    for (int u = 0; u < 4096; ++u) source.Row(v)[u] = CtbColor(uint8_t(u >> 8), uint8_t(u & 255), uint8_t(v >> 3));
  const int R = 651;
  for (const auto& [centre, column] : {std::pair{true, 2048}, std::pair{false, 512}}) {
    CtbCubeFaceImages faces;
    ASSERT_TRUE(EquirectToCubeFaces(source, faces, centre));
    const CtbColor c = faces[kCubeFront]->Row(R)[R];
    EXPECT_EQ(c.red * 256 + c.green, column) << "centre-front " << centre;
    EXPECT_EQ(c.blue, 1024 >> 3);
  }
}

TEST(EquirectToCubeFaces, CentralPixelsOfThePolarFacesSampleTheFirstAndLastRows) {
  CtbColorImage source(1024, 512, true);
  for (int v = 0; v < 512; ++v)
    for (int u = 0; u < 1024; ++u) source.Row(v)[u] = CtbColor(v == 0 ? 200 : 0, v == 511 ? 100 : 0, 7);
  CtbCubeFaceImages faces;
  ASSERT_TRUE(EquirectToCubeFaces(source, faces, false));
  const int R = faces[kCubeTop]->GetWidth() / 2;
  for (const auto& [x, y] : {std::pair{R - 1, R - 1}, std::pair{R, R - 1}, std::pair{R - 1, R}, std::pair{R, R}}) {
    EXPECT_EQ(faces[kCubeTop]->Row(y)[x], CtbColor(200, 0, 7)) << x << ", " << y;
    EXPECT_EQ(faces[kCubeBottom]->Row(y)[x], CtbColor(0, 100, 7)) << x << ", " << y;
  }
}

TEST(EquirectToCubeFaces, EveryFacePixelLooksWhereItsFaceLooks) {
  // The source encodes each pixel's direction, one component per channel. A face pixel that looks
  // within 0.5 degree of its face's direction differs from that direction's encoding by at most
  // 127.5 sin(0.5 degree) per channel, plus half a level of rounding in the source and half a level
  // in the sample.
  const int width = 4096, height = 2048;
  const auto source = MakeEquirect(width, height, EncodeDirection);
  CtbCubeFaceImages faces;
  ASSERT_TRUE(EquirectToCubeFaces(*source, faces, true));
  const double r = width / (2 * M_PI);
  const int R = int(r);
  const double allowed = 127.5 * std::sin(0.5 * M_PI / 180) + 1.0;
  for (int face = 0; face < 6; ++face) {
    double worst = 0;
    double worstAngle = 0;
    for (int y = 0; y < 2 * R; ++y)
      for (int x = 0; x < 2 * R; ++x) {
        const Direction expected = FaceDirection(face, x, y, R, r);
        const CtbColor c = faces[face]->Row(y)[x];
        worst = std::max({worst, std::fabs(c.red - 127.5 * (1 + expected.x)),
                          std::fabs(c.green - 127.5 * (1 + expected.y)), std::fabs(c.blue - 127.5 * (1 + expected.z))});
        worstAngle = std::max(worstAngle, AngleDegrees(DecodeDirection(c), expected));
      }
    EXPECT_LE(worst, allowed) << "face " << face << ", worst angle through the 8-bit probe " << worstAngle;
  }
}

TEST(CubeFacesToEquirect, SphereSurvivesTheRoundTripThroughTheCube) {
  const int width = 2048, height = 1024;
  const auto source = MakeEquirect(width, height, SmoothPattern);
  CtbCubeFaceImages faces;
  ASSERT_TRUE(EquirectToCubeFaces(*source, faces, true));
  std::unique_ptr<CtbColorImage> back;
  ASSERT_TRUE(CubeFacesToEquirect(back, faces));
  const int t = faces[kCubeFront]->GetWidth();
  ASSERT_EQ(back->GetWidth(), 4 * t);
  ASSERT_EQ(back->GetHeight(), 2 * t);
  double sum = 0;
  for (int j = 0; j < back->GetHeight(); ++j)
    for (int i = 0; i < back->GetWidth(); ++i) {
      const double lon = double(i - 2 * t) / t * M_PI / 2;
      const double lat = double(j - t) / t * M_PI / 2;
      const Direction d{std::sin(lon) * std::cos(lat), std::sin(lat), std::cos(lon) * std::cos(lat)};
      sum += ChannelSquaredError(back->Row(j)[i], SmoothPattern(d));
    }
  const double mse = sum / (double(back->GetWidth()) * back->GetHeight());
  const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-12));
  EXPECT_GE(psnr, 30.0);
}

TEST(CubeFacesToEquirect, TopRowIsTheMeanOfTheTopFacesCentre) {
  CtbCubeFaceImages faces;
  for (auto& face : faces) face = std::make_unique<CtbColorImage>(256, 256, true);
  faces[kCubeTop]->Row(127)[127] = CtbColor(100, 0, 0);
  faces[kCubeTop]->Row(127)[128] = CtbColor(0, 200, 0);
  faces[kCubeTop]->Row(128)[127] = CtbColor(0, 0, 40);
  faces[kCubeTop]->Row(128)[128] = CtbColor(60, 0, 0);
  std::unique_ptr<CtbColorImage> equirect;
  ASSERT_TRUE(CubeFacesToEquirect(equirect, faces));
  ASSERT_EQ(equirect->GetWidth(), 1024);
  ASSERT_EQ(equirect->GetHeight(), 512);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(equirect->Row(0)[i], CtbColor(40, 50, 10)) << "column " << i;
}

TEST(CubeFacesToEquirect, MissingFaceIsRefused) {
  CtbCubeFaceImages faces;
  for (int f = 0; f < 5; ++f) faces[f] = std::make_unique<CtbColorImage>(16, 16, true);
  std::unique_ptr<CtbColorImage> equirect;
  EXPECT_FALSE(CubeFacesToEquirect(equirect, faces));
  EXPECT_FALSE(equirect);
}

TEST(CylinderToCubeFaces, HorizonOfTheSideFacesFollowsTheCylinder) {
  // A cylinder whose columns carry their longitude and whose rows their height.
  const int width = 2048, height = 600;
  CtbColorImage source(width, height, true);
  for (int v = 0; v < height; ++v)
    for (int u = 0; u < width; ++u) source.Row(v)[u] = CtbColor(uint8_t(u >> 3), uint8_t(v >> 2), 50);
  CtbCubeFaceImages faces;
  ASSERT_TRUE(CylinderToCubeFaces(source, faces, false, false));
  const int R = int(width / (2 * M_PI));
  ASSERT_EQ(faces[kCubeFront]->GetWidth(), 2 * R);
  // The centre of each side face sits on the horizon, a quarter turn from the previous one.
  const int quarters[4] = {kCubeFront, kCubeRight, kCubeBack, kCubeLeft};
  for (int k = 0; k < 4; ++k) {
    const CtbColor c = faces[quarters[k]]->Row(R)[R];
    EXPECT_NEAR(c.red * 8, 256 + k * 512, 8) << "side " << k;
    EXPECT_NEAR(c.green * 4, 300, 4) << "side " << k;
  }
  // Heights beyond the cylinder's rows stay black: the polar faces' centres are never reached.
  EXPECT_EQ(faces[kCubeTop]->Row(R)[R], CtbColor(0, 0, 0));
}

TEST(CubeSidesToCylinder, FourFacesMakeOneBandInQuarterOrder) {
  std::array<std::unique_ptr<CtbColorImage>, 4> owned;
  std::array<const CtbColorImage*, 4> sides{};
  const uint8_t shades[4] = {40, 80, 120, 160};
  for (int f = 0; f < 4; ++f) {
    owned[f] = std::make_unique<CtbColorImage>(128, 128, true);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) owned[f]->Row(y)[x] = CtbColor(shades[f], shades[f], shades[f]);
    sides[f] = owned[f].get();
  }
  std::unique_ptr<CtbColorImage> cylinder;
  ASSERT_TRUE(CubeSidesToCylinder(cylinder, sides));
  ASSERT_EQ(cylinder->GetWidth(), int(4 * 128 / std::sqrt(2.0)));
  ASSERT_EQ(cylinder->GetHeight(), int(128 / std::sqrt(2.0) + 1));
  // The faces were given as quarters 1, 0, 3, 2.
  const int row = cylinder->GetHeight() / 2;
  const int quarter = cylinder->GetWidth() / 4;
  const uint8_t expected[4] = {80, 40, 160, 120};
  for (int q = 0; q < 4; ++q)
    EXPECT_EQ(cylinder->Row(row)[q * quarter + quarter / 2].red, expected[q]) << "quarter " << q;
}
