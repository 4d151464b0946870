// Renders whose bytes are pinned: the image, the mask and every progress report of a set of renders
// that go through all of the driver's paths (whole and partial blocks, the pixel-by-pixel mode, every
// source and output pixel type, masks, overlays and layer modes, pair equalization, crops turned
// within themselves, sharpening). The fingerprints were taken from the plain form of the render
// (blocks warped column by column, pixels sampled through the image's own bilinear lookup, every
// block corner mapped for itself); a faster form must give the same bytes, on one thread and on all.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "core/CtbThreadPool.h"
#include "stitch/CtbIndexTable.h"
#include "tests/stitch/RenderTestScene.h"

namespace {

using namespace rendertest;

enum class Shots {
  kRing,     // the ring of colour views, one with distortion
  kLayered,  // the ring with a mask, an overlay, layer modes 2 and 3 and a pair equalization
  kDepths,   // the ring with views of every pixel type
};

struct PinnedCase {
  const char* name;
  Shots shots;
  int projection;
  int channels, bits;
  int width, height;
  // A crop (width 0: none) and the orientation within it.
  int cropX, cropY, cropWidth, cropHeight, orientation;
  int blockMode;
  int sharpenLevel;
  uint64_t fingerprint;
};

// A fingerprint (FNV-1a) of bytes, built up piece by piece.
struct Fingerprint {
  uint64_t hash = 1469598103934665603ull;
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < size; ++k) hash = (hash ^ bytes[k]) * 1099511628211ull;
  }
  void AddImage(const CtbImage& image) {
    auto& mutableImage = const_cast<CtbImage&>(image);
    unsigned char** rows = mutableImage.GetRows();
    const size_t bytes = size_t(image.GetWidth()) * image.GetChannelCount() * image.GetBitsPerChannel() / 8;
    const int size[2] = {image.GetWidth(), image.GetHeight()};
    Add(size, sizeof(size));
    for (int y = 0; y < image.GetHeight(); ++y) Add(rows[y], bytes);
  }
};

// A mask that hides nothing at the left and more towards the right, and all of a small square.
std::unique_ptr<CtbGreyImage> GradientMask(int width, int height) {
  auto mask = std::make_unique<CtbGreyImage>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool hidden = x > width / 2 && x < width / 2 + 20 && y > height / 3 && y < height / 3 + 20;
      mask->Row(y)[x] = hidden ? 255 : (unsigned char)(x * 200 / width);
    }
  return mask;
}

// An overlay that is opaque over its upper half and fades out below.
std::unique_ptr<CtbImageT<CtbRGBA>> FadingOverlay(const CtbImageT<CtbColor>& image) {
  auto overlay = std::make_unique<CtbImageT<CtbRGBA>>(image.GetWidth(), image.GetHeight());
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      const CtbColor p = image.Row(y)[x];
      const int alpha = y < image.GetHeight() / 2 ? 255 : std::max(0, 255 - 3 * (y - image.GetHeight() / 2));
      overlay->Row(y)[x] = CtbRGBA(p.green, p.blue, p.red, (unsigned char)alpha);
    }
  return overlay;
}

// Two tone tables that lift and lower the levels towards the shot's right and bottom.
std::unique_ptr<CtbIndexTableMap> ToneTables(int width, int height) {
  auto tables = std::make_unique<CtbIndexTableMap>();
  for (int k = 0; k < 2; ++k) {
    auto table = std::make_unique<CtbIndexTable>(256, true);
    for (uint32_t i = 0; i < 256; ++i) (*table)[i] = std::clamp<int32_t>(int32_t(i) + (k == 0 ? 30 : -20), 0, 255);
    table->length = k == 0 ? width : height;
    table->referencePoint = CtbVect2<double>(width / 2.0, height / 2.0);
    table->direction = k == 0 ? CtbVect2<double>(1, 0) : CtbVect2<double>(0, 1);
    table->referenceWidth = width;
    table->referenceHeight = height;
    tables->Set(k + 1, std::move(table));
  }
  return tables;
}

// The ring of AddRing at 200 x 150, made once.
struct Ring {
  Scene scene;
  Computation images;
  Ring() { AddRing(scene, images, 200, 150); }
};
Ring& TheRing() {
  static Ring* ring = new Ring;
  return *ring;
}

// The ring's shots with the extras of the case.
void AddShots(Shots shots, Scene& scene, Computation& computation) {
  Ring& ring = TheRing();
  for (const auto& [id, shot] : ring.scene.mosaic) {
    const auto& colour = static_cast<const CtbImageT<CtbColor>&>(*ring.images.AcquireShotImage(id, 0));
    std::unique_ptr<CtbImage> image;
    int overlayMode = 0;
    std::unique_ptr<CtbIndexTableMap> tables;
    float factor = 1.0f;
    if (shots == Shots::kRing) {
      image.reset(colour.Clone());
    } else if (shots == Shots::kLayered) {
      image.reset(colour.Clone());
      if (id == 10) {
        tables = ToneTables(colour.GetWidth(), colour.GetHeight());
        factor = 0.75f;
      }
      if (id == 11) computation.SetShotMask(id, GradientMask(colour.GetWidth(), colour.GetHeight()));
      if (id == 12) {
        overlayMode = 1;
        computation.SetShotOverlay(id, FadingOverlay(colour));
      }
      if (id == 13 || id == 16) overlayMode = 2;
      if (id == 14) overlayMode = 3;
    } else {
      switch (id % 6) {
        case 0: image = std::make_unique<CtbImageT<CtbColor16>>(colour); break;
        case 1: image = std::make_unique<CtbImageT<CtbRGBA>>(colour); break;
        case 2: image = std::make_unique<CtbImageT<CtbGrayT<unsigned char>>>(colour); break;
        case 3: image = std::make_unique<CtbImageT<CtbGrayT<unsigned short>>>(colour); break;
        case 4: image = std::make_unique<CtbImageT<CtbRGBA16>>(colour); break;
        default: image.reset(colour.Clone()); break;
      }
      if (id == 10) tables = ToneTables(colour.GetWidth(), colour.GetHeight());
    }
    ring.images.ReleaseShotImage(const_cast<CtbImageT<CtbColor>*>(&colour));
    computation.SetShotImage(id, std::move(image));
    scene.mosaic.AddShot(shot.width, shot.height, id, overlayMode, 1, tables.get(), factor, 1, shot.camera);
  }
}

