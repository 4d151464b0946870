/*
 * Resamples panoramas between an equirectangular or cylindrical image and the faces of a cube.
 * SplitIntoFaces serves both image-to-cube conversions, which differ in the vertical formula and
 * the edge handling. CubeFacesToEquirect goes the other way and blends across face seams through
 * CubeNeighbourReader, while CubeSidesToCylinder needs only the four side faces. Each conversion
 * builds its result locally and moves it to the caller at the end, so the caller's output is
 * unchanged when false is returned.
 */
#include "stitch/CtbPanoramaConversion.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The angles as the conversions have always used them: results depend on these exact values.
constexpr double kTwoPi = 6.28318530718;
constexpr double kHalfPi = 1.570796326795;
constexpr double kQuarterPi = 0.7853981633975;
constexpr double kThreeQuarterPi = 2.3561944901925003;
constexpr double kPiForCylinder = 3.1415926;

// Bilinear sample with 8-bit weights; black outside the source, the pixel itself on the last
// column or row.
CtbColor Sample(const CtbColorImage& source, double u, double v) {
  const int w = source.GetWidth();
  const int h = source.GetHeight();
  // The negated test also catches a NaN coordinate, which then gives black instead of reaching the
  // integer casts.
  if (!(u >= 0 && u < w && v >= 0 && v < h)) return CtbColor(0, 0, 0);
  const int xi = int(u);
  const int yi = int(v);
  if (xi < w - 1 && yi < h - 1) {
    // Weights run from 0 to 256: a fraction of 0.25 gives 64, and 0.999 rounds to 256. The paired
    // weights add up to 65536, so 255 * 65536 still fits 32 bits and the shift by 16 removes the
    // scale.
    const uint32_t a = uint32_t((u - xi) * 256 + 0.5);
    const uint32_t b = uint32_t((v - yi) * 256 + 0.5);
    const CtbColor* r0 = source.Row(yi) + xi;
    const CtbColor* r1 = source.Row(yi + 1) + xi;
    const auto mix = [a, b](uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11) {
      return uint8_t(((p00 * (256 - a) + p10 * a) * (256 - b) + (p01 * (256 - a) + p11 * a) * b) >> 16);
    };
    CtbColor out;
    out.blue = mix(r0[0].blue, r0[1].blue, r1[0].blue, r1[1].blue);
    out.green = mix(r0[0].green, r0[1].green, r1[0].green, r1[1].green);
    out.red = mix(r0[0].red, r0[1].red, r1[0].red, r1[1].red);
    return out;
  }
  return source.Row(std::min(yi, h - 1))[std::min(xi, w - 1)];
}

// Six new black faces of side x side; false (and none kept) when one cannot be allocated.
bool MakeFaces(CtbCubeFaceImages& made, int side) {
  for (auto& face : made) {
    face = std::make_unique<CtbColorImage>(side, side, true);
    // A side of 0 gives images that are rightly empty, so emptiness is a failure only for a
    // positive side.
    if (side > 0 && face->IsEmpty()) {
      for (auto& f : made) f.reset();
      return false;
    }
  }
  return true;
}

void Put(CtbColorImage& image, int x, int y, const CtbColor& c) {
  if (x >= 0 && x < image.GetWidth() && y >= 0 && y < image.GetHeight()) image.Row(y)[x] = c;
}

// The side faces in the order the projection walks them (longitude growing to the right).
constexpr int kSideOrder[4] = {kCubeFront, kCubeRight, kCubeBack, kCubeLeft};

// Where the top and bottom shares of side k put the pixel of (a, b).
struct PolarPlace {
  int x, yTop, yBottom;
};
// Each k fills one R x R quadrant, with a and b counted outwards from the centre, and the four
// quadrants cover the face. yBottom equals 2R - 1 - yTop, the top place mirrored. With R = 100 and
// a = b = 0, k = 0 gives x 99, top 100, bottom 99.
PolarPlace PlaceOnPolarFaces(int k, int a, int b, int R) {
  switch (k) {
    case 0: return {R - a - 1, R + b, R - b - 1};
    case 1: return {R + b, R + a, R - a - 1};
    case 2: return {R + a, R - b - 1, R + b};
    default: return {R - b - 1, R - a - 1, R + a};
  }
}

