#include "stitch/CqlWarper.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/CtbProcessor.h"
#include "core/CtbThreadPool.h"
#include "geometry/CtbDelaunayTriangulation.h"
#include "geometry/CtbImageLMSHomog.h"
#include "geometry/SmallMatrices.h"
#include "stitch/CqlRenderingData.h"
#include "stitch/CqlWarpKernels.h"
#include "stitch/CqlWarperAccumulators.h"
#include "stitch/CtbMosaic.h"
#include "stitch/DeformationMesh.h"

namespace {

// Pi as the projections use it: the single-precision value.
const double kPi = double(3.1415927f);

constexpr int kBlock = CqlWarper::kBlockSize;
// How far beyond the box of a block's four source corners its source area may bulge, as a fraction of
// the box's size.
const double kProbeMargin = 0.25;
// Columns of blocks probed by one piece of work.
constexpr int kProbeColumns = 8;
// The most the accumulation planes of one stripe of a render take (at four channels).
constexpr int64_t kStripeBytes = int64_t(32) << 20;

// Rows of a region accumulated at once: whole rows of blocks whose sums fit kStripeBytes, at least
// one row of blocks, at most the region.
int StripeRows(int regionWidth, int regionHeight) {
  const int64_t blockRowBytes = int64_t(regionWidth) * kBlock * (4 * 5 + 1);
  const int64_t blockRows = std::max<int64_t>(1, kStripeBytes / std::max<int64_t>(1, blockRowBytes));
  return int(std::min<int64_t>(regionHeight, blockRows * kBlock));
}

// Holds a shot's images for the duration of its warp and gives them back on every path.
class AcquiredImages {
public:
  explicit AcquiredImages(CtbComputationImage_Itf& source) : source_(source) {}
  ~AcquiredImages() {
    if (image != nullptr) source_.ReleaseShotImage(image);
    if (overlay != nullptr) source_.ReleaseShotImage(overlay);
    if (mask != nullptr) source_.ReleaseShotMask(mask);
  }
  AcquiredImages(const AcquiredImages&) = delete;
  AcquiredImages& operator=(const AcquiredImages&) = delete;

  CtbImage* image = nullptr;
  CtbImage* overlay = nullptr;
  CtbImage* mask = nullptr;
  // The mask as 8-bit grey when the supplier gave another type.
  std::unique_ptr<CtbGreyImage> greyMask;

private:
  CtbComputationImage_Itf& source_;
};

// What probing found of one block.
struct BlockProbe {
  enum Kind : unsigned char { kSkip, kWhole, kPartial };
  Kind kind = kSkip;
  CtbVect2<double> source[4];
};

// The destination of output pixel (x, y) under an orientation, within a frame of fw x fh pixels
// whose origin is (ox, oy) in the output.
struct Orientation {
  int code = 0;
  int ox = 0, oy = 0, fw = 0, fh = 0;

  void Map(int x, int y, int& column, int& row) const {
    const int lx = x - ox, ly = y - oy;
    switch (code) {
      case 1: column = ly; row = fw - 1 - lx; break;
      case 2: column = fh - 1 - ly; row = fw - 1 - lx; break;
      case 3: column = fw - 1 - lx; row = fh - 1 - ly; break;
      case 4: column = fh - 1 - ly; row = lx; break;
      case 5: column = ly; row = lx; break;
      case 6: column = fw - 1 - lx; row = ly; break;
      case 7: column = lx; row = fh - 1 - ly; break;
      case 8: column = fw - 1 - lx; row = fh - 1 - ly; break;
      default: column = lx; row = ly; break;
    }
  }
};

// The matrix times the vector, as CtbMatrix33::MultVect makes it (the same sums in the same order),
// inline: the per-pixel map turns every direction twice.
inline CtbVect3<double> Turn(const CtbMatrix33& r, const CtbVect3<double>& v) {
  const double* m = r.m;
  return CtbVect3<double>(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                          m[6] * v.x + m[7] * v.y + m[8] * v.z);
}

template <class Channel>
inline Channel Normalised(float accumulated, float weight) {
  constexpr float kMax = sizeof(Channel) == 1 ? 255.0f : 65535.0f;
  const float v = std::floor(accumulated / weight);
  return Channel(v <= 0 ? 0.0f : v >= kMax ? kMax : v);
}

// The 8-bit value of a sum over a weight other than 0, as Normalised gives it: floor(sum / w) within
// [0, 255] is, for the quotient q, the truncation of q held within [0, 255]. `divisor` is w, or 1 with
// `keep` 0 where w is 0 (the value is then 0).
inline int HeldQuotient(float sum, float divisor, int keep) {
  float q = sum / divisor;
  q = q < 0.0f ? 0.0f : q;
  q = q > 255.0f ? 255.0f : q;
  return int(q) & keep;
}

#if defined(__x86_64__) || defined(__i386__)
// Pixels [0, k) of 24-bit colour from their red, green and blue values (each within [0, 255]), four at
// a time, for a multiple k of four that leaves at least two pixels after them (each step's 16-byte
// store reaches into the next step's pixels). Returns k.
__attribute__((target("ssse3"))) int StoreColourPixelsSsse3(const int* red, const int* green, const int* blue,
                                                            CtbColor* out, int n) {
  const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  int i = 0;
  for (; i + 6 <= n; i += 4) {
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(blue + i));
    const __m128i g = _mm_load_si128(reinterpret_cast<const __m128i*>(green + i));
    const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(red + i));
    const __m128i pixels = _mm_or_si128(b, _mm_or_si128(_mm_slli_epi32(g, 8), _mm_slli_epi32(r, 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 3 * i), _mm_shuffle_epi8(pixels, order));
  }
  return i;
}

int StoreColourPixels(const int* red, const int* green, const int* blue, CtbColor* out, int n) {
  return StoreColourPixelsSsse3(red, green, blue, out, n);
}
#else
int StoreColourPixels(const int*, const int*, const int*, CtbColor*, int) { return 0; }
#endif

