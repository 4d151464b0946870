// The message file: the input loaded as the message table, then read again without overwriting.
#include <cstdint>

#include "core/CtbMessageServer.h"
#include "core/CtbString.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CtbString path(fuzzinput::InputFile().Write(data, size).c_str());
  CtbMessageServer& server = CtbMessageServer::GetInstance();
  server.LoadFile(path);
  server.ReadFile(path, false);
  CtbString text;
  server.FindMessage(1, text);
  server.Clear();
  return 0;
}
