/*
 * Drives a set of pages through a widget driver and checks that the page shown and the bound value
 * follow each other. The fixture creates a set of 300 by 200 with pages 1 to 3, which write their
 * switches and sizes to one shared log that is emptied before the test body runs. The tests then
 * pick a page directly or by announcing a value, and read back the log, the windows' visibility,
 * the values sent or a painted pixel.
 */
#include "widgets/CtwWidgetSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/CtbDataControl.h"
#include "tests/support/WidgetDriver.h"

namespace {

using testsupport::WidgetDriver;

constexpr int kPageValue = 6000123;

// A page that writes down how it is switched and sized.
class Page : public CtwWidget {
 public:
  void OnActivate() override { log->push_back("activate " + std::to_string(GetId())); }
  void OnDeactivate() override { log->push_back("deactivate " + std::to_string(GetId())); }
  void OnSize(int width, int height) override {
    log->push_back("size " + std::to_string(GetId()));
    // The base class still gets the size, so logging it does not take the page's own sizing away.
    CtwWidget::OnSize(width, height);
  }
  std::vector<std::string>* log = nullptr;
};

class WidgetSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set = new CtwWidgetSet();
    ASSERT_TRUE(set->Create(&ui.Host(), CtbRect(0, 0, 300, 200), 1));
    for (int id = 1; id <= 3; ++id) {
      auto* page = new Page();
      page->log = &log;
      ASSERT_TRUE(set->PlaceInPage(page, id));
      pages.push_back(page);
    }
    // Whatever placing the pages wrote is dropped, so the log holds just what the test body
    // causes.
    log.clear();
  }
  WidgetDriver ui;
  CtwWidgetSet* set = nullptr;
  std::vector<Page*> pages;
  std::vector<std::string> log;
};

TEST_F(WidgetSetTest, APageOfTheSetsSizeIsShownWithoutBeingResized) {
  EXPECT_TRUE(set->SelectChild(2));
  // The log is compared as a whole: a "size 2" entry would fail here just as a missing "activate
  // 2" would.
  EXPECT_EQ(log, (std::vector<std::string>{"activate 2"}));
  EXPECT_TRUE(pages[1]->IsWindowVisible());
}

TEST_F(WidgetSetTest, ABoundSetShowsThePageItsValueNamesAndSendsThePageShown) {
  ui.Data().AnswerObject(kPageValue, 3);
  set->Bind(kPageValue);
  set->UpdateFromServer(CtbWidget::kRefreshAll, false, false);
  EXPECT_EQ(set->GetCurrentChildId(), 3);
  // A kernel part changes the value: the set follows.
  ui.Data().Answer(kPageValue, [](CtbDataControl& c) { c.SetUInt(1); });
  ui.Data().Announce(kPageValue);
  EXPECT_EQ(set->GetCurrentChildId(), 1);
  EXPECT_TRUE(pages[0]->IsWindowVisible());
  EXPECT_FALSE(pages[2]->IsWindowVisible());
  // A value naming no page keeps the page shown.
  ui.Data().AnswerObject(kPageValue, 9);
  ui.Data().Announce(kPageValue);
  EXPECT_EQ(set->GetCurrentChildId(), 1);
  // Committed, the set gives the page shown as an object value.
  set->UpdateValue();
  // One entry in all also shows that following the announced values 1 and 9 sent nothing back.
  ASSERT_EQ(ui.Data().GetSent().size(), 1u);
  EXPECT_EQ(ui.Data().GetSent()[0].id, kPageValue);
  EXPECT_EQ(ui.Data().GetSent()[0].intValue, 1);
  EXPECT_TRUE(ui.Data().GetSent()[0].flags & CtbDataControl::kHasChoice);
}

TEST_F(WidgetSetTest, ThePageShownIsPaintedAndTheOthersAreNot) {
  struct Coloured : Page {
    CtbColor colour{0, 0, 0};
    void Draw(Ctb2DDraw& draw) override { draw.FillRectColor(CtbRect(0, 0, 300, 200), colour); }
  };
  auto* red = new Coloured();
  // The switch and size handlers write through log without a null check, so it is set before the
  // page is placed.
  red->log = &log;
  red->colour = CtbColor(255, 0, 0);
  auto* blue = new Coloured();
  blue->log = &log;
  blue->colour = CtbColor(0, 0, 255);
  ASSERT_TRUE(set->PlaceInPage(red, 10));
  ASSERT_TRUE(set->PlaceInPage(blue, 11));
  set->SelectChild(10);
  ui.Pump();
  EXPECT_EQ(ui.Pixel(*set, 150, 100), CtbColor(255, 0, 0));
  set->SelectChild(11);
  ui.Pump();
  EXPECT_EQ(ui.Pixel(*set, 150, 100), CtbColor(0, 0, 255));
}

}  // namespace
