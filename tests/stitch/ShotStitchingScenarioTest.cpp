// Stitching whole mosaics of synthetic views whose starting cameras are off by a few degrees: the
// registrations must link every neighbour and give correspondences from which the cameras come
// back to the truth; every image handed out must come back, also when the user stops.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CtbThreadPool.h"
#include "tests/stitch/ShotStitchingTestRig.h"

namespace {

using namespace stitchtest;
using testsupport::SceneCamera;

// A turn of 3 degrees about a different camera axis for each view.
const double kPerturbationAxes[][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, -1, 0}, {0, 1, 1}, {-1, 0, 1}};

struct PerturbedRow {
  std::vector<SceneCamera> views;
  CtbMosaic mosaic;
  MatchMap coarse, fine, placed, matches;

  // `count` views 40 degrees apart with a 450-pixel focal length (about 70 degrees across, so
  // neighbours share about 40 % of their pictures), each started from a camera turned 3 degrees off.
  // With `k`, the views show the world through that radial distortion.
  PerturbedRow(Computation& c, int count, double k = 0) {
    for (int i = 0; i < count; ++i) {
      SceneCamera view = View(40 * i, i % 2 ? 2 : -2);
      view.focal = 450;
      view.k = k;
      view.contrast = 1.5;
      // Stitched shots take the centre of their picture as principal point.
      view.cx = 320;
      view.cy = 240;
      views.push_back(view);
      const double* axis = kPerturbationAxes[i % 6];
      const CtbCameraParameters start = PerturbedCamera(view, axis[0], axis[1], axis[2], i % 2 ? 3 : -3);
      const int32_t id = 21 + 2 * i;
      AddView(mosaic, c, id, view, Content::kGrey, 0, &start);
      const auto grey = World().RenderGrey(view);
      int next = 1000000 * (i + 1);
      EXPECT_TRUE(c.PrepareShotFeatures(*grey, id, mosaic.GetPyramidLevels(id), coarse[id], fine[id], &next, nullptr));
    }
  }
  int32_t IdOf(int i) const { return 21 + 2 * i; }
};

