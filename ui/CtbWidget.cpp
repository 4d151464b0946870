#include "ui/CtbWidget.h"

#include "ui/CtxWidgetServer.h"

namespace {
// The answer of CanApplyGroup when a group was last applied on leaving, for the caller.
bool g_lastCanApply = true;
}

CtbWidget::~CtbWidget() {
  if (m_server) m_server->Unregister(this);
}

int CtbWidget::GetData(int) { return m_data; }
bool CtbWidget::MatchesData(int, int data) { return data == m_data; }
bool CtbWidget::IsDoneWith(int, int) { return true; }

bool CtbWidget::IsCompanionReady() {
  CtbWidgetCompanion* companion = GetCompanion();
  return !companion || companion->IsReadyForCommit();
}

void CtbWidget::RefreshSelf(int flags) {
  if (m_server) m_server->RefreshWidget(this, flags);
}

void CtbWidget::OnBound(CtxWidgetServer*, int) {}

void CtbWidget::Attach(CtxWidgetServer* server, int index, int valueId, int groupId, int rangeId, int data) {
  m_server = server;
  m_index = index;
  m_valueId = valueId;
  m_groupId = groupId;
  m_rangeId = rangeId;
  m_data = data;
  OnBound(server, groupId);
}

void CtbWidget::Detach() {
  m_server = nullptr;
  m_index = -1;
  m_valueId = -1;
  m_data = -1;
  OnUnbound();
}

CtbDataControl* CtbWidget::GetDataControl() const { return m_server ? m_server->GetDataControl() : nullptr; }

void CtbWidget::PrepareValueRequest() {
  if (CtbDataControl* c = GetDataControl()) c->Init(m_valueId, m_index, m_data, m_kind);
}

bool CtbWidget::PrepareRangeRequest() {
  if (m_rangeId == -1) return false;
  if (CtbDataControl* c = GetDataControl()) c->Init(m_rangeId, m_index, m_data, m_kind);
  return true;
}

void CtbWidget::ApplyRangeOnce() {
  if (!m_loadRangeOnce || m_rangePending) ApplyRange();
  m_rangePending = false;
}

void CtbWidget::Refresh(int flags) {
  const CtbDataControl* c = GetDataControl();
  if (!c) return;
  if (c->IsUnanswered()) {
    OnUnanswered();
    SetEnabledState(false);
    if (c->HasState()) SetSecondState(c->IsVisible());
    return;
  }
  if (flags & kRefreshEnabled) SetEnabledState(c->IsEnabled());
  if ((flags & kRefreshSecond) && c->HasState()) SetSecondState(c->IsVisible());
  if (flags & kRefreshValue) {
    if (m_server && m_server->HasDataServer()) ShowValue();
    m_pending = false;
  }
}

void CtbWidget::UpdateValue() {
  if (m_valueId < 0 || !m_server) return;
  CtxWidgetServer* server = m_server;
  server->PushControl();
  PrepareValueRequest();
  if (FillValue()) {
    server->CommitTop();
    if (CtbWidgetCompanion* companion = GetCompanion()) companion->OnWidgetCommitted(this);
  }
  server->PopControl();
}

void CtbWidget::CommitFrom(CtbWidget* previous) {
  if (!previous) return;
  if (previous->HasPendingValue()) previous->UpdateValue();
  previous->ApplyGroupOnLeave(this);
}

void CtbWidget::ApplyGroupOnLeave(CtbWidget* next) {
  if (m_groupId == -1 || !m_server) return;
  if (!m_server->GetGroupFlag(m_groupId)) return;
  if (next && next->m_groupId == m_groupId) return;
  if (!m_server->IsPending()) return;
  g_lastCanApply = m_server->CanApplyGroup(m_groupId);
  if (g_lastCanApply) m_server->ApplyGroup(m_groupId);
}

bool CtbWidget::LastCanApply() { return g_lastCanApply; }
