#pragma once
// What dialogs and pages build their groups of widgets with: a stack of settings groups (each with
// its apply-on-leave flag) under which widgets are bound by control id.
#include <set>
#include <utility>
#include <vector>

class CtbWidget;
class CtxWidgetServer;

class CtbWidgetContainer {
 public:
  CtbWidgetContainer();
  CtbWidgetContainer(const CtbWidgetContainer&) = delete;
  CtbWidgetContainer& operator=(const CtbWidgetContainer&) = delete;
  virtual ~CtbWidgetContainer() = default;

  virtual void UpdateWidgets(int flags) = 0;
  virtual void OnWidgetAdded(CtbWidget*) {}
  virtual bool IsVisible() = 0;
  virtual void InitWidgets() = 0;
  virtual void OnWidgetsInitializing() {}
  virtual void OnWidgetsInitialized() {}
  virtual void OnWidgetEvent(int, int) {}
  virtual void OnShow(bool) {}
  virtual CtxWidgetServer* GetWidgetServer() = 0;
  virtual CtbWidget* GetWidget(int controlId) = 0;

  void PushGroup(int groupId, bool applyOnLeave);
  void PopGroup();
  // Binds the widget of a control id under the group on top of the stack.
  void AddWidget(int controlId, int valueId, int data);
  void AddWidget(int controlId, int valueId, int rangeId, int data);
  void InitContainer();
  // A shown container refreshes its widgets (all flags) first.
  void ShowContainer(bool shown);
  const std::set<int>& GetGroups() const { return m_groups; }
  std::pair<int, bool> GetTopGroup() const { return m_stack.back(); }

 private:
  std::vector<std::pair<int, bool>> m_stack;
  std::set<int> m_groups;
};
