// Saving over a user's file: the saved file ends with the mode the user expects (a new file the
// mode the file-creation mask gives, a replaced file its old mode), and a failed save leaves the
// old file and nothing beside it, saying why.
#include "platform/PlatReplacingFile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>

#include "platform/QtMovie.h"
#include "platform/PlatRegistry.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;

// Sets the process's file-creation mask for its lifetime.
class WithUmask {
 public:
  explicit WithUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~WithUmask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
    closedir(dir);
  }
  return names;
}

// The ways a file is saved over a target: each must give the same modes.
struct Writer {
  const char* name;
  bool (*save)(const std::string& path);
};

bool ThroughReplacingFile(const std::string& path) {
  plat::ReplacingFile file(path);
  return file.IsOpen() && std::fputs("new", file.Stream()) >= 0 && file.Commit();
}

bool ThroughContents(const std::string& path) { return plat::ReplaceFileContents(path, "new").empty(); }

bool ThroughStagedFile(const std::string& path) {
  const std::string staged = path + ".staged";
  FILE* file = std::fopen(staged.c_str(), "wb");
  if (!file) return false;
  std::fputs("new", file);
  std::fclose(file);
  ::chmod(staged.c_str(), 0600);  // as mkstemp makes it
  return plat::MoveFileOver(staged, path).empty();
}

bool ThroughRegistry(const std::string& path) { return plat::RegistryStore(path).OpenKey("Software\\Velquin", true); }

// A movie file made empty and written, as the movie exporter does, and a flattened copy.
bool ThroughMovie(const std::string& path) {
  plat::QtFileSpec spec{path};
  int16_t ref = 0;
  std::unique_ptr<plat::QtMovie> movie;
  if (plat::QtCreateMovieFile(spec, 0, -2, plat::kQtCreateDeleteCurrentFile, &ref, &movie) != plat::kQtNoError)
    return false;
  movie->SetTimeScale(600);
  const bool stored = plat::QtAddMovieToStorage(movie.get(), ref, -1) == plat::kQtNoError;
  plat::QtCloseMovieFile(ref);
  return stored;
}

bool ThroughFlattenedMovie(const std::string& path) {
  plat::QtMovie movie;
  movie.SetTimeScale(600);
  return plat::QtFlattenMovieData(&movie, plat::kQtFlattenAddMovieToDataFork, plat::QtFileSpec{path}, 0, -1,
                                  plat::kQtCreateDeleteCurrentFile) != nullptr;
}

class SavedFileModes : public testing::TestWithParam<Writer> {};

TEST_P(SavedFileModes, ANewFileTakesTheMasksModeAndAReplacedFileKeepsItsOwn) {
  for (mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
    TempFolder folder;
    WithUmask umask(mask);
    const std::string path = folder.File("saved");
    ASSERT_TRUE(GetParam().save(path)) << std::oct << mask;
    EXPECT_EQ(ModeOf(path), 0666u & ~unsigned(mask)) << "umask " << std::oct << mask;
    EXPECT_EQ(plat::NewFileMode(), 0666u & ~unsigned(mask));
    for (unsigned kept : {0640u, 0600u, 0604u, 0755u}) {
      ASSERT_EQ(::chmod(path.c_str(), kept), 0);
      ASSERT_TRUE(GetParam().save(path));
      EXPECT_EQ(ModeOf(path), kept) << "umask " << std::oct << mask << " kept " << kept;
    }
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"saved"});
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, SavedFileModes,
                         testing::Values(Writer{"ReplacingFile", ThroughReplacingFile},
                                         Writer{"WholeContents", ThroughContents},
                                         Writer{"StagedFileMovedOver", ThroughStagedFile},
                                         Writer{"SettingsStore", ThroughRegistry}, Writer{"Movie", ThroughMovie},
                                         Writer{"FlattenedMovie", ThroughFlattenedMovie}),
                         [](const testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

TEST(ReplacingFile, AFailedSaveKeepsTheOldFileLeavesNothingBesideItAndSaysWhy) {
  TempFolder folder;
  const std::string path = folder.Write("kept.txt", "old");
  {
    plat::ReplacingFile file(path);
    ASSERT_TRUE(file.IsOpen());
    std::fputs("half", file.Stream());
    EXPECT_FALSE(file.Commit(false));  // the caller's own writes failed
  }
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"kept.txt"});

  // A target that is a folder, and one in a folder that does not exist: refused with the reason.
  ASSERT_EQ(::mkdir(folder.File("sub").c_str(), 0755), 0);
  EXPECT_EQ(plat::ReplaceFileContents(folder.File("sub"), "x"), "cannot write " + folder.File("sub") + ": it is a folder");
  const std::string missing = folder.File("none/file.txt");
  EXPECT_EQ(plat::ReplaceFileContents(missing, "x"),
            "cannot write " + missing + " (a new file beside it): No such file or directory");
  EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"kept.txt", "sub"}));
  EXPECT_TRUE(Names(folder.File("sub")).empty());
}

TEST(MoveFileOver, AFailedMoveKeepsTheTargetAndTheStagedFile) {
  TempFolder folder;
  const std::string target = folder.File("busy");
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  folder.Write("busy/inside", "x");
  const std::string staged = folder.Write("staged", "new");
  const std::string why = plat::MoveFileOver(staged, target);
  EXPECT_EQ(why.rfind("cannot write " + target + " (replacing it): ", 0), 0u) << why;
  EXPECT_EQ(ReadFileBytes(staged), "new");
  EXPECT_EQ(ReadFileBytes(folder.File("busy/inside")), "x");
}

}  // namespace
