// The preferences dialog's window driven as a user meets it: it opens over the active window with
// the document's values, laid out from its dialog units; OK refuses a bad field once, focuses it and
// keeps the dialog open with the document untouched; Enter is OK; Cancel and Escape change nothing;
// the check boxes, the fields and the group are painted where they stand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "app/CbrevPrefsDlg.h"
#include "platform/WindowHeadless.h"
#include "platform/WindowKeyboard.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/WidgetDriver.h"
#include "ui/CtkDialog.h"
#include "ui/CtxApplication.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwCheckBox.h"
#include "widgets/CtwEdit.h"
#include "widgets/CtwStatic.h"

namespace {

using testsupport::WidgetDriver;

class PrefsWindowTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    doc = std::make_unique<CbrevDoc>(preferences);
    doc->rotate = true;
    doc->flip = false;
    doc->autoCrop = true;
    doc->highDefinition = false;
    doc->projectType = CbrevDoc::kMosaic;
    doc->SetDefaultFocal(35.5);
    doc->renderHeight = 300;
    doc->highDefinitionHeight = 900;
    doc->jpegQuality = 70;
  }
  void TearDown() override {
    if (dialog.GetHostDialog()) dialog.End();
    g_pDocument = nullptr;
  }

  CtwWidget& Control(int id) {
    CtwWidget* control = dialog.GetPanel() ? dialog.GetPanel()->GetChild(id) : nullptr;
    EXPECT_NE(control, nullptr) << id;
    return *control;
  }
  CtwEdit& Edit(int id) { return dynamic_cast<CtwEdit&>(Control(id)); }
  CtwCheckBox& Check(int id) { return dynamic_cast<CtwCheckBox&>(Control(id)); }
  // Replaces a field's text as a user does: a double click selects it all, then the keys.
  void TypeInto(int id, const std::string& text) {
    ui.DoubleClick(Edit(id));
    ui.Type(text);
  }
  bool IsFocused(int id) { return WidgetDriver::System().GetFocus() == Control(id).GetWindow(); }
  // The document as the dialog may change it.
  std::string DocumentState() const {
    return std::to_string(doc->rotate) + std::to_string(doc->flip) + std::to_string(doc->autoCrop) +
           std::to_string(doc->highDefinition) + " " + std::to_string(doc->projectType) + " " +
           CbrevPrefsDlg::FormatNumber(doc->defaultFocal) + " " + std::to_string(doc->renderHeight) + " " +
           std::to_string(doc->highDefinitionHeight) + " " + std::to_string(doc->jpegQuality);
  }

  WidgetDriver ui{800, 600};
  testsupport::RecordingPrompter prompter;
  std::unique_ptr<CbrevDoc> doc;
  CbrevPrefsDlg dialog;
};

