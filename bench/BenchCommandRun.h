#pragma once
// One run of a program of ours as a user starts it, for the benchmarks that time the programs
// themselves: its standard output and errors land in files of a folder, and the wall time and peak
// memory are the finished child's alone. Each run has a home of its own, made empty in that folder
// (HOME, the XDG folders under it and VELQUIN_CONFIG_DIR point there, as on a machine that never ran
// the program), so that no run reads or changes the user's settings or finds what another saved.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace bench {

// One finished run of the command.
struct CommandRun {
  int status = -1;  // the exit status, 128 + the signal for a killed child, -1 when none ran
  double seconds = 0;
  double cpuSeconds = 0;  // the child's user and system time, on every core it ran on
  double peakBytes = 0;
  std::string out, err;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The child is forked rather than spawned: a spawned child shares this process's memory until it
// runs the command, and the kernel counts the peak of that memory (this process's own, making the
// photos) as the child's. The freed memory of the photos' making is given back first, so the fork
// starts small.
inline CommandRun RunCommand(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
  CommandRun run;
  const std::string outPath = (folder / "stdout").string(), errPath = (folder / "stderr").string();
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // A fresh home: whatever an earlier run left there is removed first. The settings folder itself
  // is left for the program to make.
  const std::filesystem::path home = folder / "home";
  std::error_code error;
  std::filesystem::remove_all(home, error);
  if (!std::filesystem::create_directories(home, error)) {
    run.err = "cannot make the home folder " + home.string();
    return run;
  }
  const std::vector<std::pair<std::string, std::string>> own = {
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_DATA_HOME", (home / ".local/share").string()},
      {"XDG_STATE_HOME", (home / ".local/state").string()},
      {"XDG_CACHE_HOME", (home / ".cache").string()},
      {"VELQUIN_CONFIG_DIR", (home / ".config/velquin").string()}};
  std::vector<std::string> variables;
  for (const auto& [name, value] : own) variables.push_back(name + "=" + value);
  for (char** e = environ; *e; ++e) {
    const std::string variable(*e);
    bool replaced = false;
    for (const auto& entry : own) replaced = replaced || variable.rfind(entry.first + "=", 0) == 0;
    if (!replaced) variables.push_back(variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  malloc_trim(0);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (child < 0) {
    run.err = "cannot start " + arguments[0];
    return run;
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) == child) {
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakBytes = double(usage.ru_maxrss) * 1024;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  }
  run.out = ReadWholeFile(outPath);
  run.err = ReadWholeFile(errPath);
  return run;
}

// Why a run failed, for a benchmark's skip: its status and the last line of its errors.
inline std::string FailureOf(const CommandRun& run) {
  const std::string& err = run.err;
  return "status " + std::to_string(run.status) + ": " + err.substr(err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0) + 1);
}

}  // namespace bench