// Whether the front share of the polar faces wraps its longitude by a full turn.
bool FrontShareWraps(double theta) {
  // sin(pi/2 - theta) is cos(theta), so this holds when theta is within an eighth of a turn of 0.
  // There theta * r - Q / 2 is negative: with a turn of 800 and theta 0, column -100 becomes 700.
  return std::sin(kHalfPi - theta) >= std::sin(kQuarterPi) && std::cos(kHalfPi - theta) <= std::cos(kQuarterPi);
}

struct CubeSplit {
  bool cylinder;
  bool widen;
  bool centreFront;
};

// Makes one pass per quarter turn, each filling a side face and one quadrant of the top and bottom
// faces. Every face pixel is turned into a longitude and a height, which give the source column u
// and row v.
bool SplitIntoFaces(const CtbColorImage& source, CtbCubeFaceImages& faces, const CubeSplit& how) {
  const int W = source.GetWidth();
  const int Hs = source.GetHeight();
  // Four more columns in the turn make each quarter Q one column wider: W = 800 gives 201 instead
  // of 200.
  const int turn = how.cylinder && how.widen ? W + 4 : W;
  // r is both the pixels per radian and the distance from the eye to a face, so half a face spans
  // about 45 degrees. A turn of 800 gives r = 127.3 and faces of 254 pixels.
  const double r = turn / kTwoPi;
  const int R = int(r);
  const int Q = turn / 4;
  const int horizon = Hs / 2;
  // Without the offset the front face is centred at W / 8. The offset adds three eighths of a
  // turn, so for W = 800 the centre moves from column 100 to 400, the middle.
  const double offset = how.centreFront ? kThreeQuarterPi : 0.0;

  CtbCubeFaceImages made;
  if (!MakeFaces(made, 2 * R)) return false;

  for (int k = 0; k < 4; ++k) {
    CtbColorImage& side = *made[kSideOrder[k]];
    for (int y = 0; y < 2 * R; ++y) {
      CtbColor* row = side.Row(y);
      const int i = y - R;
      for (int x = 0; x < 2 * R; ++x) {
        const int j = x - R;
        const double theta0 = std::atan(j / r);
        const double theta = theta0 + offset;
        double u;
        double v;
        if (how.cylinder) {
          u = theta * r + 0.5 * Q + k * Q;
          // Q is rounded down, so the left edge of the first side can come out slightly negative.
          // It is held at column 0 because Sample would return black there.
          if (u < 0) u = 0;
          if (u >= turn) u -= turn;
          // Off the face's axis the ray runs farther to the face than to the cylinder, so the
          // height shrinks by the cosine: near the 45 degree edge 100 rows become about 71.
          v = horizon + i * std::cos(theta0);
        } else {
          const double phi = std::atan((i / r) / std::sqrt((j / r) * (j / r) + 1));
          u = theta * r + Q / 2 + k * Q;
          if (u >= W) u -= W;
          v = horizon + phi * r;
        }
        row[x] = Sample(source, u, v);
      }
    }

    CtbColorImage& top = *made[kCubeTop];
    CtbColorImage& bottom = *made[kCubeBottom];
    for (int a = 0; a < R; ++a) {
      for (int b = 0; b < R; ++b) {
        const bool pole = a == 0 && b == 0;
        // a = 0 would divide by zero; the angle there is a quarter turn.
        const double theta = (a == 0 ? kHalfPi : std::atan(double(b) / a)) + offset;
        double longitude = pole ? kHalfPi * r : theta * r;
        if (how.cylinder && how.widen && !pole) longitude -= 1;
        double u = longitude - Q / 2 + k * Q;
        if (k == 0 && FrontShareWraps(theta)) u += turn;
        if (how.cylinder && u < 0) u = 0;
        if (u >= turn) u -= turn;

        const double rho = std::sqrt(double(a * a + b * b));
        double vTop;
        double vBottom;
        if (how.cylinder) {
          // A ray passing rho from the pole meets the cylinder at height r * r / rho: r = 100 and
          // rho = 125 give 80, less 1. At the pole it never meets it, so a large distance is used.
          // Places whose rows fall outside the source are skipped and stay black.
          double d = pole ? 10000.0 : r * r / rho - 1;
          if (how.widen) d += 1;
          vTop = horizon - d;
          vBottom = horizon + d;
          if (!(vTop >= 0 && vTop < Hs && vBottom >= 0 && vBottom < Hs)) continue;
        } else {
          if (pole) {
            vTop = 0;
            vBottom = Hs - 1;
          } else {
            // alpha is the latitude, which shrinks as rho grows. rho is 0 at the pole, hence the
            // separate branch that takes the first and last source rows.
            const double alpha = std::atan(r / rho);
            vTop = horizon - (alpha * r - 1);
            vBottom = horizon + (alpha * r - 1);
          }
          if (!(vTop < Hs && vBottom < Hs)) continue;
        }
        const PolarPlace place = PlaceOnPolarFaces(k, a, b, R);
        Put(top, place.x, place.yTop, Sample(source, u, vTop));
        Put(bottom, place.x, place.yBottom, Sample(source, u, vBottom));
      }
    }
  }
  faces = std::move(made);
  return true;
}

