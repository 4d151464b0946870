// The image slots and the thumbnail strip of the load pages, driven as a user meets them: shots
// dragged with the mouse from the strip into a slot, from slot to slot and back onto the strip,
// the strip hiding placed shots, the selection frame painted in a slot, and slots emptied when
// their shot goes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/kernel/CqlkKernel.h"
#include "app/views/CbrevImageSlot.h"
#include "app/views/CbrevImageStrip.h"
#include "app/views/CbrevToolController.h"
#include "app/views/CbrevToolSelect.h"
#include "database/CtbShot.h"
#include "platform/GdiResources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/WidgetDriver.h"
#include "ui/CtbThumbnail.h"

namespace {

using testsupport::WidgetDriver;

// The page that holds the slots: its strip, and a count of the button updates the slots asked for.
class Page : public CbrevImageSlotOwner {
 public:
  CbrevImageStrip* GetStrip() override { return strip; }
  void UpdateButtons() override { ++updates; }
  CbrevImageStrip* strip = nullptr;
  int updates = 0;
};

class ImageSlotTest : public apptest::AppTest {
 protected:
  ImageSlotTest() : kernel(preferences), controller(&kernel) {
    kernel.NewProject();
    kernel.SetReduceWorkingSize(false);
    CbrevToolController::SetDocumentController(&controller);
  }
  ~ImageSlotTest() override { CbrevToolController::SetDocumentController(nullptr); }

