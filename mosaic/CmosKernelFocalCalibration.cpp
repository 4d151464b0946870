// Focal length, distortion and distortion calibration of a stitch set together as one undo step.
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "mosaic/CmosKernel.h"

void CmosKernel::PostFocalDistoCalibration(CtbStitch* stitch, double focal, double distortion, double calibration) {
  if (stitch == nullptr) return;
  BeginActionGroup(CtbString());
  ValueMap focals, distortions;
  CtbDatabase* database = GetDatabase();
  for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next()) {
    if (stitch->members.count(it.GetKey()) != 0) {
      focals[it.GetKey()] = focal;
      distortions[it.GetKey()] = distortion;
    } else {
      it.Current()->GetCamera().SetFocal(focal, CtbCamera::kFirstFrame);
      it.Current()->GetCamera().SetDistortion(distortion, CtbCamera::kFirstFrame);
    }
  }
  if (!focals.empty())
    PostChangeFocalDisto(stitch, focals, distortions);
  else
    SetStitchFocalDisto(stitch, focal, distortion);
  if (calibration != -1.0)
    PostSetDistortionCalibration(stitch, calibration);
  else
    PostResetDistortionCalibration(stitch);
  EndActionGroup();
}
