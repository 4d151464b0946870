// The pair of corners a face weld starts from must be the one the scan of every pair gives: the
// closest pair strictly closer than 99999, of equally close pairs the first met with the first loop
// outer, and none (-1, -1) when no pair is that close. Each row lays out two loops past the size that
// is scanned pair by pair and compares the search with that scan.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mesh/ClosestCornerPair.h"
#include "tests/mesh/MeshTestUtil.h"

namespace mesh_test {
// A namespace of its own: the helpers' short names are taken in other mesh test files.
namespace closest_corner_pair {
namespace {

using mesh_editor::ClosestCornerPair;
using mesh_editor::CornerPair;
using mesh_editor::CornerPairSearch;
using Points = std::vector<CtbVect3<double>>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::pair<int, int> ScanEveryPair(const Points& first, const Points& second) {
  std::pair<int, int> found{-1, -1};
  double best = 99999.0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    for (std::size_t j = 0; j < second.size(); ++j) {
      const CtbVect3<double> d = first[i] - second[j];
      const double distance = std::sqrt(d.Dot(d));
      if (distance < best) {
        best = distance;
        found = {static_cast<int>(i), static_cast<int>(j)};
      }
    }
  }
  return found;
}

// A regular polygon round (cx, cy) at height z; the second face of a weld runs the other way round,
// turned by a share of a corner's angle.
Points Circle(int n, double radius, double z = 0, bool backwards = false, double turn = 0, double cx = 0,
              double cy = 0) {
  Points points;
  for (int i = 0; i < n; ++i) {
    const double angle = (backwards ? -2 : 2) * kPi * (i + turn) / n;
    points.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle), z);
  }
  return points;
}

Points Facing(int n, double radius, double gap, double turn = 1.0 / 3) {
  return Circle(n, radius, gap, true, turn);
}

Points Rounded(Points points, double step) {
  for (CtbVect3<double>& p : points) {
    p = CtbVect3<double>(std::round(p.x / step) * step, std::round(p.y / step) * step, std::round(p.z / step) * step);
  }
  return points;
}

Points Shifted(Points points, const CtbVect3<double>& by) {
  for (CtbVect3<double>& p : points) p = p + by;
  return points;
}

Points Shuffled(Points points, unsigned seed) {
  std::mt19937 random(seed);
  std::shuffle(points.begin(), points.end(), random);
  return points;
}

// Each corner `times` times in a row.
Points EachRepeated(const Points& points, int times) {
  Points repeated;
  for (const CtbVect3<double>& p : points) repeated.insert(repeated.end(), static_cast<std::size_t>(times), p);
  return repeated;
}

// An m by m lattice of unit steps, row after row with every other row backwards.
Points Serpentine(int m, const CtbVect3<double>& origin) {
  Points points;
  for (int row = 0; row < m; ++row) {
    for (int k = 0; k < m; ++k) {
      const int column = row % 2 == 0 ? k : m - 1 - k;
      points.push_back(origin + CtbVect3<double>(column, row, 0));
    }
  }
  return points;
}

// Steps of up to `step` in each coordinate, on multiples of `grain` when it is not 0.
Points RandomWalk(unsigned seed, int n, const CtbVect3<double>& start, double step, double grain = 0) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> move(-step, step);
  Points points;
  CtbVect3<double> p = start;
  for (int i = 0; i < n; ++i) {
    points.push_back(p);
    CtbVect3<double> d(move(random), move(random), move(random));
    if (grain > 0) d = CtbVect3<double>(std::round(d.x / grain) * grain, std::round(d.y / grain) * grain,
                                        std::round(d.z / grain) * grain);
    p = p + d;
  }
  return points;
}

Points RandomInCube(unsigned seed, int n, double side) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> coordinate(0, side);
  Points points;
  for (int i = 0; i < n; ++i) points.emplace_back(coordinate(random), coordinate(random), coordinate(random));
  return points;
}

// Points spread evenly over a sphere round the origin.
Points Sphere(int n, double radius) {
  Points points;
  const double golden = kPi * (3 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    const double z = 1 - 2 * (i + 0.5) / n;
    const double r = std::sqrt(1 - z * z);
    points.emplace_back(radius * r * std::cos(golden * i), radius * r * std::sin(golden * i), radius * z);
  }
  return points;
}

