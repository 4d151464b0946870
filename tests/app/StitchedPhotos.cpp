/*
 * Runs one complete stitch on a fresh document and reduces it to plain numbers that tests can
 * compare. Loading, Prepare() and Stitch() run in that order, and the measurements are read from
 * the shots and the selected stitch only when the run ends in kDone. After any other result they
 * keep their defaults, while the loaded count, the result and the prompts are still filled in.
 */
#include "tests/app/StitchedPhotos.h"

#include <cmath>
#include <memory>

#include "app/CbrevDoc.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevStitchRun.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "tests/app/AppTestSupport.h"

namespace apptest {

StitchedPhotos StitchPhotos(CtbPreferencesKernel& preferences, const std::list<CtbString>& photos,
                            bool highDefinition, bool withPreview, int projectType) {
  constexpr double kPi = 3.14159265358979323846;
  Listener listener;
  CbrevDoc doc(preferences);
  doc.projectType = projectType;
  doc.SetHighDefinition(highDefinition);
  doc.renderHeight = 100;
  doc.highDefinitionHeight = 100;
  CqlkKernel& kernel = doc.GetKernel();
  kernel.SetAnimationFrameMilliseconds(0);
  kernel.LoadImages(photos, 0, false);
  StitchedPhotos result;
  // Counts the shots in the database, not the paths passed in.
  for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
    ++result.loaded;
  std::unique_ptr<CbrevRenderReceiver> receiver;
  if (withPreview) receiver = std::make_unique<CbrevRenderReceiver>(doc, CbrevRenderReceiver::kPreview);
  CbrevStitchRun run(doc);
  run.Prepare();
  result.result = run.Stitch(CqlShotPairList());
  CtbStitch* stitch = kernel.GetSelectedStitch();
  if (result.result == CbrevStitchRun::kDone && stitch != nullptr) {
    // Group 0 marks a shot that was not placed.
    for (CtbMapIterator<CtbShot*> it = stitch->GetShotIterator(); !it.IsDone(); it.Next())
      result.placed += it.Current()->GetGroup() != 0 ? 1 : 0;
    // The view's axis is the third row of its rotation.
    double firstHeading = std::nan("");
    // Walks the database, not the stitch, and adds an entry even for an unplaced shot, so indices
    // follow the loaded photos.
    for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next()) {
      CtbCameraParameters camera;
      double heading = std::nan("");
      std::array<double, 9> rotation;
      rotation.fill(std::nan(""));
      if (it.Current()->GetGroup() != 0 && it.Current()->GetCamera().GetParameters(camera, CtbCamera::kFirstFrame)) {
        const CtbMatrix33& r = camera.rotation;
        for (int e = 0; e < 9; ++e) rotation[size_t(e)] = r.m[e];
        heading = std::atan2(r.m[6], r.m[8]) * 180 / kPi;
        if (std::isnan(firstHeading)) firstHeading = heading;
        // Wraps the difference into -180 to 180: with the first view at 170 degrees, one at -170
        // gives -340, which becomes 20.
        heading = std::remainder(heading - firstHeading, 360.0);
      }
      result.headingDegrees.push_back(heading);
      result.rotations.push_back(rotation);
    }
    const CtbShot* first = kernel.GetDatabase()->GetShotIterator().Current();
    // Half the width over the focal length is the tangent of half the field: 640 pixels at focal
    // 320 give 90 degrees.
    result.fieldDegrees = 2 * std::atan(first->GetWidth() / 2.0 / stitch->focal) * 180 / kPi;
    if (withPreview) {
      run.Equalize();
      // A failed render or a missing image leaves the aspect at 0.
      if (run.RenderPreview())
        if (std::unique_ptr<CtbImageT<CtbColor>> preview = receiver->TakeImage())
          result.aspect = double(preview->GetWidth()) / preview->GetHeight();
    }
  }
  result.prompts = listener.Texts(kCtbMessagePromptDomain);
  return result;
}

}  // namespace apptest