// Normalises n consecutive sums of a region row, from region column dx, into n consecutive pixels of
// 8-bit channels (and the first maskCount of them into the mask), as Normalised and the mask rule
// make them: a piece of each channel's values at a time, four divisions side by side.
template <class P, class M>
void NormaliseRowPieces(const unsigned char* reached, const CtbGrayT<float>* weights,
                        const CtbGrayT<float>* const channels[4], P* out, M* maskOut, int dx, int n, int maskCount) {
  static_assert(sizeof(CtbGrayT<float>) == sizeof(float));
  using MaskChannel = typename PixelTraits<M>::Channel;
  constexpr MaskChannel kCovered = sizeof(MaskChannel) == 1 ? 255 : 65535;
  constexpr int kChannels = PixelTraits<P>::kChannels;
  constexpr int kPiece = 64;
  alignas(16) float divisor[kPiece];
  alignas(16) int keep[kPiece];
  alignas(16) int values[4][kPiece];
  for (int done = 0; done < n; done += kPiece) {
    const int m = std::min(kPiece, n - done);
    const int start = dx + done;
    // The weights block by block (0 in a block that no shot reached), then the divisors and masks.
    for (int i = 0; i < m;) {
      const int d = start + i;
      const int runEnd = std::min(m, i + (kBlock - d % kBlock));
      const float* const from = &weights[d].value;
      if (reached == nullptr || reached[d / kBlock] != 0) std::copy(from, from + (runEnd - i), divisor + i);
      else std::fill(divisor + i, divisor + runEnd, 0.0f);
      i = runEnd;
    }
    for (int i = 0; i < m; ++i) {
      const float w = divisor[i];
      keep[i] = w != 0 ? -1 : 0;
      divisor[i] = w != 0 ? w : 1.0f;
    }
    for (int c = 0; c < kChannels; ++c) {
      const float* sums = &channels[c][start].value;
      int* v = values[c];
      int i = 0;
#if defined(__SSE2__)
      const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
      for (; i + 4 <= m; i += 4) {
        // max(q, 0) and min(q, 255) as HeldQuotient makes them (a quotient is never NaN).
        __m128 q = _mm_div_ps(_mm_loadu_ps(sums + i), _mm_load_ps(divisor + i));
        q = _mm_min_ps(_mm_max_ps(q, zero), top);
        _mm_store_si128(reinterpret_cast<__m128i*>(v + i),
                        _mm_and_si128(_mm_cvttps_epi32(q), _mm_load_si128(reinterpret_cast<const __m128i*>(keep + i))));
      }
#endif
      for (; i < m; ++i) v[i] = HeldQuotient(sums[i], divisor[i], keep[i]);
    }
    P* p = out + done;
    int written = 0;
    if constexpr (std::is_same_v<P, CtbColor>) {
      if (VectorCodeWithSsse3()) written = StoreColourPixels(values[0], values[1], values[2], p, m);
    }
    for (int i = written; i < m; ++i) {
      if constexpr (kChannels == 1) {
        p[i] = P((unsigned char)values[0][i]);
      } else {
        p[i].blue = (unsigned char)values[2][i];
        p[i].green = (unsigned char)values[1][i];
        p[i].red = (unsigned char)values[0][i];
        if constexpr (kChannels == 4) p[i].alpha = (unsigned char)values[3][i];
      }
    }
    if (maskOut != nullptr)
      for (int i = 0; i < std::min(m, maskCount - done); ++i)
        maskOut[done + i] = M(keep[i] != 0 ? kCovered : MaskChannel(0));
  }
}

// Writes columns [xBegin, xEnd) of rows [yBegin, yEnd) of the region into the output image and mask.
// A block that no shot reached is written empty without reading its sums, which may be another
// render's.
template <class P, class M>
void NormaliseRows(const CqlAccumulators& acc, CtbImageT<P>& output, CtbImageT<M>* mask,
                   const CqlWarper::Region& g, const Orientation& o, int xBegin, int xEnd, int yBegin, int yEnd) {
  using Channel = typename PixelTraits<P>::Channel;
  using MaskChannel = typename PixelTraits<M>::Channel;
  using Sum = CtbGrayT<float>;
  constexpr MaskChannel kCovered = sizeof(MaskChannel) == 1 ? 255 : 65535;
  const int W = output.GetWidth(), H = output.GetHeight();
  const int maskWidth = mask != nullptr ? mask->GetWidth() : 0, maskHeight = mask != nullptr ? mask->GetHeight() : 0;
  for (int y = yBegin; y < yEnd; ++y) {
    const int dy = y - g.y0;
    const unsigned char* reached =
        acc.blockFlags != nullptr ? acc.blockFlags + size_t(dy / kBlock) * acc.blockColumns : nullptr;
    const Sum* weights = acc.weights->Row(dy);
    const Sum* channels[4] = {};
    for (int c = 0; c < acc.channelCount; ++c) channels[c] = acc.channels[c]->Row(dy);
    // Along a row of the region the output position moves by a fixed step (one of the output's
    // rows, or one of its columns when the orientation transposes).
    int column = 0, row = 0, nextColumn = 0, nextRow = 0;
    o.Map(xBegin, y, column, row);
    o.Map(xBegin + 1, y, nextColumn, nextRow);
    const int columnStep = nextColumn - column, rowStep = nextRow - row;
    P* const outputRow = rowStep == 0 && row >= 0 && row < H ? output.Row(row) : nullptr;
    M* const maskRow = rowStep == 0 && row >= 0 && row < maskHeight ? mask->Row(row) : nullptr;
    if constexpr (sizeof(Channel) == 1) {
      if (outputRow != nullptr && columnStep == 1) {
        // The row lands on one row of the output, left to right: its columns inside the output are
        // normalised in pieces, each channel's values first, then written.
        const int first = std::max(xBegin, xBegin - column), end = std::min(xEnd, xBegin + W - column);
        const int maskEnd = std::min(end, xBegin + maskWidth - column);
        NormaliseRowPieces<P, M>(reached, weights, channels, outputRow + (first - xBegin + column),
                                 maskRow != nullptr ? maskRow + (first - xBegin + column) : nullptr, first - g.x0,
                                 end - first, maskRow != nullptr ? std::max(0, maskEnd - first) : 0);
        continue;
      }
    }
    for (int x = xBegin; x < xEnd; ++x, column += columnStep, row += rowStep) {
      if (column < 0 || row < 0 || column >= W || row >= H) continue;
      const int dx = x - g.x0;
      const float w = reached == nullptr || reached[dx / kBlock] != 0 ? weights[dx].value : 0.0f;
      const auto value = [&](int c) { return w != 0 ? Normalised<Channel>(channels[c][dx].value, w) : Channel(0); };
      P& p = (outputRow != nullptr ? outputRow : output.Row(row))[column];
      if constexpr (PixelTraits<P>::kChannels == 1) {
        p = P(value(0));
      } else {
        p.blue = value(2);
        p.green = value(1);
        p.red = value(0);
        if constexpr (PixelTraits<P>::kChannels == 4) p.alpha = value(3);
      }
      if (column < maskWidth && row < maskHeight)
        (maskRow != nullptr ? maskRow : mask->Row(row))[column] = M(w != 0 ? kCovered : MaskChannel(0));
    }
  }
}

}  // namespace

// ---- The flattened projection ----

CtbVect3<double> CqlProjection::Direction(double a, double b) const {
  switch (kind) {
    case kPlane: {
      const double px = outputWidth * a, py = outputHeight * b;
      const double dx = (px - outPrincipalX) / outFocalX, dy = (py - outPrincipalY) / outFocalY;
      const double s = 1 + outDistortion * (dx * dx + dy * dy);
      CtbVect3<double> v(s * dx, s * dy, 1);
      v = v * (1.0 / std::sqrt(v.Dot(v)));
      return Turn(outToWorld, v);
    }
    case kSphere: {
      const double theta = (2 * a - 1) * kPi, phi = b * kPi;
      return Turn(outputRotation,
                  CtbVect3<double>(std::sin(phi) * std::sin(theta), -std::cos(phi), std::sin(phi) * std::cos(theta)));
    }
    case kCylinder: {
      const double theta = (2 * a - 1) * kPi;
      return Turn(outputRotation,
                  CtbVect3<double>(std::sin(theta), 2 * kPi * outputHeight * (b - 0.5) / outputWidth, std::cos(theta)));
    }
    default:
      return CtbVect3<double>(0, 0, 0);
  }
}

