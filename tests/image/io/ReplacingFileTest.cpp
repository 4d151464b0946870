// The replacing file that every saver writes through: saving through a symbolic link, and the data
// reaching the disk before the rename.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "image/io/CtbImageSaver.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

bool Save(const std::string& path, const std::string& text) {
  ReplacingFile file(path);
  if (!file.IsOpen()) return false;
  return file.Commit(WriteAll(file.Stream(), text.data(), text.size()));
}

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
  return length < 0 ? "" : std::string(buffer, static_cast<size_t>(length));
}

TEST(ReplacingFile, SavingThroughALinkReplacesItsTargetAndKeepsTheLink) {
  TempFolder folder;
  ASSERT_EQ(mkdir(folder.File("sub").c_str(), 0755), 0);
  const std::string real = folder.Write("sub/real.txt", "old");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  const struct {
    const char* name;
    std::string target;  // what the link holds
  } links[] = {{"relative", "sub/real.txt"}, {"absolute", real}, {"chained", "relative"}};
  for (const auto& link : links) {
    SCOPED_TRACE(link.name);
    const std::string path = folder.File(link.name);
    ASSERT_EQ(symlink(link.target.c_str(), path.c_str()), 0);
    const std::string text = std::string("new through ") + link.name;
    ASSERT_TRUE(Save(path, text));
    EXPECT_TRUE(IsLink(path));
    EXPECT_EQ(LinkTarget(path), link.target);
    EXPECT_EQ(ReadFileBytes(real), text);
    EXPECT_EQ(ReadFileBytes(path), text);
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the target keeps its mode";
  }
  // Nothing was left beside the target or the links.
  int status = -1;
  EXPECT_EQ(RunCommand("ls -A '" + folder.Path() + "' '" + folder.File("sub") + "' | grep -c XXXX; true", &status),
            "0\n");
  EXPECT_EQ(RunCommand("find '" + folder.Path() + "' -type f | wc -l", &status), "1\n");
}

TEST(ReplacingFile, ALinkToAMissingFileCreatesItsTarget) {
  TempFolder folder;
  const std::string path = folder.File("link");
  ASSERT_EQ(symlink("made.txt", path.c_str()), 0);
  ASSERT_TRUE(Save(path, "made"));
  EXPECT_TRUE(IsLink(path));
  EXPECT_EQ(ReadFileBytes(folder.File("made.txt")), "made");
}

TEST(ReplacingFile, AFailedSaveThroughALinkLeavesTheTargetAlone) {
  TempFolder folder;
  const std::string real = folder.Write("real.txt", "kept");
  const std::string path = folder.File("link");
  ASSERT_EQ(symlink("real.txt", path.c_str()), 0);
  {
    ReplacingFile file(path);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(WriteAll(file.Stream(), "lost", 4));
    EXPECT_FALSE(file.Commit(false));
  }
  EXPECT_TRUE(IsLink(path));
  EXPECT_EQ(ReadFileBytes(real), "kept");
  int status = -1;
  EXPECT_EQ(RunCommand("ls -A '" + folder.Path() + "' | wc -l", &status), "2\n");
}

TEST(ReplacingFile, TheDataIsSyncedBeforeTheRename) {
  // Watched from outside: the saver tool's system calls, as strace reports them.
  if (!testsupport::HaveProgram("strace")) GTEST_SKIP() << "strace missing";
  TempFolder folder;
  const std::string input = folder.Write("in.pgm", "P5\n2 2\n255\n\x01\x02\x03\x04");
  const std::string output = folder.File("out.pgm");
  const std::string trace = folder.File("trace.txt");
  int status = -1;
  // The leak checker cannot work under a tracer: it is off for this run.
  RunCommand("ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" strace -f -o '" + trace + "' -e trace=fsync,fdatasync,rename,renameat,renameat2 '" +
                 imagefiletest::ToolPath() + "' '" + input + "' '" + output + "' pnm 2>&1",
             &status);
  const std::string calls = ReadFileBytes(trace);
  if (status != 0 && calls.find("rename") == std::string::npos) GTEST_SKIP() << "strace cannot trace here";
  ASSERT_EQ(status, 0) << calls;
  const size_t renamed = calls.find("rename");
  ASSERT_NE(renamed, std::string::npos) << calls;
  const size_t synced = calls.find("fsync(");
  ASSERT_NE(synced, std::string::npos) << calls;
  EXPECT_LT(synced, renamed) << calls;
  EXPECT_FALSE(ReadFileBytes(output).empty());
}

}  // namespace
