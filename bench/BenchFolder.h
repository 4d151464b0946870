#pragma once
// A benchmark's own temporary folder, made under the system's temporary folder and removed with
// everything in it when the run ends.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  std::filesystem::path path;  // empty when no folder could be made
};

}  // namespace bench
