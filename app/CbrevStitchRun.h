#pragma once
// The stitch run of the load pages, the part that needs no window: the selected stitch is prepared
// for the project type, the automatic stitch places the loaded photographs (the neighbour pairs of
// the load grid limit which pairs it tries), the stitch is equalised and the preview is rendered at
// the render height for the publish page. Status texts go out as status notices on the way. The
// page around it shows the wait cursor, the failure message (kFailedMessage) and changes pages.
//
// A row must hold every photograph loaded: one the stitch left out leaves a gap in the row (the
// stitch keeps the longest run it could join), so the row is not assembled, and the page tells the
// user as it does for a stitch that failed. A mosaic or a scanned document may be made of the
// photographs placed; the page names those left out.
//
// Every panorama of more than two photographs must also join them where they show the same scene
// (CbrevRowSeams): a stitch that lays two photographs over each other where they do not show the
// same scene (a photograph missing between them in a row, photographs of several rows given as one,
// a view of a mosaic placed over the wrong neighbours), or places one where it overlaps none of the
// others, is not assembled either.
//
// The steps are public so that a caller can follow them one by one; Run does them all.
#include <optional>
#include <utility>
#include <vector>

#include "stitch/CqlStitchingComputationAuto.h"

class CbrevDoc;

class CbrevStitchRun {
 public:
  // How the automatic stitch ended; kNotAssembled: photographs placed that do not join, or a row
  // with a photograph left out.
  enum : int { kDone = 0, kCancelled = 1, kFailed = 2, kNotAssembled = 3 };
  // "This panorama could not be assembled. ..."
  static constexpr int kFailedMessage = 20000017;
  // "These photos could not be joined to the others and were left out of the panorama:"
  static constexpr int kLeftOutMessage = 20000036;

  explicit CbrevStitchRun(CbrevDoc& doc) : m_doc(doc) {}

  // True when the photographs were stitched and a preview was rendered.
  bool Run(const CqlShotPairList& pairs);

  // "Initializing"; the stitch's mode from the project type (flat for a scanned document); the
  // closed flag cleared.
  void Prepare();
  // The automatic stitch of every loaded shot, then the checks that it joined them: kDone,
  // kCancelled, kFailed or kNotAssembled.
  int Stitch(const CqlShotPairList& pairs);
  // The checks that the selected stitch joined the photographs, as Stitch makes them after the
  // automatic stitch placed some: kDone or kNotAssembled.
  int CheckPlacement();
  // The shots of the selected stitch that the automatic stitch placed.
  int PlacedShots();
  // Whether the automatic stitch joined two or more of the photographs, whether or not it could then
  // assemble them (the shots it joined stay in the stitch): false when it could match no two of them,
  // which says nothing of whether they overlap (a plain overlap gives nothing to match).
  bool JoinedAnyPair();
  // After kNotAssembled: the shot ids of the first pair joined where they do not show the same scene.
  std::optional<std::pair<int, int>> GetUnjoinedPair() const { return m_unjoined; }
  // After kNotAssembled: a shot placed where it overlaps none of the others.
  std::optional<int> GetLoneShot() const { return m_lone; }
  // After a stitch that placed some photographs: the loaded shots it left out, in loading order
  // (after kNotAssembled for a row, the gaps that refused it).
  const std::vector<int>& GetLeftOutShots() const { return m_leftOut; }
  void Equalize();
  // "Rendering"; the preview at the render height, for the publish page. True when rendered.
  bool RenderPreview();
  // After a failed or cancelled run the shots stay, in a fresh stitch without markers.
  void StartAgain();

 private:
  void PublishStatus(int message);
  // The loaded shots that the selected stitch does not hold placed.
  std::vector<int> UnplacedShots();

  CbrevDoc& m_doc;
  std::optional<std::pair<int, int>> m_unjoined;
  std::optional<int> m_lone;
  std::vector<int> m_leftOut;
};
