#pragma once
// The data server: every setting, read-out and command that an interface can show is reached by a
// data id, and the server routes each request by its id to the part that registered it. Value and
// command ids share one table (an id is one or the other); settings groups have a table of their
// own. The last registration of an id wins. Parts and the widget server are not owned.
#include <cstdint>
#include <map>

#include "kernel/CtbDataControl.h"

class CtbDataServerPart;
class CtbWidgetServer;

class CtbDataServer {
 public:
  CtbDataServer() = default;
  CtbDataServer(const CtbDataServer&) = delete;
  CtbDataServer& operator=(const CtbDataServer&) = delete;
  // Unbinds a bound widget server; parts are left alone.
  virtual ~CtbDataServer();

  // Change notices from the parts, handed on to the widget server (dropped when none is bound).
  // `flags` is the mask of aspects to refresh; the kernels pass 31.
  virtual void NotifyValueChanged(CtbDataId id, int32_t flags);
  virtual void NotifyGroupChanged(CtbDataId id, int32_t flags);
  virtual void NotifyCommandChanged(CtbDataId id, int32_t flags);
  virtual void RegisterValueId(CtbDataId id, CtbDataServerPart* part);
  virtual void RegisterCommandId(CtbDataId id, CtbDataServerPart* part);
  // Sets a value or executes a command; an unregistered id leaves the control untouched.
  virtual void SetData(CtbDataControl& control);
  // Asks for a value or a command's state. An unregistered id only marks the control unanswered;
  // a command starts out disabled and answered, so a part that says nothing leaves it disabled.
  // `reserved` is not used.
  virtual void GetData(CtbDataControl& control, int reserved = 0);
  virtual void RegisterGroupId(CtbDataId id, CtbDataServerPart* part);
  // True for an unregistered group.
  virtual bool CanApplyGroup(CtbDataId id);
  virtual void ApplyGroup(CtbDataId id);
  virtual void LoadGroup(CtbDataId id);

  void SetWidgetServer(CtbWidgetServer* widgetServer) { m_widgetServer = widgetServer; }
  CtbWidgetServer* GetWidgetServer() const { return m_widgetServer; }

  // Makes this the part's server and lets the part register its ids.
  void AttachPart(CtbDataServerPart* part);

  // Shortcuts that build the control themselves (index -1, extra -1).
  void ExecuteCommand(CtbDataId id, intptr_t callerData = -1);
  // True for an unregistered id, whose control keeps its enabled reset value.
  bool IsCommandEnabled(CtbDataId id, intptr_t callerData = -1);
  CtbDataControl QueryData(CtbDataId id, intptr_t callerData = -1);

  // The part and mode an id is routed to; false when the id is not registered in that table.
  bool FindEntry(CtbDataId id, CtbDataServerPart*& part, CtbDataMode& mode) const;
  bool FindGroup(CtbDataId id, CtbDataServerPart*& part) const;

 private:
  struct Entry {
    CtbDataServerPart* part;
    CtbDataMode mode;
  };

  CtbWidgetServer* m_widgetServer = nullptr;
  std::map<CtbDataId, Entry> m_values;  // values (mode 0) and commands (mode 1)
  std::map<CtbDataId, Entry> m_groups;  // settings groups (mode 2)
};