// Reads face pixel (x, y), one step beyond an edge or a corner taken from the adjacent face.
class CubeNeighbourReader {
 public:
  CubeNeighbourReader(const CtbCubeFaceImages& faces, int size) : faces_(faces), t_(size) {}

  // How far outside x or y lies is not looked at, so callers must stay within one step of the
  // edge. The position along the edge carries over, reversed where the two faces run opposite
  // ways: with size 100, (0, -1) on the right face reads (99, 99) on the top face.
  CtbColor Read(int face, int x, int y) const {
    const int last = t_ - 1;
    const bool xLow = x < 0, xHigh = x >= t_, yLow = y < 0, yHigh = y >= t_;
    if (!xLow && !xHigh && !yLow && !yHigh) return At(face, x, y);
    if ((xLow || xHigh) && (yLow || yHigh)) {
      // Corner: the column of the table is (x < 0, y < 0), (x >= t, y < 0), (x < 0, y >= t), (x >= t, y >= t).
      const int c = (xHigh ? 1 : 0) + (yHigh ? 2 : 0);
      struct Ref { int face, x, y; };
      static constexpr int L = -1;  // stands for `last`
      // Rows are indexed by face number, so their order must match the values of the kCube
      // constants. Only three faces meet at a cube corner, so one of the two neighbours supplies
      // the missing fourth pixel.
      static constexpr Ref kCorners[6][4] = {
          {{kCubeTop, 0, L}, {kCubeTop, L, L}, {kCubeBottom, 0, 0}, {kCubeBottom, L, 0}},  // front
          {{kCubeTop, 0, 0}, {kCubeTop, 0, L}, {kCubeBottom, 0, L}, {kCubeBottom, 0, 0}},  // left
          {{kCubeTop, L, 0}, {kCubeTop, 0, 0}, {kCubeBottom, L, L}, {kCubeBottom, 0, L}},  // back
          {{kCubeTop, L, L}, {kCubeTop, L, 0}, {kCubeBottom, L, 0}, {kCubeBottom, L, L}},  // right
          {{kCubeLeft, 0, 0}, {kCubeRight, L, 0}, {kCubeLeft, L, 0}, {kCubeRight, 0, 0}},  // top
          {{kCubeLeft, L, L}, {kCubeRight, 0, L}, {kCubeLeft, 0, L}, {kCubeRight, L, L}},  // bottom
      };
      const Ref& ref = kCorners[face][c];
      return At(ref.face, ref.x == L ? last : ref.x, ref.y == L ? last : ref.y);
    }
    switch (face) {
      case kCubeFront:
        if (xLow) return At(kCubeLeft, last, y);
        if (xHigh) return At(kCubeRight, 0, y);
        if (yLow) return At(kCubeTop, x, last);
        return At(kCubeBottom, x, 0);
      case kCubeRight:
        if (xLow) return At(kCubeFront, last, y);
        if (xHigh) return At(kCubeBack, 0, y);
        if (yLow) return At(kCubeTop, last, last - x);
        return At(kCubeBottom, last, x);
      case kCubeBack:
        if (xLow) return At(kCubeRight, last, y);
        if (xHigh) return At(kCubeLeft, 0, y);
        if (yLow) return At(kCubeTop, last - x, 0);
        return At(kCubeBottom, last - x, last);
      case kCubeLeft:
        if (xLow) return At(kCubeBack, last, y);
        if (xHigh) return At(kCubeFront, 0, y);
        if (yLow) return At(kCubeTop, 0, x);
        return At(kCubeBottom, 0, last - x);
      case kCubeTop:
        if (xLow) return At(kCubeLeft, y, 0);
        if (xHigh) return At(kCubeRight, last - y, 0);
        if (yLow) return At(kCubeBack, last - x, 0);
        return At(kCubeFront, x, 0);
      default:  // bottom
        if (xLow) return At(kCubeLeft, last - y, last);
        if (xHigh) return At(kCubeRight, y, last);
        if (yLow) return At(kCubeFront, x, last);
        return At(kCubeBack, last - x, last);
    }
  }

