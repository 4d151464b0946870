#include "ui/CtbCommandWidget.h"

#include "kernel/CtbDataControl.h"
#include "ui/CtxWidgetServer.h"

bool CtbCommandWidget::OnExecuteCommand(int, int) { return false; }
bool CtbCommandWidget::OnUpdateCommand(int, int) { return false; }

void CtbCommandWidget::Refresh(int) {
  const CtbDataControl* control = GetDataControl();
  if (control && HandlesDataId(control->GetId())) {
    ShowCommandState();
    return;
  }
  if (GetServer() && GetServer()->HasDataServer()) ShowValue();
}

void CtbCommandWidget::ExecuteCommand(int dataId, int data, bool waitCursor) {
  if (waitCursor) BeginCommand();
  const int valueId = GetValueId(), word = GetDataWord();
  SetBinding(dataId, data);
  UpdateValue();
  SetBinding(valueId, word);
  if (waitCursor) EndCommand();
}

void CtbCommandWidget::UpdateCommand(int dataId, int data) {
  const int valueId = GetValueId(), word = GetDataWord();
  SetBinding(dataId, data);
  if (GetServer()) GetServer()->RefreshWidget(this, kRefreshAll);
  SetBinding(valueId, word);
}

void CtbCommandWidget::AddCommand(int commandId, int dataId, bool waitCursor, int data) {
  m_commands[commandId] = Command{dataId, data, waitCursor};
}

bool CtbCommandWidget::HandlesDataId(int dataId) const {
  for (const auto& [id, command] : m_commands) {
    if (command.dataId == dataId) return true;
  }
  return false;
}

const CtbCommandWidget::Command* CtbCommandWidget::FindCommand(int commandId) const {
  auto found = m_commands.find(commandId);
  return found == m_commands.end() ? nullptr : &found->second;
}