bool CqlProjection::Project(const CtbVect3<double>& d, double& sx, double& sy) const {
  const CtbVect3<double> c = Turn(shotRotation, d);
  if (c.z < 0) return false;
  const CtbVect2<double> n = DistortPoint(shotDistortion, c.x / c.z, c.y / c.z);
  const double* k = shotIntrinsic;
  sx = k[0] * n.x + k[1] * n.y + k[2];
  sy = k[3] * n.x + k[4] * n.y + k[5];
  return true;
}

bool CqlProjection::Map(double a, double b, double& sx, double& sy) const {
  if (kind == kNone) return false;
  return Project(Direction(a, b), sx, sy);
}

CqlProjection::Placement CqlProjection::MapWithin(double a, double b, double w, double h, double& sx,
                                                  double& sy) const {
  if (kind == kNone) return kNoPoint;
  return PlaceWithin(Direction(a, b), w, h, sx, sy);
}

CqlProjection::Placement CqlProjection::PlaceWithin(const CtbVect3<double>& d, double w, double h, double& sx,
                                                    double& sy) const {
  if (kind == kNone) return kNoPoint;
  const CtbVect3<double> c = Turn(shotRotation, d);
  if (c.z < 0) return kNoPoint;
  const double u = c.x / c.z, v = c.y / c.z;
  const double* k = shotIntrinsic;
  // The distortion scales (u, v) by rho / r, where k rho^3 + rho = r, so rho = r - k rho^3. For k > 0
  // rho < r, and rho / r = 1 - k rho^2 is at least 1 - k r^2. For k < 0, while the cubic has its three
  // real roots, the root taken is the one past r, so -k rho^3 exceeds -k r^3 and rho / r again exceeds
  // 1 - k r^2 (which is above 1). The pixel then lies on the ray from the principal point through the
  // undistorted pixel scaled by that much; with the principal point in the image, a point outside the
  // image there stays outside further along the ray. The margins leave room for rounding.
  const double r2 = u * u + v * v, kd = shotDistortion;
  double least = -1;
  if (kd == 0) least = 1;
  else if ((kd < 0 && r2 < 0.5 * (-4 / (27 * kd))) || kd > 0) least = 1 - kd * r2 - 1e-9;
  if (least > 0.01 && k[2] >= 0 && k[2] <= w && k[5] >= 0 && k[5] <= h) {
    constexpr double kMargin = 1e-3;
    const double px = k[0] * (least * u) + k[1] * (least * v) + k[2];
    const double py = k[3] * (least * u) + k[4] * (least * v) + k[5];
    if (px < -kMargin || px > w + kMargin || py < -kMargin || py > h + kMargin) return kOutside;
  }
  const CtbVect2<double> n = DistortPoint(shotDistortion, u, v);
  sx = k[0] * n.x + k[1] * n.y + k[2];
  sy = k[3] * n.x + k[4] * n.y + k[5];
  return sx >= 0 && sx < w && sy >= 0 && sy < h ? kInside : kOutside;
}

CqlOutputDirections::CqlOutputDirections(const CqlProjection& projection, int x0, int y0, int x1, int y1, double W,
                                         double H)
    : projection_(projection), x0_(x0), y0_(y0), W_(W), H_(H) {
  if (projection.kind != CqlProjection::kSphere && projection.kind != CqlProjection::kCylinder) return;
  for (int x = x0; x <= x1; ++x) {
    const double theta = (2 * (x / W) - 1) * kPi;
    sinTheta_.push_back(std::sin(theta));
    cosTheta_.push_back(std::cos(theta));
  }
  if (projection.kind != CqlProjection::kSphere) return;
  for (int y = y0; y <= y1; ++y) {
    const double phi = (y / H) * kPi;
    sinPhi_.push_back(std::sin(phi));
    cosPhi_.push_back(std::cos(phi));
  }
}

CtbVect3<double> CqlOutputDirections::At(int x, int y) const {
  switch (projection_.kind) {
    case CqlProjection::kSphere: {
      const double sinPhi = sinPhi_[size_t(y - y0_)];
      return Turn(projection_.outputRotation,
                  CtbVect3<double>(sinPhi * sinTheta_[size_t(x - x0_)], -cosPhi_[size_t(y - y0_)],
                                   sinPhi * cosTheta_[size_t(x - x0_)]));
    }
    case CqlProjection::kCylinder:
      return Turn(projection_.outputRotation,
                  CtbVect3<double>(sinTheta_[size_t(x - x0_)],
                                   2 * kPi * projection_.outputHeight * ((y / H_) - 0.5) / projection_.outputWidth,
                                   cosTheta_[size_t(x - x0_)]));
    default:
      return projection_.Direction(x / W_, y / H_);
  }
}

void FillShotCamera(CqlProjection& p, const CtbDisto1Camera& shot) {
  p.shotRotation = Affine34Linear(shot.GetExtrinsic());
  const Matrix23 k = shot.GetIntrinsicRows();
  std::copy(k.begin(), k.end(), p.shotIntrinsic);
  p.shotDistortion = shot.GetDistortion();
}

void FillPlaneOutput(CqlProjection& p, const CtbDisto1Camera& output) {
  const Matrix23 k = output.GetIntrinsicRows();
  p.outPrincipalX = k[2];
  p.outPrincipalY = k[5];
  p.outFocalX = k[0];
  p.outFocalY = k[4];
  p.outDistortion = output.GetDistortion();
  p.outToWorld = Affine34Linear(output.GetInverseExtrinsic());
}

// ---- Warper operations ----

bool CqlWarper::GetNativeOutputSize(const CtbMosaic& mosaic, const CqlRenderingData& request, int& width,
                                    int& height) {
  if (request.width <= 0 || request.height <= 0) return false;
  const CtbDisto1Camera output = request.camera.GetCamera();
  CtbMatrix33 rotation;
  GetOutputRotation(rotation, request);
  int chosen = 0;
  bool found = false;
  // Only a shot whose centre lies within this squared distance of the middle's source point counts.
  double best = 1e9;
  for (const auto [id, shot] : mosaic) {
    CtbVect2<double> source;
    if (!MapOutputToSource(0.5, 0.5, shot.camera.GetCamera(), output, request, rotation, source)) continue;
    const double cx = mosaic.GetImageWidth(id) / 2, cy = mosaic.GetImageHeight(id) / 2;
    const double d = (source.x - cx) * (source.x - cx) + (source.y - cy) * (source.y - cy);
    if (d < best) {
      best = d;
      chosen = id;
      found = true;
    }
  }
  if (!found) return false;
  const CtbDisto1Camera shot = mosaic.GetCamera(chosen).GetCamera();
  CtbVect2<double> p0(0, 0), p1(0, 0);
  MapOutputToSource(0.5, 0.5, shot, output, request, rotation, p0);
  MapOutputToSource(0.5 + 1.0 / request.width, 0.5 + 1.0 / request.height, shot, output, request, rotation, p1);
  const double s = std::sqrt(std::fabs((p1.x - p0.x) * (p1.y - p0.y)));
  width = int(s * request.width);
  height = int(s * request.height);
  return true;
}

