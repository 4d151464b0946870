#pragma once
// The command widget of windows and documents: command updates and executions reach it first
// (OnCmdMsg) and it carries the command state to the update in progress.
#include "ui/CtbCommandWidget.h"

class CtkCmdUI;

class CtxCommandWidget : public CtbCommandWidget {
 public:
  // Message codes of OnCmdMsg.
  enum : int { kCommand = 0, kUpdateCommandUI = -1 };

  CtxCommandWidget() = default;
  ~CtxCommandWidget() override = default;

  void CommandEnable(bool on) override;
  void CommandCheck(int state) override;
  void CommandRadio(bool on) override;
  void CommandText(const CtbString& text) override;
  void BeginCommand() override;
  void EndCommand() override;
  void RegisterCommands() override {}
  // Sets the update in progress from the top control: unanswered disables and stops; then the
  // enabled state, a one-byte value or check state as the check, a choice value as the radio
  // mark (checked when it equals the control's data), a text.
  void ShowCommandState() override;

  // Offers a command message: an update (code -1, extra the command user-interface object) or an
  // execution (code 0, no extra). True for any command id with an entry, whatever the code.
  bool OnCmdMsg(int commandId, int code, void* extra, void* handlerInfo);
  CtkCmdUI* GetCmdUI() const { return m_cmdUI; }

  // The command part of a widget: what a command update does to the widget itself. Windows
  // enable or disable (and redraw when the state changed), show or hide; others do nothing.
  virtual void Enable(bool) {}
  virtual void Show(bool) {}
  virtual bool IsVisible() { return false; }

  // How long commands with the wait cursor are running (nested count), for the application.
  static int GetWaitCursorDepth();

 private:
  CtkCmdUI* m_cmdUI = nullptr;
};
