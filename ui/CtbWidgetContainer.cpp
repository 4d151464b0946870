#include "ui/CtbWidgetContainer.h"

#include "ui/CtbWidget.h"
#include "ui/CtxWidgetServer.h"

CtbWidgetContainer::CtbWidgetContainer() : m_stack{{-1, false}} {}

void CtbWidgetContainer::PushGroup(int groupId, bool applyOnLeave) {
  m_stack.emplace_back(groupId, applyOnLeave);
  m_groups.insert(groupId);
}

void CtbWidgetContainer::PopGroup() {
  // The bottom entry stays, so that widgets added afterwards belong to no group.
  if (m_stack.size() > 1) m_stack.pop_back();
}

void CtbWidgetContainer::AddWidget(int controlId, int valueId, int data) { AddWidget(controlId, valueId, -1, data); }

void CtbWidgetContainer::AddWidget(int controlId, int valueId, int rangeId, int data) {
  CtxWidgetServer* server = GetWidgetServer();
  CtbWidget* widget = GetWidget(controlId);
  if (!server || !widget) return;
  const auto [groupId, applyOnLeave] = m_stack.back();
  server->RegisterWidget(widget, controlId, valueId, groupId, rangeId, data);
  server->SetGroupFlag(groupId, applyOnLeave);
}

void CtbWidgetContainer::InitContainer() {
  InitWidgets();
  OnWidgetsInitialized();
}

void CtbWidgetContainer::ShowContainer(bool shown) {
  if (shown) UpdateWidgets(0xffff);
  OnShow(shown);
}
