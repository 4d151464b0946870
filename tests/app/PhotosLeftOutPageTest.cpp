// Photos the stitch leaves out, as the user meets them in the wizard's window after "Process >". A
// row with a photo left out has a gap: the wizard says the panorama could not be assembled, as for
// any row it cannot assemble, and the load page comes back with every photo. A mosaic is made of
// the photos placed: the wizard names those left out, then shows the Publish page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/pages/CbrevPageLoad.h"
#include "app/pages/CbrevPageLoadMultiBand.h"
#include "app/views/CbrevImageSlot.h"
#include "app/views/CbrevImageStrip.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "tests/app/WizardTestSupport.h"
#include "tests/support/ProgramOutput.h"

namespace {
namespace leftoutpage {

using testsupport::WidgetDriver;

constexpr const char* kSource = "/usr/share/backgrounds/mate/nature/Dune.jpg";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ProgramsDir() {
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  return std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/../bin";
}

class PhotosLeftOutTest : public wizardtest::LoadPagesTest {
 protected:
  void SetUp() override {
    if (::access(kSource, R_OK) != 0) GTEST_SKIP() << kSource << " missing";
    LoadPagesTest::SetUp();
    doc->renderHeight = 60;
  }

  // Views cut from one photograph by the product's view maker, `count` a row, `rows` rows (the top
  // one first), and a photo of noise of their size, "stranger.ppm", which sorts before them.
  std::vector<std::string> Photos(int count, int rows) {
    ::mkdir(folder.File("views").c_str(), 0755);
    int status = -1;
    const std::string list =
        testsupport::RunCommand(Quoted(ProgramsDir() + "/wizard_flow_tool_views") + " " + kSource + " " +
                                    Quoted(folder.File("views")) + " " + std::to_string(count) + " " +
                                    std::to_string(rows),
                                &status);
    EXPECT_EQ(status, 0) << list;
    std::vector<std::string> photos{NoisePhoto("stranger.ppm", 5, 480, 360)};
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) photos.push_back(line);
    EXPECT_EQ(photos.size(), size_t(count * rows + 1));
    return photos;
  }

  // The page the Welcome page's button opens, with the photos added through Add.
  CbrevPageLoad& Open(int button, int page, const std::vector<std::string>& photos) {
    ui.Click(Child<CtwWidget>(Page(CbrevPage::kWelcomePage), button));
    EXPECT_EQ(ShownPage(), page);
    ui.Pump();
    auto& load = dynamic_cast<CbrevPageLoad&>(Page(page));
    chooser.Confirm(photos);
    ui.Click(Child<CtwButton>(load, CbrevPageLoad::kAddButton));
    ui.Pump();
    for (CtbMapIterator<CtbShot*> it = Database().GetShotIterator(); !it.IsDone(); it.Next()) ids.push_back(it.GetKey());
    return load;
  }

  void Process(CbrevPageLoad& load) {
    ui.Click(Child<CtwButton>(load, CbrevPageLoad::kProcessButton));
    ui.Pump();
  }

  // Photo i (in loading order) dragged with the mouse from the strip into a slot of the grid.
  void Place(CbrevPageLoadMultiBand& rows, int i, int column, int row) {
    CbrevImageStrip& strip = *rows.GetStrip();
    CbrevImageSlot& slot = *rows.GetSlot(column, row);
    strip.EnsureVisible(ids[size_t(i)]);
    ui.Pump();
    ui.Pump();
    CtbRect r;
    ASSERT_TRUE(strip.GetThumbnailRect(ids[size_t(i)], r)) << i;
    const CtbPoint start = strip.ContentToClient(CtbPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    const CtbPoint end = WidgetDriver::Middle(slot);
    ui.Press(strip, start);
    ui.MoveTo(strip, CtbPoint(start.x + 5, start.y + 5));
    ui.MoveTo(slot, end);
    ui.Release(slot, end);
    ui.Pump();
    ASSERT_EQ(slot.GetShot(), Database().GetShot(ids[size_t(i)])) << i;
  }

  int ShotCount() { return Database().GetShotIterator().Count(); }

  std::vector<int> ids;
};

TEST_F(PhotosLeftOutTest, ARowWithAPhotoLeftOutIsRefusedWithTheRowsMessage) {
  // The stranger first, then three views of the row.
  CbrevPageLoad& load = Open(1003, CbrevPage::kLoadOneRowPage, Photos(3, 1));
  ASSERT_EQ(ShotCount(), 4);
  prompter.QueueAnswer(plat::kPromptAnswerOk);
  Process(load);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{Text(20000017)});
  ASSERT_FALSE(prompter.Prompts().empty());
  EXPECT_EQ(prompter.Prompts()[0].icon, plat::kPromptIconExclamation);
  EXPECT_EQ(ShownPage(), CbrevPage::kLoadOneRowPage);
  EXPECT_EQ(ShotCount(), 4);
  EXPECT_EQ(plat::WindowSystem::Current().GetWaitCursorCount(), 0);
}

TEST_F(PhotosLeftOutTest, AMosaicNamesThePhotosLeftOutBeforeThePublishPage) {
  // Two rows of three views; the stranger takes the last view's place.
  std::vector<std::string> photos = Photos(3, 2);
  photos.pop_back();
  auto& rows = dynamic_cast<CbrevPageLoadMultiBand&>(Open(1004, CbrevPage::kLoadRowsPage, photos));
  ASSERT_EQ(ShotCount(), 6);
  for (int k = 1; k <= 5; ++k) ASSERT_NO_FATAL_FAILURE(Place(rows, k, (k - 1) % 3, (k - 1) / 3));
  ASSERT_NO_FATAL_FAILURE(Place(rows, 0, 2, 1));
  prompter.QueueAnswer(plat::kPromptAnswerOk);
  Process(rows);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{Text(20000036) + "\nstranger.ppm"});
  ASSERT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_EQ(prompter.Prompts()[0].icon, plat::kPromptIconExclamation);
  EXPECT_EQ(ShownPage(), CbrevPage::kPublishPage);
  EXPECT_EQ(plat::WindowSystem::Current().GetWaitCursorCount(), 0);
}

}  // namespace leftoutpage
}  // namespace
