// The strip walk of a bilinear block on the plain path (an 8-bit colour shot into three 8-bit
// channels): whether the rows run four pixels at a time with vector instructions or one by one, every
// sum, weight and layer state comes out with the same bits as the sample-by-sample accumulation.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CtbProcessor.h"
#include "stitch/CqlWarpKernels.h"

namespace {

constexpr int kBlock = CqlWarper::kBlockSize;
constexpr int kRegionWidth = 3 * kBlock, kRegionHeight = kBlock;

// A small shot of uneven colours, so that every neighbour and every channel counts.
std::unique_ptr<CtbImageT<CtbColor>> Shot(int w, int h) {
  auto image = std::make_unique<CtbImageT<CtbColor>>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image->Row(y)[x] = CtbColor(uint8_t(37 * x + 91 * y + 13), uint8_t(255 - 29 * x * y), uint8_t(17 * x + 211 * y));
  return image;
}

// Accumulators of a region three blocks wide and one high, holding earlier sums and layer states
// 0 to 3 spread over its pixels (normal content, priority content and background from other shots).
struct Sums {
  std::unique_ptr<CtbImageFloat> channels[3];
  std::unique_ptr<CtbImageFloat> weights{new CtbImageFloat(kRegionWidth, kRegionHeight, true)};
  std::unique_ptr<CtbGreyImage> layers{new CtbGreyImage(kRegionWidth, kRegionHeight, true)};
  CqlAccumulators acc;

  explicit Sums(bool layered) {
    acc.channelCount = 3;
    for (int c = 0; c < 3; ++c) {
      channels[c] = std::make_unique<CtbImageFloat>(kRegionWidth, kRegionHeight, true);
      acc.channels[c] = channels[c].get();
    }
    acc.weights = weights.get();
    acc.layers = layers.get();
    for (int y = 0; y < kRegionHeight; ++y)
      for (int x = 0; x < kRegionWidth; ++x) {
        const int k = 7 * x + 3 * y;
        const unsigned char state = layered ? (k % 11 == 0 ? 2 : k % 13 == 0 ? 3 : k % 2) : 0;
        layers->Row(y)[x].value = state;
        if (state == 0) continue;
        weights->Row(y)[x].value = 0.25f * float(k % 9) + 0.1f;
        for (int c = 0; c < 3; ++c) channels[c]->Row(y)[x].value = 3.5f * float((k + c) % 17) + 0.3f;
      }
  }
};

void ExpectSameBits(const Sums& a, const Sums& b, const std::string& what) {
  for (int y = 0; y < kRegionHeight; ++y)
    for (int x = 0; x < kRegionWidth; ++x) {
      const auto bits = [](float v) {
        uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
      };
      const std::string at = what + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      ASSERT_EQ(bits(a.weights->Row(y)[x].value), bits(b.weights->Row(y)[x].value)) << "weight " << at;
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(bits(a.channels[c]->Row(y)[x].value), bits(b.channels[c]->Row(y)[x].value))
            << "channel " << c << " " << at;
      ASSERT_EQ(a.layers->Row(y)[x].value, b.layers->Row(y)[x].value) << "layer " << at;
    }
}

// Source corners of a block: (bx, by), (bx + 20, by), (bx + 20, by + 20), (bx, by + 20).
struct Corners {
  const char* name;
  double x[4], y[4];
};

class WarpStripPlainRow : public ::testing::TestWithParam<Corners> {};

// Each case's corners serve all three blocks of a strip, walked to column `x1` of the region (the last
// block cut short when x1 is not a multiple of 20).
void Walk(const Corners& corners, const CtbImageT<CtbColor>& image, int x1, const CqlAccumulators& acc) {
  const cqlwarp::ShotSource shot = cqlwarp::SourceOf(&image, nullptr, nullptr, 1.0f, 3, 8, 0, nullptr);
  cqlwarp::StripBlock blocks[3];
  for (auto& block : blocks) {
    block.kind = cqlwarp::StripBlock::kBilinear;
    for (int q = 0; q < 4; ++q) block.corners[q] = CtbVect2<double>(corners.x[q], corners.y[q]);
  }
  cqlwarp::ProgressRecord records[3];
  cqlwarp::WarpStrip(shot, blocks, 3, 1, 0, 0, 0, x1, kRegionHeight, cqlwarp::PixelMap(), acc, records);
}

TEST_P(WarpStripPlainRow, VectorAndSingleRowsAddWhatEachSampleAdds) {
  const Corners& corners = GetParam();
  const auto image = Shot(9, 6);
  const cqlwarp::ShotSource shot = cqlwarp::SourceOf(image.get(), nullptr, nullptr, 1.0f, 3, 8, 0, nullptr);
  const int level = GetSimdLevel();
  for (const bool layered : {false, true}) {
    for (const int x1 : {kRegionWidth, 2 * kBlock + 13}) {
      // Sample by sample: each pixel's source point as the block's bilinear map gives it.
      Sums expected(layered);
      for (int x = 0; x < x1; ++x) {
        const double s = double(x % kBlock) / kBlock;
        for (int y = 0; y < kRegionHeight; ++y) {
          const double r = double(y) / kBlock;
          const double sx = (1 - s) * (1 - r) * corners.x[0] + s * (1 - r) * corners.x[1] + s * r * corners.x[2] +
                            (1 - s) * r * corners.x[3];
          const double sy = (1 - s) * (1 - r) * corners.y[0] + s * (1 - r) * corners.y[1] + s * r * corners.y[2] +
                            (1 - s) * r * corners.y[3];
          if (sx >= 0 && sx <= image->GetWidth() - 1 && sy >= 0 && sy <= image->GetHeight() - 1)
            cqlwarp::AddSourcePoint(shot, sx, sy, x, y, expected.acc);
        }
      }
      const std::string what =
          std::string(corners.name) + (layered ? ", layered" : "") + ", to column " + std::to_string(x1);
      for (const int simd : {0, level}) {
        SetSimdLevel(simd);
        Sums walked(layered);
        Walk(corners, *image, x1, walked.acc);
        SetSimdLevel(level);
        ExpectSameBits(expected, walked, what + (simd == 0 ? ", one by one" : ", vector rows"));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, WarpStripPlainRow,
    ::testing::Values(
        // Wholly inside, away from the last row and column.
        Corners{"Inside", {0.3, 6.7, 6.9, 0.6}, {0.2, 0.4, 4.1, 3.9}},
        // Across the whole image and beyond each border: points just outside, on the last row and
        // column, and the first pixel.
        Corners{"Beyond", {-1.3, 9.4, 9.1, -0.8}, {-0.7, -0.4, 6.3, 5.9}},
        // Exactly onto the image's corners: the last column and row are reached at whole pixels.
        Corners{"Corners", {0, 8, 8, 0}, {0, 0, 5, 5}},
        // Turned and mirrored, the points crossing the borders in the other direction.
        Corners{"Turned", {8.6, 8.4, -0.5, -0.2}, {-0.3, 5.4, 5.2, -0.6}},
        // Shrunk onto one column and onto one row: many points in a few neighbours.
        Corners{"Column", {7.5, 7.5, 8.0, 8.0}, {0.0, 5.0, 5.0, 0.0}},
        Corners{"Row", {0.0, 8.0, 8.0, 0.0}, {4.5, 4.5, 5.0, 5.0}},
        // Wholly outside: nothing added.
        Corners{"Outside", {9.5, 12, 12, 9.5}, {0, 0, 5, 5}}),
    [](const ::testing::TestParamInfo<Corners>& info) { return std::string(info.param.name); });

}  // namespace
