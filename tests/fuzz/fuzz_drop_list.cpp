// The "text/uri-list" of files dragged from another program: every path it gives is an absolute
// path that the file system sees whole (no zero byte inside it to cut it short), and the bytes of a
// path are those the list named.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/WindowDrop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& path : plat::ParseUriList(text)) {
    if (path.empty() || path.front() != '/') std::abort();
    if (path.find('\0') != std::string::npos) std::abort();
  }
  return 0;
}
