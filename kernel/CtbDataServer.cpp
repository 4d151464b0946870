/*
 * Looks up the part for an id and forwards the request to it; the mode stored at registration
 * decides between the value calls and the command calls. Change notices travel the other way, from
 * a part to the widget server. The tables hold plain pointers and no method here removes an entry,
 * so a registered part must live as long as requests for its ids can arrive.
 */
#include "kernel/CtbDataServer.h"

#include "kernel/CtbDataServerPart.h"
#include "kernel/CtbWidgetServer.h"

CtbDataServer::~CtbDataServer() {
  if (m_widgetServer) m_widgetServer->SetDataServer(nullptr);
}

void CtbDataServer::NotifyValueChanged(CtbDataId id, int32_t flags) {
  if (m_widgetServer) m_widgetServer->OnDataChanged(id, flags);
}

void CtbDataServer::NotifyGroupChanged(CtbDataId id, int32_t flags) {
  // Group notices go to UpdateWidgets, while value and command notices share OnDataChanged.
  if (m_widgetServer) m_widgetServer->UpdateWidgets(id, flags);
}

void CtbDataServer::NotifyCommandChanged(CtbDataId id, int32_t flags) {
  if (m_widgetServer) m_widgetServer->OnDataChanged(id, flags);
}

void CtbDataServer::RegisterValueId(CtbDataId id, CtbDataServerPart* part) {
  m_values[id] = Entry{part, kCtbDataValue};
}

void CtbDataServer::RegisterCommandId(CtbDataId id, CtbDataServerPart* part) {
  // The table is shared with values, so registering an existing value id here changes its mode as
  // well as its part.
  m_values[id] = Entry{part, kCtbDataCommand};
}

void CtbDataServer::RegisterGroupId(CtbDataId id, CtbDataServerPart* part) {
  m_groups[id] = Entry{part, kCtbDataGroup};
}

bool CtbDataServer::FindEntry(CtbDataId id, CtbDataServerPart*& part, CtbDataMode& mode) const {
  auto found = m_values.find(id);
  if (found == m_values.end()) return false;
  part = found->second.part;
  mode = found->second.mode;
  return true;
}

bool CtbDataServer::FindGroup(CtbDataId id, CtbDataServerPart*& part) const {
  auto found = m_groups.find(id);
  if (found == m_groups.end()) return false;
  part = found->second.part;
  return true;
}

void CtbDataServer::SetData(CtbDataControl& control) {
  CtbDataServerPart* part = nullptr;
  CtbDataMode mode = kCtbDataValue;
  if (!FindEntry(control.GetId(), part, mode)) return;
  if (mode == kCtbDataValue) {
    part->SetValue(control);
  } else {
    // Only the two register calls above fill this table, so a mode other than value is a command.
    part->Execute(control);
  }
}

void CtbDataServer::GetData(CtbDataControl& control, int) {
  CtbDataServerPart* part = nullptr;
  CtbDataMode mode = kCtbDataValue;
  if (!FindEntry(control.GetId(), part, mode)) {
    // Raising the flag again keeps an answer from an earlier use of the control from passing as a
    // new one.
    control.SetUnanswered(true);
    return;
  }
  if (mode == kCtbDataValue) {
    part->GetValue(control);
  } else {
    // These defaults must be set before the part is called; set afterwards, they would overwrite
    // its answer.
    control.SetEnabled(false);
    control.SetUnanswered(false);
    part->UpdateCommand(control);
  }
}

bool CtbDataServer::CanApplyGroup(CtbDataId id) {
  CtbDataServerPart* part = nullptr;
  return !FindGroup(id, part) || part->CanApplyGroup(id);
}

void CtbDataServer::ApplyGroup(CtbDataId id) {
  CtbDataServerPart* part = nullptr;
  if (FindGroup(id, part)) part->ApplyGroup(id);
}

void CtbDataServer::LoadGroup(CtbDataId id) {
  CtbDataServerPart* part = nullptr;
  if (FindGroup(id, part)) part->LoadGroup(id);
}

void CtbDataServer::AttachPart(CtbDataServerPart* part) {
  // The server has to be set first, because the part's register calls do nothing without one.
  part->SetServer(this);
  part->RegisterIds();
}

void CtbDataServer::ExecuteCommand(CtbDataId id, intptr_t callerData) {
  CtbDataControl control;
  control.Init(id, -1, callerData, -1);
  SetData(control);
}

bool CtbDataServer::IsCommandEnabled(CtbDataId id, intptr_t callerData) {
  CtbDataControl control;
  control.Init(id, -1, callerData, -1);
  GetData(control, 0);
  return control.IsEnabled();
}

CtbDataControl CtbDataServer::QueryData(CtbDataId id, intptr_t callerData) {
  CtbDataControl control;
  control.Init(id, -1, callerData, -1);
  GetData(control, 0);
  return control;
}
