#pragma once
// The settings groups a widget belongs to, and the one process-wide stack of open groups: while a
// group is open, every widget bound registers under the innermost group, so that applying the
// group commits what those widgets edit.
#include <cstdint>
#include <set>

class CtwWidgetGroup {
 public:
  CtwWidgetGroup() = default;
  virtual ~CtwWidgetGroup() = default;

  // Opens a group (its data id and its apply-on-leave flag) and adds the id to this widget's set.
  void BeginGroup(int id, uint8_t flag);
  // Closes the innermost open group; nothing when none is open.
  static void EndGroup();
  // The innermost open group's id (-1 when none is open) and flag (0 when none is open).
  static int GetOpenGroupId();
  static uint8_t GetOpenGroupFlag();
  static int GetOpenGroupCount();

  // The group ids of this widget, ascending.
  const std::set<int>& GetGroupIds() const { return m_groupIds; }

 private:
  std::set<int> m_groupIds;
};