bool CqlWarper::ApplyDeformation(double& x, double& y, int width, int height, const CqlRenderingData& request,
                                 int shot) {
  CtbDelaunayTriangulation* mesh = request.GetMesh(shot);
  const auto displacementsOfShot = request.displacements.find(shot);
  if (mesh == nullptr || displacementsOfShot == request.displacements.end()) return false;
  const CtbDelaunayVertex p{x, y, -1};
  const CtbDelaunayVertex* corner[3];
  {
    // Queries mark the triangles they visit, so one lookup at a time.
    std::lock_guard<std::mutex> guard(request.GetMeshLock());
    const CtbDelaunayTriangle* t = FindMeshTriangle(*mesh, p);
    if (t == nullptr) return false;
    for (int i = 0; i < 3; ++i) corner[i] = t->vertices[i];
  }
  const double x0 = corner[0]->x, y0 = corner[0]->y, x1 = corner[1]->x, y1 = corner[1]->y;
  const double x2 = corner[2]->x, y2 = corner[2]->y;
  const double det = x1 * y2 - y1 * x2 + y0 * x2 + x0 * y1 - x0 * y2 - y0 * x1;
  // A triangle of less than about half a square pixel has no usable affine frame: the point stays.
  if (int(det) == 0) return false;
  const double s = ((y0 - y1) * x + (x1 - x0) * y + x0 * y1 - x1 * y0) / det;
  const double t = ((y2 - y0) * x + (x0 - x2) * y + y0 * x2 - x0 * y2) / det;
  const auto& displacements = displacementsOfShot->second;
  CtbVect2<double> d[3];
  for (int i = 0; i < 3; ++i) {
    const auto found = displacements.find(corner[i]->index);
    if (found == displacements.end()) return false;
    d[i] = found->second;
  }
  const double nx = x + (d[0].x * (1 - s) + d[2].x * s) * (1 - t) + d[1].x * (1 - s) * t;
  const double ny = y + (d[0].y * (1 - s) + d[2].y * s) * (1 - t) + d[1].y * (1 - s) * t;
  if (!(nx >= 0 && nx < width && ny >= 0 && ny < height)) return false;
  x = nx;
  y = ny;
  return true;
}

void CqlWarper::AccumulateSample(double x, double y, int dx, int dy, const CtbImage* image, const CtbImage* overlay,
                                 const CqlAccumulators& target, const CtbIndexTableMap* equalization,
                                 float equalizationFactor, int outputChannels, int outputBits, float weight,
                                 int layerMode) {
  if (image == nullptr) return;
  const cqlwarp::ShotSource shot = cqlwarp::SourceOf(image, overlay, equalization, equalizationFactor,
                                                     outputChannels, outputBits, layerMode, nullptr);
  cqlwarp::AccumulateSample(shot, x, y, dx, dy, weight, target);
}

// ---- The render driver ----

namespace {

// Columns of blocks in one piece of probing and warping: a chunk.
constexpr int kChunkColumns = kProbeColumns;
// The most the images of the shots warped in one pass over a stripe take together (a shot that
// crosses it still joins the pass it starts in): the shots of a stripe are warped in passes of
// consecutive shots whose images are held at once.
constexpr int64_t kPassImageBytes = int64_t(256) << 20;

// A part of the output visited by shots, in chunks of columns of blocks, and the directions of its
// pixels.
struct VisitArea {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int columns = 0, rows = 0, chunks = 0;
  const CqlOutputDirections* directions = nullptr;

  VisitArea(int left, int top, int right, int bottom, const CqlOutputDirections& d)
      : x0(left), y0(top), x1(right), y1(bottom), directions(&d) {
    columns = (x1 - x0 + kBlock - 1) / kBlock;
    rows = (y1 - y0 + kBlock - 1) / kBlock;
    chunks = (columns + kChunkColumns - 1) / kChunkColumns;
  }
  int ChunkFirst(int k) const { return k * kChunkColumns; }
  int ChunkEnd(int k) const { return std::min(columns, (k + 1) * kChunkColumns); }
};

// One shot's visit of an area: its map, what probing found of its blocks, its images while it is
// warped, and the reports of each column of blocks.
struct ShotVisit {
  int id = 0;
  CqlProjection projection;
  int w = 0, h = 0;
  // Per chunk, the chunk's blocks column by column, each column top to bottom; empty where no block
  // of the chunk touches the shot.
  std::vector<std::vector<BlockProbe>> probes;
  std::unique_ptr<AcquiredImages> images;
  cqlwarp::ShotSource source;
  bool deform = false;
  // Per column of blocks; a column left empty reports nothing and asks its one question.
  std::vector<cqlwarp::ProgressRecord> records;