TEST_F(PrefsWindowTest, OpensOverTheActiveWindowWithTheDocumentsValuesLaidOutInDialogUnits) {
  ASSERT_TRUE(dialog.Begin(*doc));
  CtkDialog& host = *dialog.GetHostDialog();
  plat::Window& window = *host.GetWindow();
  EXPECT_EQ(window.GetText(), "Preferences");
  EXPECT_EQ(window.GetOwner(), ui.Host().GetWindow());
  EXPECT_FALSE(ui.Host().GetWindow()->IsEnabled());
  // 221 by 185 dialog units: 332 by 301 pixels, in the middle of the owner.
  EXPECT_EQ(host.GetWidth(), 221);
  EXPECT_EQ(host.GetHeight(), 185);
  const plat::GdiBox box = window.GetRect();
  EXPECT_EQ(box.right - box.left, 332);
  EXPECT_EQ(box.bottom - box.top, 301);
  EXPECT_EQ(box.left, (800 - 332) / 2);
  EXPECT_EQ(box.top, (600 - 301) / 2);

  // The controls with their texts and places (x by 6/4, y by 13/8), in the tab order of the table.
  struct Expected {
    int id;
    const char* text;
    int left, top, right, bottom;
  } expected[] = {
      {CbrevPrefsDlg::kRotateCheck, "Rotate Panorama ", 44, 36, 158, 52},
      {CbrevPrefsDlg::kHighDefinitionCheck, "High Definition ", 44, 133, 158, 149},
      {CbrevPrefsDlg::kFocalEdit, "35.5", 144, 161, 186, 184},
      {CbrevPrefsDlg::kJpegQualityEdit, "70", 144, 249, 186, 272},
      {CbrevPrefsDlg::kOkButton, "OK", 246, 11, 321, 34},
      {CbrevPrefsDlg::kCancelButton, "Cancel", 246, 39, 321, 62},
      {CbrevPrefsDlg::kFirstTextId, "Default Focal", 17, 166, 136, 179},
      {CbrevPrefsDlg::kFirstTextId + 3, "mm", 195, 166, 213, 179},
      {CbrevPrefsDlg::kFirstTextId + 6, "JPEG Compression", 17, 254, 136, 267},
  };
  for (const Expected& e : expected) {
    CtwWidget& control = Control(e.id);
    const plat::GdiBox r = control.GetWindow()->GetRect();
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{e.left, e.top, e.right, e.bottom}))
        << e.text;
    if (auto* edit = dynamic_cast<CtwEdit*>(&control)) EXPECT_EQ(edit->GetText().ToStdString(), e.text);
    else EXPECT_EQ(control.GetName().ToStdString(), e.text);
  }
  ASSERT_NE(dialog.GetPanel()->GetTabOrder(), nullptr);
  EXPECT_EQ(*dialog.GetPanel()->GetTabOrder(),
            (std::vector<int>{1003, 1004, 1002, 1001, 1000, 1005, 1006, 1007, 1009, 1, 2}));
  EXPECT_EQ(Check(CbrevPrefsDlg::kRotateCheck).GetState(), 1);
  EXPECT_EQ(Check(CbrevPrefsDlg::kFlipCheck).GetState(), 0);
  EXPECT_EQ(Check(CbrevPrefsDlg::kAutoCropCheck).GetState(), 1);
  EXPECT_EQ(Check(CbrevPrefsDlg::kFullSphereCheck).GetState(), 0);
  EXPECT_EQ(Check(CbrevPrefsDlg::kHighDefinitionCheck).GetState(), 0);
  EXPECT_EQ(Edit(CbrevPrefsDlg::kRenderHeightEdit).GetText().ToStdString(), "300");
  EXPECT_EQ(Edit(CbrevPrefsDlg::kHighDefinitionHeightEdit).GetText().ToStdString(), "900");
  EXPECT_TRUE(IsFocused(CbrevPrefsDlg::kRotateCheck));
  // Tab walks the table's order: the check boxes, the fields, then OK and Cancel.
  for (int id : {1004, 1002, 1001, 1000, 1005, 1006, 1007, 1009, 1, 2}) {
    ui.Key(plat::kVkTab);
    EXPECT_TRUE(IsFocused(id)) << id;
  }

  // Closed unchanged, the owner takes input again.
  EXPECT_EQ(dialog.End(), CbrevPrefsDlg::kResultCancel);
  EXPECT_TRUE(ui.Host().GetWindow()->IsEnabled());
}

