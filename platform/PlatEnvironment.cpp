/*
 * Answers questions about the process's surroundings: environment variables, folders, the
 * executable's path, memory and a clock. The folder functions build on EnvironmentValue, and
 * QueryMemoryStatus lowers the machine's figures to the control group's limit. The clock reads an
 * installed source if there is one, else the system's monotonic clock.
 */
#include "platform/PlatEnvironment.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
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

// A lone "/" is kept, since stripping it would turn the root into an empty path.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

// An unset variable and one set to nothing both give "", so callers need only test for empty.
std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string TempFolder() {
  std::string tmp = WithoutTrailingSlash(EnvironmentValue("TMPDIR"));
  return IsFolder(tmp) ? tmp : std::string("/tmp");
}

// The first variable that is set decides: the program's own folder is taken as it stands, the
// other two get a subfolder. Empty when none is set. Nothing is created or checked here.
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
  // readlink writes no terminating zero, so the length must come from its result.
  return std::string(buffer, static_cast<size_t>(n));
}

MemoryStatus QueryMemoryStatus() {
  MemoryStatus status;
  struct sysinfo info;
  if (sysinfo(&info) == 0) {
    status.totalPhysical = static_cast<uint64_t>(info.totalram) * info.mem_unit;
    // sysinfo counts in blocks of mem_unit bytes; widening first keeps the product from
    // overflowing where its fields are 32 bits.
    status.availablePhysical =
        (static_cast<uint64_t>(info.freeram) + info.bufferram) * info.mem_unit;
  }
  // Inside a container the kernel kills the process at the group's limit, long before the
  // machine's memory is used up: budgets taken from the memory must see the limit.
  const uint64_t limit = CgroupMemoryLimit();
  // A version 1 group without a limit reports a huge number, which is not below the machine's
  // total and so changes nothing.
  if (limit > 0 && (status.totalPhysical == 0 || limit < status.totalPhysical)) {
    status.totalPhysical = limit;
    status.availablePhysical = std::min(status.availablePhysical, limit);
  }
  return status;
}

namespace {
CounterSource& InstalledCounterSource() {
  static CounterSource source;
  return source;
}
}  // namespace

// Handing back the previous source lets a caller restore it later; an empty one brings the system
// clock back.
CounterSource SetPerformanceCounterSource(CounterSource source) {
  CounterSource previous = std::move(InstalledCounterSource());
  InstalledCounterSource() = std::move(source);
  return previous;
}

// The lowest limit found in any file wins, because a process is bound by its own group and by each
// group above it. 0 means that no limit was found.
uint64_t CgroupMemoryLimit(const std::string& cgroupRoot, const std::string& selfCgroup) {
  uint64_t lowest = 0;
  // One limit file: a decimal byte count; "max" (v2) or anything else sets no limit.
  auto consider = [&lowest](const std::string& file) {
    std::FILE* in = std::fopen(file.c_str(), "r");
    if (!in) return;
    char text[64] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, in);
    std::fclose(in);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text, text + length, value);
    // "1048576" and a newline gives 1048576, as parsing stops at the first non-digit. "max", an
    // empty file or a number past 64 bits leaves the lowest limit as it was.
    if (error != std::errc() || end == text) return;
    if (value > 0 && (lowest == 0 || value < lowest)) lowest = value;
  };
  // The group and every group above it, up to the root of the hierarchy.
  auto walk = [&consider](const std::string& mount, std::string group, const char* fileName) {
    while (!group.empty() && group.back() == '/') group.pop_back();
    // Group "/a/b" reads the file in mount/a/b, then in mount/a, then in the mount itself, where
    // the group has become empty and the loop ends.
    for (;;) {
      consider(mount + group + "/" + fileName);
      if (group.empty()) break;
      group.erase(group.find_last_of('/') == std::string::npos ? 0 : group.find_last_of('/'));
    }
  };
  // Lines read "id:controllers:path"; v2 has id 0 and no controllers, v1 names "memory".
  size_t at = 0;
  while (at < selfCgroup.size()) {
    size_t end = selfCgroup.find('\n', at);
    if (end == std::string::npos) end = selfCgroup.size();
    const std::string line = selfCgroup.substr(at, end - at);
    at = end + 1;
    // Without a first colon, first + 1 wraps to 0 and the second search is harmless; the next line
    // skips such a line. The path may itself hold colons, as only two are looked for.
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string group = line.substr(second + 1);
    if (group.empty() || group[0] != '/') continue;
    if (controllers.empty()) {
      walk(cgroupRoot, group, "memory.max");
      walk(cgroupRoot + "/unified", group, "memory.max");
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      walk(cgroupRoot + "/memory", group, "memory.limit_in_bytes");
    }
  }
  return lowest;
}

uint64_t CgroupMemoryLimit() {
  std::string self;
  if (std::FILE* in = std::fopen("/proc/self/cgroup", "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) self.append(buffer, n);
    std::fclose(in);
  }
  return CgroupMemoryLimit("/sys/fs/cgroup", self);
}

int64_t PerformanceCounter() {
  if (const CounterSource& source = InstalledCounterSource()) return source();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The counter counts nanoseconds: 2 s and 5 ns read 2000000005. This value stays the same under an
// installed source, which must therefore count nanoseconds too.
int64_t PerformanceFrequency() { return 1000000000LL; }

}  // namespace plat
