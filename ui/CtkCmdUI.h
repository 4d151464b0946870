#pragma once
// The state a command update carries back to a menu item, a button or any other command target:
// enabled, checked (0, 1 or 2 for indeterminate), radio-checked and text. The base records what
// it was told, so that any target (and a test) can read it; targets override the operations.
#include "core/CtbString.h"

class CtkCmdUI {
 public:
  explicit CtkCmdUI(int commandId = 0) : m_commandId(commandId) {}
  virtual void Enable(bool on);
  virtual void SetCheck(int state);
  virtual void SetRadio(bool on);
  virtual void SetText(const CtbString& text);
  virtual ~CtkCmdUI() = default;

  int GetCommandId() const { return m_commandId; }
  bool IsEnabled() const { return m_enabled; }
  int GetCheck() const { return m_check; }
  bool IsRadio() const { return m_radio; }
  const CtbString& GetText() const { return m_text; }
  bool WasTextSet() const { return m_textSet; }

 private:
  int m_commandId;
  bool m_enabled = true;
  int m_check = 0;
  bool m_radio = false;
  CtbString m_text;
  bool m_textSet = false;
};
