#pragma once
// The bytes the calling thread has read from files so far, as the system counts them (the "rchar"
// of /proc/thread-self/io); -1 where the system does not say. What a call made on this thread read
// is the difference of two counts around it.
#include <cstdint>
#include <fstream>
#include <string>

namespace testsupport {

inline int64_t BytesReadByThisThread() {
  std::ifstream io("/proc/thread-self/io");
  for (std::string key; io >> key;) {
    int64_t value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return -1;
}

}  // namespace testsupport
