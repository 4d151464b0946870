// The open and save dialog made of widgets, driven as a user meets it: folders opened by double
// clicks, by Return and by the Up button, a name typed, a type picked in the type list, several
// photos chosen with Ctrl and Shift, Cancel and Escape, a save that asks before replacing, and a
// folder that cannot be read saying why. The image browser runs through it as the Load pages do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WidgetDriver.h"
#include "ui/CtbTextCut.h"
#include "ui/Ctx2DDraw.h"
#include "ui/CtxToolTip.h"
#include "ui/CtxFileDialog.h"
#include "ui/CtxImageBrowser.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwFileChooser.h"

namespace {

using testsupport::WidgetDriver;

std::string Ppm(int width, int height) {
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  bytes.append(static_cast<size_t>(width) * height * 3, '\x60');
  return bytes;
}

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CtxImageBrowser::SetPreviewEnabled(false);
    // photos/ with three pictures and a text file, a folder with a blank and an accent in its
    // name, and a hidden folder that is never listed.
    ::mkdir(folder.File("photos").c_str(), 0755);
    ::mkdir(folder.File("photos/sous dossier été").c_str(), 0755);
    ::mkdir(folder.File("photos/.hidden").c_str(), 0755);
    ::mkdir(folder.File("photos/Archive").c_str(), 0755);
    folder.Write("photos/b.jpg", "jpeg");
    folder.Write("photos/a.JPG", "jpeg");
    folder.Write("photos/c.png", "png");
    folder.Write("photos/notes.txt", "text");
    folder.Write("photos/sous dossier été/vue n°1.jpg", "jpeg");
  }
  void TearDown() override {
    if (chooser.GetDialogWidget()) chooser.End();
  }

  plat::FileChooserRequest OpenRequest(bool multi = false) {
    plat::FileChooserRequest r;
    r.open = true;
    r.multiSelect = multi;
    r.fileMustExist = r.pathMustExist = true;
    r.initialFolder = folder.File("photos");
    r.filters = {{"JPEG (*.jpg; *.jpeg)", "*.jpg; *.jpeg"}, {"All Files (*.*)", "*.*"}};
    return r;
  }
  CtwFileChooserDialog& Dialog() { return *chooser.GetDialogWidget(); }
  // The middle of a row of a list, in its client coordinates.
  static CtbPoint Row(CtwListCtrl& list, int row) {
    const int h = list.GetRowHeight();
    return CtbPoint(30, list.GetFrameWidth() + row * h + h / 2 - list.GetScrollPosition().y);
  }
  static int RowOf(const std::vector<std::string>& names, const std::string& name, int offset) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i) + offset;
    ADD_FAILURE() << name << " is not listed";
    return 0;
  }
  void OpenFolderByDoubleClick(const std::string& name) {
    ui.DoubleClick(*Dialog().GetFolderList(), Row(*Dialog().GetFolderList(), RowOf(Dialog().GetFolderNames(), name, 1)));
  }
  void ClickFile(const std::string& name) {
    ui.Click(*Dialog().GetFileList(), Row(*Dialog().GetFileList(), RowOf(Dialog().GetFileNames(), name, 0)));
  }

  WidgetDriver ui{800, 700};
  testsupport::TempFolder folder;
  CtwFileChooser chooser;
};

TEST_F(ChooserTest, ListsFoldersAndTheFilesOfTheChosenTypeAndPicksAnotherType) {
  ASSERT_TRUE(chooser.Begin(OpenRequest(), nullptr));
  EXPECT_EQ(Dialog().GetFolder(), folder.File("photos"));
  EXPECT_EQ(Dialog().GetFolderNames(), (std::vector<std::string>{"Archive", "sous dossier été"}));
  // Case is ignored when matching and sorting.
  EXPECT_EQ(Dialog().GetFileNames(), (std::vector<std::string>{"a.JPG", "b.jpg"}));
  EXPECT_EQ(Dialog().GetFileList()->GetCount(), 2);
  EXPECT_EQ(Dialog().GetFolderList()->GetCount(), 3);  // ".." first

  // The type list opened with a click, its second row clicked: every file shows.
  CtwComboBox& types = *Dialog().GetTypeCombo();
  ui.Click(types, CtbPoint(20, 10));
  ASSERT_TRUE(types.IsDroppedDown());
  CtwListCtrl& choices = *types.GetList();
  ui.Click(choices, Row(choices, 1));
  EXPECT_EQ(Dialog().GetFileNames(), (std::vector<std::string>{"a.JPG", "b.jpg", "c.png", "notes.txt"}));
}

