#pragma once
// Where the process lives on this machine: the folders and facts that the Windows build took from
// the kernel and the shell. Every query answers the empty string when the system cannot tell.
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

// The temporary folder: $TMPDIR when it names a folder, else /tmp. No trailing separator.
std::string TempFolder();

// The folder for this user's settings: $VELQUIN_CONFIG_DIR, else $XDG_CONFIG_HOME/velquin, else
// ~/.config/velquin. The folder is not created here.
std::string ConfigFolder();

// The full path of the running program (from /proc/self/exe), or "" when unreadable.
std::string ExecutablePath();

// The value of an environment variable, or "" when unset.
std::string EnvironmentValue(const char* name);

struct MemoryStatus {
  uint64_t totalPhysical = 0;
  uint64_t availablePhysical = 0;
};
// Physical memory the process may use: the machine's, or less when its control group (a container,
// a systemd slice) sets a lower memory limit. Zeros when the system does not say.
MemoryStatus QueryMemoryStatus();

// The lowest memory limit set on the process's control group or any group above it, read from the
// cgroup v2 "memory.max" files or the v1 "memory.limit_in_bytes" files under `cgroupRoot`; the
// group path comes from `selfCgroup`, the text of /proc/self/cgroup. 0 when no limit is set.
uint64_t CgroupMemoryLimit(const std::string& cgroupRoot, const std::string& selfCgroup);
// The same for this process, from /sys/fs/cgroup and /proc/self/cgroup.
uint64_t CgroupMemoryLimit();

// A monotonic counter and its frequency (ticks per second).
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

// Lets tests drive time: while a source is installed, PerformanceCounter answers from it, in ticks
// of PerformanceFrequency. An empty source puts the monotonic clock back. Returns the source that
// was installed before, so that a scope can restore it.
using CounterSource = std::function<int64_t()>;
CounterSource SetPerformanceCounterSource(CounterSource source);

}  // namespace plat
