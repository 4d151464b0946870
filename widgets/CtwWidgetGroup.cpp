/*
 * Keeps the open groups on one stack shared by all widgets, so every BeginGroup needs a matching
 * EndGroup.
 */
#include "widgets/CtwWidgetGroup.h"

#include <utility>
#include <vector>

namespace {
std::vector<std::pair<int, uint8_t>>& OpenGroups() {
  static std::vector<std::pair<int, uint8_t>> groups;
  return groups;
}
}  // namespace

void CtwWidgetGroup::BeginGroup(int id, uint8_t flag) {
  OpenGroups().emplace_back(id, flag);
  // The set keeps one entry for an id opened twice, while the stack holds both.
  m_groupIds.insert(id);
}

void CtwWidgetGroup::EndGroup() {
  if (!OpenGroups().empty()) OpenGroups().pop_back();
}

int CtwWidgetGroup::GetOpenGroupId() { return OpenGroups().empty() ? -1 : OpenGroups().back().first; }
uint8_t CtwWidgetGroup::GetOpenGroupFlag() { return OpenGroups().empty() ? 0 : OpenGroups().back().second; }
int CtwWidgetGroup::GetOpenGroupCount() { return static_cast<int>(OpenGroups().size()); }