// Over a wizard pushed partly off the desktop, the dialog is moved as little as needed to keep the
// window manager's frame (its title bar above it) on the work area: a screen of 1024 x 768 with
// panels of 30 rows at the top and 40 at the bottom, a title bar of 20 rows, borders of 1 pixel and
// a handle of 5 rows at the bottom.
TEST_F(PrefsWindowTest, KeepsItsFrameOnTheWorkAreaWhenItsOwnerHangsOffTheDesktop) {
  auto* backend = dynamic_cast<plat::HeadlessBackend*>(WidgetDriver::System().GetBackend());
  ASSERT_NE(backend, nullptr);
  // The screen of the other tests comes back however this one ends.
  struct WholeScreenAgain {
    plat::HeadlessBackend* backend;
    ~WholeScreenAgain() {
      backend->SetFrameExtents({0, 0, 0, 0});
      backend->SetWorkArea(backend->GetScreenRect());
    }
  } wholeScreenAgain{backend};
  backend->SetWorkArea({0, 30, 1024, 728});
  backend->SetFrameExtents({1, 20, 1, 5});
  struct Case {
    const char* name;
    plat::GdiBox owner;  // the wizard's window, 800 x 600
    plat::GdiPoint corner;
  } cases[] = {
      // Centred, its title bar would lie on the top panel.
      {"owner above the top", {100, -100, 900, 500}, {334, 50}},
      // Centred, it would reach past the screen's right and below the bottom panel.
      {"owner past the bottom right", {600, 400, 1400, 1000}, {691, 422}},
      {"owner on the work area", {100, 60, 900, 660}, {334, 209}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Host().GetWindow()->SetRect(c.owner);
    WidgetDriver::System().SetActiveWindow(ui.Host().GetWindow());
    ASSERT_TRUE(dialog.Begin(*doc));
    const plat::GdiBox box = dialog.GetHostDialog()->GetWindow()->GetRect();
    EXPECT_EQ(box.left, c.corner.x);
    EXPECT_EQ(box.top, c.corner.y);
    EXPECT_EQ(box.right - box.left, 332);
    EXPECT_EQ(box.bottom - box.top, 301);
    dialog.End();
  }
}

TEST_F(PrefsWindowTest, ARefusedFieldIsNamedOnceTakesTheFocusAndNothingIsWritten) {
  struct Case {
    const char* name;
    int field;
    const char* typed;
    bool byEnter;
    const char* message;
  } cases[] = {
      {"quality 101 by OK", CbrevPrefsDlg::kJpegQualityEdit, "101", false, "Please enter an integer between 1 and 100."},
      {"quality 0 by Enter", CbrevPrefsDlg::kJpegQualityEdit, "0", true, "Please enter an integer between 1 and 100."},
      {"letters in a height", CbrevPrefsDlg::kRenderHeightEdit, "3OO", false, "Please enter an integer."},
      {"letters in the other height", CbrevPrefsDlg::kHighDefinitionHeightEdit, "9x", true, "Please enter an integer."},
      {"a height below 16", CbrevPrefsDlg::kRenderHeightEdit, "12", false,
       "Please enter an integer between 16 and 4459."},
      {"letters in the focal", CbrevPrefsDlg::kFocalEdit, "4mm", false, "Please enter a number."},
  };
  const std::string before = DocumentState();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(dialog.Begin(*doc));
    const size_t prompts = prompter.Prompts().size();
    // Other values typed in the same attempt are not applied either.
    ui.Click(Check(CbrevPrefsDlg::kFlipCheck));
    if (c.field != CbrevPrefsDlg::kFocalEdit) TypeInto(CbrevPrefsDlg::kFocalEdit, "50");
    TypeInto(c.field, c.typed);
    if (c.byEnter) ui.Key(plat::kVkReturn);
    else ui.Click(Control(CbrevPrefsDlg::kOkButton));
    ASSERT_EQ(prompter.Prompts().size(), prompts + 1);
    EXPECT_EQ(prompter.Prompts().back().text, c.message);
    EXPECT_TRUE(IsFocused(c.field));
    EXPECT_EQ(Edit(c.field).GetText().ToStdString(), c.typed);
    EXPECT_TRUE(dialog.GetHostDialog()->ContinueModal());
    EXPECT_EQ(DocumentState(), before);
    EXPECT_EQ(dialog.End(), CbrevPrefsDlg::kResultCancel);
    EXPECT_EQ(DocumentState(), before);
  }
}

TEST_F(PrefsWindowTest, OkWritesWhatWasTypedAndFullSphereMakesAMosaicASphere) {
  ASSERT_TRUE(dialog.Begin(*doc));
  ui.Click(Check(CbrevPrefsDlg::kFullSphereCheck));
  ui.Click(Check(CbrevPrefsDlg::kRotateCheck));
  ui.Focus(Check(CbrevPrefsDlg::kHighDefinitionCheck));
  ui.Key(plat::kVkSpace);
  TypeInto(CbrevPrefsDlg::kFocalEdit, "24.5");
  TypeInto(CbrevPrefsDlg::kRenderHeightEdit, "480");
  TypeInto(CbrevPrefsDlg::kJpegQualityEdit, "95");
  ui.Click(Control(CbrevPrefsDlg::kOkButton));
  EXPECT_TRUE(prompter.Prompts().empty());
  EXPECT_FALSE(dialog.GetHostDialog()->ContinueModal());
  EXPECT_EQ(dialog.End(), CbrevPrefsDlg::kResultOk);
  EXPECT_EQ(doc->projectType, CbrevDoc::kSphere);
  EXPECT_FALSE(doc->rotate);
  EXPECT_TRUE(doc->highDefinition);
  EXPECT_DOUBLE_EQ(doc->defaultFocal, 24.5);
  EXPECT_DOUBLE_EQ(doc->GetKernel().GetDefaultFocal(), 24.5);
  EXPECT_EQ(doc->renderHeight, 480);
  EXPECT_EQ(doc->highDefinitionHeight, 900);
  EXPECT_EQ(doc->jpegQuality, 95);

  // Opened again, the box shows the sphere; clearing it keeps the sphere.
  ASSERT_TRUE(dialog.Begin(*doc));
  EXPECT_EQ(Check(CbrevPrefsDlg::kFullSphereCheck).GetState(), 1);
  ui.Click(Check(CbrevPrefsDlg::kFullSphereCheck));
  ui.Click(Control(CbrevPrefsDlg::kOkButton));
  EXPECT_EQ(dialog.End(), CbrevPrefsDlg::kResultOk);
  EXPECT_EQ(doc->projectType, CbrevDoc::kSphere);
}

