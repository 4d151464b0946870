// The load page of a mosaic, as the user meets it in the wizard's window: photos dragged with the
// mouse from the strip into the three-by-three grid and between slots, Rotate turning the photos
// left in the strip, and the grid checked when "Process >" is clicked (a rectangle, its size and
// middle, the neighbours handed to the stitch, a hole refused, spare photos removed after one
// question).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/pages/CbrevPageLoadMultiBand.h"
#include "app/views/CbrevImageSlot.h"
#include "app/views/CbrevImageStrip.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "image/io/CtbPnmSaver.h"
#include "kernel/CtbProgressKernel.h"
#include "platform/PlatFileChooser.h"
#include "tests/app/WizardTestSupport.h"
#include "ui/CtbThumbnail.h"
#include "widgets/CtwExtendedStatic.h"
#include "widgets/CtwSeparator.h"

namespace {

using testsupport::WidgetDriver;

// Counts the status texts the stitch publishes.
class StatusCount : public CtbSubscriber {
 public:
  StatusCount() { Subscribe(kCtbProgressDomain, 1); }
  void Notify(CtbNotifier*) override { ++count; }
  int count = 0;
};

class LoadRowsPageTest : public wizardtest::LoadPagesTest {
 protected:

  // Page 3 for a mosaic (or a scanned document), with `count` photos of noise added through Add.
  CbrevPageLoadMultiBand& Open(int count, int button = 1004) {
    ui.Click(Child<CtwWidget>(Page(CbrevPage::kWelcomePage), button));
    EXPECT_EQ(ShownPage(), CbrevPage::kLoadRowsPage);
    std::vector<std::string> photos;
    for (int i = 0; i < count; ++i) photos.push_back(NoisePhoto("p" + std::to_string(i) + ".ppm", unsigned(i + 1)));
    if (count > 0) {
      chooser.Confirm(photos);
      ClickButton(CbrevPageLoad::kAddButton);
    }
    for (CtbMapIterator<CtbShot*> it = Database().GetShotIterator(); !it.IsDone(); it.Next()) ids.push_back(it.GetKey());
    ui.Pump();
    return Rows();
  }
  CbrevPageLoadMultiBand& Rows() { return dynamic_cast<CbrevPageLoadMultiBand&>(Page(CbrevPage::kLoadRowsPage)); }
  CbrevImageStrip& Strip() { return *Rows().GetStrip(); }
  CbrevImageSlot& Slot(int column, int row) { return *Rows().GetSlot(column, row); }
  CtwButton& Button(int id) { return Child<CtwButton>(Rows(), id); }
  void ClickButton(int id) {
    ui.Click(Button(id));
    ui.Pump();
  }
  CtbShot* Shot(int i) { return Database().GetShot(ids[size_t(i)]); }
  int ShotCount() { return Database().GetShotIterator().Count(); }
  bool Listed(int i) { return Strip().GetThumbnail(ids[size_t(i)]) != nullptr && Strip().IsShotShown(ids[size_t(i)]); }
  // The middle of photo i's thumbnail in the strip's client coordinates (the strip scrolls).
  CtbPoint ThumbnailMiddle(int i) {
    CtbRect r;
    EXPECT_TRUE(Strip().GetThumbnailRect(ids[size_t(i)], r)) << i;
    return Strip().ContentToClient(CtbPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // A drag with the left button.
  void Drag(CtxWnd& from, const CtbPoint& start, CtxWnd& to, const CtbPoint& end) {
    ui.Press(from, start);
    ui.MoveTo(from, CtbPoint(start.x + 5, start.y + 5));
    ui.MoveTo(to, end);
    ui.Release(to, end);
    ui.Pump();
  }
  // Photo i dragged from the strip into a slot.
  void Place(int i, int column, int row) {
    Strip().EnsureVisible(ids[size_t(i)]);
    ui.Pump();
    ui.Pump();
    Drag(Strip(), ThumbnailMiddle(i), Slot(column, row), WidgetDriver::Middle(Slot(column, row)));
    ASSERT_EQ(Slot(column, row).GetShot(), Shot(i)) << i;
  }
  std::vector<int> ViewUps() {
    std::vector<int> codes;
    for (CtbMapIterator<CtbShot*> it = Database().GetShotIterator(); !it.IsDone(); it.Next())
      codes.push_back(it.Current()->GetViewUp());
    return codes;
  }
  std::string NoisePhoto(const std::string& name, unsigned seed) {
    return LoadPagesTest::NoisePhoto(name, seed, 96, 72);
  }

  std::vector<int> ids;
};

TEST_F(LoadRowsPageTest, TheGridStripAndButtonsStandWhereTheUserExpectsThem) {
  CbrevPageLoadMultiBand& page = Open(0);
  // Content 592 x 329: slots (592 - 226) / 3 = 122 wide and (329 - 31) / 3 = 99 high, 2 apart.
  const auto rectOf = [](CtwWidget* child) {
    const CtbPoint at = child->GetPosition();
    const CtbSize size = child->GetClientSize();
    return CtbRect(at.x, at.y, at.x + size.cx, at.y + size.cy);
  };
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      CtwWidget* slot = page.GetChild(2009 + c + 3 * r);
      ASSERT_EQ(slot, page.GetSlot(c, r));
      EXPECT_EQ(rectOf(slot), CtbRect(4 + c * 124, 114 + r * 101, 4 + c * 124 + 122, 114 + r * 101 + 99)) << c << r;
    }
  EXPECT_EQ(rectOf(page.GetChild(2001)), CtbRect(378, 114, 596, 415));
  EXPECT_NE(dynamic_cast<CtwSeparator*>(page.GetChild(2008)), nullptr);
  EXPECT_EQ(rectOf(page.GetChild(2008)), CtbRect(374, 112, 378, 417));
  EXPECT_EQ(rectOf(page.GetChild(2004)), CtbRect(378, 420, 448, 443));
  EXPECT_EQ(page.GetChild(2004)->GetName().ToStdString(), "Rotate");
  EXPECT_EQ(page.GetHeading()->GetName().ToStdString(), "Load a panorama");
  // One thumbnail fills the strip beside its scroll bar.
  CtbRect visible;
  Strip().GetVisibleRect(visible);
  EXPECT_EQ(CtbPreferencesKernel::GetInstance().GetActivePreferences().Get2DTextureSize(), visible.Width() - 28 - 13);
  EXPECT_FALSE(Button(2007).IsWindowEnabled());
  EXPECT_FALSE(Button(2004).IsWindowEnabled());
}

TEST_F(LoadRowsPageTest, AScannedDocumentHasItsOwnHeading) {
  CbrevPageLoadMultiBand& page = Open(0, 1005);
  EXPECT_EQ(page.GetHeading()->GetName().ToStdString(), "Load a flat mosaic");
  EXPECT_EQ(page.GetHeaderText()->GetName().ToStdString(), Text(20002009));
}

TEST_F(LoadRowsPageTest, PhotosAreDraggedIntoTheGridBetweenSlotsAndBackToTheStrip) {
  Open(3);
  EXPECT_TRUE(Listed(0));
  Place(0, 0, 0);
  EXPECT_FALSE(Listed(0)) << "a placed photo leaves the strip";
  EXPECT_TRUE(Shot(0)->IsPlaced());
  EXPECT_FALSE(Button(2007).IsWindowEnabled()) << "one filled slot is not enough";
  Place(1, 1, 0);
  EXPECT_TRUE(Button(2007).IsWindowEnabled());
  // The slot shows the photo.
  ui.Pump();
  const CtbPoint middle = WidgetDriver::Middle(Slot(1, 0));
  EXPECT_NE(WidgetDriver::Pixel(Slot(1, 0), middle.x, middle.y), WidgetDriver::Pixel(Slot(2, 2), middle.x, middle.y));
  // Slot to slot: the first is emptied.
  Drag(Slot(1, 0), WidgetDriver::Middle(Slot(1, 0)), Slot(2, 2), WidgetDriver::Middle(Slot(2, 2)));
  EXPECT_EQ(Slot(1, 0).GetShot(), nullptr);
  EXPECT_EQ(Slot(2, 2).GetShot(), Shot(1));
  EXPECT_TRUE(Shot(1)->IsPlaced());
  // Back onto the strip's thumbnail: it is listed again.
  Drag(Slot(2, 2), WidgetDriver::Middle(Slot(2, 2)), Strip(), ThumbnailMiddle(2));
  EXPECT_EQ(Slot(2, 2).GetShot(), nullptr);
  EXPECT_TRUE(Listed(1));
  EXPECT_FALSE(Button(2007).IsWindowEnabled());
  // Removing a placed photo empties its slot.
  doc->GetKernel().SelectOnly(ids[0]);
  ui.Pump();
  EXPECT_TRUE(Button(2003).IsWindowEnabled());
  ClickButton(CbrevPageLoad::kRemoveButton);
  EXPECT_EQ(Slot(0, 0).GetShot(), nullptr);
  EXPECT_EQ(ShotCount(), 2);
}

TEST_F(LoadRowsPageTest, RotateTurnsThePhotosLeftInTheStripAQuarterAtEachClick) {
  Open(3);
  Place(2, 1, 1);
  EXPECT_TRUE(Button(2004).IsWindowEnabled());
  // No selection: every photo of the strip turns; the placed one keeps its turn.
  const std::vector<std::vector<int>> expected{{1, 1, 0}, {3, 3, 0}, {2, 2, 0}, {0, 0, 0}};
  for (const std::vector<int>& codes : expected) {
    ClickButton(CbrevPageLoad::kRotateButton);
    EXPECT_EQ(ViewUps(), codes);
  }
  // A selected photo turns alone.
  ui.Click(Strip(), ThumbnailMiddle(1));
  ClickButton(CbrevPageLoad::kRotateButton);
  EXPECT_EQ(ViewUps(), (std::vector<int>{0, 1, 0}));
  // Every photo placed: nothing left to turn.
  Place(0, 0, 1);
  Place(1, 2, 1);
  EXPECT_FALSE(Button(2004).IsWindowEnabled());
}

// The grid as the check reads it: each case places photos 0.. in the given slots (column, row).
struct GridCase {
  const char* name;
  std::vector<std::pair<int, int>> slots;
  int columns, rows;
  int firstCentre, secondCentre;  // photo numbers
  std::vector<std::pair<int, int>> pairs;  // photo numbers
};

TEST_F(LoadRowsPageTest, TheGridCheckGivesTheDocumentTheGridsSizeAndMiddleAndListsTheNeighbours) {
  const GridCase cases[] = {
      {"square", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 2, 2, 0, 3, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}},
      {"middle column", {{1, 0}, {1, 1}, {1, 2}}, 1, 3, 1, 1, {{0, 1}, {1, 2}}},
      {"row of two", {{1, 2}, {2, 2}}, 2, 1, 0, 1, {{0, 1}}},
      {"three by three", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, 3, 3, 4, 4, {}},
  };
  bool first = true;
  for (const GridCase& g : cases) {
    SCOPED_TRACE(g.name);
    // "<< New" between the cases.
    if (!first) ClickButton(CbrevPageLoad::kNewButton);
    first = false;
    ids.clear();
    Open(int(g.slots.size()));
    for (size_t i = 0; i < g.slots.size(); ++i) Place(int(i), g.slots[i].first, g.slots[i].second);
    doc->rotate = true;
    // The check Process runs first (the stitch itself is shown by the tests below).
    EXPECT_TRUE(Rows().PrepareStitch());
    EXPECT_TRUE(prompter.Prompts().empty());
    EXPECT_EQ(doc->gridColumns, g.columns);
    EXPECT_EQ(doc->gridRows, g.rows);
    EXPECT_FALSE(doc->rotate) << "a mosaic is never turned";
    EXPECT_EQ(doc->firstCentreShot, ids[size_t(g.firstCentre)]);
    EXPECT_EQ(doc->secondCentreShot, ids[size_t(g.secondCentre)]);
    if (!g.pairs.empty()) {
      CqlShotPairList expected;
      for (const auto& [a, b] : g.pairs) expected.emplace_back(ids[size_t(a)], ids[size_t(b)]);
      EXPECT_EQ(Rows().GetShotPairs(), expected);
    } else {
      // Every one of the 20 pairs of neighbours in a full grid, smaller id first.
      EXPECT_EQ(Rows().GetShotPairs().size(), 20u);
      for (const auto& [a, b] : Rows().GetShotPairs()) EXPECT_LT(a, b);
    }
    EXPECT_EQ(ShotCount(), int(g.slots.size()));
  }
}

TEST_F(LoadRowsPageTest, AHoleInTheGridRefusesTheStitch) {
  Open(2);
  Place(0, 0, 0);
  Place(1, 2, 0);
  StatusCount stitch;
  ClickButton(CbrevPageLoad::kProcessButton);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{Text(20000034)});
  EXPECT_EQ(prompter.Prompts()[0].icon, plat::kPromptIconExclamation);
  EXPECT_EQ(doc->gridColumns, 0);
  EXPECT_EQ(doc->gridRows, 0);
  EXPECT_EQ(stitch.count, 0) << "no stitch";
  EXPECT_EQ(ShownPage(), CbrevPage::kLoadRowsPage);
  EXPECT_EQ(ShotCount(), 2);
}

