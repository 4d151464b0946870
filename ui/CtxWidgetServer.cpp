#include "ui/CtxWidgetServer.h"

#include <algorithm>

#include "kernel/CtbDataServer.h"
#include "ui/CtbWidget.h"

namespace {

CtxWidgetServer* g_app = nullptr;

void AddOnce(std::vector<CtbWidget*>& list, CtbWidget* widget) {
  if (std::find(list.begin(), list.end(), widget) == list.end()) list.push_back(widget);
}

bool RemoveFrom(std::vector<CtbWidget*>& list, CtbWidget* widget) {
  auto found = std::find(list.begin(), list.end(), widget);
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

}  // namespace

CtxWidgetServer::CtxWidgetServer() = default;

CtxWidgetServer::~CtxWidgetServer() {
  if (CtbDataServer* server = GetDataServer(); server && server->GetWidgetServer() == this) {
    server->SetWidgetServer(nullptr);
  }
  SetDataServer(nullptr);
  for (auto& [id, widgets] : m_values) {
    for (CtbWidget* w : widgets) {
      if (w->GetServer() == this) w->Detach();
    }
  }
  for (auto& [id, group] : m_groups) {
    for (CtbWidget* w : group.widgets) {
      if (w->GetServer() == this) w->Detach();
    }
  }
  if (g_app == this) g_app = nullptr;
}

CtxWidgetServer* CtxWidgetServer::GetApp() { return g_app; }
void CtxWidgetServer::SetApp(CtxWidgetServer* server) { g_app = server; }

void CtxWidgetServer::RegisterWidget(CtbWidget* widget, int index, int valueId, int groupId, int rangeId,
                                     int data) {
  if (!widget) return;
  if (CtxWidgetServer* previous = widget->GetServer()) previous->Unregister(widget);
  AddOnce(m_values[valueId], widget);
  if (groupId != -1) AddOnce(m_groups[groupId].widgets, widget);
  if (rangeId != -1) AddOnce(m_values[rangeId], widget);
  widget->Attach(this, index, valueId, groupId, rangeId, data);
}

void CtxWidgetServer::AddBinding(CtbWidget* widget, int id) { AddOnce(m_values[id], widget); }

void CtxWidgetServer::RemoveBinding(CtbWidget* widget, int id) {
  auto found = m_values.find(id);
  if (found != m_values.end()) RemoveFrom(found->second, widget);
}

void CtxWidgetServer::RefreshBoundWidgets(const CtbDataControl& control) {
  const std::vector<CtbWidget*> widgets = GetBoundWidgets(control.GetId());
  for (CtbWidget* w : widgets) {
    const int data = w->GetDataWord();
    if (data == control.GetData() || data < 0 || w->AlwaysRefresh()) w->Refresh(CtbWidget::kRefreshAll);
  }
}

void CtxWidgetServer::Unregister(CtbWidget* widget) {
  if (!widget) return;
  const int valueId = widget->GetValueId(), rangeId = widget->GetRangeId(), groupId = widget->GetGroupId();
  bool found = false;
  if (auto v = m_values.find(valueId); v != m_values.end()) found |= RemoveFrom(v->second, widget);
  if (rangeId != -1) {
    if (auto r = m_values.find(rangeId); r != m_values.end()) found |= RemoveFrom(r->second, widget);
  }
  if (groupId != -1) {
    if (auto g = m_groups.find(groupId); g != m_groups.end()) found |= RemoveFrom(g->second.widgets, widget);
  }
  // Also bindings added under further ids, so that no map keeps a pointer to the widget.
  for (auto& [id, widgets] : m_values) found |= RemoveFrom(widgets, widget);
  if (found || widget->GetServer() == this) widget->Detach();
}

void CtxWidgetServer::Unbind(CtbWidget* widget) {
  if (!widget) return;
  if (CtxWidgetServer* own = widget->GetServer()) own->Unregister(widget);
  widget->Attach(this, -1, -1, -1, -1, -1);
}

void CtxWidgetServer::Request(CtbDataControl& control) {
  if (CtbDataServer* server = GetDataServer()) server->GetData(control);
  else control.SetUnanswered(true);
}

void CtxWidgetServer::OnDataChanged(CtbDataId id, int32_t flags) {
  if (flags & CtbWidget::kRefreshRange) RefreshRanges(id);
  if (flags & ~CtbWidget::kRefreshRange) RefreshStates(id, flags);
}

void CtxWidgetServer::RefreshRanges(int id) {
  std::vector<CtbWidget*> snapshot = GetBoundWidgets(id);
  std::erase_if(snapshot, [](CtbWidget* w) { return w->GetRangeId() == -1; });
  while (!snapshot.empty()) {
    PushControl();
    CtbDataControl& control = *GetDataControl();
    CtbWidget* first = snapshot.front();
    first->PrepareRangeRequest();
    Request(control);
    const int rangeId = control.GetId();
    const intptr_t data = control.GetData();
    std::vector<CtbWidget*> served;
    for (CtbWidget* w : snapshot) {
      if (w->GetRangeId() == rangeId && w->GetDataWord() == data) served.push_back(w);
    }
    // The first widget asked for its own range, so it is always served.
    if (std::find(served.begin(), served.end(), first) == served.end()) served.insert(served.begin(), first);
    for (CtbWidget* w : served) {
      w->ApplyRangeOnce();
      RefreshWidget(w, CtbWidget::kRefreshValue);
      std::erase(snapshot, w);
    }
    PopControl();
  }
}

void CtxWidgetServer::RefreshStates(int id, int flags) {
  std::vector<CtbWidget*> snapshot = GetBoundWidgets(id);
  std::erase_if(snapshot, [id](CtbWidget* w) { return w->GetRangeId() == id; });
  // A widget that is never done with the id would be asked forever: after a run of passes that
  // make the same request without finishing any widget, the widget that starts them is dropped.
  constexpr int kMaxRepeatedPasses = 16;
  int repeated = 0;
  intptr_t lastData = 0;
  CtbWidget* lastFirst = nullptr;
  while (!snapshot.empty()) {
    CtbWidget* first = snapshot.front();
    const int data = first->GetData(id);
    if (repeated >= kMaxRepeatedPasses && first == lastFirst && data == lastData) {
      std::erase(snapshot, first);
      repeated = 0;
      continue;
    }
    PushControl();
    CtbDataControl& control = *GetDataControl();
    control.Init(id, -1, data, first->GetKind());
    Request(control);
    const std::vector<CtbWidget*> pass = snapshot;
    size_t dropped = 0;
    for (CtbWidget* w : pass) {
      if (!w->MatchesData(id, static_cast<int>(control.GetData())) && !w->AlwaysRefresh()) continue;
      w->Refresh(flags);
      if (w->IsDoneWith(id, static_cast<int>(control.GetData()))) {
        std::erase(snapshot, w);
        ++dropped;
      }
    }
    const bool same = dropped == 0 && first == lastFirst && data == lastData;
    repeated = dropped == 0 ? (same ? repeated + 1 : 1) : 0;
    lastFirst = first;
    lastData = data;
    PopControl();
  }
}

void CtxWidgetServer::RefreshWidget(CtbWidget* widget, int flags) {
  if (!widget || widget->GetValueId() < 0) return;
  PushControl();
  CtbDataControl& control = *GetDataControl();
  if ((flags & CtbWidget::kRefreshRange) && widget->PrepareRangeRequest()) {
    Request(control);
    if (HasDataServer()) widget->ApplyRangeOnce();
  }
  widget->PrepareValueRequest();
  control.SetRequest(flags);
  Request(control);
  widget->Refresh(flags);
  PopControl();
}

void CtxWidgetServer::UpdateWidgets(CtbDataId groupId, int32_t flags) {
  m_pending = false;
  if (CtbDataServer* server = GetDataServer(); server && !IsLoadHeld(groupId)) server->LoadGroup(groupId);
  for (CtbWidget* w : GetGroupWidgets(groupId)) RefreshWidget(w, flags);
}

int CtxWidgetServer::PushControl() {
  m_controls.push_back(std::make_unique<CtbDataControl>());
  return static_cast<int>(m_controls.size());
}

int CtxWidgetServer::PopControl() {
  if (!m_controls.empty()) m_controls.pop_back();
  return static_cast<int>(m_controls.size());
}

CtbDataControl* CtxWidgetServer::GetDataControl() { return m_controls.empty() ? nullptr : m_controls.back().get(); }

void CtxWidgetServer::CommitTop() {
  m_pending = true;
  CtbDataServer* server = GetDataServer();
  CtbDataControl* control = GetDataControl();
  if (server && control) server->SetData(*control);
}

bool CtxWidgetServer::CanApplyGroup(int groupId) {
  CtbDataServer* server = GetDataServer();
  return !server || server->CanApplyGroup(groupId);
}

bool CtxWidgetServer::ApplyGroup(int groupId) {
  m_pending = false;
  CtbDataServer* server = GetDataServer();
  if (!server) return false;
  if (IsApplyHeld(groupId)) return true;
  server->ApplyGroup(groupId);
  return true;
}

void CtxWidgetServer::SetGroupFlag(int groupId, bool applyOnLeave) {
  auto found = m_groups.find(groupId);
  if (found != m_groups.end()) found->second.applyOnLeave = applyOnLeave;
}

bool CtxWidgetServer::GetGroupFlag(int groupId) const {
  auto found = m_groups.find(groupId);
  return found != m_groups.end() && !found->second.widgets.empty() && found->second.applyOnLeave;
}

void CtxWidgetServer::ReleaseLoad(int id) {
  if (auto h = m_holds.find(id); h != m_holds.end()) --h->second.load;
}

bool CtxWidgetServer::IsLoadHeld(int id) const {
  auto h = m_holds.find(id);
  return h != m_holds.end() && h->second.load > 0;
}

void CtxWidgetServer::ReleaseApply(int id) {
  if (auto h = m_holds.find(id); h != m_holds.end()) --h->second.apply;
}

bool CtxWidgetServer::IsApplyHeld(int id) const {
  auto h = m_holds.find(id);
  return h != m_holds.end() && h->second.apply > 0;
}

void CtxWidgetServer::ExecuteCommand(int id, int data) {
  if (CtbDataServer* server = GetDataServer()) server->ExecuteCommand(id, data);
}

bool CtxWidgetServer::IsCommandEnabled(int id, int data) {
  CtbDataServer* server = GetDataServer();
  return server && server->IsCommandEnabled(id, data);
}

CtbDataControl CtxWidgetServer::QueryData(int id, int data) {
  if (CtbDataServer* server = GetDataServer()) return server->QueryData(id, data);
  CtbDataControl control;
  control.Init(id, -1, data);
  control.SetUnanswered(true);
  return control;
}

std::vector<CtbWidget*> CtxWidgetServer::GetBoundWidgets(int id) const {
  auto found = m_values.find(id);
  return found == m_values.end() ? std::vector<CtbWidget*>() : found->second;
}

std::vector<CtbWidget*> CtxWidgetServer::GetGroupWidgets(int groupId) const {
  auto found = m_groups.find(groupId);
  return found == m_groups.end() ? std::vector<CtbWidget*>() : found->second.widgets;
}
