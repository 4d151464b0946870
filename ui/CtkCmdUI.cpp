/*
 * Records what a command update says and passes enabling and checks on to a target widget; a null
 * target or one without a check state is skipped.
 */
#include "ui/CtkCmdUI.h"

#include "ui/CtxCommandWidget.h"

void CtkCmdUI::Enable(bool on) {
  m_enabled = on;
  m_enableChanged = true;
  if (m_target) m_target->Enable(on);
}

void CtkCmdUI::SetCheck(int state) {
  m_check = state;
  auto* button = dynamic_cast<CtkCheckStateWidget*>(m_target);
  if (button && button->GetCheckState() != state) button->SetState(state);
}

void CtkCmdUI::SetRadio(bool on) {
  m_radio = on;
  SetCheck(on ? 1 : 0);
}

void CtkCmdUI::SetText(const CtbString& text) {
  m_text = text;
  m_textSet = true;
}
