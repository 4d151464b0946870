/*
 * Fills the wizard's content widget with its pages and decides whether the wizard may close.
 * Creating the widget builds the set and its pages at once, numbered from 1, and selects the
 * welcome page. The progress and save pages are also kept as managers, so that a confirmed quit
 * can tell both to stop before the close goes ahead.
 */
#include "app/pages/CbrevModalWidget.h"

#include "app/pages/CbrevPage.h"
#include "app/pages/CbrevPageLoadMonoBand.h"
#include "app/pages/CbrevPageLoadMultiBand.h"
#include "app/pages/CbrevPageProgress.h"
#include "app/pages/CbrevPagePublish.h"
#include "app/pages/CbrevPageSave.h"
#include "app/pages/CbrevPageWelcome.h"
#include "app/pages/CbrevProgressMgr.h"
#include "core/CtbMessageServer.h"
#include "platform/PlatMessagePrompter.h"
#include "ui/CtxMessagePrompter.h"
#include "widgets/CtwWidgetSet.h"

CbrevModalWidget::CbrevModalWidget() = default;

CbrevModalWidget::~CbrevModalWidget() = default;

void CbrevModalWidget::OnCreate() {
  CtwModalWidget::OnCreate();
  BuildPages();
}

void CbrevModalWidget::BuildPages() {
  CtbRect visible;
  GetVisibleRect(visible);
  m_set = new CtwWidgetSet();
  m_set->Create(this, CtbString(), visible, 0);
  const int width = visible.Width(), height = visible.Height();
  CbrevPage* pages[kPageCount];
  // Page numbers start at 1 and array slots at 0, so page n sits in pages[n - 1]; the two manager
  // lookups below rely on that.
  for (int i = 0; i < kPageCount; ++i) pages[i] = MakePage(i + 1, width, height);
  for (int i = 0; i < kPageCount; ++i) m_set->PlaceInPage(pages[i], i + 1);
  m_set->SelectChild(CbrevPage::kWelcomePage);
  // MakePage is virtual, so the page in this slot need not be a manager; the cast then gives null,
  // which CanClose checks for.
  m_progressPage = dynamic_cast<CbrevProgressMgr*>(pages[CbrevPage::kProgressPage - 1]);
  m_savePage = dynamic_cast<CbrevProgressMgr*>(pages[CbrevPage::kSavePage - 1]);
}

CbrevPage* CbrevModalWidget::MakePage(int page, int width, int height) {
  if (page == CbrevPage::kWelcomePage) return new CbrevPageWelcome(width, height);
  if (page == CbrevPage::kLoadOneRowPage) return new CbrevPageLoadMonoBand(width, height);
  if (page == CbrevPage::kLoadRowsPage) return new CbrevPageLoadMultiBand(width, height);
  if (page == CbrevPage::kProgressPage) return new CbrevPageProgress(width, height);
  if (page == CbrevPage::kPublishPage) return new CbrevPagePublish(width, height);
  if (page == CbrevPage::kSavePage) return new CbrevPageSave(width, height);
  return new CbrevPage(width, height);
}

CbrevPage* CbrevModalWidget::GetPage(int page) const {
  // Gives null before BuildPages has made the set, and for a child that is not a CbrevPage.
  return m_set ? dynamic_cast<CbrevPage*>(m_set->GetChild(page)) : nullptr;
}

bool CbrevModalWidget::CanClose() {
  const int answer = CtxMessagePrompter().Prompt(CtbMessageServer::GetInstance().GetMessage(kQuitQuestion),
                                                 plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 1, -1);
  if (answer != plat::kPromptAnswerYes) return false;
  // A computation on the stack ends at its next progress notice.
  if (m_progressPage) m_progressPage->ForceStop();
  if (m_savePage) m_savePage->ForceStop();
  return true;
}
