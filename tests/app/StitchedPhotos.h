#pragma once
// The load page's stitch run over photos, as the wizard makes its document, for the tests that
// judge what the stitch made of a set of photos (how many it placed, the field of view it found).
#include <array>
#include <list>
#include <string>
#include <vector>

#include "core/CtbString.h"
#include "kernel/CtbPreferencesKernel.h"

namespace apptest {

// What one stitch of the photos gave.
struct StitchedPhotos {
  int loaded = 0;
  int placed = 0;
  int result = -1;          // the stitch run's answer
  double fieldDegrees = 0;  // across the first photo, from the stitch's focal length
  double aspect = 0;        // of the preview, width over height, when one was asked for
  // Per photo in the order loaded, where its view looks round the vertical (degrees, the first
  // placed photo's at 0, growing to the right); NaN for a photo not placed.
  std::vector<double> headingDegrees;
  // Per photo in the order loaded, its camera's rotation (scene to camera, row by row: the rows are
  // the camera's axes in the scene); NaN for a photo not placed.
  std::vector<std::array<double, 9>> rotations;
  std::vector<std::string> prompts;
};

// Loads `photos` into a new document (small renders) of `projectType` (a CbrevDoc project type: a
// row unless told), prepares and stitches them; with `withPreview`, equalises and renders the publish
// page's preview too.
StitchedPhotos StitchPhotos(CtbPreferencesKernel& preferences, const std::list<CtbString>& photos,
                            bool highDefinition, bool withPreview, int projectType = 0);

}  // namespace apptest
