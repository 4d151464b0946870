#include "kernel/CtbWidgetServer.h"

#include "kernel/CtbDataServer.h"

CtbWidgetServer::~CtbWidgetServer() {
  if (m_dataServer && m_dataServer->GetWidgetServer() == this) {
    m_dataServer->SetWidgetServer(nullptr);
  }
}

void CtbWidgetServer::SetDataServer(CtbDataServer* server) {
  m_dataServer = server;
  if (server) server->SetWidgetServer(this);
}