TEST_F(ChooserTest, FoldersOpenByDoubleClickByReturnAndByUp) {
  ASSERT_TRUE(chooser.Begin(OpenRequest(), nullptr));
  OpenFolderByDoubleClick("sous dossier été");
  EXPECT_EQ(Dialog().GetFolder(), folder.File("photos/sous dossier été"));
  EXPECT_EQ(Dialog().GetFileNames(), std::vector<std::string>{"vue n°1.jpg"});
  // ".." with the keyboard: Home selects the first row, Return opens it.
  ui.Focus(*Dialog().GetFolderList());
  ui.Key(plat::kVkHome);
  ui.Key(plat::kVkReturn);
  EXPECT_EQ(Dialog().GetFolder(), folder.File("photos"));
  EXPECT_FALSE(Dialog().IsFinished());
  ui.Click(*chooser.GetDialogWidget()->GetChild(CtwFileChooserDialog::kUpButton));
  EXPECT_EQ(Dialog().GetFolder(), folder.Path());
  EXPECT_EQ(Dialog().GetFileNames(), std::vector<std::string>{});
}

TEST_F(ChooserTest, AFileWithBlanksAndAccentsIsOpenedByDoubleClick) {
  ASSERT_TRUE(chooser.Begin(OpenRequest(), nullptr));
  OpenFolderByDoubleClick("sous dossier été");
  CtwListCtrl& files = *Dialog().GetFileList();
  ui.DoubleClick(files, Row(files, 0));
  ASSERT_TRUE(Dialog().IsFinished());
  const plat::FileChooserAnswer answer = chooser.End();
  EXPECT_TRUE(answer.confirmed);
  EXPECT_EQ(answer.paths, std::vector<std::string>{folder.File("photos/sous dossier été/vue n°1.jpg")});
}

// File names are bytes: a folder and a photo whose names are Latin-1 (not UTF-8) are listed, opened
// and chosen under their own bytes.
TEST_F(ChooserTest, AFileWhoseNameIsNotUtf8IsChosenUnderItsOwnBytes) {
  ::mkdir(folder.File("photos/carte \xE9t\xE9").c_str(), 0755);
  folder.Write("photos/carte \xE9t\xE9/caf\xE9.jpg", "jpeg");
  ASSERT_TRUE(chooser.Begin(OpenRequest(), nullptr));
  OpenFolderByDoubleClick("carte \xE9t\xE9");
  EXPECT_EQ(Dialog().GetFolder(), folder.File("photos/carte \xE9t\xE9"));
  ASSERT_EQ(Dialog().GetFileNames(), std::vector<std::string>{"caf\xE9.jpg"});
  CtwListCtrl& files = *Dialog().GetFileList();
  ui.DoubleClick(files, Row(files, 0));
  ASSERT_TRUE(Dialog().IsFinished());
  const plat::FileChooserAnswer answer = chooser.End();
  EXPECT_TRUE(answer.confirmed);
  EXPECT_EQ(answer.paths, std::vector<std::string>{folder.File("photos/carte \xE9t\xE9/caf\xE9.jpg")});
}

