/*
 * Checks the standard buttons that CtwModalWidget adds to itself: their places and texts, the
 * result each click gives the dialog, and their painting. The fixture opens a CtkDialog around the
 * modal widget and fixes its size, which all expected coordinates rely on. Tests then add buttons
 * by id, pump messages before they click or read pixels, and look at the dialog's modal result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/WidgetDriver.h"
#include "ui/CtkDialog.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwModalWidget.h"

namespace {

using testsupport::WidgetDriver;

// The wizard's arrangement: a 600 x 480 dialog whose modal widget carries the standard buttons.
class StandardButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    modal = new CtwModalWidget();
    dialog = std::make_unique<CtkDialog>(-1, modal, CtbRect(0, 0, 600, 480), 0, nullptr);
    ASSERT_EQ(dialog->Create(CtbString("Standard buttons")), 1);
    ui.System().SetActiveWindow(dialog->GetWindow());
    // The template's dialog units round the client height up by a pixel; the placement is what
    // is tested here, in the wizard's 600 x 480.
    modal->SetSize(600, 480, false);
    CtbRect visible;
    modal->GetVisibleRect(visible);
    // Stops the test early if the area differs, since every position below is counted from its
    // right and bottom edges.
    ASSERT_EQ(visible, CtbRect(0, 0, 600, 480));
  }
  void TearDown() override { dialog.reset(); }
  // Gives null when the id has no child or the child is not a CtwButton.
  CtwButton* Button(int id) { return dynamic_cast<CtwButton*>(modal->GetChild(id)); }

  WidgetDriver ui;
  CtwModalWidget* modal = nullptr;
  std::unique_ptr<CtkDialog> dialog;
};

struct Placed {
  int id;
  const char* text;
  int x;
};

// Buttons fill the row from the right in the order they are added, each 75 + 12 = 87 further left:
// 513, 426, 339.
TEST_F(StandardButtons, ApplyCancelOkReadOkCancelApplyAtTheBottomRight) {
  for (int id : {CtwModalWidget::kApplyId, CtwModalWidget::kCancelId, CtwModalWidget::kOkId})
    ASSERT_TRUE(modal->AddStandardButton(id));
  for (const Placed& p : {Placed{CtwModalWidget::kOkId, "OK", 339}, Placed{CtwModalWidget::kCancelId, "Cancel", 426},
                          Placed{CtwModalWidget::kApplyId, "Apply", 513}}) {
    CtwButton* b = Button(p.id);
    ASSERT_NE(b, nullptr) << p.text;
    EXPECT_EQ(b->GetName().ToStdString(), p.text);
    EXPECT_EQ(b->GetPosition(), CtbPoint(p.x, 445)) << p.text;
    EXPECT_EQ(b->GetClientSize(), CtbSize(75, 23)) << p.text;
  }
  // Twelve pixels from the right and the bottom edges.
  EXPECT_EQ(600 - (513 + 75), 12);
  EXPECT_EQ(480 - (445 + 23), 12);
}

TEST_F(StandardButtons, WithoutApplyTheRowReadsOkCancel) {
  ASSERT_TRUE(modal->AddStandardButton(CtwModalWidget::kCancelId));
  ASSERT_TRUE(modal->AddStandardButton(CtwModalWidget::kOkId));
  // Cancel is added first here and so takes the rightmost place, which Apply had above.
  EXPECT_EQ(Button(CtwModalWidget::kCancelId)->GetPosition(), CtbPoint(513, 445));
  EXPECT_EQ(Button(CtwModalWidget::kOkId)->GetPosition(), CtbPoint(426, 445));
  EXPECT_FALSE(modal->AddStandardButton(10007));
}

TEST_F(StandardButtons, ClickingOkEndsTheDialogWithOk) {
  modal->AddStandardButton(CtwModalWidget::kCancelId);
  modal->AddStandardButton(CtwModalWidget::kOkId);
  ui.Pump();
  ui.Click(*Button(CtwModalWidget::kOkId));
  EXPECT_EQ(dialog->GetModalResult(), CtkDialog::kIdOk);
}

TEST_F(StandardButtons, ClickingCancelAndEscapeEndTheDialogWithZero) {
  modal->AddStandardButton(CtwModalWidget::kCancelId);
  ui.Pump();
  ui.Click(*Button(CtwModalWidget::kCancelId));
  EXPECT_EQ(dialog->GetModalResult(), 0);
  // Sets a result other than 0, so the 0 checked after Escape cannot be left over from the click.
  dialog->EndDialog(-1);
  ui.System().SetFocus(nullptr);
  ui.Key(plat::kVkEscape);
  EXPECT_EQ(dialog->GetModalResult(), 0);
}

TEST_F(StandardButtons, TheButtonsArePaintedWithTheirClassicFrames) {
  modal->AddStandardButton(CtwModalWidget::kOkId);
  ui.Pump();
  CtwButton* ok = Button(CtwModalWidget::kOkId);
  EXPECT_EQ(ui.Pixel(*ok, 0, 0), ui.LookColor(18));
  EXPECT_EQ(ui.Pixel(*ok, 74, 22), ui.LookColor(20));
  EXPECT_EQ(ui.Pixel(*ok, 73, 21), ui.LookColor(19));
  // The text in the middle of the face.
  const CtbColor face = ui.LookColor(12);
  // The area, 53 x 19, less the pixels in the face colour leaves those of the text. The factors
  // must match the rectangle's width and height if it is changed.
  const int inside = 53 * 19 - ui.CountPixels(*ok, CtbRect(11, 2, 64, 21), face);
  const int outside = 11 * 19 - ui.CountPixels(*ok, CtbRect(2, 2, 13, 21), face);
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

}  // namespace
