#pragma once
// The widget side of the data server: whoever binds interface elements to data ids (the
// application object) derives from this and refreshes its widgets when a part reports a change.
// The data server calls it back; it never owns it.
#include <cstdint>

#include "kernel/CtbDataControl.h"

class CtbDataServer;

class CtbWidgetServer {
 public:
  CtbWidgetServer() = default;
  CtbWidgetServer(const CtbWidgetServer&) = delete;
  CtbWidgetServer& operator=(const CtbWidgetServer&) = delete;
  // Unbinds itself from its data server, so that the server never calls a destroyed widget server.
  virtual ~CtbWidgetServer();

  // Stores the server (null unbinds) and, when it is not null, binds itself to it.
  void SetDataServer(CtbDataServer* server);
  CtbDataServer* GetDataServer() const { return m_dataServer; }

  // A value or command changed. Bit 0x02 of `flags` asks the bound widgets to re-read their value;
  // any other bit asks them to re-read their state, with the flags as the query's request word.
  virtual void OnDataChanged(CtbDataId id, int32_t flags) = 0;
  // A settings group changed: the group is reloaded (unless an edit of it is pending) and its
  // widgets refreshed.
  virtual void UpdateWidgets(CtbDataId id, int32_t flags) = 0;

 private:
  CtbDataServer* m_dataServer = nullptr;
};