TEST_F(ChooserTest, TypedNamesConfirmOpenFoldersFilterOrAreRefused) {
  ASSERT_TRUE(chooser.Begin(OpenRequest(), nullptr));
  CtwEdit& name = *Dialog().GetNameEdit();
  ui.Focus(name);
  // A missing file is refused with a reason and the dialog stays.
  ui.Type("missing.jpg");
  ui.Key(plat::kVkReturn);
  EXPECT_FALSE(Dialog().IsFinished());
  EXPECT_NE(Dialog().GetStatus().find("missing.jpg"), std::string::npos) << Dialog().GetStatus();
  // A pattern lists what it matches.
  name.SetText(CtbString(""));
  ui.Type("*.png");
  ui.Key(plat::kVkReturn);
  EXPECT_EQ(Dialog().GetFileNames(), std::vector<std::string>{"c.png"});
  // A folder's name opens it and empties the box.
  name.SetText(CtbString(""));
  ui.Type("Archive");
  ui.Key(plat::kVkReturn);
  EXPECT_EQ(Dialog().GetFolder(), folder.File("photos/Archive"));
  EXPECT_TRUE(name.GetText().IsEmpty());
  // A relative path from there, confirmed with the OK button.
  ui.Type("../b.jpg");
  ui.Click(*Dialog().GetOkButton());
  ASSERT_TRUE(Dialog().IsFinished());
  EXPECT_EQ(chooser.End().paths, std::vector<std::string>{folder.File("photos/b.jpg")});
}

// The window opens over the window that asked for it (the active one), centred on it, and is pushed
// back onto the screen (1024 x 768) where centring would leave it.
TEST_F(ChooserTest, OpensCentredOverTheWindowThatAskedAndStaysOnTheScreen) {
  plat::WindowSystem& system = WidgetDriver::System();
  plat::Window* asking = ui.Host().GetWindow()->GetTopLevel();
  struct Place {
    plat::GdiBox asking;
    bool pushedUp;
  };
  for (const Place& place : {Place{{100, 40, 900, 740}, false}, Place{{300, 400, 1100, 1100}, true}}) {
    system.InputWindowMoved(asking, place.asking);
    system.SetActiveWindow(asking);
    ASSERT_TRUE(chooser.Begin(OpenRequest(), nullptr));
    const plat::GdiBox r = Dialog().GetWindow()->GetTopLevel()->GetRect();
    const int width = r.right - r.left, height = r.bottom - r.top;
    EXPECT_EQ(r.left, place.asking.left + (800 - width) / 2);
    EXPECT_EQ(r.top, place.pushedUp ? 768 - height : place.asking.top + (700 - height) / 2);
    EXPECT_LE(r.bottom, 768);
    chooser.End();
  }
}

TEST_F(ChooserTest, CancelAndEscapeAnswerCancelled) {
  for (int way = 0; way < 2; ++way) {
    ASSERT_TRUE(chooser.Begin(OpenRequest(), nullptr));
    ClickFile("b.jpg");
    if (way == 0) {
      ui.Click(*Dialog().GetCancelButton());
    } else {
      ui.Focus(*Dialog().GetFileList());
      ui.Key(plat::kVkEscape);
    }
    ASSERT_TRUE(Dialog().IsFinished()) << way;
    const plat::FileChooserAnswer answer = chooser.End();
    EXPECT_FALSE(answer.confirmed);
    EXPECT_TRUE(answer.paths.empty());
  }
}

TEST_F(ChooserTest, SeveralFilesWithCtrlShiftAndTheKeyboard) {
  plat::FileChooserRequest request = OpenRequest(true);
  request.filters = {{"All", "*.*"}};
  ASSERT_TRUE(chooser.Begin(request, nullptr));
  CtwListCtrl& files = *Dialog().GetFileList();
  // a.JPG, b.jpg, c.png, notes.txt: a click, then Ctrl+click on the third.
  ui.Click(files, Row(files, 0));
  ui.KeyDown(plat::kVkControl);
  ui.Click(files, Row(files, 2));
  ui.KeyUp(plat::kVkControl);
  EXPECT_EQ(Dialog().GetSpec(), "\"a.JPG\" \"c.png\"");
  // Shift+click from the anchor (the third) to the first: the first three.
  ui.KeyDown(plat::kVkShift);
  ui.Click(files, Row(files, 0));
  ui.KeyUp(plat::kVkShift);
  EXPECT_EQ(Dialog().GetSpec(), "\"a.JPG\" \"b.jpg\" \"c.png\"");
  // Keys: Down to the last but one alone, Shift+Down adds the last, Return confirms.
  ui.Click(files, Row(files, 2));
  ui.Key(plat::kVkDown);
  ui.KeyWith(plat::kVkShift, plat::kVkUp);
  EXPECT_EQ(Dialog().GetSpec(), "\"c.png\" \"notes.txt\"");
  ui.Key(plat::kVkReturn);
  ASSERT_TRUE(Dialog().IsFinished());
  EXPECT_EQ(chooser.End().paths,
            (std::vector<std::string>{folder.File("photos/c.png"), folder.File("photos/notes.txt")}));
}

