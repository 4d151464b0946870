#pragma once
// A small text file read whole, when it is no larger than a bound: settings stores, profiles and
// INI files are outside input, and one that has grown past any size written here is refused whole
// rather than read in part.
#include <cstddef>
#include <string>

namespace plat {

enum class BoundedReadStatus { kRead, kCannotOpen, kTooLarge, kReadError };

struct BoundedRead {
  BoundedReadStatus status = BoundedReadStatus::kCannotOpen;
  std::string text;  // the file's bytes, when read
};

// Reads `path` whole when it holds at most `maxBytes`. On kCannotOpen, errno tells why. The size is
// checked as the bytes arrive, so a file that grows while it is read is refused too.
BoundedRead ReadFileUpTo(const std::string& path, size_t maxBytes);

}  // namespace plat