 private:
  // A face smaller than the front face reads black beyond its own size.
  CtbColor At(int face, int x, int y) const {
    const CtbColorImage* image = faces_[face].get();
    if (!image || x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight()) return CtbColor(0, 0, 0);
    return image->Row(y)[x];
  }

  const CtbCubeFaceImages& faces_;
  int t_;
};

}  // namespace

bool EquirectToCubeFaces(const CtbColorImage& source, CtbCubeFaceImages& faces, bool centreFront) {
  return SplitIntoFaces(source, faces, CubeSplit{false, false, centreFront});
}

bool CylinderToCubeFaces(const CtbColorImage& source, CtbCubeFaceImages& faces, bool widen,
                         bool centreFront) {
  return SplitIntoFaces(source, faces, CubeSplit{true, widen, centreFront});
}

bool CubeFacesToEquirect(std::unique_ptr<CtbColorImage>& output, const CtbCubeFaceImages& faces) {
  for (const auto& face : faces)
    if (!face) return false;
  const int t = faces[kCubeFront]->GetWidth();
  const int h = faces[kCubeFront]->GetHeight();
  auto made = std::make_unique<CtbColorImage>(4 * t, 2 * h, true);
  if (t > 0 && h > 0 && made->IsEmpty()) return false;

  // Longitude per column and latitude per row, once per image, in single precision.
  struct Column { float lon, cosine, sine, tangent; };
  struct RowAngle { float lat, tangent; };
  std::vector<Column> columns(size_t(4 * t));
  std::vector<RowAngle> rows(size_t(2 * h));
  for (int i = 0; i < 4 * t; ++i) {
    // Column 2t is longitude 0 and t columns make a quarter turn: with t = 512, column 1536 is the
    // centre of the right face.
    const float lon = float(double(i - 2 * t) / t * kHalfPi);
    columns[size_t(i)] = {lon, std::cos(lon), std::sin(lon), std::tan(lon)};
  }
  for (int j = 0; j < 2 * h; ++j) {
    const float lat = float(double(j - t) / t * kHalfPi);
    rows[size_t(j)] = {lat, std::tan(lat)};
  }

  const CubeNeighbourReader reader(faces, t);
  for (int j = 0; j < 2 * h; ++j) {
    CtbColor* out = made->Row(j);
    const RowAngle& row = rows[size_t(j)];
    for (int i = 0; i < 4 * t; ++i) {
      const Column& col = columns[size_t(i)];
      int face;
      float m;
      float l;
      // m is the cosine of the angle from the chosen face's axis and l its tangent, the horizontal
      // place on the face from -1 to 1. For the right and left faces the quarter turn swaps cosine
      // for sine and tangent for -1 / tangent.
      if (col.lon >= -kQuarterPi && col.lon < kQuarterPi) {
        face = kCubeFront; m = col.cosine; l = col.tangent;
      } else if (col.lon >= kQuarterPi && col.lon < kThreeQuarterPi) {
        face = kCubeRight; m = col.sine; l = -1 / col.tangent;
      } else if (col.lon >= -kThreeQuarterPi && col.lon < -kQuarterPi) {
        face = kCubeLeft; m = -col.sine; l = -1 / col.tangent;
      } else {
        face = kCubeBack; m = -col.cosine; l = col.tangent;
      }
      float c;
      // In single precision minus a quarter turn rounds just past the pole, where the tangent is
      // huge with the wrong sign and would select the bottom face. The whole first row takes the
      // centre of the top face instead.
      if (j == 0) {
        face = kCubeTop; l = 0; c = 0;
      } else {
        // The vertical place on the side face, positive downwards. Past either end the ray leaves
        // through the bottom or top: a tangent of 0.8 at m = 0.707 gives 1.13, so the bottom face.
        c = row.tangent / m;
        if (c >= 1) {
          face = kCubeBottom; l = col.sine / row.tangent; c = -col.cosine / row.tangent;
        } else if (c < -1) {
          face = kCubeTop; l = -col.sine / row.tangent; c = -col.cosine / row.tangent;
        }
      }
      // Maps -1 to 1 onto pixel centres: with t = 512, -1 gives -0.5 and 0 gives 255.5.
      const double x = (double(l) + 1) * t / 2 - 0.5;
      const double y = (double(c) + 1) * t / 2 - 0.5;
      // A cast rounds towards zero and would turn -0.5 into 0. Using -1 makes the reader fetch the
      // adjacent face, which blends the seam.
      const int x0 = x >= 0 ? int(x) : -1;
      const int y0 = y >= 0 ? int(y) : -1;
      // Weights have 12 bits each, so 0.25 gives 1024, and the final shift by 24 removes both
      // scales.
      const uint64_t fx = uint64_t(std::fabs(x - x0) * 4096 + 0.5);
      const uint64_t fy = uint64_t(std::fabs(y - y0) * 4096 + 0.5);
      const CtbColor p00 = reader.Read(face, x0, y0);
      const CtbColor p10 = reader.Read(face, x0 + 1, y0);
      const CtbColor p01 = reader.Read(face, x0, y0 + 1);
      const CtbColor p11 = reader.Read(face, x0 + 1, y0 + 1);
      const auto mix = [fx, fy](uint64_t a, uint64_t b, uint64_t cc, uint64_t d) {
        return uint8_t(((a * (4096 - fx) + b * fx) * (4096 - fy) + (cc * (4096 - fx) + d * fx) * fy) >> 24);
      };
      out[i].blue = mix(p00.blue, p10.blue, p01.blue, p11.blue);
      out[i].green = mix(p00.green, p10.green, p01.green, p11.green);
      out[i].red = mix(p00.red, p10.red, p01.red, p11.red);
    }
  }
  output = std::move(made);
  return true;
}

