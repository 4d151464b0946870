#pragma once
// The pair of corners a weld of two facing faces starts from: of all pairs (a corner of the first
// loop, a corner of the second) strictly closer than kFarthestCornerPair, the closest by
// CornerDistance, and of equally close pairs the first met in a scan of every pair with the first
// loop outer and the second inner. A corner with a coordinate that is not finite is never part of it
// (its distances are infinite or not a number).
//
// Small loops are scanned pair by pair. Larger ones are searched with boxes round runs of consecutive
// corners, built bottom-up in loop order without sorting: the two loops' boxes are walked down
// together a pair at a time, the nearer pair first, and a pair of boxes that lies farther apart than
// the best pair so far is passed over (the closest-pair search of two trees of boxes, with the trees
// taken from the loops' order instead of built by splits). A face's loop runs from each corner to a
// near one, so its runs stay small, and the search compares a bounded number of pairs per corner
// whatever the gap between the faces. A loop whose order jumps about makes every box large; the search
// then stops after a bounded number of steps per corner and a tree of boxes split at medians answers.
// All three answer the same pair, ties included.
#include <cmath>
#include <vector>

#include "geometry/CtbVect3.h"

namespace mesh_editor {

// Pairs this far apart or further never count.
constexpr double kFarthestCornerPair = 99999.0;

// The distance the search compares corners by.
inline double CornerDistance(const CtbVect3<double>& a, const CtbVect3<double>& b) {
  const CtbVect3<double> d = a - b;
  return std::sqrt(d.Dot(d));
}

// Which search gave the pair (they agree; tests and measurements tell them apart).
enum class CornerPairSearch { kScan, kRunBoxes, kMedianTree };

struct CornerPair {
  // Places in the first and the second loop; both -1 when no pair is closer than kFarthestCornerPair.
  int first = -1;
  int second = -1;
  CornerPairSearch search = CornerPairSearch::kScan;
};

CornerPair ClosestCornerPair(const std::vector<CtbVect3<double>>& first, const std::vector<CtbVect3<double>>& second);

}  // namespace mesh_editor
