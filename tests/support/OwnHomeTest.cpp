// Every test, and every program it starts, has a home and a settings folder of its own, fresh and
// away from the user's own files.
#include "tests/support/OwnHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/PlatEnvironment.h"
#include "tests/support/ConfigFolder.h"
#include "tests/support/ProgramOutput.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool Within(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.compare(0, folder.size() + 1, folder + "/") == 0;
}

// The variables a program started by the test sees, as "NAME value" lines.
std::string SeenByAProgram() {
  return testsupport::RunCommand(
      "for v in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME VELQUIN_CONFIG_DIR; do "
      "eval echo \"$v \\$$v\"; done; echo \"tilde $(echo ~)\"");
}

TEST(OwnHome, TheTestAndTheProgramsItStartsLiveInAHomeAwayFromTheUsers) {
  const std::string home = testsupport::OwnHome();
  ASSERT_FALSE(home.empty());
  EXPECT_EQ(Variable("HOME"), home);
  EXPECT_NE(home, testsupport::RealHome());
  EXPECT_FALSE(Within(home, testsupport::RealHome())) << home;
  EXPECT_EQ(plat::ConfigFolder(), home + "/.config/velquin");
  const std::string seen = SeenByAProgram();
  EXPECT_EQ(testsupport::ValueOf(seen, "HOME"), home) << seen;
  EXPECT_EQ(testsupport::ValueOf(seen, "tilde"), home) << seen;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "VELQUIN_CONFIG_DIR"}) {
    const std::optional<std::string> value = testsupport::ValueOf(seen, name);
    ASSERT_TRUE(value.has_value()) << name << "\n" << seen;
    EXPECT_TRUE(Within(*value, home)) << name << " " << *value;
  }
}

// Each of the two leaves a file in its settings folder and one in its temporary folder; whichever
// runs second, in this program or another, must start without them (tests run side by side, and one
// that counts its temporary files must see only its own).
class FreshHome : public ::testing::TestWithParam<int> {};

TEST_P(FreshHome, EveryTestStartsWithoutASettingsFolder) {
  const std::string home = testsupport::OwnHome();
  EXPECT_TRUE(std::filesystem::is_empty(home)) << home;
  EXPECT_FALSE(std::filesystem::exists(plat::ConfigFolder()));
  const std::string temp = plat::TempFolder();
  EXPECT_NE(temp, "/tmp");
  EXPECT_FALSE(Within(temp, home)) << temp;
  EXPECT_TRUE(std::filesystem::is_empty(temp)) << temp;
  int status = -1;
  testsupport::RunCommand("mkdir -p \"$VELQUIN_CONFIG_DIR\" && echo left > \"$VELQUIN_CONFIG_DIR/application.profile\" && "
                          "echo left > \"$TMPDIR/velquin-left\"",
                          &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::filesystem::exists(plat::ConfigFolder() + "/application.profile"));
  EXPECT_TRUE(std::filesystem::exists(temp + "/velquin-left"));
}

INSTANTIATE_TEST_SUITE_P(TwoTests, FreshHome, ::testing::Values(1, 2));

// A test that points the settings folder elsewhere has its programs use it, and gets the test's own
// folder back afterwards.
TEST(OwnHome, AFolderTheTestChoosesWinsForItsPrograms) {
  const std::string own = Variable("VELQUIN_CONFIG_DIR");
  {
    testsupport::ConfigFolder chosen;
    EXPECT_EQ(testsupport::ValueOf(SeenByAProgram(), "VELQUIN_CONFIG_DIR"), chosen.Path());
  }
  EXPECT_EQ(Variable("VELQUIN_CONFIG_DIR"), own);
}

}  // namespace