// The six points one unit along each axis, over and over.
Points AxisPoints(int n) {
  const Points six{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  Points points;
  for (int i = 0; i < n; ++i) points.push_back(six[static_cast<std::size_t>(i) % 6]);
  return points;
}

// Corners with a coordinate that is not finite: at the places given, and the whole run [from, to).
Points WithOddCorners(Points points, const std::vector<std::pair<int, double>>& odd, int from = 0, int to = 0) {
  int axis = 0;
  for (const auto& [at, value] : odd) {
    CtbVect3<double>& p = points[static_cast<std::size_t>(at)];
    (axis == 0 ? p.x : (axis == 1 ? p.y : p.z)) = value;
    axis = (axis + 1) % 3;
  }
  for (int k = from; k < to; ++k) points[static_cast<std::size_t>(k)].y = kNaN;
  return points;
}

struct PairRow {
  std::string name;
  std::function<Points()> first;
  std::function<Points()> second;
  // The search that must answer, where the row is laid out for one.
  std::optional<CornerPairSearch> search;
};

void PrintTo(const PairRow& row, std::ostream* os) { *os << row.name; }

std::vector<PairRow> PairRows() {
  const auto runs = CornerPairSearch::kRunBoxes;
  const auto tree = CornerPairSearch::kMedianTree;
  return {
      {"FacingPolygonsTurned", [] { return Circle(2000, 1); }, [] { return Facing(2000, 1, 1); }, runs},
      {"FacingPolygonsFartherApartThanTheirSize", [] { return Circle(1500, 1); }, [] { return Facing(1500, 1, 1000); },
       runs},
      {"FartherThanEverCounted", [] { return Circle(600, 1); }, [] { return Facing(600, 1, 1e5); }, std::nullopt},
      {"JustCloserThanTheFarthest", [] { return Circle(600, 1); }, [] { return Facing(600, 1, 99998.9); },
       std::nullopt},
      {"SmallestSearched", [] { return Circle(33, 4); }, [] { return Facing(33, 4, 1); }, runs},
      {"LengthsNotMultiplesOfTheRun", [] { return Circle(1001, 4); }, [] { return Facing(1001, 4, 1, 0.25); }, runs},
      {"UnequalLengths", [] { return Circle(40, 4); }, [] { return Facing(3001, 4, 0.5); }, std::nullopt},
      {"HalfwayTurnEqualDistances", [] { return Circle(1024, 4); }, [] { return Facing(1024, 4, 0.5, 0.5); }, runs},
      {"InterleavedInOnePlane", [] { return Circle(1000, 4); }, [] { return Circle(1000, 4, 0, false, 0.5); }, runs},
      {"AllCornersAtOnePoint", [] { return Points(1500, {0.5, -2, 3}); }, [] { return Points(1500, {0.5, -2, 3}); },
       runs},
      {"EachLoopAtOnePoint", [] { return Points(1500, {0, 0, 0}); }, [] { return Points(1500, {3, 4, 12}); }, runs},
      {"EachCornerThreeTimes", [] { return EachRepeated(Circle(500, 4), 3); },
       [] { return EachRepeated(Facing(500, 4, 1), 3); }, runs},
      {"SharedPositionsOnACoarseLattice", [] { return Rounded(Circle(1200, 4), 1); },
       [] { return Rounded(Facing(1200, 4, 1), 1); }, std::nullopt},
      {"LatticeEqualDistancesEverywhere", [] { return Serpentine(40, {0, 0, 0}); },
       [] { return Serpentine(40, {0.5, 0.5, 1}); }, runs},
      {"LatticeCornersInCommon", [] { return Serpentine(40, {0, 0, 0}); }, [] { return Serpentine(40, {7, 3, 0}); },
       runs},
      {"CornersOnDyadicBorders", [] { return RandomWalk(1, 2000, {0, 0, 0}, 1, 0.125); },
       [] { return RandomWalk(2, 2000, {2, 0, 0}, 1, 0.125); }, std::nullopt},
      {"RandomWalks", [] { return RandomWalk(3, 3000, {0, 0, 0}, 1); },
       [] { return RandomWalk(4, 3000, {10, 0, 0}, 1); }, std::nullopt},
      {"RandomWalksFarApart", [] { return RandomWalk(5, 2000, {0, 0, 0}, 1); },
       [] { return RandomWalk(6, 2000, {300, 200, 0}, 1); }, std::nullopt},
      {"EqualDistancesFromOneCentre", [] { return Points(1200, {0, 0, 0}); }, [] { return AxisPoints(1200); },
       std::nullopt},
      {"SphereRoundItsCentreInRandomOrder",
       [] { return Shuffled(RandomInCube(7, 800, 1e-3), 8); }, [] { return Shuffled(Sphere(2000, 1), 9); },
       std::nullopt},
      {"RandomOrderInACube", [] { return RandomInCube(10, 3000, 1); }, [] { return RandomInCube(11, 3000, 1); }, tree},
      {"NotFiniteCorners",
       [] { return WithOddCorners(Circle(900, 4), {{0, kNaN}, {450, kInf}, {451, -kInf}, {899, kNaN}}, 100, 130); },
       [] { return WithOddCorners(Facing(900, 4, 1), {{1, kNaN}, {300, kInf}, {301, kNaN}}, 8, 40); }, runs},
      {"NotFiniteWhereTheClosestWouldBe",
       [] { return WithOddCorners(Circle(900, 4), {}, 0, 450); },
       [] { return WithOddCorners(Facing(900, 4, 1), {}, 0, 450); }, runs},
      {"NoCornerFinite", [] { return WithOddCorners(Circle(900, 4), {}, 0, 900); },
       [] { return Facing(900, 4, 1); }, std::nullopt},
      {"TinyScale", [] { return Circle(1000, 1e-160); }, [] { return Facing(1000, 1e-160, 1e-160); }, std::nullopt},
      {"DifferencesBelowTheSmallestNumber", [] { return Circle(1000, 1e-310); },
       [] { return Facing(1000, 1e-310, 1e-310); }, std::nullopt},
      {"HugeScale", [] { return Circle(1000, 1e150); }, [] { return Facing(1000, 1e150, 1e150); }, std::nullopt},
      {"FarFromTheOrigin", [] { return Shifted(Circle(1000, 10), {1e15, -1e15, 0}); },
       [] { return Shifted(Facing(1000, 10, 1), {1e15, -1e15, 0}); }, std::nullopt},
      {"HugeCoordinateRange",
       [] { return WithOddCorners(Circle(1000, 4), {{10, 1e300}, {500, -1e300}, {990, 1e308}}); },
       [] { return WithOddCorners(Facing(1000, 4, 1), {{20, -1e308}, {600, 1e300}}); }, std::nullopt},
      {"DifferencesOverflow", [] { return Shifted(Circle(800, 1e306), {1.5e308, 0, 0}); },
       [] { return Shifted(Facing(800, 1e306, 0), {-1.5e308, 0, 0}); }, std::nullopt},
  };
}

class ClosestCornerPairTable : public testing::TestWithParam<PairRow> {};

TEST_P(ClosestCornerPairTable, IsThePairTheScanOfEveryPairGives) {
  const PairRow& row = GetParam();
  const Points first = row.first();
  const Points second = row.second();
  ASSERT_GT(first.size() * second.size(), 1024u);
  const CornerPair found = ClosestCornerPair(first, second);
  EXPECT_EQ(std::make_pair(found.first, found.second), ScanEveryPair(first, second));
  if (row.search) {
    EXPECT_EQ(found.search, *row.search);
  }
  // With the loops swapped, again the pair the scan gives.
  const CornerPair mirrored = ClosestCornerPair(second, first);
  EXPECT_EQ(std::make_pair(mirrored.first, mirrored.second), ScanEveryPair(second, first));
}

INSTANTIATE_TEST_SUITE_P(Mesh, ClosestCornerPairTable, testing::ValuesIn(PairRows()),
                         [](const testing::TestParamInfo<PairRow>& info) { return info.param.name; });

// Many small random layouts round the size where the scan stops: coherent walks, some corners
// repeated, put on a lattice or made not finite, so that ties and empty runs fall at every place.
TEST(ClosestCornerPair, RandomLayoutsGiveTheScanPair) {
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    const int n = 30 + static_cast<int>(random() % 200);
    const int m = 30 + static_cast<int>(random() % 200);
    const double grain = random() % 2 == 0 ? 0.5 : 0;
    Points first = RandomWalk(random(), n, {0, 0, 0}, 1, grain);
    Points second = RandomWalk(random(), m, {static_cast<double>(random() % 8), 0, 0}, 1, grain);
    for (Points* loop : {&first, &second}) {
      for (int k = static_cast<int>(random() % 6); k > 0; --k) {
        const std::size_t at = random() % loop->size();
        (*loop)[at] = random() % 3 == 0 ? CtbVect3<double>(kNaN, 0, 0) : (*loop)[random() % loop->size()];
      }
    }
    const CornerPair found = ClosestCornerPair(first, second);
    ASSERT_EQ(std::make_pair(found.first, found.second), ScanEveryPair(first, second)) << "round " << round;
  }
}

}  // namespace
}  // namespace closest_corner_pair
}  // namespace mesh_test
