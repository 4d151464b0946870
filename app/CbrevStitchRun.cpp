#include "app/CbrevStitchRun.h"

#include "app/CbrevDoc.h"
#include "app/CbrevRenderReceiver.h"
#include "core/CtbMessageServer.h"
#include "kernel/CtbProgressKernel.h"

namespace {
constexpr int kInitializingMessage = 20000500;
constexpr int kRenderingMessage = 20000505;
}  // namespace

bool CbrevStitchRun::Run(const CqlShotPairList& pairs) {
  Prepare();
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
}

int CbrevStitchRun::Stitch(const CqlShotPairList& pairs) {
  CqlkKernel& kernel = m_doc.GetKernel();
  return kernel.CmosKernel::AutoStitch(kernel.GetSelectedStitch(), m_doc.projectType == CbrevDoc::kPanorama ? 1 : 0,
                                       &pairs);
}

void CbrevStitchRun::Equalize() {
  CqlkKernel& kernel = m_doc.GetKernel();
  kernel.PostEqualizeStitch(kernel.GetSelectedStitch());
}

bool CbrevStitchRun::RenderPreview() {
  PublishStatus(kRenderingMessage);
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
