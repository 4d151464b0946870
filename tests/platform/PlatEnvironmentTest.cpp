#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/PlatEnvironment.h"
#include "tests/support/TempFolder.h"

TEST(PlatEnvironment, TempFolderFollowsTmpdirOnlyWhenItIsAFolder) {
  testsupport::TempFolder folder;
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", (folder.Path() + "/").c_str(), 1);
  EXPECT_EQ(plat::TempFolder(), folder.Path());
  setenv("TMPDIR", (folder.Path() + "/missing").c_str(), 1);
  EXPECT_EQ(plat::TempFolder(), "/tmp");
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
}

TEST(PlatEnvironment, ConfigFolderOverrideWins) {
  setenv("VELQUIN_CONFIG_DIR", "/some/where/", 1);
  EXPECT_EQ(plat::ConfigFolder(), "/some/where");
  unsetenv("VELQUIN_CONFIG_DIR");
  EXPECT_NE(plat::ConfigFolder(), "");
}

TEST(PlatEnvironment, ExecutablePathNamesThisProgram) {
  EXPECT_NE(plat::ExecutablePath().find("velquin_tests_platform"), std::string::npos);
}

TEST(PlatEnvironment, CounterIsMonotonic) {
  int64_t a = plat::PerformanceCounter();
  int64_t b = plat::PerformanceCounter();
  EXPECT_LE(a, b);
  EXPECT_EQ(plat::PerformanceFrequency(), 1000000000LL);
  EXPECT_GT(plat::QueryMemoryStatus().totalPhysical, 0u);
}

TEST(PlatEnvironment, InstalledCounterSourceDrivesTheCounterUntilRemoved) {
  int64_t ticks = 5;
  plat::CounterSource before = plat::SetPerformanceCounterSource([&ticks] { return ticks; });
  EXPECT_FALSE(before);  // the machine's clock was in use
  EXPECT_EQ(plat::PerformanceCounter(), 5);
  ticks = 1234;
  EXPECT_EQ(plat::PerformanceCounter(), 1234);
  plat::CounterSource mine = plat::SetPerformanceCounterSource(nullptr);
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine(), 1234);
  const int64_t a = plat::PerformanceCounter();
  EXPECT_LE(a, plat::PerformanceCounter());
}
