#pragma once
// The registration chain that the automatic stitch runs for one pair of shots, for the test tool,
// the scenario tests and the benchmark, until the stitching engine runs it itself.
//
// Per shot: an 8-bit grey copy, smoothed (Deriche, alpha 0.7, rounded back to bytes); a pyramid
// of B levels (B from the image area, as the automatic stitch chooses it); Harris corner sets of
// about 200 and 300 corners on level B - 2, halved to level B - 1; a wedge fitted at every primary
// corner; the corner mask of level B - 1.
//
// Per pair: a rough homography at level B - 1 from a rotation-only camera fitted to corner pairs,
// either found by the wedge vote of the automatic stitch (similar wedges propose rotations,
// proposals that pass the corner-mask check vote for where the first centre lands, the candidate
// nearest the fullest bin wins) or given by the caller; then RegisterPair in mode 2 with
// {15, 5, 0.8} on the primary corners and, when that scores above 0.7, in mode 1 with {5, 5, 0.8}
// on the secondary corners; the rotation between the cameras from the final matches.
//
// One deliberate difference from the stitching engine: the camera of the rough fit has the focal
// length and principal point of level B - 1, where the corners are.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "geometry/CameraGeometry.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbImageAlgoMCM.h"
#include "geometry/CtbImageLMSCam.h"
#include "geometry/DericheGreyFilter.h"
#include "geometry/HarrisCorners.h"
#include "geometry/Rotations.h"
#include "geometry/WedgeCorner.h"
#include "image/CtbImage.h"
#include "image/CtbPyramid.h"