TEST_F(PrefsWindowTest, CancelAndEscapeChangeNothing) {
  const std::string before = DocumentState();
  enum Way { kCancelClick, kEscapeInField, kEscapeOnCheckBox, kEnterOnCancel };
  for (Way way : {kCancelClick, kEscapeInField, kEscapeOnCheckBox, kEnterOnCancel}) {
    SCOPED_TRACE(way);
    ASSERT_TRUE(dialog.Begin(*doc));
    ui.Click(Check(CbrevPrefsDlg::kFullSphereCheck));
    TypeInto(CbrevPrefsDlg::kJpegQualityEdit, "90");
    switch (way) {
      case kCancelClick: ui.Click(Control(CbrevPrefsDlg::kCancelButton)); break;
      case kEscapeInField: ui.Key(plat::kVkEscape); break;
      case kEscapeOnCheckBox:
        ui.Focus(Check(CbrevPrefsDlg::kAutoCropCheck));
        ui.Key(plat::kVkEscape);
        break;
      case kEnterOnCancel:
        ui.Focus(Control(CbrevPrefsDlg::kCancelButton));
        ui.Key(plat::kVkReturn);
        break;
    }
    EXPECT_FALSE(dialog.GetHostDialog()->ContinueModal());
    EXPECT_EQ(dialog.End(), CbrevPrefsDlg::kResultCancel);
    EXPECT_EQ(DocumentState(), before);
  }
  EXPECT_TRUE(prompter.Prompts().empty());
}

TEST_F(PrefsWindowTest, EnterInAFieldOrOnACheckBoxIsOk) {
  for (int focus : {CbrevPrefsDlg::kJpegQualityEdit, CbrevPrefsDlg::kFlipCheck}) {
    ASSERT_TRUE(dialog.Begin(*doc));
    TypeInto(CbrevPrefsDlg::kJpegQualityEdit, std::to_string(focus % 100));
    ui.Focus(Control(focus));
    ui.Key(plat::kVkReturn);
    EXPECT_EQ(dialog.End(), CbrevPrefsDlg::kResultOk);
    EXPECT_EQ(doc->jpegQuality, focus % 100);
  }
  EXPECT_TRUE(prompter.Prompts().empty());
}

// In the program the running application hands the keys of fields and buttons straight to them,
// without the dialog seeing them first: the controls themselves confirm and close.
TEST_F(PrefsWindowTest, UnderTheProgramsApplicationTheControlsTakeEnterAndEscape) {
  struct RunningApplication {
    CtxWidgetServer* previous = CtxWidgetServer::GetApp();
    CtxApplication app;
    ~RunningApplication() { CtxWidgetServer::SetApp(previous); }
  } running;
  ASSERT_TRUE(dialog.Begin(*doc));
  TypeInto(CbrevPrefsDlg::kJpegQualityEdit, "101");
  ui.Key(plat::kVkReturn);
  ASSERT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_TRUE(IsFocused(CbrevPrefsDlg::kJpegQualityEdit));
  ui.Type("64");  // replaces the selected text
  ui.Focus(Check(CbrevPrefsDlg::kFlipCheck));
  ui.Key(plat::kVkReturn);
  EXPECT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_EQ(dialog.End(), CbrevPrefsDlg::kResultOk);
  EXPECT_EQ(doc->jpegQuality, 64);

  ASSERT_TRUE(dialog.Begin(*doc));
  TypeInto(CbrevPrefsDlg::kJpegQualityEdit, "12");
  ui.Key(plat::kVkEscape);
  EXPECT_FALSE(dialog.GetHostDialog()->ContinueModal());
  EXPECT_EQ(dialog.End(), CbrevPrefsDlg::kResultCancel);
  EXPECT_EQ(doc->jpegQuality, 64);
}