TEST_F(ChooserTest, SaveAddsTheExtensionAndAsksBeforeReplacing) {
  plat::FileChooserRequest request;
  request.open = false;
  request.overwritePrompt = request.pathMustExist = true;
  request.defaultExtension = "jpg";
  request.initialFolder = folder.File("photos");
  request.initialName = "b";
  request.filters = {{"JPEG", "*.jpg"}};
  ASSERT_TRUE(chooser.Begin(request, nullptr));
  EXPECT_EQ(Dialog().GetSpec(), "b");
  ui.Click(*Dialog().GetOkButton());
  EXPECT_FALSE(Dialog().IsFinished());
  EXPECT_NE(Dialog().GetStatus().find("already exists"), std::string::npos) << Dialog().GetStatus();
  ui.Click(*Dialog().GetOkButton());
  ASSERT_TRUE(Dialog().IsFinished());
  EXPECT_EQ(chooser.End().paths, std::vector<std::string>{folder.File("photos/b.jpg")});

  // A new name is saved at once; a name in a folder that does not exist is refused.
  ASSERT_TRUE(chooser.Begin(request, nullptr));
  Dialog().GetNameEdit()->SetText(CtbString("nowhere/x"));
  ui.Click(*Dialog().GetOkButton());
  EXPECT_FALSE(Dialog().IsFinished());
  EXPECT_NE(Dialog().GetStatus().find("does not exist"), std::string::npos);
  Dialog().GetNameEdit()->SetText(CtbString("new panorama"));
  ui.Click(*Dialog().GetOkButton());
  ASSERT_TRUE(Dialog().IsFinished());
  EXPECT_EQ(chooser.End().paths, std::vector<std::string>{folder.File("photos/new panorama.jpg")});
}

// The default extension is given with or without its dot (the program's pages write ".tbs"); a
// name typed without an extension gets it once, with one dot; a name with one keeps its own.
TEST_F(ChooserTest, SaveAddsTheDefaultExtensionOnceWhateverItsForm) {
  struct Case {
    const char* extension;
    const char* typed;
    const char* saved;
  };
  const Case cases[] = {
      {".tbs", "row-project", "row-project.tbs"}, {"tbs", "row-project", "row-project.tbs"},
      {"..tbs", "row-project", "row-project.tbs"}, {".tbs", "row-project.tbs", "row-project.tbs"},
      {".tbs", "row.project", "row.project"},       {".", "row-project", "row-project"},
      {"", "row-project", "row-project"},
  };
  for (const Case& c : cases) {
    plat::FileChooserRequest request;
    request.open = false;
    request.overwritePrompt = request.pathMustExist = true;
    request.defaultExtension = c.extension;
    request.initialFolder = folder.File("photos");
    request.filters = {{"Project", "*.tbs"}};
    ASSERT_TRUE(chooser.Begin(request, nullptr));
    Dialog().GetNameEdit()->SetText(CtbString(c.typed));
    ui.Click(*Dialog().GetOkButton());
    ASSERT_TRUE(Dialog().IsFinished()) << c.extension << " " << c.typed << ": " << Dialog().GetStatus();
    EXPECT_EQ(chooser.End().paths, std::vector<std::string>{folder.File(std::string("photos/") + c.saved)})
        << "default extension \"" << c.extension << "\", typed " << c.typed;
  }
}