namespace testsupport {

using ChainGrey = CtbImageT<CtbGrayT<unsigned char>>;

inline constexpr double kChainPi = 3.14159265358979323846;

// The automatic stitch's pyramid level count for the first shot's area (its second level count).
inline int StitchLevelCount(int width, int height) {
  const int64_t area = int64_t(width) * int64_t(height);
  static const int64_t kBounds[] = {240000, 480000, 960000, 1920000, 3840000, 7680000, 15360000, 30720000};
  static const int kLevels[] = {2, 2, 3, 3, 4, 4, 5, 5};
  if (area <= 0) return 6;
  for (int k = 0; k < 8; ++k)
    if (area <= kBounds[k]) return kLevels[k];
  return 6;
}

// A wedge at level B - 1: apex, bisector direction and opening (radians), the point 10 pixels
// along the bisector.
struct ChainWedge {
  CtbVect2<double> apex;
  CtbVect2<double> bisectorPoint;
  double bisector = 0;
  double opening = 0;
};

// Bisector and opening of the turn from the first edge to the second, the edges taken so that the
// opening is at most pi.
inline void WedgeAngles(const CtbVect2<double>& apex, const CtbVect2<double>& p1, const CtbVect2<double>& p2,
                        double& bisector, double& opening) {
  auto wrap = [](double a) {
    if (a < 0) a += 2 * kChainPi;
    if (a >= 2 * kChainPi) a -= 2 * kChainPi;
    return a;
  };
  const double e = wrap(std::atan2(p1.y - apex.y, p1.x - apex.x));
  const double f = wrap(std::atan2(p2.y - apex.y, p2.x - apex.x));
  const double d = f - e;
  bisector = (e + f) / 2;
  opening = d;
  if (d > 0 && d > kChainPi) {
    opening = 2 * kChainPi - d;
    bisector = wrap(bisector + kChainPi);
  } else if (d <= 0 && -d >= kChainPi) {
    opening = d + 2 * kChainPi;
    bisector = wrap(bisector + kChainPi);
  } else if (d <= 0) {
    opening = -d;
  }
}

// One shot prepared for pair registration.
struct ChainShot {
  std::unique_ptr<CtbPyramid> pyramid;  // B levels of the smoothed grey copy
  int levels = 0;
  PointMap primary;    // about 200 corners, level B - 1
  PointMap secondary;  // about 300 corners, level B - 1
  std::map<int, ChainWedge> wedges;  // of the primary corners
  PointMap texturePoints;            // corners of level B - 1 for the mask check
  std::unique_ptr<ChainGrey> mask;   // 255 around every texture point
};

inline ChainShot PrepareChainShot(const CtbImage& image, int levels, int& nextId) {
  ChainShot shot;
  shot.levels = levels;
  auto* grey = new ChainGrey(image);
  {
    CtbImageT<CtbGrayT<float>> smooth(grey->GetWidth(), grey->GetHeight());
    SmoothGreyImage(*grey, smooth, 0.7);
    for (int y = 0; y < grey->GetHeight(); ++y) {
      const auto* in = smooth.Row(y);
      auto* out = grey->Row(y);
      for (int x = 0; x < grey->GetWidth(); ++x)
        out[x] = (unsigned char)(std::clamp(in[x].value + 0.5f, 0.0f, 255.0f));
    }
  }
  shot.pyramid = std::make_unique<CtbPyramid>(grey, levels, true);
  const ChainGrey& cornerLevel = *shot.pyramid->GetLevel(levels - 2);
  CornerMap primary, secondary;
  DetectHarrisCornerSets(cornerLevel, 200, 300, 10, 100, 300, primary, secondary, nextId, true);
  for (const auto& [id, c] : primary) {
    shot.primary[id] = CtbVect2<double>(c.x / 2, c.y / 2);
    WedgeCorner wedge;
    wedge.Fit(cornerLevel, c.x, c.y, 5, 0);
    if (wedge.failed) continue;
    ChainWedge w;
    w.apex = CtbVect2<double>(wedge.x / 2, wedge.y / 2);
    const CtbVect2<double> p1(wedge.firstEdgePoint.x / 2, wedge.firstEdgePoint.y / 2);
    const CtbVect2<double> p2(wedge.secondEdgePoint.x / 2, wedge.secondEdgePoint.y / 2);
    WedgeAngles(w.apex, p1, p2, w.bisector, w.opening);
    w.bisectorPoint = CtbVect2<double>(w.apex.x + 10 * std::cos(w.bisector), w.apex.y + 10 * std::sin(w.bisector));
    shot.wedges[id] = w;
  }
  for (const auto& [id, c] : secondary) shot.secondary[id] = CtbVect2<double>(c.x / 2, c.y / 2);
  const ChainGrey& coarse = *shot.pyramid->GetLevel(levels - 1);
  shot.mask = std::make_unique<ChainGrey>(coarse.GetWidth(), coarse.GetHeight(), true);
  MarkHarrisCorners(coarse, shot.texturePoints, *shot.mask);
  return shot;
}

// The camera of a shot at level `level`: no rotation, the focal length and principal point scaled
// down from level 0.
inline CtbDisto1Camera ChainCamera(double focal, const CtbVect2<double>& principal, int level) {
  const double s = double(int64_t(1) << level);
  return CtbDisto1Camera(CtbVect3<double>(0, 0, 0), CtbMatrix33(), focal / s, 1.0, principal.x / s,
                         principal.y / s, 0.0);
}

// The homography between the cameras of a rotation-only camera fit (10 samples, threshold 5).
inline bool FitRotationHomography(const PointMap& a, const PointMap& b, const CtbDisto1Camera& camera,
                                  CtbMatrix33& h) {
  PointMap second = b;
  CtbImageLMSCam fitter(10, 5, camera);
  if (!fitter.Fit(a, second, false)) return false;
  h = HomographyBetweenCameras(camera, fitter.GetResult());
  return true;
}

// The corner-mask acceptance of the automatic stitch.
inline bool MaskAccepts(int inside, int marked) { return marked > 3 && 2 * marked >= inside; }

// The wedge vote of the automatic stitch: the accepted candidate nearest the fullest bin of a
// 20 x 20 histogram of the mapped centres. False when no candidate passed.
inline bool FindCandidateByWedges(const ChainShot& i, const ChainShot& j, const CtbDisto1Camera& camera,
                                  CtbMatrix33& best, int* candidateCount = nullptr) {
  const int w = j.mask->GetWidth(), h = j.mask->GetHeight();
  const double x0 = -(w / 2), x1 = (3 * w) / 2, y0 = -(h / 2), y1 = (3 * h) / 2;
  const int bins = 20;
  std::vector<int> counts(bins * bins, 0);
  std::vector<double> sumX(bins * bins, 0), sumY(bins * bins, 0);
  const CtbVect2<double> centre(w / 2, h / 2);
  std::vector<CtbMatrix33> candidates;
  std::vector<CtbVect2<double>> mappedCentres;
  for (const auto& [idU, u] : i.wedges) {
    for (const auto& [idV, v] : j.wedges) {
      if (std::abs(u.opening - v.opening) > 0.3) continue;
      if (std::abs(u.bisector - v.bisector) > 0.9) continue;
      const PointMap a{{0, u.apex}, {1, u.bisectorPoint}};
      const PointMap b{{0, v.apex}, {1, v.bisectorPoint}};
      CtbMatrix33 candidate;
      if (!FitRotationHomography(a, b, camera, candidate)) continue;
      int inside = 0, marked = 0;
      CountMarkedProjections(i.texturePoints, *j.mask, candidate, inside, marked);
      if (!MaskAccepts(inside, marked)) continue;
      CtbVect2<double> c(0, 0);
      ApplyHomography(candidate, centre, c);
      // Points outside the ranges vote in the nearest edge bin.
      auto bin = [&](double v, double lo, double hi) {
        if (!(v >= lo)) return 0;
        if (v >= hi) return bins - 1;
        return std::min(int(std::floor((v - lo) / ((hi - lo) / bins))), bins - 1);
      };
      const int ix = bin(c.x, x0, x1), iy = bin(c.y, y0, y1);
      ++counts[ix * bins + iy];
      sumX[ix * bins + iy] += c.x;
      sumY[ix * bins + iy] += c.y;
      candidates.push_back(candidate);
      mappedCentres.push_back(c);
    }
  }
  if (candidateCount) *candidateCount = int(candidates.size());
  if (candidates.empty()) return false;
  int peak = 0;
  for (int k = 1; k < bins * bins; ++k)
    if (counts[k] > counts[peak]) peak = k;
  const double mx = sumX[peak] / counts[peak], my = sumY[peak] / counts[peak];
  size_t chosen = 0;
  double nearest = INFINITY;
  for (size_t k = 0; k < candidates.size(); ++k) {
    const double d = (mappedCentres[k].x - mx) * (mappedCentres[k].x - mx) +
                     (mappedCentres[k].y - my) * (mappedCentres[k].y - my);
    if (d < nearest) {
      nearest = d;
      chosen = k;
    }
  }
  best = candidates[chosen];
  return true;
}

// The rotation R (first camera axes to second) that best carries the rays of `a` onto those of
// `b` (pairs of equal ids), by the polar factor of their cross-covariance. Identity without pairs.
inline CtbMatrix33 RotationFromMatches(const PointMap& a, const PointMap& b, double focal,
                                       const CtbVect2<double>& principal) {
  CtbMatrix33 c = CtbMatrix33::Zero();
  int n = 0;
  for (const auto& [id, q] : b) {
    const auto p = a.find(id);
    if (p == a.end()) continue;
    const CtbVect3<double> ra = PixelToUnitRay(principal, 1, focal, 0, p->second);
    const CtbVect3<double> rb = PixelToUnitRay(principal, 1, focal, 0, q);
    const double va[3] = {ra.x, ra.y, ra.z}, vb[3] = {rb.x, rb.y, rb.z};
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) c.m[3 * r + k] += vb[r] * va[k];
    ++n;
  }
  if (n < 2) return CtbMatrix33();
  // Newton's iteration for the polar factor: R <- (R + R^-T) / 2.
  CtbMatrix33 r = c;
  for (int iteration = 0; iteration < 60; ++iteration) {
    const CtbMatrix33 inverseTranspose = r.Inverse().Transpose();
    for (int k = 0; k < 9; ++k) r.m[k] = 0.5 * (r.m[k] + inverseTranspose.m[k]);
  }
  return r;
}