bool CubeSidesToCylinder(std::unique_ptr<CtbColorImage>& output,
                         const std::array<const CtbColorImage*, 4>& sides) {
  for (const CtbColorImage* side : sides)
    if (!side) return false;
  const int c = sides[0]->GetWidth();
  const int d = sides[0]->GetHeight();
  const double root2 = std::sqrt(2.0);
  // Both dimensions shrink by root 2: sides of 1000 x 1000 give 2828 x 708.
  const int width = int(4 * c / root2);
  const int height = int(d / root2 + 1);
  auto made = std::make_unique<CtbColorImage>(width, height, true);
  if (width > 0 && height > 0 && made->IsEmpty()) return false;

  // The argument order names the quarters 1, 0, 3, 2 of the output.
  constexpr int kQuarterOf[4] = {1, 0, 3, 2};
  const int halfC = c / 2;
  const int halfD = d / 2;
  for (int y = -halfD; y < halfD; ++y) {
    // At the left and right edges of a square side t is root 2 times y, so rows beyond this limit
    // would leave the face there. With d = 1000, y runs from -353 to 353.
    if (std::fabs(double(y)) >= halfD / root2) continue;
    for (int x = -halfC; x < halfC; ++x) {
      // x counts equal angles, c of them to a quarter turn, and the tangent places that angle on
      // the flat side: x = -halfC gives -halfC for an even c.
      const float m = float(halfC * std::tan(x * kPiForCylinder / c * 0.5));
      const float t = float(std::sqrt(double(m) * m + double(halfC) * halfC) * y / halfD);
      if (std::abs(int(m)) > halfC || std::abs(int(t)) >= halfD) continue;
      const int row = y + height / 2;
      for (int f = 0; f < 4; ++f) {
        // Steps of 1 / root 2 leave no column out, but some are written twice and the later sample
        // stays. The last can land one past the width, as for c = 6 (column 16 of 16), and Put
        // drops it.
        const int column = int((x + halfC + kQuarterOf[f] * c) / root2);
        Put(*made, column, row, Sample(*sides[f], halfC + m, halfD + t));
      }
    }
  }
  output = std::move(made);
  return true;
}
