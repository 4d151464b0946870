#pragma once
// The outcome of a stitching step: 0 success, 1 to 7 the ways a step fails. Callers treat every
// value other than kStitchSuccess as failure.
#include <cstdint>
#include <string>
#include <vector>

using StitchStatus = int32_t;

enum : StitchStatus {
  kStitchSuccess = 0,
  kStitchAborted = 1,             // the progress sink asked to stop
  kStitchUnspecifiedFailure = 2,
  kStitchNoOverlappingShots = 3,  // the shot overlaps no stitched shot
  kStitchOverlapsTooSmall = 4,    // every overlap of the shot is too small
  kStitchTooFewPoints = 5,        // too few matched points in the overlap
  kStitchAlreadyStitched = 6,     // the shot is already stitched with every shot it overlaps
  kStitchFocalTooSmall = 7,       // the focal length is below what the lens model accepts
};

// Writes the status's trace text (upper case, ending with one blank, no line break) to standard
// output, so that consecutive failures read as one line. A code outside 0..7 writes nothing. The
// windowed program shows none of this; it is a trace for developers.
void StitchStatusText(StitchStatus status);

// The statuses whose trace texts make up `trace` (what StitchStatusText wrote), in order; a part
// that is no status's text is skipped up to its next blank.
std::vector<StitchStatus> StitchStatusesOfTrace(const std::string& trace);

// What a failing status means, in words a user of the windowless tools reads ("too few points
// matched where two photographs overlap"); empty for success and for the unspecified failure, which
// say nothing of what went wrong.
std::string StitchStatusWords(StitchStatus status);
