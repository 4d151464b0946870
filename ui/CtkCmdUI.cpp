#include "ui/CtkCmdUI.h"

void CtkCmdUI::Enable(bool on) { m_enabled = on; }
void CtkCmdUI::SetCheck(int state) { m_check = state; }
void CtkCmdUI::SetRadio(bool on) { m_radio = on; }
void CtkCmdUI::SetText(const CtbString& text) {
  m_text = text;
  m_textSet = true;
}
