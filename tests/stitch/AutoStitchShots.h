#pragma once
// Shots of the synthetic world prepared as the automatic stitch prepares them before scoring pairs:
// a smoothed grey copy, a first pyramid, corners of two densities on the level below the coarsest,
// a wedge at every primary corner, all halved to the coarsest level. For the scoring tests and the
// scoring benchmark.
#include <algorithm>
#include <memory>

#include "geometry/DericheGreyFilter.h"
#include "geometry/HarrisCorners.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "tests/support/SyntheticScene.h"

namespace autostitchtest {

inline std::unique_ptr<CqlAutoStitchData> PrepareShot(const testsupport::SyntheticWorld& world,
                                                      const testsupport::SceneCamera& view, int levels,
                                                      int& cornerId) {
  auto data = std::make_unique<CqlAutoStitchData>();
  auto grey = world.RenderGrey(view);
  CtbGreyImageFloat smooth(grey->GetWidth(), grey->GetHeight());
  SmoothGreyImage(*grey, smooth, 0.7);
  for (int y = 0; y < grey->GetHeight(); ++y)
    for (int x = 0; x < grey->GetWidth(); ++x)
      grey->Row(y)[x].value = (unsigned char)(std::clamp(smooth.Row(y)[x].value + 0.5f, 0.0f, 255.0f));
  auto pyramid = std::make_unique<CtbPyramid>(grey.release(), levels, true);
  const CqlGreyImage& cornerLevel = *pyramid->GetLevel(levels - 2);
  CornerMap primary, secondary;
  DetectHarrisCornerSets(cornerLevel, 200, 300, 10, 100, 300, primary, secondary, cornerId, true);
  for (const auto& [id, c] : primary) {
    data->primaryCorners[id] = CtbVect2<double>(c.x / 2, c.y / 2);
    CtbCornerWedge wedge;
    if (FitCoarseWedge(cornerLevel, c.x, c.y, 5, wedge)) data->wedges[id] = wedge;
  }
  for (const auto& [id, c] : secondary) data->secondaryCorners[id] = CtbVect2<double>(c.x / 2, c.y / 2);
  data->firstPyramid = std::move(pyramid);
  return data;
}

}  // namespace autostitchtest
