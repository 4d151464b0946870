/*
 * Carries a modal dialog's button clicks through to applying its settings and ending it.
 * OnChildNotify routes each click to OnOk, Close or OnApply, which first ask their own Can method.
 * OK and Apply share ApplyGroup, which works on the group of m_dataId; OK and Close then pass a
 * result to the dialog that GetDialog finds on the parent window. The data id has to be set before
 * the window is created, since OnCreate opens the group with it.
 */
#include "widgets/CtwModalWidget.h"

#include "core/CtbMessageServer.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtbLabel.h"
#include "ui/CtkDialog.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/CtwButton.h"

namespace {
// Message texts of the standard buttons.
enum : int { kOkText = 100002, kCancelText = 100003, kApplyText = 100004 };
}  // namespace

CtwModalWidget::CtwModalWidget() { SetBuffered(false); }

bool CtwModalWidget::CreateModal(int style, plat::Window* parent, const CtbRect& rect, int id) {
  int widgetStyle = 0;
  if (style & 0x1) widgetStyle |= kCtwTabChild;
  widgetStyle |= style & (kCtwVisible | kCtwDisabled);
  return Create(widgetStyle, parent, CtbString(), rect, id);
}

bool CtwModalWidget::CreateWidget(int flags, plat::Window* parent, const CtbRect& rect, int controlId) {
  return CreateModal(flags, parent, rect, controlId);
}

void CtwModalWidget::OnCreate() {
  // A SetDataId after this point changes the group ApplyGroup applies, but not the one opened
  // here.
  BeginGroup(m_dataId, 0);
  CtwWidget::OnCreate();
}

CtkDialog* CtwModalWidget::GetDialog() const {
  plat::Window* window = GetWindow();
  if (!window || !window->GetParent()) return nullptr;
  return dynamic_cast<CtkDialog*>(window->GetParent()->GetHandler());
}

bool CtwModalWidget::ApplyGroup() {
  // Must come before CanApplyGroup, so that text committed by the loss of focus is part of what is
  // checked and applied.
  plat::WindowSystem::Current().SetFocus(nullptr);
  CtxWidgetServer* server = CtxWidgetServer::GetApp();
  // With no server there is nothing to refuse the group, so OK still ends the dialog.
  if (!server) return true;
  if (!server->CanApplyGroup(m_dataId)) return false;
  server->ApplyGroup(m_dataId);
  return true;
}

void CtwModalWidget::OnOk() {
  if (!CanOk() || !ApplyGroup()) return;
  if (CtkDialog* dialog = GetDialog()) dialog->EndDialog(kResultOk);
}

void CtwModalWidget::Close() {
  if (!CanClose()) return;
  if (CtkDialog* dialog = GetDialog()) dialog->EndDialog(kResultClosed);
}

void CtwModalWidget::OnApply() {
  if (CanApply()) ApplyGroup();
}

int CtwModalWidget::OnChildNotify(int childId, int code, int, int, void*) {
  if (code != kCtwNotifyClicked) return childId;
  if (childId == kOkId) OnOk();
  else if (childId == kCancelId) Close();
  else if (childId == kApplyId) OnApply();
  return childId;
}

bool CtwModalWidget::AddStandardButton(int id) {
  int message = -1;
  if (id == kOkId) message = kOkText;
  else if (id == kCancelId) message = kCancelText;
  else if (id == kApplyId) message = kApplyText;
  else return false;
  CtbString text = CtbMessageServer::GetInstance().GetMessage(message);
  CtbLabel::StripMnemonic(text);
  const int w = ClfLookAndFeel::GetMetric(36);
  const int h = ClfLookAndFeel::GetMetric(35);
  CtbRect visible;
  GetVisibleRect(visible);
  // Half a button height between the buttons and from the edges; the halves are truncated
  // towards zero together with what they are added to.
  int x = static_cast<int>(visible.right - h / 2.0 - w);
  // With w 75, h 23 and a right edge of 400, x starts at 313; an existing Apply moves it to 226,
  // and OK goes on to 139. OK leaves Cancel's place free whether or not Cancel was added.
  if (GetChild(kApplyId)) x = static_cast<int>(x - (h / 2.0 + w));
  if (id == kOkId) x = static_cast<int>(x - (h / 2.0 + w));
  const int y = static_cast<int>(visible.bottom - 1.5 * h);
  auto* button = new CtwButton();
  if (!button->Create(this, text, CtbRect(x, y, x + w, y + h), id)) {
    delete button;
    return false;
  }
  return true;
}
