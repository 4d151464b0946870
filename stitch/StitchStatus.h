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

// Adds the status's trace text (upper case, ending with one blank, no line break) to the trace
// being kept (StitchTrace), so that consecutive failures read as one line; with none kept, it goes
// nowhere. A code outside 0..7 adds nothing. Most steps that fail are links tried and then made
// another way, in runs that succeed: printed, the trace told a user of the wizard of failures
// ("UNSPECIFIED FAILURE") where there were none, and the windowed program has no one else to show it.
void StitchStatusText(StitchStatus status);

// While one lives, it keeps every trace text StitchStatusText adds, from any thread, in order; a
// trace made while another lives keeps them until it ends, then the other keeps them again. The
// windowless tools keep one while they stitch and word what it holds when a run fails.
class StitchTrace {
 public:
  StitchTrace();
  ~StitchTrace();
  StitchTrace(const StitchTrace&) = delete;
  StitchTrace& operator=(const StitchTrace&) = delete;

  // The trace texts kept so far.
  std::string Text() const;

 private:
  friend void StitchStatusText(StitchStatus status);
  std::string m_text;
  StitchTrace* m_outer;  // the trace that kept the texts before this one, kept again after it
};

// The statuses whose trace texts make up `trace` (what StitchStatusText added), in order; a part
// that is no status's text is skipped up to its next blank.
std::vector<StitchStatus> StitchStatusesOfTrace(const std::string& trace);

// What a failing status means, in words a user of the windowless tools reads ("too few points
// matched where two photographs overlap"); empty for success and for the unspecified failure, which
// say nothing of what went wrong.
std::string StitchStatusWords(StitchStatus status);