TEST_F(PrefsWindowTest, DoModalRunsOnTheProgramsDocumentUntilTheUserEndsIt) {
  EXPECT_EQ(dialog.DoModal(), -1);  // no document yet
  g_pDocument = doc.get();
  // Keys the user types once the dialog shows: a new quality in its field, then Enter.
  dialog.SetShownHook([&](CbrevPrefsDlg& shown) {
    CtwEdit& quality = dynamic_cast<CtwEdit&>(*shown.GetPanel()->GetChild(CbrevPrefsDlg::kJpegQualityEdit));
    WidgetDriver::System().SetFocus(quality.GetWindow());
    quality.SelectAll();
    for (char ch : std::string("85")) {
      WidgetDriver::System().InputKey(plat::KeyScan(ch) & 0xFF, true);
      WidgetDriver::System().InputChar(static_cast<unsigned char>(ch));
      WidgetDriver::System().InputKey(plat::KeyScan(ch) & 0xFF, false);
    }
    WidgetDriver::System().InputKey(plat::kVkReturn, true);
    WidgetDriver::System().InputKey(plat::kVkReturn, false);
  });
  EXPECT_EQ(dialog.DoModal(), CbrevPrefsDlg::kResultOk);
  EXPECT_EQ(doc->jpegQuality, 85);
  EXPECT_EQ(dialog.GetHostDialog(), nullptr);
  EXPECT_TRUE(ui.Host().GetWindow()->IsEnabled());

  dialog.SetShownHook([&](CbrevPrefsDlg&) {
    WidgetDriver::System().InputKey(plat::kVkEscape, true);
    WidgetDriver::System().InputKey(plat::kVkEscape, false);
  });
  EXPECT_EQ(dialog.DoModal(), CbrevPrefsDlg::kResultCancel);
  EXPECT_EQ(doc->jpegQuality, 85);
}

TEST_F(PrefsWindowTest, CheckBoxesAndTheGroupArePaintedWhereTheyStand) {
  ASSERT_TRUE(dialog.Begin(*doc));
  ui.Pump();
  const CtbColor back = WidgetDriver::Pixel(*dialog.GetPanel(), 2, 2);
  // A check box draws its glyph at its right end, its text right-aligned before it; the checked
  // one shows a mark the unchecked one has not.
  CtwCheckBox& rotate = Check(CbrevPrefsDlg::kRotateCheck);  // checked
  CtwCheckBox& flip = Check(CbrevPrefsDlg::kFlipCheck);      // clear
  const CtbSize size = rotate.GetClientSize();
  const CtbRect glyph(size.cx - 13, 0, size.cx, size.cy);
  const CtbRect text(0, 0, size.cx - 16, size.cy);
  const CtbColor dark(0, 0, 0);
  const int markRotate = WidgetDriver::CountPixels(rotate, CtbRect(glyph.left + 3, 3, glyph.right - 3, size.cy - 3), dark);
  const int markFlip = WidgetDriver::CountPixels(flip, CtbRect(glyph.left + 3, 3, glyph.right - 3, size.cy - 3), dark);
  EXPECT_GT(markRotate, markFlip + 5);
  // The texts end near the glyph and start well inside the box (right-aligned).
  EXPECT_GT(WidgetDriver::CountPixels(rotate, CtbRect(text.right - 20, 0, text.right, size.cy), dark), 5);
  EXPECT_EQ(WidgetDriver::CountPixels(flip, CtbRect(0, 0, 20, size.cy), dark), 0);
  // A click checks Flip: its glyph now shows the mark.
  ui.Click(flip);
  EXPECT_EQ(flip.GetState(), 1);
  EXPECT_EQ(WidgetDriver::CountPixels(flip, CtbRect(glyph.left + 3, 3, glyph.right - 3, size.cy - 3), dark),
            markRotate);

  // The group: an etched line down its left side (7 units: 11 pixels), broken along its top by the
  // caption "Parameters" painted there.
  CtwWidget& panel = *dialog.GetPanel();
  int drawnLeft = 0;
  for (int y = 40; y < 280; ++y) drawnLeft += WidgetDriver::Pixel(panel, 11, y) != back;
  EXPECT_EQ(drawnLeft, 240);
  int drawnTop = 0, captionInk = 0;
  const int frameTop = 11 + 6;  // the caption's middle
  for (int x = 12; x < 220; ++x) {
    int column = 0;
    for (int y = frameTop - 1; y <= frameTop + 1; ++y) column += WidgetDriver::Pixel(panel, x, y) != back;
    drawnTop += column > 0;
  }
  for (int y = 11; y < 26; ++y)
    for (int x = 20; x < 80; ++x) captionInk += WidgetDriver::Pixel(panel, x, y) == dark;
  EXPECT_GT(captionInk, 20);
  EXPECT_LT(drawnTop, 208);
  EXPECT_GT(drawnTop, 120);
  // Inside the group, away from the controls, only the background.
  EXPECT_EQ(WidgetDriver::Pixel(panel, 200, 200), back);
}

}  // namespace
