/*
 * Checks what the platform layer reports about the process and its machine: folders, the program's
 * own path, the performance counter and the memory it may use. The tests steer the answers through
 * environment variables, an installed counter source and a made-up control group tree in a
 * temporary folder. Variables and counter source outlive the statement that sets them, so a test
 * that sets one restores or removes it before it ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/PlatEnvironment.h"
#include "tests/support/TempFolder.h"

TEST(PlatEnvironment, TempFolderFollowsTmpdirOnlyWhenItIsAFolder) {
  testsupport::TempFolder folder;
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  // The slash added here must be gone from the answer, so the comparison with the plain path
  // checks the trimming too.
  setenv("TMPDIR", (folder.Path() + "/").c_str(), 1);
  EXPECT_EQ(plat::TempFolder(), folder.Path());
  setenv("TMPDIR", (folder.Path() + "/missing").c_str(), 1);
  EXPECT_EQ(plat::TempFolder(), "/tmp");
  // Later tests in this process read the same environment. The checks above are EXPECTs, so this
  // line is reached even when one fails.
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
  // Two reads in a row may fall on the same tick, so equal values are allowed. The frequency below
  // makes one tick a nanosecond.
  EXPECT_LE(a, b);
  EXPECT_EQ(plat::PerformanceFrequency(), 1000000000LL);
  EXPECT_GT(plat::QueryMemoryStatus().totalPhysical, 0u);
}

TEST(PlatEnvironment, InstalledCounterSourceDrivesTheCounterUntilRemoved) {
  int64_t ticks = 5;
  // The source holds a reference to the local ticks, so assigning to ticks moves the counter, and
  // the source has to be removed before the test returns.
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

// A control group's memory limit, read as the kernel lays it out: the lowest limit on the group's
// path counts, "max" and missing files set none, and v1 and v2 hierarchies are both understood.
TEST(PlatEnvironment, CgroupMemoryLimitIsTheLowestOnTheGroupsPath) {
  testsupport::TempFolder root;
  std::filesystem::create_directories(root.File("app/job"));
  std::filesystem::create_directories(root.File("memory/slice/task"));
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    const char* self;
    // The expected limit in bytes; 0 stands for no limit.
    uint64_t limit;
  };
  const Case cases[] = {
      {"v2 own group", {{"app/job/memory.max", "536870912\n"}}, "0::/app/job\n", 536870912},
      {"v2 parent lower", {{"app/job/memory.max", "max\n"}, {"app/memory.max", "1073741824\n"}},
       "0::/app/job\n", 1073741824},
      {"v2 namespaced root", {{"memory.max", "268435456\n"}}, "0::/\n", 268435456},
      {"v2 no limit", {{"app/job/memory.max", "max\n"}}, "0::/app/job\n", 0},
      {"v1 memory controller",
       {{"memory/slice/task/memory.limit_in_bytes", "805306368\n"},
        {"memory/memory.limit_in_bytes", "9223372036854771712\n"}},
       "4:cpu,memory:/slice/task\n3:pids:/\n", 805306368},
      {"v1 other controllers only", {{"memory/memory.limit_in_bytes", "1000\n"}}, "3:pids:/\n", 0},
      {"no control group", {}, "", 0},
  };
  for (const Case& c : cases) {
    // Files of the case before would lower or add limits here. Removing a file that does not exist
    // is no error, so the list can name the files of all the cases.
    for (const char* f : {"app/job/memory.max", "app/memory.max", "memory.max",
                          "memory/slice/task/memory.limit_in_bytes", "memory/memory.limit_in_bytes"})
      std::filesystem::remove(root.File(f));
    for (const auto& [file, text] : c.files) root.Write(file, text);
    EXPECT_EQ(plat::CgroupMemoryLimit(root.Path(), c.self), c.limit) << c.name;
  }
}

// The memory the process may use is never more than its group allows.
TEST(PlatEnvironment, MemoryStatusHonoursTheCgroupLimit) {
  const uint64_t limit = plat::CgroupMemoryLimit();
  const plat::MemoryStatus status = plat::QueryMemoryStatus();
  EXPECT_GT(status.totalPhysical, 0u);
  // A limit of 0 means the group sets none, and there is then nothing to compare with.
  if (limit > 0) {
    EXPECT_LE(status.totalPhysical, limit);
  }
}
