// Levelling the mosaic layout: a view rotation that brings the panorama's horizon level.
//
// The shots' cameras are right relative to each other, but the first shot was placed with the
// identity rotation, so the whole panorama leans the way that shot leaned. Seen through a level view,
// a row of shots taken around the vertical axis has the top corners of every shot at one elevation
// and the bottom corners at another. The search tries a grid of two angles of the view rotation (the
// tilt about the horizontal axis and the roll about the viewing axis; the heading is kept) and keeps
// the pair whose corners scatter least about those two elevations. For the sideways orientations
// the shots' image columns run along the panorama's vertical, so the corners are read across x
// rather than y and the tilt is the angle about the vertical axis.
//
// A best angle on the edge of the grid means the true lean lies beyond it: the rotation is then left
// as it was rather than levelled halfway.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/Rotations.h"
#include "stitch/CqlStitchingComputationAuto.h"

namespace {

// The spread a candidate must beat; a search that never beats it found nothing.
constexpr double kNoSpread = 9999999.0;

// Tilt grid: from -limit in steps while not beyond +limit. Scanned documents are shot with a
// practically infinite focal length, where the slightest tilt is already the whole page.
constexpr double kTiltLimit = 0.35;
constexpr double kTiltStep = 0.01;
constexpr double kDocumentTiltLimit = 0.00035;
constexpr double kDocumentTiltStep = 0.00001;

// Roll grid: [-0.5, 0.5) in steps; a best roll outside [-0.49, 0.49] is on the grid's edge.
constexpr double kRollStart = -0.5;
constexpr double kRollEnd = 0.5;
constexpr double kRollStep = 0.01;
constexpr double kRollAccepted = 0.49;

// The quarter or half turn an orientation type adds in front of the levelled view.
CtbMatrix33 OrientationTurn(int orientationType) {
  switch (orientationType) {
    case 1: return CtbMatrix33(0, 1, 0, -1, 0, 0, 0, 0, 1);
    case 2: return CtbMatrix33(0, -1, 0, 1, 0, 0, 0, 0, 1);
    case 3: return CtbMatrix33(-1, 0, 0, 0, -1, 0, 0, 0, 1);
    default: return CtbMatrix33::Identity();
  }
}

// World rays through the corners of every shot, split into the two edges that must come level.
// Entry i of the top list and entry i of the bottom list belong to the same shot.
struct CornerRays {
  std::vector<CtbVect3<double>> top;
  std::vector<CtbVect3<double>> bottom;
};

CornerRays CollectCornerRays(const CtbMosaic& mosaic, bool sideways) {
  // Every shot is taken at the size of the first one.
  const auto first = *mosaic.begin();
  const double w = mosaic.GetImageWidth(first.first);
  const double h = mosaic.GetImageHeight(first.first);
  const CtbVect2<double> c0(0, 0), c1(w - 1, 0), c2(w - 1, h - 1), c3(0, h - 1);

  CornerRays rays;
  for (const auto [id, shot] : mosaic) {
    const CtbDisto1Camera camera = shot.camera.GetCamera();
    const auto ray = [&camera](const CtbVect2<double>& corner) {
      return CtbDisto1Camera::PixelToWorldRay(camera, corner);
    };
    if (sideways) {
      rays.top.push_back(ray(c0));
      rays.top.push_back(ray(c3));
      rays.bottom.push_back(ray(c2));
      rays.bottom.push_back(ray(c1));
    } else {
      rays.top.push_back(ray(c0));
      rays.top.push_back(ray(c1));
      rays.bottom.push_back(ray(c2));
      rays.bottom.push_back(ray(c3));
    }
  }
  return rays;
}

// How far the corners of the two edges scatter about their own mean elevation once turned by the
// view rotation. The elevation is read across y, or across x for the sideways orientations.
// `top` and `bottom` are scratch space of the lists' size, reused from one candidate to the next.
double ComputeSpread(const CtbMatrix33& view, const CornerRays& rays, bool sideways, std::vector<double>& top,
                     std::vector<double>& bottom) {
  const size_t n = rays.top.size();
  const auto elevation = [&view, sideways](const CtbVect3<double>& ray) {
    const CtbVect3<double> turned = view.MultVect(ray);
    return std::asin(std::clamp(sideways ? turned.x : turned.y, -1.0, 1.0));
  };
  double topSum = 0, bottomSum = 0;
  for (size_t i = 0; i < n; ++i) {
    top[i] = elevation(rays.top[i]);
    bottom[i] = elevation(rays.bottom[i]);
    topSum += top[i];
    bottomSum += bottom[i];
  }
  const double topMean = topSum / double(n), bottomMean = bottomSum / double(n);
  double spread = 0;
  for (size_t i = 0; i < n; ++i) {
    spread += (bottom[i] - bottomMean) * (bottom[i] - bottomMean) + (top[i] - topMean) * (top[i] - topMean);
  }
  return spread;
}

}  // namespace