  // Three photographs, a strip over the top of the host and a row of three slots below it.
  void Open(bool hidePlaced) {
    kernel.LoadImages({CtbString(Photo("a.ppm", 160, 120)), CtbString(Photo("b.ppm", 160, 120)),
                       CtbString(Photo("c.ppm", 160, 120))},
                      0, false);
    for (auto it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next()) ids.push_back(it.Current()->id);
    ASSERT_EQ(ids.size(), 3u);
    strip = new CbrevImageStrip(hidePlaced, !hidePlaced);
    ASSERT_TRUE(strip->Create(&ui.Host(), CtbRect(0, 0, 600, 200), 3000));
    page.strip = strip;
    for (int c = 0; c < 3; ++c) {
      slots[c] = new CbrevImageSlot(&page, c, 0);
      ASSERT_TRUE(slots[c]->Create(&ui.Host(), CtbRect(20 + 190 * c, 240, 190 + 190 * c, 370), CbrevImageSlot::SlotId(c, 0)));
    }
    ui.Pump();
  }
  CtbShot* Shot(int i) { return kernel.GetDatabase()->GetShot(ids[i]); }
  bool Listed(int i) { return strip->GetThumbnail(ids[i]) != nullptr && strip->IsShotShown(ids[i]); }
  CtbPoint ThumbnailMiddle(int i) {
    CtbRect r;
    EXPECT_TRUE(strip->GetThumbnailRect(ids[i], r)) << i;
    return CtbPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // A drag with the left button from a point of one window to a point of another.
  void Drag(CtxWnd& from, const CtbPoint& start, CtxWnd& to, const CtbPoint& end) {
    ui.Press(from, start);
    ui.MoveTo(from, CtbPoint(start.x + 5, start.y + 5));
    ui.MoveTo(to, end);
    ui.Release(to, end);
  }
  std::vector<int> Selected() {
    std::vector<int> out;
    for (auto it = kernel.GetSelection(1); !it.IsDone(); it.Next()) out.push_back(it.Current());
    return out;
  }
  int HighlightPixels(CbrevImageSlot& slot) {
    const plat::ColorRef c = plat::GetSysColor(plat::kColorHighlight);
    CtbRect client;
    slot.GetClientRect(client);
    return WidgetDriver::CountPixels(slot, client, CtbColor(plat::RedOf(c), plat::GreenOf(c), plat::BlueOf(c)));
  }

  CqlkKernel kernel;
  CbrevToolController controller;
  WidgetDriver ui;
  Page page;
  CbrevImageStrip* strip = nullptr;           // owned by the host
  CbrevImageSlot* slots[3] = {nullptr, nullptr, nullptr};  // owned by the host
  std::vector<int> ids;
};

TEST_F(ImageSlotTest, PlacingAShotHidesItFromTheStripAndClearingGivesItBack) {
  Open(true);
  const CtbColor empty = WidgetDriver::Pixel(*slots[0], 85, 65);
  slots[0]->PlaceShot(ids[1]);
  ui.Pump();
  EXPECT_EQ(slots[0]->GetShot(), Shot(1));
  EXPECT_TRUE(Shot(1)->IsPlaced());
  EXPECT_FALSE(Listed(1));
  EXPECT_TRUE(Listed(0));
  ASSERT_NE(slots[0]->GetPicture(), nullptr);
  EXPECT_NE(WidgetDriver::Pixel(*slots[0], 85, 65), empty) << "the picture is painted";
  EXPECT_GE(page.updates, 1);

  const int updates = page.updates;
  slots[0]->ClearShot();
  ui.Pump();
  EXPECT_EQ(slots[0]->GetShot(), nullptr);
  EXPECT_FALSE(Shot(1)->IsPlaced());
  EXPECT_TRUE(Listed(1));
  EXPECT_EQ(WidgetDriver::Pixel(*slots[0], 85, 65), empty);
  // Clearing an empty slot only refreshes the strip and the buttons.
  slots[0]->ClearShot();
  EXPECT_EQ(page.updates, updates + 2);
  // An id that names no shot leaves the slot empty.
  slots[0]->PlaceShot(123456);
  EXPECT_EQ(slots[0]->GetShot(), nullptr);
}

TEST_F(ImageSlotTest, TheOneRowStripListsPlacedShotsToo) {
  Open(false);
  slots[2]->PlaceShot(ids[0]);
  EXPECT_TRUE(Shot(0)->IsPlaced());
  EXPECT_TRUE(Listed(0));
}

TEST_F(ImageSlotTest, ShotsAreDraggedFromTheStripIntoSlotsBetweenSlotsAndBack) {
  Open(true);
  // Strip to slot 0.
  Drag(*strip, ThumbnailMiddle(2), *slots[0], WidgetDriver::Middle(*slots[0]));
  ASSERT_EQ(slots[0]->GetShot(), Shot(2));
  EXPECT_FALSE(Listed(2));
  // Slot 0 to slot 1: the source is emptied before the target takes the shot.
  Drag(*slots[0], WidgetDriver::Middle(*slots[0]), *slots[1], WidgetDriver::Middle(*slots[1]));
  EXPECT_EQ(slots[0]->GetShot(), nullptr);
  EXPECT_EQ(slots[1]->GetShot(), Shot(2));
  EXPECT_TRUE(Shot(2)->IsPlaced());
  // Onto the empty host: nothing changes.
  Drag(*slots[1], WidgetDriver::Middle(*slots[1]), ui.Host(), CtbPoint(300, 420));
  EXPECT_EQ(slots[1]->GetShot(), Shot(2));
  EXPECT_TRUE(Shot(2)->IsPlaced());
  // Back onto a thumbnail of the strip: the shot leaves the grid.
  Drag(*slots[1], WidgetDriver::Middle(*slots[1]), *strip, ThumbnailMiddle(0));
  EXPECT_EQ(slots[1]->GetShot(), nullptr);
  EXPECT_FALSE(Shot(2)->IsPlaced());
  EXPECT_TRUE(Listed(2));
}

TEST_F(ImageSlotTest, TheSelectedShotsSlotIsFramedAndTheStripsBackgroundClearsTheSelection) {
  Open(true);
  slots[0]->PlaceShot(ids[0]);
  slots[1]->PlaceShot(ids[1]);
  EXPECT_TRUE(Selected().empty()) << "placing clears the shot selection";
  ui.Pump();
  EXPECT_EQ(HighlightPixels(*slots[0]), 0);
  kernel.SelectOnly(ids[0]);
  ui.Pump();
  EXPECT_GT(HighlightPixels(*slots[0]), 100) << "a 2-pixel frame";
  EXPECT_EQ(HighlightPixels(*slots[1]), 0);
  kernel.SelectOnly(ids[1]);
  ui.Pump();
  EXPECT_EQ(HighlightPixels(*slots[0]), 0) << "every selection change redraws the slots";
  EXPECT_GT(HighlightPixels(*slots[1]), 100);

  // A click on a thumbnail selects it; a click on the strip's background clears the selection.
  ui.Click(*strip, ThumbnailMiddle(2));
  EXPECT_EQ(Selected(), std::vector<int>{ids[2]});
  CtbRect client;
  strip->GetClientRect(client);
  ui.Click(*strip, CtbPoint(client.right - 3, client.bottom - 3));
  EXPECT_TRUE(Selected().empty());
}

TEST_F(ImageSlotTest, ASlotEmptiesWhenItsShotIsDeletedOrTheProjectIsNew) {
  Open(true);
  slots[0]->PlaceShot(ids[0]);
  slots[1]->PlaceShot(ids[1]);
  kernel.DeleteShot(ids[0]);
  EXPECT_EQ(slots[0]->GetShot(), nullptr);
  EXPECT_EQ(slots[1]->GetShot(), Shot(1));
  kernel.NewProject();
  EXPECT_EQ(slots[1]->GetShot(), nullptr);
  ui.Pump();
}

TEST_F(ImageSlotTest, TheDragCursorShowsOnceThePointerMoved) {
  Open(true);
  slots[0]->PlaceShot(ids[0]);
  auto* select = dynamic_cast<CbrevToolSelect*>(controller.FindTool(typeid(CbrevToolSelect)));
  ASSERT_NE(select, nullptr);
  ui.Press(*slots[0]);
  EXPECT_FALSE(select->HasMoved());
  ui.MoveTo(*slots[1]);
  EXPECT_TRUE(select->HasMoved());
  EXPECT_EQ(slots[0]->GetShownCursor(), CbrevToolSelect::kDropCursor);
  ui.MoveTo(ui.Host(), CtbPoint(300, 420));
  EXPECT_EQ(slots[0]->GetShownCursor(), CbrevToolSelect::kNoDropCursor);
  ui.Release(ui.Host(), CtbPoint(300, 420));
  EXPECT_EQ(Selected(), std::vector<int>{ids[0]}) << "dragging from a slot selects its shot";
}

}  // namespace
