// The project writer against files: a whole project saved and compared with a reviewed file, read by
// xmllint and checked with XPath queries against the formulas of the format; saves that fail part
// way leave the previous file byte for byte.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "database/CtbDatabase.h"
#include "database/CtbHotSpot.h"
#include "database/CtbMarkerDatabase.h"
#include "markup/CtbmlCameraFrame.h"
#include "markup/CtbmlDocument.h"
#include "markup/CtbmlHotSpot.h"
#include "markup/CtbmlMesh.h"
#include "markup/CtbmlMosaic.h"
#include "markup/CtbmlProject.h"
#include "markup/CtbmlVertex.h"
#include "project/CtbMarkupConversions.h"
#include "project/CtbProjectWriter.h"
#include "project/CtbmlParser.h"
#include "scene/CsgCamera.h"
#include "scene/CsgGroup.h"
#include "scene/CsgMesh.h"
#include "stitch/CtbIndexTable.h"
#include "tests/project/SampleProject.h"
#include "tests/support/TempFolder.h"

namespace {

using sample_project::FillProject;
using sample_project::MakeShot;

using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

// The file with the test folder's path replaced by "@DIR@".
std::string WithPlaceholder(std::string text, const std::string& folder) {
  for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
    text.replace(at, folder.size(), "@DIR@");
  }
  return text;
}

std::string XPath(const std::string& file, const std::string& expression) {
  int status = -1;
  std::string out = RunCommand("xmllint --xpath '" + expression + "' '" + file + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << expression << ": " << out;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the save in a child process prepared by `prepare` (which may lower its rights or its file
// size limit); the child's answer.
bool SaveInChild(CtbDatabase& db, const std::string& path, const std::function<void()>& prepare) {
  const pid_t pid = fork();
  if (pid == 0) {
    prepare();
    const bool ok = CtbProjectWriter::SaveProjectFile(db, CtbString(path), 2, -1, false);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // 0 or 1 is the save's answer; anything else means the child never reached the save.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "child status " << status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ProjectWriter : public ::testing::Test {
 protected:
  TempFolder folder_;
  CtbDatabase db_{true};
};

TEST_F(ProjectWriter, AWholeProjectGivesTheReviewedFile) {
  FillProject(db_, folder_.Path());
  const std::string path = folder_.File("trip.tbs");
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(path), 2, -1, false));

  const std::string written = WithPlaceholder(ReadFileBytes(path), folder_.Path());
  const std::string expectedPath = std::string(VELQUIN_SOURCE_DIR) + "/tests/project/data/project_writer.expected.tbs";
  // Regenerating the reviewed file (review the difference before committing it).
  if (getenv("VELQUIN_REGENERATE_EXPECTED") != nullptr) std::ofstream(expectedPath, std::ios::binary) << written;
  const std::string expected = ReadFileBytes(expectedPath);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(FolderEntries(folder_.Path()), std::vector<std::string>{"trip.tbs"});

  if (!testsupport::HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  int status = -1;
  const std::string lint = RunCommand("xmllint --noout '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << lint;

  // Horizontal field of view of every shot's camera frame: 2 atan(W / 2f) for W 800 and f 700.
  const double fov = 2 * std::atan(800.0 / (2 * 700.0)) * 180 / M_PI;
  for (int i = 1; i <= 3; ++i) {
    const std::string value = XPath(path, "string(/TBML/SHOT[" + std::to_string(i) + "]/CFRM/@fovx)");
    EXPECT_NEAR(std::stod(value), fov, 1e-4) << "shot " << i;
  }
  // The device takes the stitch's lens: the same field of view, fixed.
  EXPECT_NEAR(std::stod(XPath(path, "string(/TBML/CINF/@fovx)")), fov, 1e-4);
  // Three consecutive shot numbers are written as a range.
  EXPECT_EQ(XPath(path, "string(/TBML/MOSAIC/@sl)"), "1-3");
  // Shots 1 and 2 linked both ways: one pair from the lower id; shot 3 stitched alone.
  EXPECT_EQ(XPath(path, "count(/TBML/MOSAIC/STITCH)"), "2");
  EXPECT_EQ(XPath(path, "concat(/TBML/MOSAIC/STITCH[1]/@s1, \",\", /TBML/MOSAIC/STITCH[1]/@s2)"), "1,2");
  EXPECT_EQ(XPath(path, "concat(/TBML/MOSAIC/STITCH[2]/@s1, \",\", count(/TBML/MOSAIC/STITCH[2]/@s2))"), "3,0");
  // Texts are escaped once: the reader gives back what the database held.
  EXPECT_EQ(XPath(path, "string(/TBML/MOSAIC/HS/@d)"), "a<b&c");
  EXPECT_EQ(XPath(path, "string(/TBML/MOSAIC/HS/URL/@a)"), "http://example.org/?a=1&b=\"2\"");
  EXPECT_EQ(XPath(path, "string(/TBML/SHOT[1]/IPLN/@img)"), "images/a.jpg");
  EXPECT_EQ(XPath(path, "string(/TBML/@path)"), folder_.Path() + "/trip.tbs");
}

TEST_F(ProjectWriter, TheFileReadsBackThroughTheProjectParser) {
  FillProject(db_, folder_.Path());
  const std::string path = folder_.File("trip.tbs");
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(path), 2, -1, false));
  CtbmlParser parser;
  CtbmlDocument document;
  ASSERT_TRUE(parser.Parse(path, document));
  const CtbmlProject* project = document.GetProject();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->GetShotCount(), 3);
  ASSERT_NE(project->GetMosaic(), nullptr);
  ASSERT_EQ(project->GetMosaic()->GetHotSpotCount(), 1);
  EXPECT_EQ(project->GetMosaic()->GetHotSpot(0)->GetD(), "a<b&c");
  EXPECT_EQ(project->GetMosaic()->GetShotListCount(), 3);
}

TEST_F(ProjectWriter, AnEmptyDatabaseWritesTheRootAlone) {
  const std::string path = folder_.File("empty.tbs");
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(path), 2, -1, false));
  EXPECT_EQ(ReadFileBytes(path), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n"
                                 "<TBML v=\"1.2.1\" app=\"TAMBLOR\" path=\"" +
                                     folder_.Path() + "/empty.tbs\"/>\n");
}