TEST_F(ChooserTest, AFolderThatCannotBeReadSaysWhy) {
  plat::FileChooserRequest request = OpenRequest();
  request.initialFolder = folder.File("gone");
  ASSERT_TRUE(chooser.Begin(request, nullptr));
  EXPECT_NE(Dialog().GetStatus().find("No such file or directory"), std::string::npos) << Dialog().GetStatus();
  EXPECT_EQ(Dialog().GetFolderList()->GetCount(), 1);  // ".." to get out
  // A file taken for a folder.
  EXPECT_FALSE(Dialog().OpenFolder(folder.File("photos/b.jpg")));
  EXPECT_NE(Dialog().GetStatus().find("Not a directory"), std::string::npos) << Dialog().GetStatus();
  if (::geteuid() != 0) {
    ::mkdir(folder.File("locked").c_str(), 0);
    EXPECT_FALSE(Dialog().OpenFolder(folder.File("locked")));
    EXPECT_NE(Dialog().GetStatus().find("Permission denied"), std::string::npos) << Dialog().GetStatus();
    ::chmod(folder.File("locked").c_str(), 0755);
  }
  // The way up still works.
  ui.DoubleClick(*Dialog().GetFolderList(), Row(*Dialog().GetFolderList(), 0));
  EXPECT_EQ(Dialog().GetFolder(), folder.Path());
  EXPECT_TRUE(Dialog().GetStatus().empty());
}

TEST_F(ChooserTest, PatternListsMatchLikeTheTypeList) {
  struct Case {
    const char* name;
    const char* patterns;
    bool matches;
  } cases[] = {{"a.jpg", "*.jpg; *.jpeg", true},   {"a.JPEG", "*.jpg; *.jpeg", true},
               {"a.jpg.txt", "*.jpg", false},     {"README", "*.*", true},
               {"view.tbs", "view.tbs", true},     {"other.tbs", "view.tbs", false},
               {"[x].png", "*.png", true},         {"a.png", "", false}};
  for (const Case& c : cases)
    EXPECT_EQ(CtwFileChooserDialog::MatchesPatterns(c.name, c.patterns), c.matches) << c.name << " " << c.patterns;
}

// The image browser of the Load pages through the installed chooser: the photos chosen with the
// mouse come back as its names, the preview follows the first of them.
// Photos of a set whose long names differ at their end: each row of the file list shows its name
// cut in its middle, exactly as the cut name shows when it fits (a file given that name), no two
// rows read alike, and the mouse resting on a cut name shows it whole.
TEST_F(ChooserTest, LongNamesAreCutInTheirMiddleAndToldApart) {
  const std::string stem =
      "\xCE\xA0\xCE\xB1\xCE\xBD\xCE\xBF\xCF\x81\xCE\xB1\xCE\xBC\xCE\xB9\xCE\xBA\xCE\xAE "
      "\xCF\x86\xCF\x89\xCF\x84\xCE\xBF\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAF\xCE\xB1 "
      "from the balcony over the harbour at dusk, held by hand ";
  for (int i = 1; i <= 4; ++i) folder.Write("photos/" + stem + std::to_string(i) + ".jpg", "jpeg");
  // The cut of the third name for the list's room, measured in the list's font as the look draws
  // a label (3 pixels in, in a box 6 pixels wider than its text).
  ASSERT_TRUE(chooser.Begin(OpenRequest(), nullptr));
  const int room = Dialog().GetFileList()->GetVisibleItemsRect().Width();
  chooser.End();
  auto store = plat::GdiBitmap::Create(8, 8);
  plat::GdiDC dc(store.get());
  Ctx2DDraw measure;
  measure.SetTarget(&dc);
  measure.SetStandardFont(4);
  const CtbString third(stem + "3.jpg");
  const CtbString cut = CutInMiddle(
      third, room, [&measure](const CtbString& text) { return measure.GetTextExtent(text.ToMultiByte()).cx + 6; });
  ASSERT_NE(cut, third) << "the name fits the list's " << room << " pixels";
  folder.Write("photos/" + cut.ToStdString(), "jpeg");

  ASSERT_TRUE(chooser.Begin(OpenRequest(), nullptr));
  ui.Pump();
  CtwChooserListCtrl& files = *Dialog().GetFileList();
  const std::vector<std::string> names = Dialog().GetFileNames();
  ASSERT_EQ(names.size(), 7u);
  const int h = files.GetRowHeight(), frame = files.GetFrameWidth();
  // How many pixels of two rows differ, over the list's width.
  const auto differing = [&](const std::string& a, const std::string& b) {
    const int topA = frame + RowOf(names, a, 0) * h, topB = frame + RowOf(names, b, 0) * h;
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = frame; x < frame + room; ++x)
        n += WidgetDriver::Pixel(files, x, topA + y) != WidgetDriver::Pixel(files, x, topB + y);
    return n;
  };
  EXPECT_EQ(differing(third.ToStdString(), cut.ToStdString()), 0);
  for (int i = 1; i <= 4; ++i)
    for (int j = i + 1; j <= 4; ++j)
      EXPECT_GT(differing(stem + std::to_string(i) + ".jpg", stem + std::to_string(j) + ".jpg"), 0) << i << " " << j;
  // The mouse resting on a cut name shows it whole in a tip; on another cut name, that one; on a name
  // that fits, none.
  CtxToolTip* tip = files.GetToolTip();
  ASSERT_NE(tip, nullptr);
  const auto restOn = [&](const std::string& name) {
    ui.MoveTo(files, Row(files, RowOf(names, name, 0)));
    ui.Advance(700);
  };
  restOn(third.ToStdString());
  ASSERT_TRUE(tip->IsShown());
  EXPECT_EQ(tip->GetShownText(), third.ToStdString());
  restOn(stem + "1.jpg");
  EXPECT_EQ(tip->GetShownText(), stem + "1.jpg");
  restOn(cut.ToStdString());
  EXPECT_FALSE(tip->IsShown());
  restOn("b.jpg");
  EXPECT_FALSE(tip->IsShown());
  // A click on a cut name shows it whole in the name box.
  ClickFile(third.ToStdString());
  EXPECT_EQ(Dialog().GetNameEdit()->GetText(), third);
}