  bool AnyBlock() const {
    return std::any_of(probes.begin(), probes.end(), [](const auto& chunk) { return !chunk.empty(); });
  }
  const BlockProbe* ProbeAt(int i, int j, int rows) const {
    const auto& chunk = probes[size_t(i / kChunkColumns)];
    return chunk.empty() ? nullptr : &chunk[size_t(i % kChunkColumns) * rows + j];
  }
};

// Probes the blocks of chunk k for the shot: which lie wholly, partly or not at all in it. Each
// corner of the block grid is mapped once, for the four blocks that share it; a block's centre only
// when none of its corners lies in the shot (otherwise it changes nothing).
void ProbeChunk(const VisitArea& a, ShotVisit& v, int k) {
  struct GridPoint {
    double sx = 0, sy = 0;
    bool mapped = false;
  };
  const CqlProjection& projection = v.projection;
  const CqlOutputDirections& directions = *a.directions;
  const int w = v.w, h = v.h, rows = a.rows;
  const int first = a.ChunkFirst(k), last = a.ChunkEnd(k);
  const int gridRows = rows + 1;
  std::vector<GridPoint> grid(size_t(last - first + 1) * gridRows);
  for (int i = first; i <= last; ++i)
    for (int j = 0; j < gridRows; ++j) {
      GridPoint& g = grid[size_t(i - first) * gridRows + j];
      g.mapped = projection.kind != CqlProjection::kNone &&
                 projection.Project(directions.At(a.x0 + i * kBlock, a.y0 + j * kBlock), g.sx, g.sy);
    }
  std::vector<BlockProbe> probes(size_t(last - first) * rows);
  bool any = false;
  for (int i = first; i < last; ++i) {
    const int bx = a.x0 + i * kBlock;
    for (int j = 0; j < rows; ++j) {
      const int by = a.y0 + j * kBlock;
      BlockProbe& probe = probes[size_t(i - first) * rows + j];
      // The corners in the order (bx, by), (bx + 20, by), (bx + 20, by + 20), (bx, by + 20).
      const GridPoint* corners[4] = {&grid[size_t(i - first) * gridRows + j],
                                     &grid[size_t(i + 1 - first) * gridRows + j],
                                     &grid[size_t(i + 1 - first) * gridRows + j + 1],
                                     &grid[size_t(i - first) * gridRows + j + 1]};
      int inside = 0, mapped = 0;
      double left = 0, right = 0, top = 0, bottom = 0;
      for (int q = 0; q < 4; ++q) {
        const GridPoint& g = *corners[q];
        if (!g.mapped) continue;
        if (g.sx >= 0 && g.sx < w && g.sy >= 0 && g.sy < h) {
          ++inside;
          probe.source[q] = CtbVect2<double>(g.sx, g.sy);
        }
        left = mapped == 0 ? g.sx : std::min(left, g.sx);
        right = mapped == 0 ? g.sx : std::max(right, g.sx);
        top = mapped == 0 ? g.sy : std::min(top, g.sy);
        bottom = mapped == 0 ? g.sy : std::max(bottom, g.sy);
        ++mapped;
      }
      if (inside == 4) {
        probe.kind = BlockProbe::kWhole;
      } else if (inside > 0) {
        probe.kind = BlockProbe::kPartial;
      } else {
        double cx = 0, cy = 0;
        if (projection.kind != CqlProjection::kNone &&
            projection.Project(directions.At(bx + kBlock / 2, by + kBlock / 2), cx, cy) && cx >= 0 && cx < w &&
            cy >= 0 && cy < h) {
          probe.kind = BlockProbe::kPartial;
        } else if (mapped == 4) {
          // No probe inside, yet a corner of the image may still poke into the block: the block is
          // mapped pixel by pixel when the box of its source corners, widened for curvature, meets
          // the image.
          const double mx = kProbeMargin * (right - left), my = kProbeMargin * (bottom - top);
          const bool near = right + mx >= 0 && left - mx < w && bottom + my >= 0 && top - my < h;
          probe.kind = near ? BlockProbe::kPartial : BlockProbe::kSkip;
        }
      }
      any = any || probe.kind != BlockProbe::kSkip;
    }
  }
  v.probes[size_t(k)] = any ? std::move(probes) : std::vector<BlockProbe>();
}

// Acquires the shot's images and readies what its warp reads of them; false when the image cannot
// be had.
bool AcquireVisit(CqlWarper& warper, ShotVisit& v, const CtbMosaic& mosaic, const CqlRenderingData& request,
                  int outputChannels, int outputBits) {
  v.images = std::make_unique<AcquiredImages>(warper);
  AcquiredImages& images = *v.images;
  images.image = warper.AcquireShotImage(v.id, 0);
  if (images.image == nullptr) return false;
  images.mask = warper.AcquireShotMask(v.id, 0);
  const int layerMode = mosaic.GetOverlayMode(v.id);
  if (layerMode == 1) warper.AcquireShotOverlay(v.id, images.overlay);

  cqlwarp::ShotSource& source = v.source;
  source.image = images.image;
  source.imageType = images.image->GetPixelType();
  source.overlay = images.overlay;
  source.overlayType = images.overlay != nullptr ? images.overlay->GetPixelType() : PixelTypeId(0);
  if (images.mask != nullptr) {
    if (images.mask->GetPixelType() == kPixelGray8) {
      source.mask = static_cast<const CtbGreyImage*>(images.mask);
    } else {
      images.greyMask = std::make_unique<CtbGreyImage>(*images.mask);
      source.mask = images.greyMask.get();
    }
  }
  source.equalization = mosaic.GetPairEqualizations(v.id);
  source.equalizationFactor = mosaic.GetEqualizationFactor(v.id);
  source.layerMode = layerMode;
  source.outputChannels = outputChannels;
  source.outputBits = outputBits;
  source.width = v.w;
  source.height = v.h;
  // A shot whose displacements are all zero (a mesh of its border alone, no marker) moves no pixel:
  // its mesh is not searched at all.
  v.deform = request.deformationOff == 0 && request.GetMesh(v.id) != nullptr;
  if (v.deform) {
    const auto displacements = request.displacements.find(v.id);
    v.deform = displacements != request.displacements.end() &&
               std::any_of(displacements->second.begin(), displacements->second.end(),
                           [](const auto& entry) { return entry.second.x != 0 || entry.second.y != 0; });
  }
  return true;
}

// Warps the blocks of chunk k that probing found in the shot, in strips of a few columns of blocks,
// each walked row by row; each column's reports go to its record.
void WarpChunk(CqlWarper& warper, const VisitArea& a, ShotVisit& v, const CqlRenderingData& request,
               const CqlAccumulators& target, int k) {
  const std::vector<BlockProbe>& probes = v.probes[size_t(k)];
  if (probes.empty()) return;
  const CqlProjection& projection = v.projection;
  const CqlOutputDirections& directions = *a.directions;
  const int w = v.w, h = v.h, rows = a.rows, shot = v.id;
  const bool deform = v.deform;
  // The pixel-by-pixel map of the blocks that need it.
  const auto mapPixel = [&](int x, int y, double& sx, double& sy) {
    const CqlProjection::Placement placement = projection.PlaceWithin(directions.At(x, y), w, h, sx, sy);
    if (placement == CqlProjection::kNoPoint) return cqlwarp::PixelMap::kNone;
    if (placement == CqlProjection::kOutside) return cqlwarp::PixelMap::kOutside;
    if (deform) warper.ApplyDeformation(sx, sy, w, h, request, shot);
    return cqlwarp::PixelMap::kInside;
  };
  const cqlwarp::PixelMap pixelMap = cqlwarp::PixelMap::Of(mapPixel);
  constexpr int kStrip = cqlwarp::kMaxStripColumns;
  const int chunkFirst = a.ChunkFirst(k), chunkEnd = a.ChunkEnd(k);
  std::vector<cqlwarp::StripBlock> blocks;
  CtbImageLMSHomog solver;
  for (int first = chunkFirst; first < chunkEnd; first += kStrip) {
    const int n = std::min(kStrip, chunkEnd - first);
    blocks.assign(size_t(rows) * n, cqlwarp::StripBlock());
    bool any = false;
    for (int c = 0; c < n; ++c) {
      const int i = first + c;
      const int bx = a.x0 + i * kBlock;
      for (int j = 0; j < rows; ++j) {
        const BlockProbe& probe = probes[size_t(i - chunkFirst) * rows + j];
        cqlwarp::StripBlock& block = blocks[size_t(j) * n + c];
        if (probe.kind == BlockProbe::kSkip) continue;
        any = true;
        cqlwarp::ReachBlock(target, i, j);
        if (probe.kind == BlockProbe::kPartial) {
          block.kind = cqlwarp::StripBlock::kPixels;
          continue;
        }
        const int by = a.y0 + j * kBlock;
        CtbVect2<double> deformed[4];
        for (int q = 0; q < 4; ++q) {
          deformed[q] = probe.source[q];
          if (deform) warper.ApplyDeformation(deformed[q].x, deformed[q].y, w, h, request, shot);
        }
        if (projection.kind == CqlProjection::kPlane) {
          const CtbVect2<double> corners[4] = {CtbVect2<double>(bx, by), CtbVect2<double>(bx + kBlock, by),
                                               CtbVect2<double>(bx + kBlock, by + kBlock),
                                               CtbVect2<double>(bx, by + kBlock)};
          block.kind = cqlwarp::BlockHomography(solver, corners, deformed, block.homography)
                           ? cqlwarp::StripBlock::kHomography
                           : cqlwarp::StripBlock::kPixels;
        } else {
          block.kind = cqlwarp::StripBlock::kBilinear;
          std::copy(deformed, deformed + 4, block.corners);
        }
      }
    }
    // A strip that no block of the shot reaches reports nothing: its columns ask their one question.
    if (!any) continue;
    cqlwarp::WarpStrip(v.source, blocks.data(), n, rows, a.x0 + first * kBlock, a.x0, a.y0, a.x1, a.y1, pixelMap,
                       target, &v.records[size_t(first)]);
  }
}

// What a stripe warped in blocks leaves to report: its shots' visits, of which the first `replayed`
// were warped; `failed` when the image of the next one could not be had.
struct StripeReport {
  std::vector<ShotVisit> visits;
  size_t replayed = 0;
  bool failed = false;
  int columns = 0;
  int firstBand = 0, stripeBands = 0;
};

// Replays the reports and questions of columns [first, end) of the shot's visit; false at the first
// question answered false.
bool ReplayColumns(CtbComputationProgress_Itf& sink, const ShotVisit& v, int first, int end) {
  for (int i = first; i < end; ++i) {
    const bool goOn = i < int(v.records.size()) && !v.records[size_t(i)].Empty() ? v.records[size_t(i)].Replay(sink)
                                                                                 : sink.ContinueProcess();
    if (!goOn) return false;
  }
  return true;
}

}  // namespace