TEST_F(ProjectWriter, WithoutThePhotoFlagNoDeviceShotOrMosaicIsWritten) {
  FillProject(db_, folder_.Path());
  CtbmlDocument document;
  std::vector<CtbProjectWriter::TextureSwitch> switches;
  ASSERT_TRUE(CtbProjectWriter::BuildDocument(db_, CtbString(folder_.File("p.tbs")), 2,
                                              ~CtbProjectWriter::kPhotos, document, switches));
  const CtbmlProject* project = document.GetProject();
  EXPECT_EQ(project->GetCameraInfoCount(), 0);
  EXPECT_EQ(project->GetShotCount(), 0);
  EXPECT_EQ(project->GetMosaic(), nullptr);
  EXPECT_EQ(project->GetLocatorCount(), 1);
  EXPECT_EQ(project->GetSceneObjectCount(), 1);
}

TEST_F(ProjectWriter, TheLastManipulatorGivesTheWorldReference) {
  for (int i = 0; i < 2; ++i) {
    const CtbElementId ids[6] = {MakeElementId(5, 1), MakeElementId(5, 2), MakeElementId(5, 3),
                                 MakeElementId(5, 4), MakeElementId(5, 5), MakeElementId(5, 6)};
    db_.AddMonoCalibrationManip(new CtbMonoCalibrationManip(ids), false);
  }
  CtbmlDocument document;
  std::vector<CtbProjectWriter::TextureSwitch> switches;
  ASSERT_TRUE(CtbProjectWriter::BuildDocument(db_, CtbString(folder_.File("p.tbs")), 2, -1, document, switches));
  EXPECT_EQ(document.GetProject()->GetReferenceSystemCount(), 2);
  EXPECT_EQ(document.GetProject()->GetWrs(), 2);
}

TEST_F(ProjectWriter, OnlySceneCamerasWithoutImagePlaneAreWritten) {
  auto* plain = new CsgCamera();
  plain->SetName("View");
  plain->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
  auto* withPlane = new CsgCamera();
  withPlane->SetName("Photo");
  withPlane->SetHasImagePlane(true);
  withPlane->SetFlag(CtbEntity::kFlagWriteMaterialAndMesh, true);
  db_.AddEntity(plain, false);
  db_.AddEntity(withPlane, false);
  CtbmlDocument document;
  std::vector<CtbProjectWriter::TextureSwitch> switches;
  ASSERT_TRUE(CtbProjectWriter::BuildDocument(db_, CtbString(folder_.File("p.tbs")), 2, -1, document, switches));
  ASSERT_EQ(document.GetProject()->GetCameraFrameCount(), 1);
  EXPECT_EQ(document.GetProject()->GetCameraFrame(0)->GetName(), "View");
}

