#pragma once
// The stitch run of the load pages, the part that needs no window: the selected stitch is prepared
// for the project type, the automatic stitch places the loaded photographs (the neighbour pairs of
// the load grid limit which pairs it tries), the stitch is equalised and the preview is rendered at
// the render height for the publish page. Status texts go out as status notices on the way. The
// page around it shows the wait cursor, the failure message (kFailedMessage) and changes pages.
//
// A panorama of one row of more than two photographs must also join them where they show the
// same scene (CbrevRowSeams): the stitch of a row that places them beside each other but joins two
// that do not overlap (a photograph missing between them) or repeats the scene (photographs of
// several rows) is not assembled, and the page tells the user as it does for a stitch that failed.
//
// The steps are public so that a caller can follow them one by one; Run does them all.
#include <optional>
#include <utility>

#include "stitch/CqlStitchingComputationAuto.h"

class CbrevDoc;

class CbrevStitchRun {
 public:
  // How the automatic stitch ended; kNotAssembled: a row placed, whose photographs do not join.
  enum : int { kDone = 0, kCancelled = 1, kFailed = 2, kNotAssembled = 3 };
  // "This panorama could not be assembled. ..."
  static constexpr int kFailedMessage = 20000017;

  explicit CbrevStitchRun(CbrevDoc& doc) : m_doc(doc) {}

  // True when the photographs were stitched and a preview was rendered.
  bool Run(const CqlShotPairList& pairs);

  // "Initializing"; the stitch's mode from the project type (flat for a scanned document); the
  // closed flag cleared.
  void Prepare();
  // The automatic stitch of every loaded shot, then the row's seams: kDone, kCancelled, kFailed or
  // kNotAssembled.
  int Stitch(const CqlShotPairList& pairs);
  // The shots of the selected stitch that the automatic stitch placed.
  int PlacedShots();
  // Whether the automatic stitch joined two or more of the photographs, whether or not it could then
  // assemble them (the shots it joined stay in the stitch): false when it could match no two of them,
  // which says nothing of whether they overlap (a plain overlap gives nothing to match).
  bool JoinedAnyPair();
  // After kNotAssembled: the shot ids of the first pair joined where they do not show the same scene.
  std::optional<std::pair<int, int>> GetUnjoinedPair() const { return m_unjoined; }
  void Equalize();
  // "Rendering"; the preview at the render height, for the publish page. True when rendered.
  bool RenderPreview();
  // After a failed or cancelled run the shots stay, in a fresh stitch without markers.
  void StartAgain();

 private:
  void PublishStatus(int message);

  CbrevDoc& m_doc;
  std::optional<std::pair<int, int>> m_unjoined;
};
