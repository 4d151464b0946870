#include "platform/PlatEnvironment.h"

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <utility>

namespace plat {

namespace {
bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string TempFolder() {
  std::string tmp = WithoutTrailingSlash(EnvironmentValue("TMPDIR"));
  return IsFolder(tmp) ? tmp : std::string("/tmp");
}

std::string ConfigFolder() {
  std::string dir = EnvironmentValue("VELQUIN_CONFIG_DIR");
  if (!dir.empty()) return WithoutTrailingSlash(dir);
  std::string xdg = EnvironmentValue("XDG_CONFIG_HOME");
  if (!xdg.empty()) return WithoutTrailingSlash(xdg) + "/velquin";
  std::string home = EnvironmentValue("HOME");
  if (home.empty()) return std::string();
  return WithoutTrailingSlash(home) + "/.config/velquin";
}

std::string ExecutablePath() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

MemoryStatus QueryMemoryStatus() {
  MemoryStatus status;
  struct sysinfo info;
  if (sysinfo(&info) == 0) {
    status.totalPhysical = static_cast<uint64_t>(info.totalram) * info.mem_unit;
    status.availablePhysical =
        (static_cast<uint64_t>(info.freeram) + info.bufferram) * info.mem_unit;
  }
  return status;
}

namespace {
CounterSource& InstalledCounterSource() {
  static CounterSource source;
  return source;
}
}  // namespace

CounterSource SetPerformanceCounterSource(CounterSource source) {
  CounterSource previous = std::move(InstalledCounterSource());
  InstalledCounterSource() = std::move(source);
  return previous;
}

int64_t PerformanceCounter() {
  if (const CounterSource& source = InstalledCounterSource()) return source();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t PerformanceFrequency() { return 1000000000LL; }

}  // namespace plat
