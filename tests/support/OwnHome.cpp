#include "tests/support/OwnHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// A home folder and a temporary folder, both made under the temporary folder and named in the
// environment for the life of the object; the variables are then put back as they were and the
// folders are removed with their contents.
class HomeFolder {
 public:
  HomeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velquin-home-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a home folder for the tests");
    path_ = pattern;
    // A temporary folder of its own beside it: tests run side by side, and one that counts its
    // own temporary files must not see another's. The home itself starts empty.
    std::string temp = std::string(tmp && *tmp ? tmp : "/tmp") + "/velquin-tmp-XXXXXX";
    if (mkdtemp(temp.data()) == nullptr) {
      std::filesystem::remove(path_);
      throw std::runtime_error("cannot make a temporary folder for the tests");
    }
    temp_ = temp;
    Set("HOME", path_);
    Set("XDG_CONFIG_HOME", path_ + "/.config");
    Set("XDG_DATA_HOME", path_ + "/.local/share");
    Set("XDG_STATE_HOME", path_ + "/.local/state");
    Set("XDG_CACHE_HOME", path_ + "/.cache");
    Set("VELQUIN_CONFIG_DIR", path_ + "/.config/velquin");
    Set("TMPDIR", temp_);
  }
  ~HomeFolder() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had) setenv(it->name, it->value.c_str(), 1);
      else unsetenv(it->name);
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::remove_all(temp_, ignored);
  }
  HomeFolder(const HomeFolder&) = delete;
  HomeFolder& operator=(const HomeFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old != nullptr, old ? old : ""});
    setenv(name, value.c_str(), 1);
  }

  std::string path_;
  std::string temp_;
  std::vector<Saved> saved_;
};

// The program's home, made before main (while the program has one thread) and removed at its end.
HomeFolder& ProgramHome() {
  static HomeFolder home;
  return home;
}

std::unique_ptr<HomeFolder>& TestHome() {
  static std::unique_ptr<HomeFolder> home;
  return home;
}

// A fresh home when a test starts, before its fixture is made; the program's back when it ends,
// after its fixture is gone.
class HomePerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { TestHome() = std::make_unique<HomeFolder>(); }
  void OnTestEnd(const ::testing::TestInfo&) override { TestHome().reset(); }
};

[[maybe_unused]] const bool installed = [] {
  ProgramHome();
  ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest);
  return true;
}();

}  // namespace

std::string OwnHome() { return TestHome() ? TestHome()->Path() : ProgramHome().Path(); }

std::string RealHome() {
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace testsupport
