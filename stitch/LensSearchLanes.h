#pragma once
// The lens search's per-point terms and per-correspondence reprojection errors (see CqlLensSearch.h)
// over vectors of W doubles, for the units that build them for the processor's vectors of each width.
// Every lane runs the plain form's operations in the same order (no operation fused, none reordered),
// so that every width gives the same bits. The last lanes of a short run repeat its last item and
// are not stored.
//
// Raw arrays only, and everything here private to the unit that includes it: a unit built for wider
// vectors than the processor may have must share no function with the others, or the linker could
// keep its copy for all of them.
#include <cstddef>
#include <cstdint>

// The forms four at a time, built for AVX (LensSearchLanesAvx.cpp): false, doing nothing, where they
// were not built.
bool LensLanesOfFourBuilt();
bool LensPointTermsInFours(double cx, double cy, double fx, double fy, double k, const double* pixels,
                           const double* rays, size_t count, double* terms);
bool ReprojectionErrorsInFours(const double* raysA, const double* termsA, const uint32_t* firstPoints,
                               const double* raysB, const double* termsB, const uint32_t* secondPoints, size_t count,
                               const double turn[9], double opposite, double unexplainedPixels, double* errors);

namespace {

// Rays are 3 doubles (x, y, z) and terms 6 (the plane matrix row major, then the runs along the ray);
// `turn` is a 3 x 3 matrix, row major.
constexpr size_t kRayDoubles = 3;
constexpr size_t kTermDoubles = 6;

template <int W>
struct LaneTypes {
  typedef double V __attribute__((vector_size(8 * W)));
  typedef long long M __attribute__((vector_size(8 * W)));
};

// Sqrt is the processor's square root of a whole vector (exact, as the scalar one).
template <int W, class Sqrt>
struct LensLanes {
  using V = typename LaneTypes<W>::V;
  using M = typename LaneTypes<W>::M;

  struct V3 {
    V x, y, z;
  };

  static V Splat(double s) {
    V v;
    for (int l = 0; l < W; ++l) v[l] = s;
    return v;
  }
  // a (or b where the mask is clear) lane by lane.
  static V Choose(M mask, V a, V b) { return V((M(a) & mask) | (M(b) & ~mask)); }
  static bool All(M mask) {
    for (int l = 0; l < W; ++l)
      if (mask[l] == 0) return false;
    return true;
  }
  // Dot in the scalar form's order: (a.x b.x + a.y b.y) + a.z b.z.
  static V Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Lane l from array + items[l] * stride + offset.
  static V Gather(const double* array, const size_t items[W], size_t stride, size_t offset) {
    V v;
    for (int l = 0; l < W; ++l) v[l] = array[items[l] * stride + offset];
    return v;
  }
  static V3 Ray(const double* rays, const size_t items[W]) {
    return {Gather(rays, items, kRayDoubles, 0), Gather(rays, items, kRayDoubles, 1),
            Gather(rays, items, kRayDoubles, 2)};
  }

  // The PlaneJacobian of each pixel, and RayMove's Dot(u, dq) of each of its columns.
  static void Terms(double cx, double cy, double fx, double fy, double k, const double* pixels, const double* rays,
                    size_t count, double* terms) {
    const V vcx = Splat(cx), vcy = Splat(cy), vfx = Splat(fx), vfy = Splat(fy), vk = Splat(k);
    const V one = Splat(1.0), two = Splat(2.0), zero = Splat(0.0);
    for (size_t i = 0; i < count; i += W) {
      size_t items[W];
      for (int l = 0; l < W; ++l) items[l] = i + size_t(l) < count ? i + size_t(l) : count - 1;
      const V dx = (Gather(pixels, items, 2, 0) - vcx) / vfx;
      const V dy = (Gather(pixels, items, 2, 1) - vcy) / vfy;
      const V s = one + vk * (dx * dx + dy * dy);
      const V cross = two * vk * dx * dy;
      const V j0 = (s + two * vk * dx * dx) / vfx;
      const V j1 = cross / vfy;
      const V j2 = cross / vfx;
      const V j3 = (s + two * vk * dy * dy) / vfy;
      const V3 u = Ray(rays, items);
      const V along0 = Dot(u, V3{j0, j2, zero});
      const V along1 = Dot(u, V3{j1, j3, zero});
      for (int l = 0; l < W && i + size_t(l) < count; ++l) {
        double* t = terms + (i + size_t(l)) * kTermDoubles;
        t[0] = j0[l];
        t[1] = j1[l];
        t[2] = j2[l];
        t[3] = j3[l];
        t[4] = along0[l];
        t[5] = along1[l];
      }
    }
  }

