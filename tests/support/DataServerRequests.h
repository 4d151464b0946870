#pragma once
// Sending one typed value to a data server, as a widget does when the user changes it. Shared by the
// fixtures of every kernel that answers data ids.
#include <cstdint>

#include "core/CtbString.h"
#include "kernel/CtbDataControl.h"
#include "kernel/CtbDataServer.h"

namespace testsupport {

template <class Fill>
void SendData(CtbDataServer& server, CtbDataId id, Fill fill) {
  CtbDataControl control;
  control.Init(id);
  fill(control);
  server.SetData(control);
}

inline void SendInt(CtbDataServer& server, CtbDataId id, int32_t value) {
  SendData(server, id, [&](CtbDataControl& c) { c.SetInt(value); });
}
inline void SendUInt(CtbDataServer& server, CtbDataId id, uint32_t value) {
  SendData(server, id, [&](CtbDataControl& c) { c.SetUInt(value); });
}
inline void SendDouble(CtbDataServer& server, CtbDataId id, double value) {
  SendData(server, id, [&](CtbDataControl& c) { c.SetDouble(value); });
}
inline void SendChar(CtbDataServer& server, CtbDataId id, bool value) {
  SendData(server, id, [&](CtbDataControl& c) { c.SetChar(value ? 1 : 0); });
}
inline void SendText(CtbDataServer& server, CtbDataId id, const char* text) {
  SendData(server, id, [&](CtbDataControl& c) { c.SetString(CtbString(text)); });
}

}  // namespace testsupport