void CqlStitchingComputationAuto::ComputeMosaicLayout(const CtbMosaic& mosaic, CtbMatrix33& rotation,
                                                      int orientationType, bool documentMode) {
  // Nothing to level without shots, and no turn is known for another orientation type.
  if (mosaic.GetShotCount() == 0 || orientationType < 0 || orientationType > 3) return;
  const bool sideways = orientationType == 1 || orientationType == 2;

  CtbVect3<double> start = MatrixToEulerZYX(rotation);
  // The decomposition keeps its middle angle (about y) within a quarter turn: a view turned further
  // round the vertical comes out as the mirror heading with half turns about x and z. The upright
  // search keeps the heading and searches x and z near zero, so it takes the same view written with
  // its true heading; otherwise a row whose middle lies more than a quarter turn from its first shot
  // would be levelled facing the mirror direction, and the panorama would be split at the output's
  // edge.
  constexpr double kHalfTurn = 3.141592653589793;
  if (!sideways && std::abs(start.x) > kHalfTurn / 2) {
    start.x -= std::copysign(kHalfTurn, start.x);
    start.y = std::copysign(kHalfTurn, start.y) - start.y;
    start.z -= std::copysign(kHalfTurn, start.z);
  }
  // The heading the search keeps: about y for the upright orientations, about x for the sideways.
  const auto view = [&start, sideways](double tilt, double roll) {
    return sideways ? EulerToMatrixZYX(start.x, tilt, roll) : EulerToMatrixZYX(tilt, start.y, roll);
  };

  // The corner rays do not depend on the view, so they are made once for the whole search.
  const CornerRays rays = CollectCornerRays(mosaic, sideways);

  const double limit = documentMode ? kDocumentTiltLimit : kTiltLimit;
  const double step = documentMode ? kDocumentTiltStep : kTiltStep;
  double bestSpread = kNoSpread, bestTilt = 0, bestRoll = 0;
  std::vector<double> top(rays.top.size()), bottom(rays.bottom.size());
  // Both angles advance by summing their step, so the values tried are the sums, not multiples.
  for (double tilt = -limit; tilt <= limit; tilt += step) {
    for (double roll = kRollStart; roll < kRollEnd; roll += kRollStep) {
      const double spread = ComputeSpread(view(tilt, roll), rays, sideways, top, bottom);
      if (spread < bestSpread) {
        bestSpread = spread;
        bestTilt = tilt;
        bestRoll = roll;
      }
    }
  }

  const bool found = bestSpread != kNoSpread;
  const bool tiltInside = bestTilt >= -limit + step && bestTilt <= limit - step;
  const bool rollInside = bestRoll >= -kRollAccepted && bestRoll <= kRollAccepted;
  if (!found || !tiltInside || !rollInside) return;

  rotation = OrientationTurn(orientationType) * view(bestTilt, bestRoll);
}