struct ChainSettings {
  double focal = 700;               // level-0 pixels
  bool principalGiven = false;      // else (W / 2, H / 2) of level 0
  CtbVect2<double> principal;
  const PointMap* pairsFirst = nullptr;   // corner pairs at level B - 1 for the camera fit, instead
  const PointMap* pairsSecond = nullptr;  // of the wedge vote
};

struct ChainResult {
  bool candidateFound = false;
  int candidates = 0;       // wedge proposals that passed the mask check
  CtbMatrix33 candidate;    // the rough homography, level B - 1
  int candidateInside = 0;  // its corner-mask check
  int candidateMarked = 0;
  double firstScore = CtbImageAlgoMCM::kRegistrationFailed;   // mode 2 pass
  double secondScore = CtbImageAlgoMCM::kRegistrationFailed;  // mode 1 pass
  CtbMatrix33 homography;   // after the last pass that ran, level 0
  int inliers = 0;
  int rejected = 0;
  double rmsResidual = 0;
  int finalInside = 0;      // corner-mask check of the final homography, taken to level B - 1
  int finalMarked = 0;
  bool registered = false;  // both passes above 0.7
  CtbMatrix33 rotation;     // first camera axes to second, from the final matches
  double yaw = 0, pitch = 0, roll = 0;  // degrees: the second camera turned from the first
};

