#pragma once
// A widget that maps window command ids to data ids, so that menu and button commands execute
// data-server commands and receive their enabled, check-mark and text state.
#include <map>

#include "core/CtbString.h"

#include "ui/CtbWidget.h"

class CtbCommandWidget : public CtbWidget {
 public:
  struct Command {
    int dataId;
    int data;
    bool waitCursor;  // the wait cursor shows while the command runs
  };

  CtbCommandWidget() = default;
  ~CtbCommandWidget() override = default;

  CtbWidgetCompanion* GetCompanion() override { return nullptr; }
  void SetEnabledState(bool) override {}
  void SetSecondState(bool) override {}
  // A control of one of the command data ids shows the command's state; any other its value.
  void Refresh(int flags) override;

  // Interception hooks: a true answer handles the command instead.
  virtual bool OnExecuteCommand(int dataId, int data);
  virtual bool OnUpdateCommand(int dataId, int data);
  virtual void BeginCommand() {}
  virtual void EndCommand() {}
  virtual void CommandEnable(bool) {}
  virtual void CommandCheck(int) {}
  virtual void CommandCheckBool(bool on) { CommandCheck(on ? 1 : 0); }
  virtual void CommandRadio(bool) {}
  virtual void CommandText(const CtbString&) {}
  // Sends the command to the data server as the widget's value.
  virtual void ExecuteCommand(int dataId, int data, bool waitCursor);
  // Refreshes the command's state from the data server.
  virtual void UpdateCommand(int dataId, int data);
  virtual void RegisterCommands() = 0;
  virtual void ShowCommandState() = 0;

  // Inserts or replaces the entry of a command id.
  void AddCommand(int commandId, int dataId, bool waitCursor, int data);
  void AddCommand(int commandId, int dataId, int data = -1) { AddCommand(commandId, dataId, false, data); }
  bool HandlesDataId(int dataId) const;
  const Command* FindCommand(int commandId) const;

 private:
  std::map<int, Command> m_commands;
};
