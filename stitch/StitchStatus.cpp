/*
 * Turns stitching status codes into trace text, and trace text back into codes or plain words.
 * Adding a status appends its text to the innermost live trace, and parsing matches against the
 * same table. Live traces form a stack linked through their outer pointers, and one mutex guards
 * both the top of that stack and the texts.
 */
#include "stitch/StitchStatus.h"

#include <mutex>

namespace {

// Indexed by status value, so the order must follow the enum, 0 to 7. No text is a prefix of
// another, so at most one can match at a given position.
const char* const kTexts[] = {
    "SUCCESS ",
    "ABORTED ",
    "UNSPECIFIED FAILURE ",
    "NO OVERLAPPING SHOTS ",
    "ALL OVERLAPS TOO SMALL ",
    "TOO FEW POINTS IN OVERLAP ",
    "ALREADY STITCHED WITH ALL OVERLAPS ",
    "FOCAL TOO SMALL ",
};
constexpr StitchStatus kStatusCount = static_cast<StitchStatus>(sizeof(kTexts) / sizeof(kTexts[0]));

// The trace that keeps the texts, and the lock over it and its texts: pairs are linked on several
// threads at once.
std::mutex g_traceLock;
StitchTrace* g_trace = nullptr;

}  // namespace

StitchTrace::StitchTrace() {
  const std::lock_guard<std::mutex> lock(g_traceLock);
  m_outer = g_trace;
  g_trace = this;
}

StitchTrace::~StitchTrace() {
  const std::lock_guard<std::mutex> lock(g_traceLock);
  // Traces end in the order they began, as their scopes do.
  if (g_trace == this) g_trace = m_outer;
}

std::string StitchTrace::Text() const {
  // The returned copy is made before the lock is released, so a concurrent append cannot be read
  // halfway.
  const std::lock_guard<std::mutex> lock(g_traceLock);
  return m_text;
}

void StitchStatusText(StitchStatus status) {
  if (status < 0 || status >= kStatusCount) return;
  const std::lock_guard<std::mutex> lock(g_traceLock);
  if (g_trace) g_trace->m_text += kTexts[status];
}

std::vector<StitchStatus> StitchStatusesOfTrace(const std::string& trace) {
  std::vector<StitchStatus> statuses;
  size_t at = 0;
  while (at < trace.size()) {
    StitchStatus found = -1;
    for (StitchStatus status = 0; status < kStatusCount && found < 0; ++status)
      if (trace.compare(at, std::char_traits<char>::length(kTexts[status]), kTexts[status]) == 0) found = status;
    if (found >= 0) {
      statuses.push_back(found);
      at += std::char_traits<char>::length(kTexts[found]);
    } else {
      // With "FOO ABORTED ", the blank is found at 3 and the scan resumes at 4, where status 1
      // matches.
      const size_t blank = trace.find(' ', at);
      at = blank == std::string::npos ? trace.size() : blank + 1;
    }
  }
  return statuses;
}

std::string StitchStatusWords(StitchStatus status) {
  switch (status) {
    case kStitchAborted: return "a step was stopped before it ended";
    case kStitchNoOverlappingShots: return "a photograph overlaps none of those placed";
    case kStitchOverlapsTooSmall: return "a photograph overlaps those placed too little";
    case kStitchTooFewPoints: return "too few points matched where two photographs overlap";
    case kStitchAlreadyStitched: return "a photograph was already joined to every one it overlaps";
    case kStitchFocalTooSmall: return "the focal length came out below what the lens model takes";
    // Codes outside the enum end here too.
    default: return std::string();
  }
}
