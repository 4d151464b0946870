// The registration chain of one pair of shots, end to end, on two 640 x 480 views of the
// synthetic world turned by a known rotation: the rough homography from a rotation-only camera
// fitted to corner pairs (found by the wedge vote, or given with wrong pairs mixed in), the
// corner-mask check, and the two registration passes. Judged against the scene's ground truth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "image/io/CtbPnmSaver.h"
#include "tests/support/PairRegistrationChain.h"
#include "tests/support/TempFolder.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::ChainResult;
using testsupport::ChainSettings;
using testsupport::ChainShot;
using testsupport::SceneCamera;
using testsupport::SyntheticWorld;

struct Turn {
  double pan, tilt, roll, focal;
  double firstTilt;  // the first view's own tilt
};

SceneCamera Camera(double focal, double pan, double tilt, double roll) {
  SceneCamera c;
  c.focal = focal;
  return c.WithTurn(pan, tilt, roll);
}

// Both views prepared as the automatic stitch prepares its shots.
struct Scene {
  SceneCamera first, second;
  ChainShot a, b;
  ChainSettings settings;

  Scene(const SceneCamera& f, const SceneCamera& s) : first(f), second(s) {
    const SyntheticWorld world(11);
    const int levels = testsupport::StitchLevelCount(first.width, first.height);
    int nextId = 0;
    a = testsupport::PrepareChainShot(*world.RenderGrey(first), levels, nextId);
    b = testsupport::PrepareChainShot(*world.RenderGrey(second), levels, nextId);
    settings.focal = first.focal;
    settings.principalGiven = true;
    settings.principal = CtbVect2<double>(first.cx, first.cy);
  }

  // Pairs of the first view's primary corners with their true positions in the second (level
  // B - 1), every fourth one replaced by a wrong position 20 to 60 pixels away.
  void MakeCornerPairs(PointMap& pairsA, PointMap& pairsB) const {
    const double s = double(1 << (a.levels - 1));
    testsupport::SceneRandom random(3);
    int made = 0;
    for (const auto& [id, p] : a.primary) {
      double d[3];
      // Level B - 1 pixel (u, v) covers level-0 pixels s u .. s u + s - 1.
      first.DirectionOfPixel(p.x * s + (s - 1) / 2, p.y * s + (s - 1) / 2, d);
      CtbVect2<double> q;
      if (!second.PixelOfDirection(d, q) || !second.Contains(q, 12 * s)) continue;
      q = CtbVect2<double>((q.x - (s - 1) / 2) / s, (q.y - (s - 1) / 2) / s);
      if (made++ % 4 == 3) {
        const double angle = random.Uniform(0, 2 * testsupport::kChainPi), distance = random.Uniform(20, 60);
        q = CtbVect2<double>(q.x + distance * std::cos(angle), q.y + distance * std::sin(angle));
      }
      pairsA[id] = p;
      pairsB[id] = q;
    }
  }
};

void ExpectRegistered(const Scene& scene, const ChainResult& r) {
  ASSERT_TRUE(r.candidateFound);
  EXPECT_TRUE(testsupport::MaskAccepts(r.candidateInside, r.candidateMarked));
  EXPECT_GT(r.firstScore, 0.7);
  EXPECT_GT(r.secondScore, 0.7);
  ASSERT_TRUE(r.registered);
  EXPECT_LT(testsupport::HomographyRmsGap(r.homography, scene.first, scene.second), 1.0);
  EXPECT_LT(testsupport::RotationGapDegrees(r.rotation, testsupport::RelativeRotation(scene.first, scene.second)),
            0.1);
  // The corner-mask check accepts the final homography too.
  EXPECT_TRUE(testsupport::MaskAccepts(r.finalInside, r.finalMarked))
      << r.finalInside << " inside, " << r.finalMarked << " marked";
  EXPECT_GT(r.inliers, 50);
}

class PairRegistrationScenario : public ::testing::TestWithParam<Turn> {};

TEST_P(PairRegistrationScenario, TheWedgeVoteAndTwoPassesRecoverTheRotation) {
  const Turn t = GetParam();
  Scene scene(Camera(t.focal, 0, t.firstTilt, 0), Camera(t.focal, t.pan, t.tilt, t.roll));
  const ChainResult r = testsupport::RegisterChainPair(scene.a, scene.b, scene.settings);
  ExpectRegistered(scene, r);
}

