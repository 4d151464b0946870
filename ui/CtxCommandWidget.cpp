#include "ui/CtxCommandWidget.h"

#include "kernel/CtbDataControl.h"
#include "ui/CtkCmdUI.h"

namespace {
int g_waitCursorDepth = 0;
}

int CtxCommandWidget::GetWaitCursorDepth() { return g_waitCursorDepth; }

void CtxCommandWidget::BeginCommand() { ++g_waitCursorDepth; }
void CtxCommandWidget::EndCommand() {
  if (g_waitCursorDepth > 0) --g_waitCursorDepth;
}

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