TEST_F(LoadRowsPageTest, SparePhotosAreRemovedAfterOneQuestion) {
  Open(4);
  Place(0, 0, 0);
  Place(1, 1, 0);
  // Cancel: nothing removed, no stitch.
  StatusCount stitch;
  prompter.QueueAnswer(plat::kPromptAnswerCancel);
  ClickButton(CbrevPageLoad::kProcessButton);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{Text(20000027)});
  EXPECT_EQ(prompter.Prompts()[0].buttons, plat::kPromptButtonsOkCancel);
  EXPECT_EQ(ShotCount(), 4);
  EXPECT_EQ(stitch.count, 0);
  EXPECT_EQ(ShownPage(), CbrevPage::kLoadRowsPage);
  // OK, asked once for both: both removed, and the stitch runs on the grid.
  prompter.QueueAnswer(plat::kPromptAnswerOk);
  ClickButton(CbrevPageLoad::kProcessButton);
  EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(20000027), Text(20000027), Text(20000017)}));
  EXPECT_EQ(ShotCount(), 2);
  EXPECT_NE(Database().GetShot(ids[0]), nullptr);
  EXPECT_NE(Database().GetShot(ids[1]), nullptr);
  // The stitch ran on the row of two, the two as neighbours; the photos of noise do not stitch,
  // and the page is back with them.
  EXPECT_GT(stitch.count, 0);
  EXPECT_EQ(Rows().GetShotPairs(), (CqlShotPairList{{ids[0], ids[1]}}));
  EXPECT_EQ(doc->gridColumns, 2);
  EXPECT_EQ(doc->gridRows, 1);
  EXPECT_EQ(ShownPage(), CbrevPage::kLoadRowsPage);
  EXPECT_EQ(Slot(0, 0).GetShot(), Shot(0));
  EXPECT_EQ(plat::WindowSystem::Current().GetWaitCursorCount(), 0);
}

}  // namespace
