/*
 * Carries a stop from the user's click to the running computation through two flags: one says that
 * a stop is wanted, the other that it still needs a question. RequestStop and ForceStop only set
 * the flags; CheckStop acts on them at the next notice. BeginProcess has to run before each
 * computation, since it alone turns the question back on.
 */
#include "app/pages/CbrevProgressMgr.h"

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "app/pages/CbrevPage.h"
#include "core/CtbMessageServer.h"
#include "kernel/CtbProgressKernel.h"
#include "platform/PlatMessagePrompter.h"
#include "ui/CtxMessagePrompter.h"
#include "widgets/CtwWidget.h"

CbrevProgressMgr::CbrevProgressMgr() {
  m_stopwatch.Reset();
  Subscribe(kProgressDomain);
}

CbrevProgressMgr::~CbrevProgressMgr() { UnsubscribeAll(); }

void CbrevProgressMgr::SetStopButton(CtwWidget* button) {
  m_stopButton = button;
  // Its second click, served by the pump while the computation runs, is what asks for the stop.
  if (button) {
    if (auto* page = dynamic_cast<CbrevPage*>(button->GetParentWidget())) page->AllowNestedNotify(button->GetId());
  }
}

void CbrevProgressMgr::EnableStopButton(bool on) {
  if (m_stopButton && m_stopButton->GetWindow()) m_stopButton->Enable(on);
}

void CbrevProgressMgr::ResetKernelContinue() {
  if (g_pDocument) g_pDocument->GetKernel().ResetContinue();
}

void CbrevProgressMgr::BeginProcess() {
  m_stopwatch.Stop();
  m_stopwatch.Reset();
  m_stopwatch.Start();
  // Goes back with the stopwatch: a beat left at 5000 would hold off new ones until the total
  // passed 5500.
  m_heartbeatTime = 0.0f;
  ResetKernelContinue();
  m_stopRequested = false;
  m_confirm = true;
  EnableStopButton(true);
}

void CbrevProgressMgr::EndProcess() {
  ResetKernelContinue();
  m_stopRequested = false;
}

// A beat takes the time of its notice, not a multiple of 500: after one at 510, a notice at 1005
// gives none and one at 1020 does.
void CbrevProgressMgr::Tick() {
  const double total = m_stopwatch.GetTotal();
  if (total - m_heartbeatTime > kHeartbeatMs) m_heartbeatTime = static_cast<float>(total);
  PumpMessages();
}

void CbrevProgressMgr::RequestStop() {
  m_stopRequested = true;
  EnableStopButton(false);
}

void CbrevProgressMgr::ForceStop() {
  m_stopRequested = true;
  m_confirm = false;
}

void CbrevProgressMgr::CheckStop(CtbNotifier* notice) {
  if (!m_stopRequested) return;
  if (m_confirm) {
    const int answer =
        CtxMessagePrompter().Prompt(CtbMessageServer::GetInstance().GetMessage(kCancelQuestion),
                                    plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 1, -1);
    // A quit while the question was open has forced the stop: the question, ended beneath the
    // quit with its No, does not take it back.
    if (answer != plat::kPromptAnswerYes && m_confirm) {
      m_stopRequested = false;
      EnableStopButton(true);
      return;
    }
  }
  // The request stays set and the question is now off, so later progress notices are stopped
  // without asking again.
  if (auto* progress = dynamic_cast<CtbProgressNotifier*>(notice)) progress->m_continue = false;
  m_confirm = false;
}