CqlAccumulatorStore& CqlWarper::GetAccumulatorStore() { return *m_accumulatorStore; }


void CqlWarper::ReleaseRenderBuffers() { GetAccumulatorStore().Release(); }

int64_t CqlWarper::GetRenderBufferSize() { return GetAccumulatorStore().GetMemorySize(); }

CqlWarper::Region CqlWarper::ComputeRegion(const CqlRenderingData& r) {
  Region g;
  if (r.cropFlag) {
    g.x0 = (r.cropX / kBlock) * kBlock;
    g.y0 = (r.cropY / kBlock) * kBlock;
    g.x1 = ((r.cropX + r.cropWidth) / kBlock + 1) * kBlock;
    g.y1 = ((r.cropY + r.cropHeight) / kBlock + 1) * kBlock;
  } else {
    g.x1 = r.width;
    g.y1 = r.height;
  }
  if (r.tileFlag) {
    g.x0 += r.tileX;
    g.y0 += r.tileY;
    g.x1 = g.x0 + r.tileWidth;
    g.y1 = g.y0 + r.tileHeight;
  }
  g.x0 = std::max(g.x0, 0);
  g.y0 = std::max(g.y0, 0);
  g.x1 = std::min(g.x1, r.cropFlag ? r.cropX + r.cropWidth : r.width);
  g.y1 = std::min(g.y1, r.cropFlag ? r.cropY + r.cropHeight : r.height);
  return g;
}

bool CqlWarper::ComputeCoveredRegion(const CtbMosaic& mosaic, const CqlRenderingData& request, Region& covered) {
  const int W = request.width, H = request.height;
  if (W <= 0 || H <= 0 || mosaic.GetShotCount() == 0) return false;
  const CtbDisto1Camera outputCamera = request.camera.GetCamera();
  const CqlProjection output = MakeProjection(request, outputCamera, outputCamera);
  if (output.kind != CqlProjection::kSphere && output.kind != CqlProjection::kCylinder) return false;
  const Region whole{0, 0, W, H};
  // Directions are turned into the output's frame by the inverse of its rotation (a turn: its
  // transpose); there the longitude runs from -pi at the left edge to pi at the right.
  const CtbMatrix33 toOutput = output.outputRotation.Transpose();
  double left = W, right = 0, top = H, bottom = 0;
  for (const auto [id, shot] : mosaic) {
    const CtbDisto1Camera camera = shot.camera.GetCamera();
    const double w = mosaic.GetImageWidth(id), h = mosaic.GetImageHeight(id);
    // The border, every few pixels, walked round once; between two samples its direction turns by
    // far less than a pixel of the output's block.
    const int steps = std::max(16, int((w + h) / 4));
    double previous = 0, winding = 0;
    bool first = true;
    for (int side = 0; side < 4; ++side) {
      for (int k = 0; k < steps; ++k) {
        const double t = double(k) / steps;
        const CtbVect2<double> pixel = side == 0   ? CtbVect2<double>(t * w, 0)
                                       : side == 1 ? CtbVect2<double>(w, t * h)
                                       : side == 2 ? CtbVect2<double>((1 - t) * w, h)
                                                   : CtbVect2<double>(0, (1 - t) * h);
        const CtbVect3<double> d = Turn(toOutput, CtbDisto1Camera::PixelToWorldRay(camera, pixel));
        const double around = std::sqrt(d.x * d.x + d.z * d.z);
        const double length = std::sqrt(around * around + d.y * d.y);
        if (!(length > 0)) return covered = whole, true;
        const double theta = std::atan2(d.x, d.z);
        if (!first) {
          double turn = theta - previous;
          // A step across the output's left and right edges: the shot's part on either side
          // reaches that edge.
          if (std::abs(turn) > kPi) return covered = whole, true;
          winding += turn;
        }
        previous = theta;
        first = false;
        left = std::min(left, (theta / kPi + 1) / 2 * W);
        right = std::max(right, (theta / kPi + 1) / 2 * W);
        double b = 0;
        if (output.kind == CqlProjection::kSphere) {
          b = std::acos(std::clamp(-d.y / length, -1.0, 1.0)) / kPi;
        } else {
          // Straight up or down lies at no height of the cylinder.
          if (!(around > 1e-9 * length)) return covered = whole, true;
          b = 0.5 + d.y / around * W / (2 * kPi * H);
        }
        top = std::min(top, b * H);
        bottom = std::max(bottom, b * H);
      }
    }
    // A border that winds round the vertical axis surrounds a pole.
    if (std::abs(winding) > kPi) return covered = whole, true;
  }
  const auto down = [](double v) { return int(std::floor(v / kBlock)) * kBlock - kBlock; };
  const auto up = [](double v) { return int(std::ceil(v / kBlock)) * kBlock + kBlock; };
  covered.x0 = std::clamp(down(std::max(left, -double(kBlock))), 0, W);
  covered.x1 = std::clamp(up(std::min(right, double(W) + kBlock)), 0, W);
  covered.y0 = std::clamp(down(std::max(top, -double(kBlock))), 0, H);
  covered.y1 = std::clamp(up(std::min(bottom, double(H) + kBlock)), 0, H);
  if (covered.x1 <= covered.x0 || covered.y1 <= covered.y0) covered = whole;
  return true;
}