inline bool AcceptMatchCount(const CtbMatchStatistics& statistics, double) { return statistics.matched >= 6; }

inline ChainResult RegisterChainPair(ChainShot& i, ChainShot& j, const ChainSettings& settings) {
  ChainResult result;
  const int levels = i.levels;
  const auto* base = i.pyramid->GetLevel(0);
  const CtbVect2<double> principal =
      settings.principalGiven ? settings.principal : CtbVect2<double>(base->GetWidth() / 2, base->GetHeight() / 2);
  const CtbDisto1Camera camera = ChainCamera(settings.focal, principal, levels - 1);

  if (settings.pairsFirst && settings.pairsSecond) {
    result.candidateFound = FitRotationHomography(*settings.pairsFirst, *settings.pairsSecond, camera, result.candidate);
    if (result.candidateFound) {
      CountMarkedProjections(i.texturePoints, *j.mask, result.candidate, result.candidateInside,
                             result.candidateMarked);
      result.candidateFound = MaskAccepts(result.candidateInside, result.candidateMarked);
      result.candidates = result.candidateFound ? 1 : 0;
    }
  } else {
    result.candidateFound = FindCandidateByWedges(i, j, camera, result.candidate, &result.candidates);
    if (result.candidateFound)
      CountMarkedProjections(i.texturePoints, *j.mask, result.candidate, result.candidateInside,
                             result.candidateMarked);
  }
  if (!result.candidateFound) return result;

  const double s = double(int64_t(1) << (levels - 1));
  CtbImageAlgoMCM_Impl algo;
  CtbMatrix33 h = result.candidate;
  PointMap matches;
  const CtbCorrelationParameters coarse{15, 5, 0.8f}, fine{5, 5, 0.8f};
  result.firstScore = algo.RegisterPair(h, *i.pyramid, *j.pyramid, i.primary, matches, &coarse, AcceptMatchCount, 0.4,
                                        2, false, levels);
  result.homography = h;
  if (result.firstScore > 0.7) {
    ScaleHomographyUp(h, 1 / s);
    result.secondScore = algo.RegisterPair(h, *i.pyramid, *j.pyramid, i.secondary, matches, &fine,
                                           AcceptMatchCount, 0.4, 1, true, levels);
    result.homography = h;
  }
  result.inliers = algo.inlierCount;
  result.rejected = algo.rejectedCount;
  result.rmsResidual = algo.rmsResidual;

  CtbMatrix33 coarseH = result.homography;
  ScaleHomographyUp(coarseH, 1 / s);
  CountMarkedProjections(i.texturePoints, *j.mask, coarseH, result.finalInside, result.finalMarked);
  result.registered = result.firstScore > 0.7 && result.secondScore > 0.7;
  if (result.registered) {
    PointMap fullA;
    for (const auto& [id, p] : i.secondary) fullA[id] = CtbVect2<double>(p.x * s, p.y * s);
    result.rotation = RotationFromMatches(fullA, matches, settings.focal, principal);
    // R^T = Ry(yaw) Rx(pitch) Rz(roll): the second camera's axes seen from the first.
    const CtbVect3<double> angles = MatrixToEulerYXZ(result.rotation.Transpose());
    result.pitch = angles.x * 180 / kChainPi;
    result.yaw = angles.y * 180 / kChainPi;
    result.roll = angles.z * 180 / kChainPi;
  }
  return result;
}

}  // namespace testsupport
