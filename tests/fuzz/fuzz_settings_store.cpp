// The settings store: the input as its file, read through a query and a change. What a change
// writes must read back as it was: a second change of the same value writes the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/PlatRegistry.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzzinput::InputFile().Write(data, size);
  plat::RegistryStore store(path);
  store.OpenKey("Software\\Maker\\Product\\1.0\\", false);
  store.QueryValue("software\\maker\\product\\1.0", "Window");
  const plat::RegistryValue value{plat::RegistryType::kDword, {1, 2, 3, 4}};
  if (!store.SetValue("Software\\Maker\\Product\\1.0\\", "Window", value)) return 0;
  const std::string first = fuzzinput::FileBytes(path);
  if (!store.SetValue("Software\\Maker\\Product\\1.0\\", "Window", value)) std::abort();
  if (fuzzinput::FileBytes(path) != first) std::abort();
  const auto back = store.QueryValue("Software\\Maker\\Product\\1.0", "Window");
  if (!back || back->type != value.type || back->bytes != value.bytes) std::abort();
  return 0;
}
