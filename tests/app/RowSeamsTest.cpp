// The check that a stitched row joins its photographs where they show the same scene, in the stitch
// the wizard runs: views cut from a real photograph as a camera turning on its tripod sees them (the
// product's view maker), a whole row and the same row with a view missing between two that then do
// not overlap, with and without high definition.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevLoadGrid.h"
#include "app/CbrevRowSeams.h"
#include "app/CbrevStitchRun.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ProgramOutput.h"

// The helpers have a namespace of their own: in a batched build this file shares one unit with others.
namespace {
namespace rowseams {

constexpr const char* kSource = "/usr/share/backgrounds/mate/nature/Dune.jpg";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ProgramsDir() {
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  return std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/../bin";
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class RowSeamsTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    if (::access(kSource, R_OK) != 0) GTEST_SKIP() << kSource << " missing";
    // Four views, 40 degrees wide and turned 18.7 degrees apart: the second and the fourth, 37.3
    // degrees apart, hardly meet.
    ::mkdir(folder.File("views").c_str(), 0755);
    int status = -1;
    const std::string list = testsupport::RunCommand(
        Quoted(ProgramsDir() + "/wizard_flow_tool_views") + " " + kSource + " " + Quoted(folder.File("views")) + " 4",
        &status);
    ASSERT_EQ(status, 0) << list;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) views.push_back(line);
    ASSERT_EQ(views.size(), 4u);
  }

  // The load page's stitch of the views named (1 the first), as the wizard runs it; the document
  // stays for the test to look at.
  int Stitch(const std::vector<int>& which, bool highDefinition) {
    doc = std::make_unique<CbrevDoc>(preferences);
    doc->SetHighDefinition(highDefinition);
    doc->GetKernel().SetAnimationFrameMilliseconds(0);
    std::list<CtbString> paths;
    for (int k : which) paths.push_back(CtbString(views.at(size_t(k - 1))));
    doc->GetKernel().LoadImages(paths, 0, false);
    CqlShotPairList pairs;
    CbrevLoadGrid::PrepareOneRow(*doc, pairs);
    run = std::make_unique<CbrevStitchRun>(*doc);
    run->Prepare();
    return run->Stitch(pairs);
  }

  std::string FileOf(int shotId) {
    const CtbShot* shot = doc->GetKernel().GetDatabase()->GetShot(shotId);
    return shot ? NameOf(shot->GetImageFile().ToStdString()) : std::string();
  }

  std::vector<std::string> views;
  std::unique_ptr<CbrevDoc> doc;
  std::unique_ptr<CbrevStitchRun> run;
};

struct RowCase {
  const char* name;
  std::vector<int> views;
  bool highDefinition;
  // The pair the check finds joined where the scene differs, by file name; empty for a row that joins.
  const char* first;
  const char* second;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class RowSeamsCases : public RowSeamsTest, public testing::WithParamInterface<RowCase> {};

TEST_P(RowSeamsCases, TheStitchOfARowIsAssembledOnlyWhereItsPhotographsJoin) {
  const RowCase& c = GetParam();
  const int result = Stitch(c.views, c.highDefinition);
  if (std::string(c.first).empty()) {
    EXPECT_EQ(result, CbrevStitchRun::kDone);
    EXPECT_EQ(run->PlacedShots(), int(c.views.size()));
    EXPECT_FALSE(run->GetUnjoinedPair());
    return;
  }
  // The stitch places every view along the row all the same; the join of the two is what is wrong.
  EXPECT_EQ(run->PlacedShots(), int(c.views.size()));
  EXPECT_EQ(result, CbrevStitchRun::kNotAssembled);
  const std::optional<std::pair<int, int>> pair = run->GetUnjoinedPair();
  ASSERT_TRUE(pair);
  EXPECT_EQ(FileOf(pair->first), c.first);
  EXPECT_EQ(FileOf(pair->second), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RowSeamsCases,
    testing::Values(RowCase{"WholeRow", {1, 2, 3, 4}, false, "", ""},
                    RowCase{"WholeRowInHighDefinition", {1, 2, 3, 4}, true, "", ""},
                    RowCase{"ThreeOfARowThatJoin", {2, 3, 4}, false, "", ""},
                    RowCase{"RowWithAGap", {1, 2, 4}, false, "view-2.jpg", "view-4.jpg"},
                    RowCase{"RowWithAGapInHighDefinition", {1, 2, 4}, true, "view-2.jpg", "view-4.jpg"}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// The check reads the shots the stitch worked on, as the kernel holds them, and never the files
// again: photographs changed on disk after they were loaded do not change its answer.
TEST_F(RowSeamsTest, ReadsTheShotsAsStitchedNotTheirFiles) {
  ASSERT_EQ(Stitch({1, 2, 3, 4}, false), CbrevStitchRun::kDone);
  // Each file now holds another view: read again, every pair would be joined where the scene differs.
  const std::string first = testsupport::ReadFileBytes(views[0]);
  for (size_t k = 0; k + 1 < views.size(); ++k)
    folder.Write("views/" + NameOf(views[k]), testsupport::ReadFileBytes(views[k + 1]));
  folder.Write("views/" + NameOf(views.back()), first);
  EXPECT_FALSE(CbrevRowSeams(doc->GetKernel()).FirstUnjoinedPair());
}

}  // namespace rowseams
}  // namespace