uint64_t RenderFingerprint(const PinnedCase& c, int threads) {
  CtbThreadPool::Instance().SetThreadCount(threads);
  Computation computation;
  Scene scene;
  AddShots(c.shots, scene, computation);
  CqlRenderingData request;
  request.projection = c.projection;
  request.width = c.width;
  request.height = c.height;
  request.channels = c.channels;
  request.bitsPerChannel = c.bits;
  request.blockMode = c.blockMode;
  request.sharpenLevel = c.sharpenLevel;
  if (c.projection == CqlRenderingData::kPlane) {
    // Looking between the first two views of the ring, a little wider than one.
    CtbMatrix33 turn;
    const double a = 30 * kPi / 180;
    const double rows[9] = {std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)};
    std::copy(rows, rows + 9, turn.m);
    request.camera = CtbCameraParameters(c.width / 2.0, c.height / 2.0, 0.6 * c.width, 0, turn);
  }
  if (c.cropWidth > 0) {
    request.cropFlag = true;
    request.cropX = c.cropX;
    request.cropY = c.cropY;
    request.cropWidth = c.cropWidth;
    request.cropHeight = c.cropHeight;
    request.orientation = c.orientation;
  }
  request.CreateOutputImage(true);
  EXPECT_TRUE(computation.RenderAndFilter(scene.mosaic, request, nullptr));
  EXPECT_EQ(computation.Outstanding(), 0);
  CtbThreadPool::Instance().SetThreadCount(0);
  Fingerprint f;
  f.AddImage(*request.outputImage);
  if (request.maskImage != nullptr) f.AddImage(*request.maskImage);
  f.Add(computation.progress.data(), computation.progress.size() * sizeof(int));
  f.Add(&computation.questions, sizeof(computation.questions));
  return f.hash;
}

void PrintTo(const PinnedCase& c, std::ostream* out) { *out << c.name; }

class RenderPinnedTest : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(RenderPinnedTest, GivesThePinnedBytesOnOneThreadAndOnAll) {
  const PinnedCase& c = GetParam();
  for (int threads : {1, 4}) {
    const uint64_t got = RenderFingerprint(c, threads);
    char text[24];
    std::snprintf(text, sizeof(text), "0x%016llxull", static_cast<unsigned long long>(got));
    EXPECT_EQ(got, c.fingerprint) << "threads " << threads << ": " << text;
  }
}

constexpr int kSphere = CqlRenderingData::kSphere, kCylinder = CqlRenderingData::kCylinder,
              kPlane = CqlRenderingData::kPlane;

INSTANTIATE_TEST_SUITE_P(
    Renders, RenderPinnedTest,
    ::testing::Values(
        PinnedCase{"SphereColour", Shots::kRing, kSphere, 3, 8, 180, 90, 0, 0, 0, 0, 0, 0, 0, 0xc4d8dc420b804daaull},
        PinnedCase{"SphereCropTurned", Shots::kRing, kSphere, 3, 8, 180, 90, 17, 13, 131, 61, 3, 0, 0, 0x680392c4fb945f71ull},
        PinnedCase{"SphereLayered", Shots::kLayered, kSphere, 3, 8, 200, 100, 0, 0, 0, 0, 0, 0, 0, 0x30228de74c94b9ddull},
        PinnedCase{"CylinderColour16", Shots::kDepths, kCylinder, 3, 16, 210, 76, 0, 0, 0, 0, 0, 0, 0, 0x4c2552b59b32764cull},
        PinnedCase{"PlaneColour", Shots::kRing, kPlane, 3, 8, 160, 120, 0, 0, 0, 0, 0, 0, 0, 0x6eeac8f612109a52ull},
        PinnedCase{"PlaneGrey", Shots::kRing, kPlane, 1, 8, 160, 120, 0, 0, 0, 0, 0, 0, 0, 0xfc9f168f94bf6fc5ull},
        PinnedCase{"PlaneLayeredRgba", Shots::kLayered, kPlane, 4, 8, 150, 110, 0, 0, 0, 0, 0, 0, 0, 0x8221931a758d336full},
        PinnedCase{"SphereRgbaPixelByPixel", Shots::kDepths, kSphere, 4, 8, 120, 60, 0, 0, 0, 0, 0, 1, 0, 0x85b32537d2cdf8e9ull},
        PinnedCase{"SphereGrey16CropMirrored", Shots::kLayered, kSphere, 1, 16, 180, 90, 25, 5, 100, 75, 5, 0, 0,
                   0x7347f23a49733709ull},
        PinnedCase{"SphereDepthsRgba16", Shots::kDepths, kSphere, 4, 16, 180, 90, 0, 0, 0, 0, 0, 0, 0, 0x54c9b7576786630full},
        PinnedCase{"SphereSharpened", Shots::kRing, kSphere, 3, 8, 180, 90, 0, 0, 0, 0, 0, 0, 2, 0xc649fa7f6f6c0da7ull}),
    [](const ::testing::TestParamInfo<PinnedCase>& info) { return std::string(info.param.name); });

}  // namespace
