#pragma once
// The process's resident memory as the kernel counts it, for the benchmarks' memory counters.
#include <cstdio>
#include <fstream>
#include <string>

namespace benchmemory {

// A field of /proc/self/status in bytes (its kB figure), or -1.
inline double StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stod(line.substr(field.size() + 1)) * 1024;
  return -1;
}

// Starts a new peak of resident memory (the kernel's high-water mark is set back to the current size).
inline void ResetPeakMemory() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

}  // namespace benchmemory
