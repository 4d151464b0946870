#pragma once
// A component that owns data ids: it registers them with its data server and answers the set, get,
// execute, command-state and settings-group requests that the server routes to it. The defaults
// answer nothing, so a part overrides only what its ids need.
#include <cstdint>

#include "kernel/CtbDataControl.h"

class CtbDataServer;
class CtbWidgetServer;

class CtbDataServerPart {
 public:
  CtbDataServerPart() = default;
  CtbDataServerPart(const CtbDataServerPart&) = delete;
  CtbDataServerPart& operator=(const CtbDataServerPart&) = delete;
  virtual ~CtbDataServerPart() = default;

  // Registers the part's ids with its server; called when the part is attached.
  virtual void RegisterIds() = 0;
  // Change notices, forwarded to the server; without a server they are dropped.
  virtual void NotifyCommandChanged(CtbDataId id, int32_t flags);
  virtual void NotifyValueChanged(CtbDataId id, int32_t flags);
  virtual void NotifyGroupChanged(CtbDataId id, int32_t flags);
  virtual void SetValue(CtbDataControl& control);
  virtual void GetValue(CtbDataControl& control);
  virtual void Execute(CtbDataControl& control);
  virtual void UpdateCommand(CtbDataControl& control);
  virtual void ApplyGroup(CtbDataId groupId);
  virtual void LoadGroup(CtbDataId groupId);
  virtual bool CanApplyGroup(CtbDataId groupId);

  void SetServer(CtbDataServer* server) { m_server = server; }
  bool HasServer() const { return m_server != nullptr; }
  CtbDataServer* GetServer() const { return m_server; }
  // The widget server bound to this part's server; null when either is missing.
  CtbWidgetServer* GetWidgetServer() const;

  // Registers one id with the server, this part as its owner.
  void RegisterValueId(CtbDataId id);
  void RegisterCommandId(CtbDataId id);
  void RegisterGroupId(CtbDataId id);

 private:
  CtbDataServer* m_server = nullptr;
};
