#include "widgets/CtwModalWidget.h"

#include "ui/CtkDialog.h"
#include "ui/CtxWidgetServer.h"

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
  BeginGroup(m_dataId, 0);
  CtwWidget::OnCreate();
}

CtkDialog* CtwModalWidget::GetDialog() const {
  plat::Window* window = GetWindow();
  if (!window || !window->GetParent()) return nullptr;
  return dynamic_cast<CtkDialog*>(window->GetParent()->GetHandler());
}

bool CtwModalWidget::ApplyGroup() {
  plat::WindowSystem::Current().SetFocus(nullptr);
  CtxWidgetServer* server = CtxWidgetServer::GetApp();
  if (!server) return true;
  if (!server->CanApplyGroup(m_dataId)) return false;
  server->ApplyGroup(m_dataId);
  return true;
}

void CtwModalWidget::OnOk() {
  if (!CanOk() || !ApplyGroup()) return;
  if (CtkDialog* dialog = GetDialog()) dialog->EndDialogOk(true);
}

void CtwModalWidget::Close() {
  if (!CanClose()) return;
  if (CtkDialog* dialog = GetDialog()) dialog->EndDialogOk(false);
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
