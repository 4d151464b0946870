/*
 * Passes a part's notices and id registrations to its server, and supplies request handlers that
 * do nothing.
 */
#include "kernel/CtbDataServerPart.h"

#include "kernel/CtbDataServer.h"

void CtbDataServerPart::NotifyCommandChanged(CtbDataId id, int32_t flags) {
  if (m_server) m_server->NotifyCommandChanged(id, flags);
}

void CtbDataServerPart::NotifyValueChanged(CtbDataId id, int32_t flags) {
  if (m_server) m_server->NotifyValueChanged(id, flags);
}

void CtbDataServerPart::NotifyGroupChanged(CtbDataId id, int32_t flags) {
  if (m_server) m_server->NotifyGroupChanged(id, flags);
}

void CtbDataServerPart::SetValue(CtbDataControl&) {}
// A freshly initialised control stays unanswered here, since no value setter runs.
void CtbDataServerPart::GetValue(CtbDataControl&) {}
void CtbDataServerPart::Execute(CtbDataControl&) {}
// The command then stays disabled, as CtbDataServer::GetData left it.
void CtbDataServerPart::UpdateCommand(CtbDataControl&) {}
void CtbDataServerPart::ApplyGroup(CtbDataId) {}
void CtbDataServerPart::LoadGroup(CtbDataId) {}
bool CtbDataServerPart::CanApplyGroup(CtbDataId) { return true; }

CtbWidgetServer* CtbDataServerPart::GetWidgetServer() const {
  return m_server ? m_server->GetWidgetServer() : nullptr;
}

void CtbDataServerPart::RegisterValueId(CtbDataId id) {
  // Without a server the id is dropped, not kept for later, so ids are registered from
  // RegisterIds, which AttachPart calls once the server is set.
  if (m_server) m_server->RegisterValueId(id, this);
}

void CtbDataServerPart::RegisterCommandId(CtbDataId id) {
  if (m_server) m_server->RegisterCommandId(id, this);
}

void CtbDataServerPart::RegisterGroupId(CtbDataId id) {
  if (m_server) m_server->RegisterGroupId(id, this);
}
