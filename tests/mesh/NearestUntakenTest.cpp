// The search that pairs the vertices of two unequal loops must answer what a scan of the longer loop
// in order answers: the first of the nearest vertices not yet taken, strictly nearer than the reach.
// Each row lays out a loop and a sequence of targets; every target is searched both ways, and the
// vertex found is taken before the next one, as loop bridges and welds do.
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "mesh/NearestUntaken.h"
#include "tests/mesh/MeshTestUtil.h"

namespace mesh_test {
namespace {

using mesh_editor::NearestUntaken;

constexpr double kPi = 3.14159265358979323846;
// The reach the loop operations search within.
constexpr double kReach = 9999.0;

CtbVertex* ScanNearest(const std::vector<CtbVertex*>& loop, const CtbVect3<double>& target, double reach,
                       const PointerTable<bool>& taken) {
  CtbVertex* nearest = nullptr;
  double best = reach;
  for (CtbVertex* v : loop) {
    if (taken.Contains(v)) continue;
    const CtbVect3<double> d = v->Position() - target;
    const double distance = std::sqrt(d.Dot(d));
    if (distance < best) {
      best = distance;
      nearest = v;
    }
  }
  return nearest;
}

struct SearchRow {
  std::string name;
  std::function<std::vector<CtbVect3<double>>()> loop;
  std::function<std::vector<CtbVect3<double>>()> targets;
  double reach = kReach;
};

void PrintTo(const SearchRow& row, std::ostream* os) { *os << row.name; }

std::vector<CtbVect3<double>> Circle(int n, double radius, double turn, double z = 0) {
  std::vector<CtbVect3<double>> points;
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * kPi * i / n + turn;
    points.emplace_back(radius * std::cos(angle), radius * std::sin(angle), z);
  }
  return points;
}

std::vector<CtbVect3<double>> Repeated(const CtbVect3<double>& p, int n) { return std::vector<CtbVect3<double>>(n, p); }

std::vector<CtbVect3<double>> RandomPoints(unsigned seed, int n, double spread) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> d(-spread, spread);
  std::vector<CtbVect3<double>> points;
  for (int i = 0; i < n; ++i) points.emplace_back(d(random), d(random), d(random));
  return points;
}

// The boundary of a square of n by n unit cells, corner to corner: every other target in a row
// below lies as far from two of its vertices.
std::vector<CtbVect3<double>> SquareOutline(int n) {
  std::vector<CtbVect3<double>> points;
  for (int i = 0; i < n; ++i) points.emplace_back(i, 0, 0);
  for (int i = 0; i < n; ++i) points.emplace_back(n, i, 0);
  for (int i = n; i > 0; --i) points.emplace_back(i, n, 0);
  for (int i = n; i > 0; --i) points.emplace_back(0, i, 0);
  return points;
}

