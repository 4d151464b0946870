#pragma once
// The widget server: the maps from data ids to the widgets bound to them, the relay of the data
// server's change notices to those widgets, a stack of data controls on which every request of the
// server and its widgets is made, and the settings groups that are applied when the user leaves
// them. The application object is the one widget server of the program.
//
// Change notices refresh in passes over a snapshot of the bound widgets (refreshing may bind or
// unbind widgets): each pass makes one request that serves every widget sharing its data word.
// Ranges are refreshed before values.
#include <map>
#include <memory>
#include <vector>

#include "kernel/CtbDataControl.h"
#include "kernel/CtbWidgetServer.h"

class CtbWidget;

class CtxWidgetServer : public CtbWidgetServer {
 public:
  CtxWidgetServer();
  // Forgets the data server and detaches every widget still bound.
  ~CtxWidgetServer() override;

  bool HasDataServer() const { return GetDataServer() != nullptr; }

  void RegisterWidget(CtbWidget* widget, int index, int valueId, int groupId, int rangeId, int data);
  void AddBinding(CtbWidget* widget, int id);
  void RemoveBinding(CtbWidget* widget, int id);
  // Refresh(31) for the widgets of the control's id whose data word matches it, is negative, or
  // that always refresh; the control is filled and on top of the stack.
  void RefreshBoundWidgets(const CtbDataControl& control);
  void Unregister(CtbWidget* widget);
  // Unregisters the widget from its server and attaches it here with no ids.
  void Unbind(CtbWidget* widget);

  void OnDataChanged(CtbDataId id, int32_t flags) override;
  void UpdateWidgets(CtbDataId groupId, int32_t flags) override;
  void RefreshWidget(CtbWidget* widget, int flags);

  int PushControl();
  int PopControl();
  // The top control; null when the stack is empty.
  CtbDataControl* GetDataControl();
  int GetControlDepth() const { return static_cast<int>(m_controls.size()); }
  // Marks a commit and sends the top control to the data server.
  void CommitTop();
  bool IsPending() const { return m_pending; }

  bool CanApplyGroup(int groupId);
  bool ApplyGroup(int groupId);
  void SetGroupFlag(int groupId, bool applyOnLeave);
  bool GetGroupFlag(int groupId) const;

  void HoldLoad(int id) { ++m_holds[id].load; }
  void ReleaseLoad(int id);
  bool IsLoadHeld(int id) const;
  void HoldApply(int id) { ++m_holds[id].apply; }
  void ReleaseApply(int id);
  bool IsApplyHeld(int id) const;

  void ExecuteCommand(int id, int data);
  bool IsCommandEnabled(int id, int data);
  CtbDataControl QueryData(int id, int data);

  // The widgets bound to an id, in binding order.
  std::vector<CtbWidget*> GetBoundWidgets(int id) const;
  std::vector<CtbWidget*> GetGroupWidgets(int groupId) const;

  // The application's widget server; null before one is set.
  static CtxWidgetServer* GetApp();
  static void SetApp(CtxWidgetServer* server);

 private:
  struct Group {
    std::vector<CtbWidget*> widgets;
    bool applyOnLeave = true;
  };
  struct Holds {
    int load = 0;
    int apply = 0;
  };

  // Asks the data server for the top control, or marks it unanswered without one.
  void Request(CtbDataControl& control);
  void RefreshRanges(int id);
  void RefreshStates(int id, int flags);

  std::map<int, std::vector<CtbWidget*>> m_values;
  std::map<int, Group> m_groups;
  std::map<int, Holds> m_holds;
  bool m_pending = false;
  std::vector<std::unique_ptr<CtbDataControl>> m_controls;
};
