// The settings store: the input as its file, read through a query and a change. What a change
// writes must read back as it was: a second change of the same value writes the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/PlatRegistry.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

std::string Bytes(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzzinput::InputFile().Write(data, size);
  plat::RegistryStore store(path);
  store.OpenKey("Software\\Maker\\Product\\1.0\\", false);
  store.QueryValue("software\\maker\\product\\1.0", "Window");
  const plat::RegistryValue value{plat::RegistryType::kDword, {1, 2, 3, 4}};
  if (!store.SetValue("Software\\Maker\\Product\\1.0\\", "Window", value)) return 0;
  const std::string first = Bytes(path);
  if (!store.SetValue("Software\\Maker\\Product\\1.0\\", "Window", value)) std::abort();
  if (Bytes(path) != first) std::abort();
  const auto back = store.QueryValue("Software\\Maker\\Product\\1.0", "Window");
  if (!back || back->type != value.type || back->bytes != value.bytes) std::abort();
  return 0;
}
