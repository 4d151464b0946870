#pragma once
// The state a command update carries back to a menu item, a button or any other command target:
// enabled, checked (0, 1 or 2 for indeterminate), radio-checked and text. The object records what
// it was told, so that a menu item (and a test) can read it; with a target widget, the enable and
// check calls also act on the widget: enabling goes through the widget's command part, a check
// reaches a button that shows a check state.
#include "core/CtbString.h"

class CtxCommandWidget;

// A widget that shows a check state (the widget library's buttons are): what a command update
// changes when its check differs.
class CtkCheckStateWidget {
 public:
  virtual ~CtkCheckStateWidget() = default;
  virtual int GetCheckState() const = 0;
  // Sets the check state and redraws.
  virtual void SetState(int state) = 0;
};

class CtkCmdUI {
 public:
  explicit CtkCmdUI(int commandId = 0, CtxCommandWidget* target = nullptr)
      : m_commandId(commandId), m_target(target) {}
  // Marks the enable state as changed and enables or disables the target widget.
  virtual void Enable(bool on);
  // A target that shows a check state takes the state when it differs from its own.
  virtual void SetCheck(int state);
  // The same as SetCheck with the value.
  virtual void SetRadio(bool on);
  // Recorded only: no widget shows a command's text.
  virtual void SetText(const CtbString& text);
  virtual ~CtkCmdUI() = default;

  int GetCommandId() const { return m_commandId; }
  CtxCommandWidget* GetTarget() const { return m_target; }
  void SetTarget(CtxCommandWidget* target) { m_target = target; }
  bool IsEnabled() const { return m_enabled; }
  // Whether an update enabled or disabled the command at all.
  bool IsEnableChanged() const { return m_enableChanged; }
  int GetCheck() const { return m_check; }
  bool IsRadio() const { return m_radio; }
  const CtbString& GetText() const { return m_text; }
  bool WasTextSet() const { return m_textSet; }

 private:
  int m_commandId;
  CtxCommandWidget* m_target;
  bool m_enabled = true;
  bool m_enableChanged = false;
  int m_check = 0;
  bool m_radio = false;
  CtbString m_text;
  bool m_textSet = false;
};