std::vector<SearchRow> SearchRows() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {"CircleAgainstAShorterTurnedCircle", [] { return Circle(400, 1, 0); }, [] { return Circle(300, 1, 0.001); }},
      {"CircleAgainstAnEqualCircleOnTheSamePoints", [] { return Circle(64, 1, 0); }, [] { return Circle(64, 1, 0); }},
      {"TiesAtTheCentreGoToTheFirstUntaken", [] { return Circle(50, 1, 0); },
       [] { return Repeated(CtbVect3<double>(0, 0, 0), 60); }},
      {"TiesBetweenNeighboursOfASquare", [] { return SquareOutline(20); },
       [] {
         std::vector<CtbVect3<double>> targets;
         for (int i = 0; i < 20; ++i) targets.emplace_back(i + 0.5, -0.25, 0);
         for (int i = 0; i < 20; ++i) targets.emplace_back(20.25, i + 0.5, 0);
         return targets;
       }},
      {"TargetsOnCellBorders", [] { return SquareOutline(16); },
       [] {
         std::vector<CtbVect3<double>> targets;
         for (int i = 0; i <= 32; ++i) targets.emplace_back(i * 0.5, i * 0.25, 0);
         return targets;
       }},
      {"Helix",
       [] {
         std::vector<CtbVect3<double>> points = Circle(500, 2, 0);
         for (std::size_t i = 0; i < points.size(); ++i) points[i].z = 0.01 * static_cast<double>(i);
         return points;
       },
       [] { return RandomPoints(3, 400, 3); }},
      {"RandomCloud", [] { return RandomPoints(1, 700, 10); }, [] { return RandomPoints(2, 500, 12); }},
      {"AllOnALine",
       [] {
         std::vector<CtbVect3<double>> points;
         for (int i = 0; i < 100; ++i) points.emplace_back(i % 2 == 0 ? i : 100 - i, 0, 0);
         return points;
       },
       [] { return RandomPoints(4, 80, 60); }},
      {"AllOnOnePoint", [] { return Repeated(CtbVect3<double>(1, 2, 3), 40); }, [] { return RandomPoints(5, 30, 5); }},
      {"ManyInOneCellAndOneFarOff",
       [] {
         std::vector<CtbVect3<double>> points = RandomPoints(6, 300, 1e-3);
         points.emplace_back(1000, 0, 0);
         return points;
       },
       [] { return RandomPoints(7, 250, 1e-3); }},
      {"SmallLoopWithTargetsFarOff", [] { return Circle(1000, 1e-6, 0); },
       [] {
         std::vector<CtbVect3<double>> targets = Circle(50, 1, 0, 0.5);
         for (const auto& p : Circle(50, 5000, 0.1)) targets.push_back(p);
         return targets;
       }},
      {"TargetsBeyondTheReach", [] { return Circle(200, 1, 0); }, [] { return Circle(100, 20000, 0); }},
      {"ASmallReach", [] { return Circle(300, 1, 0); }, [] { return Circle(250, 1.02, 0.004); }, 0.03},
      {"AHugeLoop", [] { return Circle(300, 1e14, 0); }, [] { return Circle(200, 1e14, 0.01); }, 1e13},
      {"AVertexNotANumber",
       [nan] {
         std::vector<CtbVect3<double>> points = Circle(100, 1, 0);
         points[7] = CtbVect3<double>(nan, 0, 0);
         return points;
       },
       [] { return Circle(90, 1, 0.02); }},
      {"ATargetNotANumber", [] { return Circle(100, 1, 0); },
       [nan] {
         std::vector<CtbVect3<double>> targets = Circle(90, 1, 0.02);
         targets[3] = CtbVect3<double>(0, nan, 0);
         return targets;
       }},
  };
}

class NearestUntakenTable : public MeshTest, public testing::WithParamInterface<SearchRow> {};

TEST_P(NearestUntakenTable, FindsWhatAScanInOrderFinds) {
  const SearchRow& row = GetParam();
  std::vector<CtbVertex*> loop;
  for (const CtbVect3<double>& p : row.loop()) loop.push_back(new CtbVertex(p.x, p.y, p.z));
  const NearestUntaken search(loop);
  PointerTable<bool> taken;
  taken.Put(loop[0], true);
  int found = 0;
  int step = 0;
  for (const CtbVect3<double>& target : row.targets()) {
    CtbVertex* expected = ScanNearest(loop, target, row.reach, taken);
    CtbVertex* answer = search.Find(target, row.reach, taken);
    ASSERT_EQ(answer, expected) << "target " << step << " at " << target.x << " " << target.y << " " << target.z;
    if (answer != nullptr) {
      taken.Put(answer, true);
      ++found;
    }
    ++step;
  }
  // Every row but those beyond the reach pairs some vertices.
  if (row.name != "TargetsBeyondTheReach") {
    EXPECT_GT(found, 0);
  }
  ReleaseUnattached(loop);
}

INSTANTIATE_TEST_SUITE_P(Loops, NearestUntakenTable, testing::ValuesIn(SearchRows()),
                         [](const testing::TestParamInfo<SearchRow>& info) { return info.param.name; });

// The same loop listed twice over (each vertex twice): taking a vertex takes both its places.
TEST_F(MeshTest, NearestUntakenPassesOverAVertexListedTwice) {
  std::vector<CtbVertex*> once;
  for (const CtbVect3<double>& p : Circle(40, 1, 0)) once.push_back(new CtbVertex(p.x, p.y, p.z));
  std::vector<CtbVertex*> loop = once;
  loop.insert(loop.end(), once.begin(), once.end());
  const NearestUntaken search(loop);
  PointerTable<bool> taken;
  for (const CtbVect3<double>& target : Circle(45, 1.1, 0.05)) {
    CtbVertex* answer = search.Find(target, kReach, taken);
    ASSERT_EQ(answer, ScanNearest(loop, target, kReach, taken));
    if (answer != nullptr) taken.Put(answer, true);
  }
  // 40 distinct vertices: the last five searches find none.
  EXPECT_EQ(search.Find(CtbVect3<double>(0, 0, 0), kReach, taken), nullptr);
  ReleaseUnattached(once);
}

}  // namespace
}  // namespace mesh_test