TEST(StitchAllScenario, SixPerturbedViewsStitchIntoOneGroupWithTheTrueRelativeRotations) {
  Computation c;
  PerturbedRow row(c, 6);
  ASSERT_EQ(c.StitchAll(row.mosaic, row.coarse, row.fine, row.placed, row.matches, nullptr), 0);

  const int group = row.mosaic.GetGroup(row.IdOf(0));
  EXPECT_GT(group, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(row.mosaic.GetGroup(row.IdOf(i)), group) << "view " << i;
  // Neighbours were registered, not forced: no grid points were needed.
  for (int i = 0; i + 1 < 6; ++i) EXPECT_TRUE(row.mosaic.IsLinked(row.IdOf(i), row.IdOf(i + 1))) << "pair " << i;
  EXPECT_TRUE(row.placed.empty());
  EXPECT_EQ(c.imageAcquires, c.imageReleases);
  EXPECT_EQ(c.Outstanding(), 0);
  EXPECT_EQ(c.unknownReleases, 0);
  EXPECT_EQ(c.nonZeroReserved, 0);
  // The links reported add up to the links made.
  long reported = 0;
  for (int n : c.stitchedReports) reported += n;
  EXPECT_EQ(reported, c.CountLinkedPairs(row.mosaic));

  // The registered positions agree with the true cameras, to a small fraction of a pixel.
  int checked = 0, off = 0;
  std::vector<double> errors;
  for (const auto& [shot, points] : row.matches) {
    for (const auto& [id, p] : points) {
      const int owner = id / 1000000 - 1;
      const SceneCamera& from = row.views[owner];
      const SceneCamera& to = row.views[(shot - 21) / 2];
      const CtbMatrix33 h = testsupport::GroundTruthHomography(from, to);
      const CtbVect2<double>& q = row.fine[row.IdOf(owner)].at(id);
      const double w = h.m[6] * q.x + h.m[7] * q.y + h.m[8];
      const double dx = (h.m[0] * q.x + h.m[1] * q.y + h.m[2]) / w - p.x;
      const double dy = (h.m[3] * q.x + h.m[4] * q.y + h.m[5]) / w - p.y;
      ++checked;
      errors.push_back(std::hypot(dx, dy));
      if (errors.back() > 1.5) ++off;
    }
  }
  EXPECT_GT(checked, 500);
  EXPECT_LT(off, checked / 20) << off << " of " << checked << " matches are more than 1.5 pixels off";
  std::sort(errors.begin(), errors.end());
  EXPECT_LT(errors[errors.size() / 2], 0.1) << "median error";
  EXPECT_LT(errors[errors.size() * 9 / 10], 0.2) << "90th percentile";

  // Solved from these correspondences, the cameras turn back to the truth.
  const MatchMap all = AllCorrespondences(row.fine, row.matches, row.placed);
  ASSERT_EQ(c.SetCommonFocalDistortion(row.mosaic, true, 450, true, 0, all), kStitchSuccess);
  double worst = 0;
  for (int i = 0; i < 6; ++i) {
    for (int j = i + 1; j < 6; ++j) {
      const CtbMatrix33 solved =
          row.mosaic.GetCamera(row.IdOf(j)).rotation * row.mosaic.GetCamera(row.IdOf(i)).rotation.Transpose();
      const CtbMatrix33 truth = testsupport::RelativeRotation(row.views[i], row.views[j]);
      const double gap = testsupport::RotationGapDegrees(solved, truth);
      EXPECT_LT(gap, 0.02) << "views " << i << " and " << j;
      worst = std::max(worst, gap);
    }
  }
  RecordProperty("worst_relative_rotation_error_millidegrees", int(worst * 1000));
}

// The partners of a shot are registered at once over the cores: every thread count gives the links,
// matches, cameras and progress reports (questions included) of one thread, bit for bit.
TEST(StitchAllScenario, EveryThreadCountGivesTheOneThreadLinksMatchesAndReports) {
  struct Outcome {
    MatchMap matches;
    std::vector<std::vector<double>> cameras;
    std::vector<int> groups, progress, stitchedReports;
    int links = 0, questions = 0;
  };
  auto stitch = [](int threads) {
    CtbThreadPool::Instance().SetThreadCount(threads);
    Computation c;
    PerturbedRow row(c, 6);
    Outcome o;
    EXPECT_EQ(c.StitchAll(row.mosaic, row.coarse, row.fine, row.placed, row.matches, nullptr), 0);
    CtbThreadPool::Instance().SetThreadCount(0);
    o.matches = row.matches;
    for (const auto& [id, shot] : row.mosaic) {
      const CtbCameraParameters& cam = shot.camera;
      o.cameras.push_back({cam.focal, cam.distortion, cam.principalX, cam.principalY});
      o.cameras.back().insert(o.cameras.back().end(), cam.rotation.m, cam.rotation.m + 9);
      o.groups.push_back(shot.group);
    }
    o.links = c.CountLinkedPairs(row.mosaic);
    o.progress = c.progress;
    o.stitchedReports = c.stitchedReports;
    o.questions = c.questions;
    return o;
  };
  const Outcome one = stitch(1);
  EXPECT_GT(one.links, 0);
  for (int threads : {2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const Outcome many = stitch(threads);
    EXPECT_EQ(many.links, one.links);
    EXPECT_EQ(many.groups, one.groups);
    EXPECT_EQ(many.cameras, one.cameras);
    EXPECT_EQ(many.progress, one.progress);
    EXPECT_EQ(many.stitchedReports, one.stitchedReports);
    EXPECT_EQ(many.questions, one.questions);
    ASSERT_EQ(many.matches.size(), one.matches.size());
    for (const auto& [shot, points] : one.matches) {
      ASSERT_TRUE(many.matches.count(shot)) << shot;
      const ShotPointMap& other = many.matches.at(shot);
      ASSERT_EQ(other.size(), points.size()) << shot;
      for (const auto& [id, p] : points) {
        ASSERT_TRUE(other.count(id)) << shot << " " << id;
        EXPECT_EQ(other.at(id).x, p.x);
        EXPECT_EQ(other.at(id).y, p.y);
      }
    }
  }
}

// Stopped at any of its questions, the stitching answers 1 at once and has given back every image.
TEST(StitchAllScenario, AStopAnswersAtOnceAndGivesBackEveryImage) {
  for (int stopAt : {1, 4, 9}) {
    SCOPED_TRACE("stopped at question " + std::to_string(stopAt));
    // Preparing the features asks nothing, so the count starts with the stitching.
    Computation c(stopAt);
    PerturbedRow row(c, 3);
    ASSERT_EQ(c.questions, 0);
    EXPECT_EQ(c.StitchAll(row.mosaic, row.coarse, row.fine, row.placed, row.matches, nullptr), 1);
    EXPECT_GT(c.imageAcquires, 0);
    EXPECT_EQ(c.imageAcquires, c.imageReleases);
    EXPECT_EQ(c.Outstanding(), 0);
  }
}

// One shot stitched against the reference with solving: registered, linked, grouped, and turned
// from its perturbed start to where the truth puts it; with all project points every camera is
// re-solved too.
TEST(StitchShotScenario, AStitchedShotIsSolvedAgainstItsRegisteredNeighbour) {
  for (const bool withAllPoints : {false, true}) {
    SCOPED_TRACE(withAllPoints ? "with all project points" : "without project points");
    Computation c;
    PerturbedRow row(c, 2);
    const int32_t a = row.IdOf(0), b = row.IdOf(1);
    ASSERT_EQ(c.StitchShot(row.mosaic, a, false, true, row.coarse[a], row.fine[a], row.matches, nullptr, false),
              kStitchSuccess);
    EXPECT_EQ(row.mosaic.GetGroup(a), 1);
    const MatchMap none;
    ASSERT_EQ(c.StitchShot(row.mosaic, b, false, true, row.coarse[b], row.fine[b], row.matches,
                           withAllPoints ? &none : nullptr, false),
              kStitchSuccess);
    EXPECT_TRUE(row.mosaic.IsLinked(a, b));
    EXPECT_EQ(row.mosaic.GetGroup(b), 1);
    EXPECT_GT(row.matches[a].size(), 50u);
    const CtbMatrix33 solved = row.mosaic.GetCamera(b).rotation * row.mosaic.GetCamera(a).rotation.Transpose();
    EXPECT_LT(testsupport::RotationGapDegrees(solved, testsupport::RelativeRotation(row.views[0], row.views[1])), 0.1);
    EXPECT_EQ(row.mosaic.GetCamera(b).principalX, 320);
    EXPECT_EQ(c.Outstanding(), 0);
    EXPECT_EQ(c.imageAcquires, c.imageReleases);
    // Stitching it again finds nothing left to link.
    EXPECT_EQ(c.StitchShot(row.mosaic, b, false, true, row.coarse[b], row.fine[b], row.matches, nullptr, false),
              kStitchAlreadyStitched);
  }
}

// Through barrel distortion, which no homography between the pictures follows, each registered
// position still lies within a small fraction of a pixel of where the first shot's point truly is,
// and the turn solved from them (with the true lens) is the true one to a hundredth of a degree.
TEST(StitchShotScenario, MatchesThroughBarrelDistortionNameThePointsOwnPlace) {
  Computation c;
  PerturbedRow row(c, 2, 0.08);
  const int32_t a = row.IdOf(0), b = row.IdOf(1);
  ASSERT_EQ(c.StitchShot(row.mosaic, a, false, true, row.coarse[a], row.fine[a], row.matches, nullptr, false),
            kStitchSuccess);
  ASSERT_EQ(c.StitchShot(row.mosaic, b, false, true, row.coarse[b], row.fine[b], row.matches, nullptr, false),
            kStitchSuccess);
  std::vector<double> errors;
  for (const auto& [id, p] : row.matches[a]) {
    double direction[3];
    row.views[1].DirectionOfPixel(row.fine[b].at(id).x, row.fine[b].at(id).y, direction);
    CtbVect2<double> truth;
    ASSERT_TRUE(row.views[0].PixelOfDirection(direction, truth));
    errors.push_back(std::hypot(p.x - truth.x, p.y - truth.y));
  }
  ASSERT_GT(errors.size(), 50u);
  std::sort(errors.begin(), errors.end());
  EXPECT_LT(errors[errors.size() / 2], 0.1) << "median error";
  EXPECT_LT(errors[errors.size() * 9 / 10], 0.25) << "90th percentile";
  const CtbMatrix33 solved = row.mosaic.GetCamera(b).rotation * row.mosaic.GetCamera(a).rotation.Transpose();
  EXPECT_LT(testsupport::RotationGapDegrees(solved, testsupport::RelativeRotation(row.views[0], row.views[1])), 0.01);
  EXPECT_EQ(c.Outstanding(), 0);
}

// Checking only registers a thinned set of coarse points and records nothing; a neighbour whose
// picture shows another part of the world does not register, and a failed stitch changes no camera.
TEST(StitchShotScenario, CheckingRecordsNothingAndAFailureChangesNoCamera) {
  Computation c;
  PerturbedRow row(c, 2);
  const int32_t a = row.IdOf(0), b = row.IdOf(1);
  row.mosaic.SetGroup(a, 1);
  // Checking searches a small radius only: it starts from cameras that are right.
  for (int i = 0; i < 2; ++i) row.mosaic.SetCamera(row.IdOf(i), testsupport::CameraParametersOf(row.views[i]));
  EXPECT_EQ(c.StitchShot(row.mosaic, b, true, false, row.coarse[b], row.fine[b], row.matches, nullptr, false),
            kStitchSuccess);
  EXPECT_FALSE(row.mosaic.IsLinked(a, b));
  EXPECT_TRUE(row.matches.empty());
  EXPECT_EQ(row.mosaic.GetGroup(b), 0);

  // The neighbour's picture now shows the sky far above: nothing can register.
  SceneCamera elsewhere = row.views[0];
  elsewhere.WithTurn(0, 80, 0);
  c.SetShotImage(a, World().RenderGrey(elsewhere));
  std::map<int32_t, CtbCameraParameters> before;
  for (const auto& [id, record] : row.mosaic) before.emplace(id, record.camera);
  for (const bool checkOnly : {true, false}) {
    EXPECT_EQ(c.StitchShot(row.mosaic, b, checkOnly, true, row.coarse[b], row.fine[b], row.matches, nullptr, false),
              kStitchUnspecifiedFailure);
    for (const auto& [id, camera] : before) EXPECT_EQ(row.mosaic.GetCamera(id), camera) << "shot " << id;
    EXPECT_FALSE(row.mosaic.IsLinked(a, b));
    EXPECT_TRUE(row.matches.empty());
  }
  EXPECT_EQ(c.Outstanding(), 0);
  EXPECT_EQ(c.imageAcquires, c.imageReleases);
}

}  // namespace