bool CqlWarper::RenderShots(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter) {
  const Region g = ComputeRegion(request);
  const int regionWidth = g.x1 - g.x0, regionHeight = g.y1 - g.y0;
  if (counter == nullptr && request.outputImage == nullptr) return false;
  if (regionWidth <= 0 || regionHeight <= 0) return true;
  CtbImage* out = request.outputImage;
  if (counter == nullptr && out->GetPixelType() == kPixelFloat) return false;

  // The directions of the region's pixels, taken once for every shot and stripe: they depend on the
  // output alone.
  const CtbDisto1Camera outputCamera = request.camera.GetCamera();
  const CqlProjection outputProjection = MakeProjection(request, outputCamera, outputCamera);
  const int blockColumns = (regionWidth + kBlock - 1) / kBlock, blockRows = (regionHeight + kBlock - 1) / kBlock;
  const CqlOutputDirections directions(outputProjection, g.x0, g.y0, g.x0 + blockColumns * kBlock,
                                       g.y0 + blockRows * kBlock, request.width, request.height);

  // Normalisation into the output image, turned and mirrored within the crop (or the whole output).
  Orientation o;
  o.code = request.orientation;
  o.ox = request.cropFlag ? request.cropX : 0;
  o.oy = request.cropFlag ? request.cropY : 0;
  o.fw = request.cropFlag ? request.cropWidth : request.width;
  o.fh = request.cropFlag ? request.cropHeight : request.height;
  CtbImage* maskImage = request.maskImage;
  const auto normaliseRows = [&](const CqlAccumulators& acc, const Region& stripe, int xBegin, int xEnd, int yBegin,
                                 int yEnd) {
    const auto withMask = [&](auto& typedOutput) {
      if (maskImage != nullptr && maskImage->GetPixelType() == kPixelGray8)
        NormaliseRows(acc, typedOutput, static_cast<CtbImageT<CtbGrayT<unsigned char>>*>(maskImage), stripe, o,
                      xBegin, xEnd, yBegin, yEnd);
      else if (maskImage != nullptr && maskImage->GetPixelType() == kPixelGray16)
        NormaliseRows(acc, typedOutput, static_cast<CtbImageT<CtbGrayT<unsigned short>>*>(maskImage), stripe, o,
                      xBegin, xEnd, yBegin, yEnd);
      else
        NormaliseRows(acc, typedOutput, static_cast<CtbImageT<CtbGrayT<unsigned char>>*>(nullptr), stripe, o, xBegin,
                      xEnd, yBegin, yEnd);
    };
    switch (out->GetPixelType()) {
      case kPixelGray8: withMask(*static_cast<CtbImageT<CtbGrayT<unsigned char>>*>(out)); break;
      case kPixelGray16: withMask(*static_cast<CtbImageT<CtbGrayT<unsigned short>>*>(out)); break;
      case kPixelColor: withMask(*static_cast<CtbImageT<CtbColor>*>(out)); break;
      case kPixelColor16: withMask(*static_cast<CtbImageT<CtbColor16>*>(out)); break;
      case kPixelRGBA: withMask(*static_cast<CtbImageT<CtbRGBA>*>(out)); break;
      case kPixelRGBA16: withMask(*static_cast<CtbImageT<CtbRGBA16>*>(out)); break;
      default: break;
    }
  };

  // The region is accumulated and normalised in stripes of whole rows of blocks (one stripe when the
  // region's sums fit the stripe budget), every stripe in the same planes. A stripe is a tile of the
  // region's width: each pixel receives the same samples in the same order as in one pass.
  const int stripeRows = StripeRows(regionWidth, regionHeight);
  std::optional<CqlAccumulatorLease> lease;
  if (counter == nullptr) lease.emplace(GetAccumulatorStore());
  CtbThreadPool& pool = CtbThreadPool::Instance();
  // The reports and questions of a stripe warped in blocks, in the order of a shot-by-shot render:
  // each shot's question and its columns' reports, the question of the shot whose image could not be
  // had (which fails the render), the end of the warping's question, the normalisation's questions.
  const int bands = blockRows;
  const auto askNormalisation = [&](int band) {
    const int64_t first = int64_t(band) * regionWidth / bands, last = int64_t(band + 1) * regionWidth / bands;
    for (int64_t q = first; q < last; ++q) {
      if (!ContinueProcess()) return false;
    }
    return true;
  };
  const auto replayStripe = [&](const StripeReport& r) {
    for (size_t s = 0; s < r.replayed; ++s) {
      if (!ContinueProcess() || !ReplayColumns(*this, r.visits[s], 0, r.columns)) return false;
    }
    if (r.failed) {
      ContinueProcess();
      return false;
    }
    if (!ContinueProcess()) return false;
    for (int i = 0; i < r.stripeBands; ++i) {
      if (!askNormalisation(r.firstBand + i)) return false;
    }
    return true;
  };
  std::optional<StripeReport> pending;
  for (int top = g.y0; top < g.y1; top += stripeRows) {
    const Region stripe{g.x0, top, g.x1, std::min(g.y1, top + stripeRows)};
    // The normalisation's questions, one for each column of the region, are shared out over the
    // region's bands of rows in order.
    const int firstBand = (stripe.y0 - g.y0) / kBlock;
    const int stripeBands = (stripe.y1 - stripe.y0 + kBlock - 1) / kBlock;
    CqlAccumulators acc;
    try {
      if (counter == nullptr) {
        // Every stripe asks for the planes of a whole stripe, so that a short last one keeps them.
        if (!lease->Prepare(regionWidth, stripeRows, out->GetChannelCount())) return false;
        acc = lease->Get();
        acc.height = stripe.y1 - stripe.y0;
      }
      // Shots whose images are at hand go first; the others follow in the same order.
      std::vector<int> order, waiting;
      for (const auto [id, shot] : mosaic) {
        (void)shot;
        (IsShotImageReady(id, 0) ? order : waiting).push_back(id);
      }
      order.insert(order.end(), waiting.begin(), waiting.end());

      if (counter != nullptr || request.blockMode != 0) {
        // Counting, and the pixel-by-pixel mode: shot by shot.
        for (int id : order) {
          if (!AccumulateShotWith(id, mosaic, request, acc, stripe.x0, stripe.y0, stripe.y1, stripe.x1, counter,
                                  &directions))
            return false;
        }
        if (counter != nullptr) continue;
        if (!ContinueProcess()) return false;
        // Normalised in bands of rows, so that the sums are read along their rows.
        const bool normalised = pool.RunOrdered(
            stripeBands,
            [&](int i) {
              const int yBegin = stripe.y0 + i * kBlock;
              normaliseRows(acc, stripe, stripe.x0, stripe.x1, yBegin, std::min(yBegin + kBlock, stripe.y1));
            },
            [&](int i) { return askNormalisation(firstBand + i); });
        if (!normalised) return false;
        continue;
      }

      // Blocks: every shot that may reach the stripe is probed, chunk by chunk of columns of blocks, all
      // shots in one piece of work; then the shots are warped in passes of consecutive shots whose
      // images are held together, each chunk's shots in order in one piece of work, so that every
      // pixel receives its samples in the shot-by-shot order; the last pass normalises each chunk once
      // its last shot is warped. The reports and questions each shot would have made on its own are
      // kept per column of blocks and replayed in that order on this thread, while the next stripe's
      // first pass is warped (the last stripe's at the end).
      const VisitArea area(stripe.x0, stripe.y0, stripe.x1, stripe.y1, directions);
      const int outputChannels = out->GetChannelCount(), outputBits = out->GetBitsPerChannel();
      StripeReport report;
      report.columns = area.columns;
      report.firstBand = firstBand;
      report.stripeBands = stripeBands;
      std::vector<ShotVisit>& visits = report.visits;
      visits.reserve(order.size());
      for (int id : order) {
        const auto [imageWidth, imageHeight] = mosaic.GetImageSize(id);
        const CtbDisto1Camera shotCamera = mosaic.GetCamera(id).GetCamera();
        if (!IntersectsRegion(imageWidth, imageHeight, outputCamera, shotCamera, stripe.x0, stripe.y0, stripe.x1,
                              stripe.y1))
          continue;
        ShotVisit& v = visits.emplace_back();
        v.id = id;
        v.projection = MakeProjection(request, outputCamera, shotCamera);
        v.w = mosaic.GetImageWidth(id);
        v.h = mosaic.GetImageHeight(id);
        v.probes.resize(size_t(area.chunks));
      }
      if (!visits.empty()) pool.Run(area.chunks, [&](int k) {
        for (ShotVisit& v : visits) ProbeChunk(area, v, k);
      });
      size_t next = 0;
      for (;;) {
        const size_t passBegin = next;
        int64_t held = 0;
        while (next < visits.size() && held < kPassImageBytes) {
          ShotVisit& v = visits[next];
          if (v.AnyBlock()) {
            if (!AcquireVisit(*this, v, mosaic, request, outputChannels, outputBits)) {
              report.failed = true;
              break;
            }
            held += v.images->image->GetMemorySize();
            v.records.resize(size_t(area.columns));
          }
          ++next;
        }
        const size_t passEnd = next;
        report.replayed = next;
        const bool last = !report.failed && next == visits.size();
        const bool warped = pool.RunOrdered(
            area.chunks,
            [&](int k) {
              for (size_t s = passBegin; s < passEnd; ++s) WarpChunk(*this, area, visits[s], request, acc, k);
              if (last)
                normaliseRows(acc, stripe, area.x0 + area.ChunkFirst(k) * kBlock,
                              std::min(area.x0 + area.ChunkEnd(k) * kBlock, stripe.x1), stripe.y0, stripe.y1);
            },
            [&](int k) {
              if (k != 0 || !pending) return true;
              const bool goOn = replayStripe(*pending);
              pending.reset();
              return goOn;
            });
        if (!warped) return false;
        // Done with the pass's shots: their images go back, their records stay for the replay.
        for (size_t s = passBegin; s < passEnd; ++s) {
          visits[s].images.reset();
          visits[s].probes = std::vector<std::vector<BlockProbe>>();
        }
        if (last || report.failed) break;
      }
      if (pending && !replayStripe(*pending)) return false;
      pending = std::move(report);
      // A shot whose image could not be had ends the render once the reports before it are made.
      if (pending->failed) {
        replayStripe(*pending);
        return false;
      }
    } catch (const CqlRenderStop&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  return !pending || replayStripe(*pending);
}

bool CqlWarper::AccumulateShot(int shot, const CtbMosaic& mosaic, CqlRenderingData& request,
                               const CqlAccumulators& target, int x0, int y0, int y1, int x1, int* counter) {
  return AccumulateShotWith(shot, mosaic, request, target, x0, y0, y1, x1, counter, nullptr);
}

bool CqlWarper::AccumulateShotWith(int shot, const CtbMosaic& mosaic, CqlRenderingData& request,
                                   const CqlAccumulators& target, int x0, int y0, int y1, int x1, int* counter,
                                   const CqlOutputDirections* givenDirections) {
  const CtbDisto1Camera output = request.camera.GetCamera();
  int outputChannels = 3, outputBits = 8;
  if (request.outputImage != nullptr) {
    outputChannels = request.outputImage->GetChannelCount();
    outputBits = request.outputImage->GetBitsPerChannel();
  }
  const auto [imageWidth, imageHeight] = mosaic.GetImageSize(shot);
  const CtbDisto1Camera shotCamera = mosaic.GetCamera(shot).GetCamera();
  if (!IntersectsRegion(imageWidth, imageHeight, output, shotCamera, x0, y0, x1, y1)) return true;
  if (!ContinueProcess()) return false;
  if (request.blockMode != 0 && request.blockMode != 1) return true;
  if (x1 <= x0 || y1 <= y0) return true;
  const bool blockMode = request.blockMode == 0;
  if (!blockMode && counter != nullptr) {
    *counter += (x1 - x0) * (y1 - y0);
    return true;
  }

  ShotVisit v;
  v.id = shot;
  v.projection = MakeProjection(request, output, shotCamera);
  v.w = mosaic.GetImageWidth(shot);
  v.h = mosaic.GetImageHeight(shot);
  const int w = v.w, h = v.h;
  const double W = request.width, H = request.height;
  const int columns = (x1 - x0 + kBlock - 1) / kBlock;
  const int rows = (y1 - y0 + kBlock - 1) / kBlock;
  CtbThreadPool& pool = CtbThreadPool::Instance();

  // The directions of the region's pixels and block corners, from angles taken once.
  std::optional<CqlOutputDirections> ownDirections;
  if (givenDirections == nullptr)
    ownDirections.emplace(v.projection, x0, y0, x0 + columns * kBlock, y0 + rows * kBlock, W, H);
  const CqlOutputDirections& directions = givenDirections != nullptr ? *givenDirections : *ownDirections;
  const VisitArea area(x0, y0, x1, y1, directions);

  // Probing: which blocks lie wholly, partly or not at all in the shot.
  bool anyBlock = !blockMode;
  if (blockMode) {
    v.probes.resize(size_t(area.chunks));
    pool.Run(area.chunks, [&](int k) { ProbeChunk(area, v, k); });
    anyBlock = v.AnyBlock();
  }

  if (counter != nullptr) {
    int64_t count = 0;
    for (int i = 0; i < columns; ++i) {
      const int bx = x0 + i * kBlock;
      for (int j = 0; j < rows; ++j) {
        const int by = y0 + j * kBlock;
        const BlockProbe* probe = v.ProbeAt(i, j, rows);
        if (probe != nullptr && probe->kind != BlockProbe::kSkip)
          count += int64_t(std::min(kBlock, x1 - bx)) * std::min(kBlock, y1 - by);
      }
      if (!ContinueProcess()) {
        *counter += int(count);
        return false;
      }
    }
    *counter += int(count);
    return true;
  }
  if (!anyBlock) {
    // Nothing of the shot reaches the region: only the questions after each column of blocks.
    for (int i = 0; i < columns; ++i) {
      if (!ContinueProcess()) return false;
    }
    return true;
  }

  if (!AcquireVisit(*this, v, mosaic, request, outputChannels, outputBits)) return false;
  v.records.resize(size_t(columns));
  if (!blockMode) {
    // Every pixel of each column of blocks mapped on its own.
    const CqlProjection& projection = v.projection;
    return pool.RunOrdered(
        columns,
        [&](int i) {
          const int bx = x0 + i * kBlock;
          for (int j = 0; j < rows; ++j) cqlwarp::ReachBlock(target, i, j);
          cqlwarp::ProgressRecord& progress = v.records[size_t(i)];
          for (int x = bx; x < std::min(bx + kBlock, x1); ++x) {
            for (int y = y0; y < y1; ++y) {
              double sx = 0, sy = 0;
              if (!projection.Map(x / W, y / H, sx, sy)) continue;
              progress.AddPixel();
              if (!(sx >= 0 && sx < w && sy >= 0 && sy < h)) continue;
              if (v.deform) ApplyDeformation(sx, sy, w, h, request, shot);
              cqlwarp::AddSourcePoint(v.source, sx, sy, x - x0, y - y0, target);
            }
            progress.Ask();
          }
        },
        [&](int i) { return v.records[size_t(i)].Replay(*this); });
  }

  // Chunks of columns of blocks, each in strips walked row by row; the reports of each chunk's
  // columns are replayed in column order.
  return pool.RunOrdered(
      area.chunks, [&](int k) { WarpChunk(*this, area, v, request, target, k); },
      [&](int k) { return ReplayColumns(*this, v, area.ChunkFirst(k), area.ChunkEnd(k)); });
}