TEST_F(ChooserTest, TheImageBrowserChoosesSeveralPhotosWithItsPreview) {
  folder.Write("photos/wide.ppm", Ppm(300, 100));
  folder.Write("photos/z.ppm", Ppm(40, 40));
  CtwFileChooser& installed = RegisterWidgetFileChooser();
  EXPECT_EQ(&plat::CurrentFileChooser(), &installed);
  EXPECT_EQ(&RegisterWidgetFileChooser(), &installed);
  CtxImageBrowser::SetPreviewEnabled(true);
  CtxImageBrowser browser(true);
  browser.SetSimpleMode(true);
  browser.SetInitialFolder(CtbString(folder.File("photos")));
  int previewWidth = 0, boxWidth = 0, drawn = 0;
  installed.SetShownHook([&](CtwFileChooser& shown) {
    CtwFileChooserDialog& dialog = *shown.GetDialogWidget();
    ASSERT_NE(dialog.GetPanel(), nullptr);
    CtwListCtrl& files = *dialog.GetFileList();
    const std::vector<std::string> names = dialog.GetFileNames();
    ui.Click(files, Row(files, RowOf(names, "wide.ppm", 0)));
    ui.KeyDown(plat::kVkControl);
    ui.Click(files, Row(files, RowOf(names, "z.ppm", 0)));
    ui.KeyUp(plat::kVkControl);
    previewWidth = browser.GetPreviewBitmap() ? browser.GetPreviewBitmap()->GetWidth() : 0;
    // The preview is painted into the panel: the picture's grey fills the fitted box.
    const CtxImageBrowser::Control* box = browser.GetControl(CtxImageBrowser::kPreviewBox);
    ASSERT_NE(box, nullptr);
    boxWidth = box->rect.Width();
    drawn = WidgetDriver::CountPixels(*dialog.GetPanel(), box->rect, CtbColor(0x60, 0x60, 0x60));
    ui.Click(*dialog.GetOkButton());
  });
  const bool confirmed = browser.DoModalOpen();
  installed.SetShownHook(nullptr);
  plat::InstallFileChooser(nullptr);
  CtxImageBrowser::SetPreviewEnabled(false);
  ASSERT_TRUE(confirmed);
  std::vector<CtbString> names;
  browser.GetFileNames(names);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].ToStdString(), folder.File("photos/wide.ppm"));
  EXPECT_EQ(names[1].ToStdString(), folder.File("photos/z.ppm"));
  // The 300-pixel picture is kept at the width it is painted at, 180 pixels.
  EXPECT_EQ(previewWidth, boxWidth);
  EXPECT_LT(previewWidth, 300);
  EXPECT_GT(drawn, 1000);
}

