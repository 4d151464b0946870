/*
 * Collects the file in pieces of up to 8 KiB, checking the total after each one, and drops
 * everything read once the bound is passed or reading fails.
 */
#include "platform/PlatBoundedRead.h"

#include <cstdio>
#include <memory>

namespace plat {

BoundedRead ReadFileUpTo(const std::string& path, size_t maxBytes) {
  BoundedRead read;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return read;
  char buffer[8192];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    read.text.append(buffer, got);
    if (read.text.size() > maxBytes) {
      read.text.clear();
      read.status = BoundedReadStatus::kTooLarge;
      return read;
    }
  }
  // fread gives 0 at the end of the file and on an error alike; only ferror tells them apart.
  if (std::ferror(file.get())) {
    read.text.clear();
    read.status = BoundedReadStatus::kReadError;
    return read;
  }
  read.status = BoundedReadStatus::kRead;
  return read;
}

}  // namespace plat