TEST_F(ProjectWriter, MissingChildrenAreSkippedNeverFollowed) {
  // A stitch member without its shot, a hot spot without outline or address, a shot whose pair
  // table holds only an empty key: all written without them.
  auto* shot = MakeShot(folder_.Path(), "a", 0);
  auto* tables = new CtbIndexTableMap();
  tables->Set(7, nullptr);
  shot->SetPairEqualizations(tables);
  const int id = db_.AddShot(shot, false);
  auto* stitch = new CtbStitch();
  stitch->members[id] = shot;
  stitch->members[id + 1] = nullptr;
  stitch->links[id + 1][id] = true;
  db_.AddStitch(stitch, false);
  db_.AddContour(new CtbHotSpot(), false);
  const std::string path = folder_.File("p.tbs");
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(db_, CtbString(path), 2, -1, false));
  EXPECT_EQ(XPath(path, "count(/TBML/SHOT/IPLN/EQLZ/EQPR)"), "0");
  EXPECT_EQ(XPath(path, "count(/TBML/MOSAIC/HS/CTR/V)"), "0");
}

// A save that fails part way: the previous file stays byte for byte, and no new file is left.
struct FailingSave {
  const char* name;
  std::function<bool(CtbDatabase&, TempFolder&, const std::string& path)> save;
};

void PrintTo(const FailingSave& c, std::ostream* os) { *os << c.name; }

class FailedSave : public ::testing::TestWithParam<FailingSave> {};

TEST_P(FailedSave, LeavesThePreviousFileByteForByte) {
  TempFolder folder;
  CtbDatabase db(true);
  FillProject(db, folder.Path());
  const std::string path = folder.File("trip.tbs");
  const std::string previous = "<?xml version=\"1.0\"?>\n<TBML v=\"1.2.1\" app=\"previous\"/>\n";
  folder.Write("trip.tbs", previous);
  EXPECT_FALSE(GetParam().save(db, folder, path));
  EXPECT_EQ(ReadFileBytes(path), previous);
  chmod(folder.Path().c_str(), 0700);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"trip.tbs"});
}

INSTANTIATE_TEST_SUITE_P(
    ProjectWriter, FailedSave,
    ::testing::Values(
        FailingSave{"UnwritableFolder",
                    [](CtbDatabase& db, TempFolder& folder, const std::string& path) {
                      chmod(folder.Path().c_str(), 0555);
                      // Folder rights do not bind the superuser: the child gives its rights up.
                      return SaveInChild(db, path, [] {
                        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
                      });
                    }},
        FailingSave{"ShotCameraWithoutFrameZero",
                    [](CtbDatabase& db, TempFolder&, const std::string& path) {
                      auto* shot = new CtbShot();
                      shot->SetName("no frame");
                      db.AddShot(shot, false);
                      return CtbProjectWriter::SaveProjectFile(db, CtbString(path), 2, -1, false);
                    }},
        FailingSave{"FullDisk",
                    [](CtbDatabase& db, TempFolder&, const std::string& path) {
                      // The file system refuses every byte beyond the first 256 of a file.
                      return SaveInChild(db, path, [] {
                        signal(SIGXFSZ, SIG_IGN);
                        const rlimit limit{256, 256};
                        setrlimit(RLIMIT_FSIZE, &limit);
                      });
                    }}),
    [](const ::testing::TestParamInfo<FailingSave>& info) { return std::string(info.param.name); });

// A stream that refuses every byte after the first n.
class FullStreamBuffer : public std::streambuf {
 public:
  explicit FullStreamBuffer(size_t room) : room_(room) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (room_ == 0) return traits_type::eof();
    --room_;
    return c;
  }

 private:
  size_t room_;
};

TEST(ProjectDocumentWriter, AStreamThatFillsUpFailsTheWrite) {
  CtbDatabase db(true);
  TempFolder folder;
  FillProject(db, folder.Path());
  CtbmlDocument document;
  std::vector<CtbProjectWriter::TextureSwitch> switches;
  ASSERT_TRUE(CtbProjectWriter::BuildDocument(db, CtbString(folder.File("p.tbs")), 2, -1, document, switches));
  FullStreamBuffer buffer(100);
  std::ostream full(&buffer);
  EXPECT_FALSE(CtbProjectWriter::WriteDocument(document, full));
  std::ostringstream roomy;
  EXPECT_TRUE(CtbProjectWriter::WriteDocument(document, roomy));
}

}  // namespace