  // RayMove with each column's run along the ray taken from the point's terms.
  static void RayMove(const V3& u, const V j[4], const V along[2], const V3& e1, const V3& e2, V b[4]) {
    const V zero = Splat(0.0);
    const V e1u = Dot(e1, u), e2u = Dot(e2, u);
    for (int column = 0; column < 2; ++column) {
      const V3 dq{j[column], j[2 + column], zero};
      b[column] = u.z * (Dot(e1, dq) - e1u * along[column]);
      b[2 + column] = u.z * (Dot(e2, dq) - e2u * along[column]);
    }
  }

  // ErrorOfRays, step by step; a lane that leaves no error in pixels takes its unexplained value.
  static void Errors(const double* raysA, const double* termsA, const uint32_t* firstPoints, const double* raysB,
                     const double* termsB, const uint32_t* secondPoints, size_t count, const double turn[9],
                     double opposite, double unexplainedPixels, double* errors) {
    V m[9];
    for (int e = 0; e < 9; ++e) m[e] = Splat(turn[e]);
    const V zero = Splat(0.0), two = Splat(2.0), infinity = Splat(__builtin_inf());
    const V vOpposite = Splat(opposite), vUnexplained = Splat(unexplainedPixels);
    for (size_t i = 0; i < count; i += W) {
      size_t a[W], b[W];
      for (int l = 0; l < W; ++l) {
        const size_t item = i + size_t(l) < count ? i + size_t(l) : count - 1;
        a[l] = firstPoints[item];
        b[l] = secondPoints[item];
      }
      const V3 u = Ray(raysA, a), v = Ray(raysB, b);
      V ju[4], jv[4], alongU[2], alongV[2];
      for (int e = 0; e < 4; ++e) {
        ju[e] = Gather(termsA, a, kTermDoubles, size_t(e));
        jv[e] = Gather(termsB, b, kTermDoubles, size_t(e));
      }
      for (int e = 0; e < 2; ++e) {
        alongU[e] = Gather(termsA, a, kTermDoubles, size_t(4 + e));
        alongV[e] = Gather(termsB, b, kTermDoubles, size_t(4 + e));
      }
      const V3 w{m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                 m[6] * v.x + m[7] * v.y + m[8] * v.z};
      const V3 middle{u.x + w.x, u.y + w.y, u.z + w.z};
      const V3 gap{u.x - w.x, u.y - w.y, u.z - w.z};
      const V level = Sqrt()(middle.x * middle.x + middle.z * middle.z);
      const V length = Sqrt()(Dot(middle, middle));
      M explained = (level > vOpposite) & (length > vOpposite);
      const V3 e1{middle.z / level, zero, -middle.x / level};
      const V3 e2{(middle.y * e1.z - middle.z * e1.y) / length, (middle.z * e1.x - middle.x * e1.z) / length,
                  (middle.x * e1.y - middle.y * e1.x) / length};
      V bu[4], bv[4];
      RayMove(u, ju, alongU, e1, e2, bu);
      const V3 f1{m[0] * e1.x + m[3] * e1.y + m[6] * e1.z, m[1] * e1.x + m[4] * e1.y + m[7] * e1.z,
                  m[2] * e1.x + m[5] * e1.y + m[8] * e1.z};
      const V3 f2{m[0] * e2.x + m[3] * e2.y + m[6] * e2.z, m[1] * e2.x + m[4] * e2.y + m[7] * e2.z,
                  m[2] * e2.x + m[5] * e2.y + m[8] * e2.z};
      RayMove(v, jv, alongV, f1, f2, bv);
      const V c00 = bu[0] * bu[0] + bu[1] * bu[1] + bv[0] * bv[0] + bv[1] * bv[1];
      const V c01 = bu[0] * bu[2] + bu[1] * bu[3] + bv[0] * bv[2] + bv[1] * bv[3];
      const V c11 = bu[2] * bu[2] + bu[3] * bu[3] + bv[2] * bv[2] + bv[3] * bv[3];
      const V det = c00 * c11 - c01 * c01;
      const V g1 = Dot(e1, gap), g2 = Dot(e2, gap);
      const V squared = (c11 * g1 * g1 - two * c01 * g1 * g2 + c00 * g2 * g2) / det;
      // !(det > 0) || !(squared >= 0) || !isfinite(squared) leave the pixels unexplained.
      explained &= (det > zero) & (squared >= zero) & (squared < infinity);
      V error = Sqrt()(squared);
      if (!All(explained)) error = Choose(explained, error, vUnexplained * Sqrt()(Dot(gap, gap)));
      for (int l = 0; l < W && i + size_t(l) < count; ++l) errors[i + size_t(l)] = error[l];
    }
  }
};

}  // namespace
