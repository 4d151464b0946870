#include "tests/support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/PlatEnvironment.h"

namespace testsupport {

TempFolder::TempFolder() {
  std::string pattern = plat::TempFolder() + "/velquin-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  std::string path = File(name);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

namespace {

// Programs the tests run (our tools, built with the sanitizers) end with a status of their own when
// a sanitizer reports: 98 for AddressSanitizer, 99 for the undefined-behaviour checks. Their default
// is 1, which the tools use for their own failures ("cannot load"), so a report would pass for an
// expected failure. Later options in the variables win, so these come last. (ThreadSanitizer's
// default, 66, is a status of its own already.)
void GiveSanitizerReportsTheirOwnStatus() {
  static const bool done = [] {
    auto append = [](const char* name, const std::string& options) {
      const char* old = std::getenv(name);
      const std::string value = old && *old ? std::string(old) + ":" + options : options;
      setenv(name, value.c_str(), 1);
    };
    append("ASAN_OPTIONS", "exitcode=98");
    append("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:exitcode=99");
    return true;
  }();
  (void)done;
}

}  // namespace

std::string XvfbRun() {
  return "'" VELQUIN_SOURCE_DIR "/tests/support/on-virtual-display' ";
}

std::string RunCommand(const std::string& command, int* status) {
  GiveSanitizerReportsTheirOwnStatus();
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status) *status = -1;
    return output;
  }
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return output;
}

bool HaveProgram(const std::string& name) {
  int status = 0;
  RunCommand("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

InFolder::InFolder(const std::string& folder) {
  char buffer[4096];
  if (getcwd(buffer, sizeof(buffer)) != nullptr) previous_ = buffer;
  EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
}

InFolder::~InFolder() {
  if (!previous_.empty()) {
    EXPECT_EQ(chdir(previous_.c_str()), 0);
  }
}

}  // namespace testsupport