// A photo with detail finer than the preview's pixels (one-pixel checks of black and white, and
// one-pixel stripes on a photo held upright, shrunk 5.6 and 7 times to fit the box, which changes
// its shape from one to the other) shows as its mean grey, as the strip's
// thumbnails show it, not speckled black and white as a stretch that takes one pixel in several
// paints it: every painted pixel within a few levels of 127.5. The outermost column of the stripes
// keeps a little more of them (7.5 levels), as the image library's shrink leaves a picture's sides.
TEST_F(ChooserTest, TheImageBrowsersPreviewShowsDetailFinerThanItsPixelsAsTheirMeanGrey) {
  struct Pattern {
    const char* name;
    bool checks;
    int width, height;
    int boxWidth, boxHeight;  // fitted into the 180 x 143 box
  } patterns[] = {{"checks.ppm", true, 1000, 700, 180, 126}, {"stripes.ppm", false, 700, 1000, 100, 143}};
  for (const Pattern& pattern : patterns) {
    std::string bytes = "P6\n" + std::to_string(pattern.width) + " " + std::to_string(pattern.height) + "\n255\n";
    for (int y = 0; y < pattern.height; ++y)
      for (int x = 0; x < pattern.width; ++x) bytes.append(3, (pattern.checks ? x + y : x) % 2 == 0 ? '\0' : '\xff');
    folder.Write(std::string("photos/") + pattern.name, bytes);
  }
  CtwFileChooser& installed = RegisterWidgetFileChooser();
  CtxImageBrowser::SetPreviewEnabled(true);
  CtxImageBrowser browser(true);
  browser.SetSimpleMode(true);
  browser.SetInitialFolder(CtbString(folder.File("photos")));
  // The painted box, and the largest gap from the mean grey of its pixels: on its outermost rows and
  // columns, and inside them.
  struct Painted {
    CtbRect box;
    double sides = 255, inside = 255;
    int previewWidth = 0, previewHeight = 0;
  };
  std::vector<Painted> painted;
  installed.SetShownHook([&](CtwFileChooser& shown) {
    CtwFileChooserDialog& dialog = *shown.GetDialogWidget();
    ASSERT_NE(dialog.GetPanel(), nullptr);
    CtwListCtrl& files = *dialog.GetFileList();
    for (const Pattern& pattern : patterns) {
      ui.Click(files, Row(files, RowOf(dialog.GetFileNames(), pattern.name, 0)));
      const CtxImageBrowser::Control* box = browser.GetControl(CtxImageBrowser::kPreviewBox);
      ASSERT_NE(box, nullptr);
      Painted p{box->rect, 0, 0, 0, 0};
      const CtbRect& r = p.box;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          const CtbColor c = WidgetDriver::Pixel(*dialog.GetPanel(), x, y);
          const bool side = x == r.left || y == r.top || x == r.right - 1 || y == r.bottom - 1;
          for (int level : {int(c.red), int(c.green), int(c.blue)})
            (side ? p.sides : p.inside) = std::max(side ? p.sides : p.inside, std::abs(level - 127.5));
        }
      if (const CtbImage* preview = browser.GetPreviewBitmap()) {
        p.previewWidth = preview->GetWidth();
        p.previewHeight = preview->GetHeight();
      }
      painted.push_back(p);
    }
    ui.Click(*dialog.GetCancelButton());
  });
  browser.DoModalOpen();
  installed.SetShownHook(nullptr);
  plat::InstallFileChooser(nullptr);
  CtxImageBrowser::SetPreviewEnabled(false);

  ASSERT_EQ(painted.size(), 2u);
  for (size_t i = 0; i < painted.size(); ++i) {
    const Painted& p = painted[i];
    SCOPED_TRACE(patterns[i].name);
    // The box fitted to the photo's shape, and the photo kept at the box's size.
    EXPECT_EQ(p.box.Width(), patterns[i].boxWidth);
    EXPECT_EQ(p.box.Height(), patterns[i].boxHeight);
    EXPECT_EQ(p.previewWidth, p.box.Width());
    EXPECT_EQ(p.previewHeight, p.box.Height());
    EXPECT_LE(p.inside, 2.5);
    EXPECT_LE(p.sides, 8);
  }
}

