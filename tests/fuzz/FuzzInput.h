#pragma once
// Shared by the fuzzing harnesses: the readers under test take paths or open files, so each input
// is written to a private file of this process (made with mkstemp, rewritten for every input and
// removed at exit). Harnesses also lower the loaders' pixel budget so that an input claiming a
// large but allowed image cannot exhaust the fuzzer's memory limit on its own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzinput {

inline constexpr int64_t kFuzzPixelBudget = int64_t{1} << 22;

class PrivateFile {
 public:
  explicit PrivateFile(const char* suffix = "") {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/velquin-fuzz-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    path_ = pattern;
    extra_ = pattern + suffix;
  }
  ~PrivateFile() {
    unlink(path_.c_str());
    if (extra_ != path_) unlink(extra_.c_str());
  }
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;

  // Replaces the file's bytes with the input and returns its path.
  const std::string& Write(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();
    return path_;
  }
  const std::string& Path() const { return path_; }
  // A second name beside the file, for what a reader writes.
  const std::string& Companion() const { return extra_; }

 private:
  std::string path_;
  std::string extra_;
};

// The whole content of a file (empty when it cannot be read), for comparing what a save wrote.
inline std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
  }
  return bytes;
}

// The one private file of the harness, alive for the whole run.
inline PrivateFile& InputFile() {
  static PrivateFile file(".out");
  return file;
}

}  // namespace fuzzinput