TEST_P(PairRegistrationScenario, WrongCornerPairsDoNotMisleadTheCameraFit) {
  const Turn t = GetParam();
  Scene scene(Camera(t.focal, 0, t.firstTilt, 0), Camera(t.focal, t.pan, t.tilt, t.roll));
  PointMap pairsA, pairsB;
  scene.MakeCornerPairs(pairsA, pairsB);
  ASSERT_GT(pairsA.size(), 20u);
  scene.settings.pairsFirst = &pairsA;
  scene.settings.pairsSecond = &pairsB;
  const ChainResult r = testsupport::RegisterChainPair(scene.a, scene.b, scene.settings);
  ExpectRegistered(scene, r);
}

INSTANTIATE_TEST_SUITE_P(KnownTurns, PairRegistrationScenario,
                         ::testing::Values(Turn{15, 0, 0, 600, 0}, Turn{20, 4, 1.5, 700, -3},
                                           Turn{25, -5, -1, 800, 2}));

TEST(PairRegistrationScenario, ReportsTheTurnAsYawPitchAndRoll) {
  Scene scene(Camera(700, 0, 0, 0), Camera(700, 18, 3, 1));
  const ChainResult r = testsupport::RegisterChainPair(scene.a, scene.b, scene.settings);
  ASSERT_TRUE(r.registered);
  EXPECT_NEAR(r.yaw, 18, 0.1);
  EXPECT_NEAR(r.pitch, 3, 0.1);
  EXPECT_NEAR(r.roll, 1, 0.1);
}

TEST(PairRegistrationScenario, ViewsThatDoNotOverlapAreNotRegistered) {
  Scene scene(Camera(700, 0, 0, 0), Camera(700, 180, 0, 0));
  const ChainResult r = testsupport::RegisterChainPair(scene.a, scene.b, scene.settings);
  EXPECT_FALSE(r.registered);
  // Either no candidate passed the mask check, or the registration gave it up.
  if (r.candidateFound) {
    EXPECT_TRUE(r.firstScore == -2.0 || r.firstScore <= 0.7 || r.secondScore <= 0.7);
  }
}

// The test tool runs the same chain on two image files.
TEST(PairRegistrationTool, PrintsTheHomographyScoreInliersAndTurn) {
  const SceneCamera first = Camera(650, 0, 0, 0), second = Camera(650, 20, -2, 1);
  const SyntheticWorld world(11);
  testsupport::TempFolder folder;
  CtbPNMSaver saver;
  ASSERT_TRUE(saver.Save(world.RenderGrey(first).get(), folder.File("first.pgm")));
  ASSERT_TRUE(saver.Save(world.RenderGrey(second).get(), folder.File("second.pgm")));
  const char* dir = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string tool = std::string(dir ? dir : VELQUIN_TOOLS_DIR) + "/pairreg_tool";
  int status = -1;
  const std::string output =
      testsupport::RunCommand(tool + " " + folder.File("first.pgm") + " " + folder.File("second.pgm") + " 650", &status);
  EXPECT_EQ(status, 0) << output;

  std::istringstream lines(output);
  std::string line;
  CtbMatrix33 h = CtbMatrix33::Zero();
  double score = 0, yaw = 0, pitch = 0, roll = 0;
  int inliers = 0, inside = 0, marked = 0, accepted = 0;
  bool seen[5] = {};
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "homography") {
      for (double& e : h.m) in >> e;
      seen[0] = bool(in);
    } else if (key == "score") {
      seen[1] = bool(in >> score);
    } else if (key == "inliers") {
      seen[2] = bool(in >> inliers);
    } else if (key == "rotation") {
      seen[3] = bool(in >> yaw >> pitch >> roll);
    } else if (key == "corner_mask") {
      seen[4] = bool(in >> inside >> marked >> accepted);
    }
  }
  for (bool s : seen) ASSERT_TRUE(s) << output;
  EXPECT_GT(score, 0.7);
  EXPECT_GT(inliers, 50);
  // The tool takes the principal point at (W / 2, H / 2), half a pixel off the scene's.
  EXPECT_LT(testsupport::HomographyRmsGap(h, first, second), 1.0);
  EXPECT_NEAR(yaw, 20, 0.1);
  EXPECT_NEAR(pitch, -2, 0.1);
  EXPECT_NEAR(roll, 1, 0.1);
  EXPECT_EQ(accepted, 1);
}

TEST(PairRegistrationTool, RefusesWhatItCannotLoad) {
  const char* dir = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string tool = std::string(dir ? dir : VELQUIN_TOOLS_DIR) + "/pairreg_tool";
  testsupport::TempFolder folder;
  int status = -1;
  testsupport::RunCommand(tool + " " + folder.File("none.pgm") + " " + folder.File("none.pgm") + " 700 2>/dev/null",
                          &status);
  EXPECT_EQ(status, 2);
  testsupport::RunCommand(tool + " a b focal 2>/dev/null", &status);
  EXPECT_EQ(status, 3);
}

}  // namespace