// Where the dark pixels of the text painted in a rectangle lie: how many, and the leftmost and
// rightmost columns that hold one.
struct Ink {
  int count = 0;
  int left = 0, right = 0;
};
Ink InkIn(CtxWnd& window, const CtbRect& r) {
  Ink ink;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const CtbColor c = WidgetDriver::Pixel(window, x, y);
      if (c.red + c.green + c.blue >= 3 * 96) continue;
      ink.left = ink.count == 0 ? x : std::min(ink.left, x);
      ink.right = ink.count == 0 ? x : std::max(ink.right, x);
      ++ink.count;
    }
  return ink;
}

// The Load pages' browser keeps the photo's width and height beside its preview in simple mode
// too: each label is painted against the right of its place and its value against the left of
// its own, while the depth, interlace and frame details stay hidden and unpainted.
TEST_F(ChooserTest, TheImageBrowserWritesThePhotosWidthAndHeightBesideItsPreview) {
  folder.Write("photos/wide.ppm", Ppm(300, 100));
  CtwFileChooser& installed = RegisterWidgetFileChooser();
  CtxImageBrowser browser(true);
  browser.SetSimpleMode(true);
  browser.SetInitialFolder(CtbString(folder.File("photos")));
  struct Painted {
    int id;
    std::string text;
    Ink ink;
  };
  std::vector<Painted> painted;
  installed.SetShownHook([&](CtwFileChooser& shown) {
    CtwFileChooserDialog& dialog = *shown.GetDialogWidget();
    ASSERT_NE(dialog.GetPanel(), nullptr);
    CtwListCtrl& files = *dialog.GetFileList();
    ui.Click(files, Row(files, RowOf(dialog.GetFileNames(), "wide.ppm", 0)));
    for (int id : {CtxImageBrowser::kWidthLabel, CtxImageBrowser::kWidthText, CtxImageBrowser::kHeightLabel,
                   CtxImageBrowser::kHeightText, CtxImageBrowser::kDepthLabel, CtxImageBrowser::kDepthText}) {
      const CtxImageBrowser::Control* control = browser.GetControl(id);
      ASSERT_NE(control, nullptr) << id;
      painted.push_back({id, control->visible ? control->text.ToStdString() : std::string(),
                         InkIn(*dialog.GetPanel(), control->rect)});
    }
    ui.Click(*dialog.GetCancelButton());
  });
  browser.DoModalOpen();
  installed.SetShownHook(nullptr);
  plat::InstallFileChooser(nullptr);
  CtxImageBrowser::SetPreviewEnabled(false);

  const struct {
    int id;
    const char* text;
    bool rightAligned;
  } shown[] = {{CtxImageBrowser::kWidthLabel, "Width", true},
               {CtxImageBrowser::kWidthText, "300", false},
               {CtxImageBrowser::kHeightLabel, "Height", true},
               {CtxImageBrowser::kHeightText, "100", false}};
  ASSERT_EQ(painted.size(), 6u);
  for (size_t i = 0; i < 4; ++i) {
    const Painted& p = painted[i];
    ASSERT_EQ(p.id, shown[i].id);
    EXPECT_EQ(p.text, shown[i].text) << p.id;
    EXPECT_GT(p.ink.count, 10) << p.id << " " << p.text;
    const CtbRect& r = browser.GetControl(p.id)->rect;
    if (shown[i].rightAligned) {
      EXPECT_GE(p.ink.right, r.right - 3) << p.id;
    } else {
      EXPECT_LE(p.ink.left, r.left + 3) << p.id;
    }
  }
  for (size_t i = 4; i < 6; ++i) {
    EXPECT_EQ(painted[i].text, "") << painted[i].id;
    EXPECT_EQ(painted[i].ink.count, 0) << painted[i].id;
  }
}

}  // namespace
