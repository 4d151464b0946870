#include "ui/CtxCommandWidget.h"

#include "kernel/CtbDataControl.h"
#include "platform/WindowSystem.h"
#include "ui/CtkCmdUI.h"

int CtxCommandWidget::GetWaitCursorDepth() { return plat::WindowSystem::Current().GetWaitCursorCount(); }

// The application's wait cursor, which is the window system's one count.
void CtxCommandWidget::BeginCommand() { plat::WindowSystem::Current().BeginWaitCursor(); }
void CtxCommandWidget::EndCommand() { plat::WindowSystem::Current().EndWaitCursor(); }

void CtxCommandWidget::CommandEnable(bool on) {
  if (m_cmdUI) m_cmdUI->Enable(on);
}
void CtxCommandWidget::CommandCheck(int state) {
  if (m_cmdUI) m_cmdUI->SetCheck(state);
}
void CtxCommandWidget::CommandRadio(bool on) {
  if (m_cmdUI) m_cmdUI->SetRadio(on);
}
void CtxCommandWidget::CommandText(const CtbString& text) {
  if (m_cmdUI) m_cmdUI->SetText(text);
}

void CtxCommandWidget::ShowCommandState() {
  const CtbDataControl* c = GetDataControl();
  if (!m_cmdUI || !c) return;
  if (c->IsUnanswered()) {
    m_cmdUI->Enable(false);
    return;
  }
  if (c->HasState()) m_cmdUI->Enable(c->IsEnabled());
  if (c->HasChar()) m_cmdUI->SetCheck(c->GetChar());
  if (c->HasCheck()) m_cmdUI->SetCheck(c->GetCheck());
  if (c->HasUIntBit12()) m_cmdUI->SetRadio(c->GetObject() == c->GetData());
  if (c->HasString()) m_cmdUI->SetText(c->GetString());
}

bool CtxCommandWidget::OnCmdMsg(int commandId, int code, void* extra, void*) {
  const Command* found = FindCommand(commandId);
  if (!found) return false;
  const Command command = *found;
  if (code == kUpdateCommandUI) {
    m_cmdUI = static_cast<CtkCmdUI*>(extra);
    CommandEnable(true);
    if (!OnUpdateCommand(command.dataId, command.data)) UpdateCommand(command.dataId, command.data);
    m_cmdUI = nullptr;
  } else if (code == kCommand && !extra) {
    if (!OnExecuteCommand(command.dataId, command.data)) ExecuteCommand(command.dataId, command.data, command.waitCursor);
  }
  return true;
}
