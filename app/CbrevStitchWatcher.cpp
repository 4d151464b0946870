/*
 * Turns the notices of a running automatic stitch into settings of the document. Notify takes the
 * closing state from an adjustment notice and, for a one-row panorama, has the stitch examined
 * when a shot is placed: with two shots the turn is decided, with more the row itself is checked.
 * A failed check raises m_stop, which the progress branch of Notify reads to end the computation.
 */
#include "app/CbrevStitchWatcher.h"

#include <cmath>

#include "app/CbrevDoc.h"
#include "core/CtbMessageServer.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/Rotations.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosRenderNotifiers.h"

namespace {
// Notice types of the automatic stitch.
constexpr int kShotPlaced = 2;
constexpr int kAdjusted = 3;
}  // namespace

CbrevStitchWatcher::CbrevStitchWatcher(CbrevDoc& doc) : m_doc(doc) {
  Subscribe(kCmosAutoStitchDomain);
  Subscribe(kCtbProgressDomain, 0);
}

void CbrevStitchWatcher::Notify(CtbNotifier* notifier) {
  if (notifier->domain == kCtbProgressDomain) {
    if (auto* progress = dynamic_cast<CtbProgressNotifier*>(notifier); progress && m_stop) progress->m_continue = false;
    return;
  }
  if (notifier->type == kAdjusted) {
    if (auto* adjusted = dynamic_cast<CmosAutoAdjustStitchNotifier*>(notifier)) m_doc.closed = adjusted->closing != 0;
  } else if (notifier->type == kShotPlaced && m_doc.projectType == CbrevDoc::kPanorama) {
    CheckPlacedShots();
  }
}

void CbrevStitchWatcher::CheckPlacedShots() {
  CqlkKernel& kernel = m_doc.GetKernel();
  CtbStitch* stitch = kernel.GetSelectedStitch();
  if (!stitch) return;
  const int count = stitch->GetShotCount();
  if (count == 2) {
    CtbMapIterator<CtbShot*> it = stitch->GetShotIterator();
    const CtbMatrix33 r1 = it.Current()->GetCamera().GetFirstRotation();
    it.Next();
    const CtbMatrix33 r2 = it.Current()->GetCamera().GetFirstRotation();
    // The transposed first rotation times the second leaves the turn between the two cameras, so
    // the direction both face drops out.
    const CtbVect3<double> angles = MatrixToEulerZYX(r1.Transpose() * r2);
    // Turned more about the horizontal axis than about the vertical one: one above the other.
    const bool above = std::abs(angles.y) < std::abs(angles.x);
    // Tests the turn decided earlier, so it must come before rotate is overwritten.
    if (m_doc.rotate && !above) m_doc.flip = false;
    m_doc.rotate = above;
  } else if (count > 2 && !m_stop && !kernel.CheckStitch(stitch)) {
    CtbMessagePromptNotifier prompt(CtbMessageServer::GetInstance().GetMessage(kCannotAssembleMessage),
                                    plat::kPromptIconExclamation, plat::kPromptButtonsOk);
    CtbPublisher::Publish(&prompt);
    // Stays set, so later placements skip the check and the message is not repeated.
    m_stop = true;
  }
}
