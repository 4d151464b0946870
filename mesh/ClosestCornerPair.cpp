#include "mesh/ClosestCornerPair.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace mesh_editor {

namespace {

using Points = std::vector<CtbVect3<double>>;

// Loops with at most this many corner pairs are scanned pair by pair.
constexpr std::size_t kScannedPairs = 1024;
// Corners in a run at the bottom of the run boxes.
constexpr std::size_t kRun = 4;
// Steps the run-box search may take per corner of the two loops before the median tree takes over: a
// pair of corners compared is one step, a pair of boxes visited (two gaps measured) kVisitSteps. Two
// facing regular polygons take 4 to 8 per corner; loops in random order use them all up, which costs
// about half as much again as the median tree itself.
constexpr std::size_t kStepsPerCorner = 24;
constexpr std::size_t kVisitSteps = 4;

bool IsFinite(const CtbVect3<double>& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Whether a pair (at distance d, places i and j) replaces the best so far: it is closer, or as close
// and met before it in the scan of every pair. Nothing is as close as the starting distance.
bool Replaces(double d, std::size_t i, std::size_t j, double best, int bestI, int bestJ) {
  if (d < best) return true;
  if (d != best || bestI < 0) return false;
  const std::size_t bi = static_cast<std::size_t>(bestI);
  return i < bi || (i == bi && j < static_cast<std::size_t>(bestJ));
}

CornerPair Scan(const Points& first, const Points& second) {
  CornerPair pair;
  double best = kFarthestCornerPair;
  for (std::size_t i = 0; i < first.size(); ++i) {
    for (std::size_t j = 0; j < second.size(); ++j) {
      const double d = CornerDistance(first[i], second[j]);
      if (d < best) {
        best = d;
        pair.first = static_cast<int>(i);
        pair.second = static_cast<int>(j);
      }
    }
  }
  return pair;
}

struct Box {
  CtbVect3<double> low, high;
};

// A distance no pair of corners from the two boxes comes under. Each coordinate's gap between the
// boxes is at most the rounded difference of any two corners in them (rounding keeps order and is the
// same for a difference and its negation), and the distance is made from the gaps the same way as
// from the differences. An empty box (low above high) lies infinitely far from every box.
double BoxGap(const Box& a, const Box& b) {
  const auto gap = [](double lowA, double highA, double lowB, double highB) {
    return lowB > highA ? lowB - highA : (lowA > highB ? lowA - highB : 0.0);
  };
  const CtbVect3<double> d(gap(a.low.x, a.high.x, b.low.x, b.high.x), gap(a.low.y, a.high.y, b.low.y, b.high.y),
                           gap(a.low.z, a.high.z, b.low.z, b.high.z));
  return std::sqrt(d.Dot(d));
}

// Boxes round runs of a loop's consecutive corners: level 0 round runs of kRun corners, each level
// above round two boxes of the level below (the last of a level may have one). Corners that are not
// finite are left out, so a run of only such corners has an empty box.
class RunBoxes {
 public:
  explicit RunBoxes(const Points& points) : count_(points.size()) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const Box empty{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
    std::vector<Box> level((points.size() + kRun - 1) / kRun, empty);
    for (std::size_t k = 0; k < points.size(); ++k) {
      const CtbVect3<double>& p = points[k];
      if (IsFinite(p)) Extend(level[k / kRun], p, p);
    }
    levels_.push_back(std::move(level));
    while (levels_.back().size() > 1) {
      const std::vector<Box>& below = levels_.back();
      std::vector<Box> above((below.size() + 1) / 2, empty);
      for (std::size_t k = 0; k < below.size(); ++k) Extend(above[k / 2], below[k].low, below[k].high);
      levels_.push_back(std::move(above));
    }
  }

  int Top() const { return static_cast<int>(levels_.size()) - 1; }
  std::size_t Count(int level) const { return levels_[static_cast<std::size_t>(level)].size(); }
  const Box& At(int level, std::size_t k) const { return levels_[static_cast<std::size_t>(level)][k]; }
  // The first corner and one past the last of a box.
  static std::size_t Begin(int level, std::size_t k) { return k * (kRun << level); }
  std::size_t End(int level, std::size_t k) const { return std::min(count_, (k + 1) * (kRun << level)); }

 private:
  static void Extend(Box& box, const CtbVect3<double>& low, const CtbVect3<double>& high) {
    box.low = CtbVect3<double>(std::min(box.low.x, low.x), std::min(box.low.y, low.y), std::min(box.low.z, low.z));
    box.high =
        CtbVect3<double>(std::max(box.high.x, high.x), std::max(box.high.y, high.y), std::max(box.high.z, high.z));
  }

  std::size_t count_;
  std::vector<std::vector<Box>> levels_;
};

// The two loops' run boxes walked down together, depth first, the nearer of two pairs of boxes first.
class RunBoxSearch {
 public:
  RunBoxSearch(const Points& first, const Points& second)
      : first_(first),
        second_(second),
        firstBoxes_(first),
        secondBoxes_(second),
        stepsLeft_(kStepsPerCorner * (first.size() + second.size())) {}

  // Whether the search ended within its steps; then the pair is the closest.
  bool Run() {
    const int a = firstBoxes_.Top();
    const int b = secondBoxes_.Top();
    if (MayReplace(BoxGap(firstBoxes_.At(a, 0), secondBoxes_.At(b, 0)), 0, 0)) Visit(a, 0, b, 0);
    return !stopped_;
  }

  CornerPair Pair() const { return {bestA_, bestB_, CornerPairSearch::kRunBoxes}; }

 private:
  // Whether a pair of boxes whose corners start at places a and b may hold a pair that replaces the best.
  bool MayReplace(double gap, std::size_t a, std::size_t b) const {
    return Replaces(gap, a, b, best_, bestA_, bestB_);
  }

  bool Spend(std::size_t steps) {
    if (stepsLeft_ < steps) stopped_ = true;
    if (stopped_) return false;
    stepsLeft_ -= steps;
    return true;
  }

  void Visit(int levelA, std::size_t a, int levelB, std::size_t b) {
    if (!Spend(kVisitSteps)) return;
    if (levelA == 0 && levelB == 0) {
      CompareRuns(a, b);
      return;
    }
    // The side with the longer runs is split, the first loop's of runs as long.
    if (levelA >= levelB) {
      const Box& other = secondBoxes_.At(levelB, b);
      const std::size_t otherBegin = RunBoxes::Begin(levelB, b);
      VisitChildren(
          firstBoxes_, levelA - 1, 2 * a, [&](const Box& box) { return BoxGap(box, other); },
          [&](std::size_t child, double gap) {
            if (MayReplace(gap, RunBoxes::Begin(levelA - 1, child), otherBegin)) Visit(levelA - 1, child, levelB, b);
          });
    } else {
      const Box& other = firstBoxes_.At(levelA, a);
      const std::size_t otherBegin = RunBoxes::Begin(levelA, a);
      VisitChildren(
          secondBoxes_, levelB - 1, 2 * b, [&](const Box& box) { return BoxGap(other, box); },
          [&](std::size_t child, double gap) {
            if (MayReplace(gap, otherBegin, RunBoxes::Begin(levelB - 1, child))) Visit(levelA, a, levelB - 1, child);
          });
    }
  }

  // The two boxes from `child` on the level (one when it is the level's last), the nearer first; the
  // first of two as near first, as the scan meets it first.
  template <class Gap, class Go>
  void VisitChildren(const RunBoxes& boxes, int level, std::size_t child, Gap gapTo, Go go) {
    const double gap0 = gapTo(boxes.At(level, child));
    if (child + 1 >= boxes.Count(level)) {
      go(child, gap0);
      return;
    }
    const double gap1 = gapTo(boxes.At(level, child + 1));
    if (gap1 < gap0) {
      go(child + 1, gap1);
      go(child, gap0);
    } else {
      go(child, gap0);
      go(child + 1, gap1);
    }
  }

  void CompareRuns(std::size_t a, std::size_t b) {
    const std::size_t endA = firstBoxes_.End(0, a);
    const std::size_t beginB = RunBoxes::Begin(0, b);
    const std::size_t endB = secondBoxes_.End(0, b);
    if (!Spend((endA - RunBoxes::Begin(0, a)) * (endB - beginB))) return;
    for (std::size_t i = RunBoxes::Begin(0, a); i < endA; ++i) {
      const CtbVect3<double>& p = first_[i];
      for (std::size_t j = beginB; j < endB; ++j) {
        const double d = CornerDistance(p, second_[j]);
        if (Replaces(d, i, j, best_, bestA_, bestB_)) {
          best_ = d;
          bestA_ = static_cast<int>(i);
          bestB_ = static_cast<int>(j);
        }
      }
    }
  }

  const Points& first_;
  const Points& second_;
  const RunBoxes firstBoxes_;
  const RunBoxes secondBoxes_;
  double best_ = kFarthestCornerPair;
  int bestA_ = -1;
  int bestB_ = -1;
  std::size_t stepsLeft_;
  bool stopped_ = false;
};

// The corners of the second loop by position, in a tree of boxes split at medians. Corners at one
// position count as the first of them in loop order, which is the one the scan of all pairs would
// take; corners with a coordinate that is not finite are left out, as their distances (infinite or
// not a number) never beat the running minimum.
class CornerTree {
 public:
  explicit CornerTree(const Points& loop) {
    points_.reserve(loop.size());
    for (std::size_t k = 0; k < loop.size(); ++k) {
      if (IsFinite(loop[k])) points_.push_back({loop[k], static_cast<int>(k)});
    }
    std::sort(points_.begin(), points_.end(), [](const Point& a, const Point& b) {
      if (a.position.x != b.position.x) return a.position.x < b.position.x;
      if (a.position.y != b.position.y) return a.position.y < b.position.y;
      if (a.position.z != b.position.z) return a.position.z < b.position.z;
      return a.index < b.index;
    });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < points_.size(); ++k) {
      if (kept > 0 && SamePosition(points_[kept - 1].position, points_[k].position)) continue;
      points_[kept++] = points_[k];
    }
    points_.resize(kept);
    if (!points_.empty()) Build(0, points_.size());
  }

  // The search state for one corner of the first loop: the running minimum, the index of the corner
  // that holds it, and whether that corner was found for this same query (then a corner as close with
  // a smaller index replaces it, as the scan meets the second loop's corners in loop order).
  struct Best {
    double distance = kFarthestCornerPair;
    int index = -1;
    bool thisQuery = false;
  };

  void Search(const CtbVect3<double>& p, Best& best) const {
    if (!points_.empty()) Visit(0, p, best);
  }

 private:
  struct Point {
    CtbVect3<double> position;
    int index;
  };
  struct Node {
    CtbVect3<double> low, high;
    std::size_t begin = 0, end = 0;
    int left = -1, right = -1;
  };
  static constexpr std::size_t kLeafSize = 8;

  static bool SamePosition(const CtbVect3<double>& a, const CtbVect3<double>& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }

  int Build(std::size_t begin, std::size_t end) {
    const int at = static_cast<int>(nodes_.size());
    nodes_.push_back({});
    CtbVect3<double> low = points_[begin].position;
    CtbVect3<double> high = low;
    for (std::size_t k = begin + 1; k < end; ++k) {
      const CtbVect3<double>& p = points_[k].position;
      low = CtbVect3<double>(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
      high = CtbVect3<double>(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    nodes_[static_cast<std::size_t>(at)].low = low;
    nodes_[static_cast<std::size_t>(at)].high = high;
    nodes_[static_cast<std::size_t>(at)].begin = begin;
    nodes_[static_cast<std::size_t>(at)].end = end;
    if (end - begin <= kLeafSize) return at;
    // Split at the median of the widest side.
    const CtbVect3<double> size = high - low;
    const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
    const auto coordinate = [axis](const Point& p) {
      return axis == 0 ? p.position.x : (axis == 1 ? p.position.y : p.position.z);
    };
    const std::size_t middle = begin + (end - begin) / 2;
    std::nth_element(points_.begin() + static_cast<std::ptrdiff_t>(begin),
                     points_.begin() + static_cast<std::ptrdiff_t>(middle),
                     points_.begin() + static_cast<std::ptrdiff_t>(end),
                     [&coordinate](const Point& a, const Point& b) { return coordinate(a) < coordinate(b); });
    const int left = Build(begin, middle);
    const int right = Build(middle, end);
    nodes_[static_cast<std::size_t>(at)].left = left;
    nodes_[static_cast<std::size_t>(at)].right = right;
    return at;
  }

  // A distance no corner in the node's box can come under (as BoxGap).
  static double BoxDistance(const Node& node, const CtbVect3<double>& p) {
    const auto gap = [](double v, double low, double high) {
      return v < low ? low - v : (v > high ? v - high : 0.0);
    };
    const CtbVect3<double> d(gap(p.x, node.low.x, node.high.x), gap(p.y, node.low.y, node.high.y),
                             gap(p.z, node.low.z, node.high.z));
    return std::sqrt(d.Dot(d));
  }

  // Whether the node may hold a corner that replaces the best.
  static bool MayImprove(double bound, const Best& best) {
    return bound < best.distance || (best.thisQuery && bound == best.distance);
  }

  void Visit(int at, const CtbVect3<double>& p, Best& best) const {
    const Node& node = nodes_[static_cast<std::size_t>(at)];
    if (node.left < 0) {
      for (std::size_t k = node.begin; k < node.end; ++k) {
        const double d = CornerDistance(p, points_[k].position);
        if (d < best.distance || (best.thisQuery && d == best.distance && points_[k].index < best.index)) {
          best.distance = d;
          best.index = points_[k].index;
          best.thisQuery = true;
        }
      }
      return;
    }
    int first = node.left;
    int second = node.right;
    double firstBound = BoxDistance(nodes_[static_cast<std::size_t>(first)], p);
    double secondBound = BoxDistance(nodes_[static_cast<std::size_t>(second)], p);
    if (secondBound < firstBound) {
      std::swap(first, second);
      std::swap(firstBound, secondBound);
    }
    if (MayImprove(firstBound, best)) Visit(first, p, best);
    if (MayImprove(secondBound, best)) Visit(second, p, best);
  }

  std::vector<Point> points_;
  std::vector<Node> nodes_;
};

// Each corner of the first loop asks the tree for a closer corner of the second (or, once it holds
// the minimum itself, one as close and earlier in the loop).
CornerPair SearchMedianTree(const Points& first, const Points& second) {
  CornerPair pair;
  pair.search = CornerPairSearch::kMedianTree;
  const CornerTree tree(second);
  CornerTree::Best best;
  for (std::size_t i = 0; i < first.size(); ++i) {
    best.thisQuery = false;
    tree.Search(first[i], best);
    if (best.thisQuery) {
      pair.first = static_cast<int>(i);
      pair.second = best.index;
    }
  }
  return pair;
}

}  // namespace

CornerPair ClosestCornerPair(const Points& first, const Points& second) {
  if (first.size() * second.size() <= kScannedPairs) return Scan(first, second);
  RunBoxSearch runs(first, second);
  if (runs.Run()) return runs.Pair();
  return SearchMedianTree(first, second);
}

}  // namespace mesh_editor
