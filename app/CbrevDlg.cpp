/*
 * Hosts the page set in a modal window and stands between it, the kernels and the raw key
 * releases. RunModal creates the window, which OnInitDialog sizes and centres, and then loops
 * until the dialog ends. Notices published meanwhile arrive in Notify, which leaves the reply in
 * the notice itself, and HearKeyUp forwards key releases while the load page is the current one.
 */
#include "app/CbrevDlg.h"

#include <unistd.h>

#include "app/CbrevApp.h"
#include "app/pages/CbrevModalWidget.h"
#include "app/pages/CbrevPageLoad.h"
#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "kernel/CtbKernelNotifiers.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "platform/Window.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtkMouseTracker.h"
#include "ui/CtxMessagePrompter.h"
#include "widgets/CtwWidgetSet.h"

CbrevDlg::CbrevDlg(plat::Window* parent) : CbrevDlg(parent, new CbrevModalWidget()) {}

CbrevDlg::CbrevDlg(plat::Window* parent, CbrevModalWidget* pageSet)
    : CtkDialog(-1, pageSet, CtbRect(0, 0, kWidth, kHeight), kDialogStyle, parent) {
  Subscribe(kPromptDomain);
  Subscribe(kOverwriteDomain);
  // Without a wizard application the folder stays empty and the icon file is sought in the current
  // directory. The built-in resource is used when the file cannot be read.
  CtbString icon = CbrevApp::GetApp() ? CbrevApp::GetApp()->GetProgramFolder() : CtbString();
  if (!icon.IsEmpty() && icon[icon.GetLength() - 1] != u'/') icon += CtbString("/");
  icon += CtbString(CbrevApp::kIconFile);
  if (access(icon.ToStdString().c_str(), R_OK) == 0) SetIconFile(icon);
  else SetIconResource(CbrevApp::kIconResource);
}

// Ends the subscriptions before the object goes, so that no later notice is delivered to a deleted
// dialog.
CbrevDlg::~CbrevDlg() { UnsubscribeAll(); }

CbrevModalWidget* CbrevDlg::GetPageSet() const { return dynamic_cast<CbrevModalWidget*>(GetWidget()); }

int CbrevDlg::RunModal() {
  if (Create(CtbMessageServer::GetInstance().GetMessage(kTitleMessage)) != 1) return -1;
  DoModal();
  return GetModalResult();
}

bool CbrevDlg::OnInitDialog() {
  // The pages are laid out for a client area of exactly 600 by 480 pixels: the window takes that
  // size, in the middle of the work area, before the page set is made over it.
  if (plat::Window* window = GetWindow()) {
    const plat::WindowBackend* backend = plat::WindowSystem::Current().GetBackend();
    const plat::GdiBox area = backend ? backend->GetWorkArea() : plat::GdiBox{0, 0, kWidth, kHeight};
    // Half the spare space goes on each side: a work area of 1920 by 1040 at the origin gives x =
    // 660 and y = 280. In a smaller area the spare space is negative, and the limit of 0 keeps the
    // top left corner inside.
    const int x = area.left + std::max(0, (area.right - area.left - kWidth) / 2);
    const int y = area.top + std::max(0, (area.bottom - area.top - kHeight) / 2);
    window->SetRect(plat::GdiBox{x, y, x + kWidth, y + kHeight});
  }
  CtkDialog::OnInitDialog();
  return true;
}

void CbrevDlg::RunIdleTracking() { CtkMouseTracker::TrackMouse(); }

intptr_t CbrevDlg::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  // Handled completely here: the look is told of the new colours and the base class does not see
  // the message.
  if (message == plat::kWmSysColorChange) {
    ClfLookAndFeel::OnSysColorChange();
    return 0;
  }
  return CtkDialog::OnMessage(window, message, wParam, lParam);
}

void CbrevDlg::HearKeyUp(const plat::WindowMessage& message) {
  // A key released while Alt is held arrives as the system variant, so both kinds count.
  if (message.message != plat::kWmKeyUp && message.message != plat::kWmSysKeyUp) return;
  CbrevModalWidget* pages = GetPageSet();
  CtwWidgetSet* set = pages ? pages->GetPageSet() : nullptr;
  // The page set, its widget set and the current child may each be absent, and another page fails
  // the cast; the release is then ignored.
  if (auto* load = set ? dynamic_cast<CbrevPageLoad*>(set->GetCurrentChild()) : nullptr) load->HearKeyUp(message);
}

bool CbrevDlg::PreTranslateMessage(const plat::WindowMessage& message) {
  // The wizard's application has handed the key over already.
  if (!CbrevApp::GetApp()) HearKeyUp(message);
  return CtkDialog::PreTranslateMessage(message);
}

void CbrevDlg::Notify(CtbNotifier* notifier) {
  if (!notifier) return;
  if (notifier->domain == kPromptDomain) {
    AnswerPrompt(notifier);
  } else if (notifier->domain == kOverwriteDomain) {
    if (auto* overwrite = dynamic_cast<CtbPromptOverwriteFileNotifier*>(notifier)) overwrite->answer = true;
  }
}

void CbrevDlg::AnswerPrompt(CtbNotifier* notifier) {
  auto* prompt = dynamic_cast<CtbMessagePromptNotifier*>(notifier);
  if (!prompt) return;
  CtbApplication* app = CtbApplication::GetApp();
  // The prompt can also be answered without an application: the built-in product name is used and
  // the attention request is skipped.
  const CtbString product = app ? app->GetProductName() : CtbString(CbrevApp::kProductName);
  const CtbString attention = FormatMessageText(kAttentionMessage, {CtbMessageArgument(product)});
  // When attention is refused no box appears, and m_answer keeps the value the publisher gave it.
  if (app && !app->RequestAttention(attention, 1)) return;
  prompt->m_answer = CtxMessagePrompter().Prompt(prompt->m_text, prompt->m_kind, prompt->m_buttons, 1, -1);
}
