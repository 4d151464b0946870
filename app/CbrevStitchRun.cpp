/*
 * Takes the selected stitch from a list of shot pairs to a rendered preview, publishing a status
 * text before the preparation and before the render. Preparation sets the mosaic mode and drops
 * the old crop, then the kernel places the shots, and the placement must pass a check before
 * exposures are equalized and the preview is drawn. The check leaves its findings in members:
 * shots left out, a lone shot or an unjoined pair.
 */
#include "app/CbrevStitchRun.h"

#include "app/CbrevDoc.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevRowSeams.h"
#include "core/CtbMessageServer.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "kernel/CtbProgressKernel.h"

namespace {
constexpr int kInitializingMessage = 20000500;
constexpr int kRenderingMessage = 20000505;
}  // namespace

bool CbrevStitchRun::Run(const CqlShotPairList& pairs) {
  Prepare();
  // A failed stitch or check ends the run here, with nothing equalized or rendered.
  if (Stitch(pairs) != kDone) return false;
  Equalize();
  return RenderPreview();
}

void CbrevStitchRun::PublishStatus(int message) {
  CtbStatusNotifier status;
  status.SetText(CtbMessageServer::GetInstance().GetMessage(message));
  CqlkKernel& kernel = m_doc.GetKernel();
  static_cast<CtbProgressKernel&>(kernel).Publish(&status);
}

void CbrevStitchRun::Prepare() {
  PublishStatus(kInitializingMessage);
  g_renderDestination = CbrevRenderReceiver::kNoDestination;
  CqlkKernel& kernel = m_doc.GetKernel();
  kernel.SetMosaicMode(kernel.GetSelectedStitch(),
                       m_doc.projectType == CbrevDoc::kDocument ? CmosKernel::kModeFlat : CmosKernel::kModeInitialized);
  m_doc.closed = false;
  // The crop kept from the stitch before belongs to its panorama.
  m_doc.framing = CbrevFraming();
}

// The findings are cleared first because CheckPlacement runs only after kDone; a kernel failure
// would otherwise leave those of an earlier stitch.
int CbrevStitchRun::Stitch(const CqlShotPairList& pairs) {
  CqlkKernel& kernel = m_doc.GetKernel();
  m_unjoined.reset();
  m_lone.reset();
  m_leftOut.clear();
  const int oneRow = m_doc.projectType == CbrevDoc::kPanorama ? 1 : 0;
  // The qualified name calls CmosKernel's own AutoStitch, with no virtual dispatch.
  const int result = kernel.CmosKernel::AutoStitch(kernel.GetSelectedStitch(), oneRow, &pairs);
  return result == kDone ? CheckPlacement() : result;
}

int CbrevStitchRun::CheckPlacement() {
  CqlkKernel& kernel = m_doc.GetKernel();
  m_unjoined.reset();
  m_lone.reset();
  const bool row = m_doc.projectType == CbrevDoc::kPanorama;
  m_leftOut = UnplacedShots();
  // The one-row stitch keeps the longest run of photographs it could join: one left out is a gap in
  // the row, or a photograph of another scene in it.
  if (row && !m_leftOut.empty()) return kNotAssembled;
  // Two photographs make a row whichever way they join; more must join where they overlap.
  if (PlacedShots() <= 2) return kDone;
  CbrevRowSeams seams(kernel);
  m_lone = seams.FirstLoneShot();
  // Pairs are compared only when no shot is lone, so at most one of the two findings is set.
  if (!m_lone) m_unjoined = seams.FirstUnjoinedPair();
  return m_lone || m_unjoined ? kNotAssembled : kDone;
}

// Walks the whole database, so shots outside the stitch count as well as members in group 0; with
// no stitch selected, every shot is returned.
std::vector<int> CbrevStitchRun::UnplacedShots() {
  CqlkKernel& kernel = m_doc.GetKernel();
  CtbStitch* stitch = kernel.GetSelectedStitch();
  std::vector<int> ids;
  for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
    if (!stitch || !stitch->ContainsShot(it.Current()) || it.Current()->GetGroup() == 0) ids.push_back(it.GetKey());
  return ids;
}

// Members in group 0 are not counted: three members with one in group 0 give 2, which
// CheckPlacement accepts without comparing overlaps.
int CbrevStitchRun::PlacedShots() {
  CtbStitch* stitch = m_doc.GetKernel().GetSelectedStitch();
  int placed = 0;
  if (stitch)
    for (CtbMapIterator<CtbShot*> it = stitch->GetShotIterator(); !it.IsDone(); it.Next())
      placed += it.Current()->GetGroup() != 0 ? 1 : 0;
  return placed;
}

// Counts members whatever their group, unlike PlacedShots.
bool CbrevStitchRun::JoinedAnyPair() {
  const CtbStitch* stitch = m_doc.GetKernel().GetSelectedStitch();
  return stitch && stitch->GetShotCount() >= 2;
}

void CbrevStitchRun::Equalize() {
  CqlkKernel& kernel = m_doc.GetKernel();
  kernel.PostEqualizeStitch(kernel.GetSelectedStitch());
}

bool CbrevStitchRun::RenderPreview() {
  PublishStatus(kRenderingMessage);
  // The destination is global, so it is set for this render alone and put back whether or not the
  // render succeeds.
  g_renderDestination = CbrevRenderReceiver::kPreview;
  const bool rendered = m_doc.RenderPreview(m_doc.GetRenderHeight(), 1, true);
  g_renderDestination = CbrevRenderReceiver::kNoDestination;
  return rendered;
}

void CbrevStitchRun::StartAgain() {
  CqlkKernel& kernel = m_doc.GetKernel();
  kernel.NewStitch();
  kernel.Main().ClearMarkers();
}
