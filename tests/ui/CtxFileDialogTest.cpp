// The open/save dialog's type list, initial name and collected names, and the image browser's
// preview panel, driven through a scripted file chooser.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "core/CtbCacheManager.h"
#include "image/CtbImage.h"
#include "platform/GdiResources.h"
#include "platform/PlatFileChooser.h"
#include "tests/support/TempFolder.h"
#include "ui/CtxFileDialog.h"
#include "ui/Ctx2DDraw.h"
#include "ui/CtxImageBrowser.h"

namespace {

// A binary PPM of the given size, mid grey.
std::string Ppm(int width, int height) {
  // The header gives the size and the maximum sample 255, followed by three bytes a pixel. Each
  // byte is 0x80, which is why the paint test below looks for pixels of 0x808080.
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  // Widening the first factor makes the whole product a size_t, so a large picture does not
  // overflow int.
  bytes.append(static_cast<size_t>(width) * height * 3, '\x80');
  return bytes;
}

// Puts a scripted chooser in place of the installed one. A test queues an answer, runs the dialog,
// and then reads back the request the dialog made, so no real file window is needed.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDefaultMessages();
    // Installing hands back the chooser that was there before; TearDown needs it, since chooser_
    // dies with the fixture.
    previous_ = plat::InstallFileChooser(&chooser_);
    // The preview switch is static and outlives a browser object, so it is set here to keep one
    // test's choice out of the next.
    CtxImageBrowser::SetPreviewEnabled(false);
  }
  void TearDown() override { plat::InstallFileChooser(previous_); }

  // Needs at least one run of a dialog beforehand: back() on an empty list is undefined.
  const plat::FileChooserRequest& LastRequest() const { return chooser_.Requests().back(); }

  plat::ScriptedFileChooser chooser_;
  plat::FileChooser* previous_ = nullptr;
};

TEST_F(FileDialogTest, WithoutEntriesOffersOnlyAllFiles) {
  CtxFileDialog dialog;
  // With no answer scripted the run reports false, yet the request has been recorded and can be
  // examined.
  EXPECT_FALSE(dialog.RunDialog(true));
  // The text is a chain of description and pattern, each closed by a bar. The added descriptions
  // carry their pattern in brackets, so "*.*" appears twice for one entry.
  EXPECT_EQ(dialog.BuildFilterText(), CtbString("All Files (*.*)|*.*|"));
  ASSERT_EQ(LastRequest().filters.size(), 1u);
  EXPECT_EQ(LastRequest().filters[0].description, "All Files (*.*)");
  EXPECT_EQ(LastRequest().filters[0].patterns, "*.*");
}

// The combined entry is added second, between A and B, to show that it also gathers patterns that
// are added after it.
TEST_F(FileDialogTest, AllKnownEntryMatchesEveryOtherPatternInOrder) {
  CtxFileDialog dialog;
  dialog.AddFilter("A", "*.a");
  dialog.AddAllKnownFilter("All");
  dialog.AddFilter("B", "*.b");
  dialog.AddFilter("Everything", "*.*");
  // "All" becomes "*.a;*.b;", with a semicolon after each pattern including the last. The
  // catch-all "*.*" is left out of it, as it would make the combined entry match everything.
  EXPECT_EQ(dialog.BuildFilterText(),
            CtbString("A (*.a)|*.a|All|*.a;*.b;|B (*.b)|*.b|Everything (*.*)|*.*|"));
  dialog.RunDialog(false);
  const std::vector<plat::FileChooserFilter>& filters = LastRequest().filters;
  ASSERT_EQ(filters.size(), 4u);
  EXPECT_EQ(filters[1].description, "All");
  EXPECT_EQ(filters[1].patterns, "*.a;*.b;");
  EXPECT_EQ(filters[3].patterns, "*.*");
}

TEST_F(FileDialogTest, SpecificEntryIsInitialNameAndMatchesOnlyIt) {
  CtxFileDialog dialog;
  // One call supplies three things: the description, the pattern and, as long as no name was set,
  // the initial name.
  dialog.AddSpecificFilter("pano.tbs");
  dialog.RunDialog(false);
  EXPECT_EQ(LastRequest().initialName, "pano.tbs");
  ASSERT_EQ(LastRequest().filters.size(), 1u);
  EXPECT_EQ(LastRequest().filters[0].description, "pano.tbs");
  EXPECT_EQ(LastRequest().filters[0].patterns, "pano.tbs");
  // A name set by the caller wins over the entry's.
  dialog.SetFileName("other.tbs");
  dialog.RunDialog(false);
  EXPECT_EQ(LastRequest().initialName, "other.tbs");
}

TEST_F(FileDialogTest, OpenAndSaveRequests) {
  CtxFileDialog dialog;
  dialog.SetTitle("Save the panorama");
  dialog.SetDefaultExtension("jpg");
  dialog.SetInitialFolder("/tmp");
  // The same dialog object is run for opening and then for saving, which shows that the flag
  // passed to each run decides the request and nothing of the first run lingers.
  dialog.RunDialog(true);
  EXPECT_TRUE(LastRequest().open);
  EXPECT_EQ(LastRequest().helpId, CtxFileDialog::kOpenHelpId);
  EXPECT_TRUE(LastRequest().fileMustExist);
  dialog.RunDialog(false);
  const plat::FileChooserRequest& save = LastRequest();
  EXPECT_FALSE(save.open);
  EXPECT_EQ(save.helpId, CtxFileDialog::kSaveHelpId);
  // A save names a new file: insisting that it exist would make saving impossible.
  EXPECT_FALSE(save.fileMustExist);
  EXPECT_TRUE(save.overwritePrompt);
  EXPECT_EQ(save.title, "Save the panorama");
  EXPECT_EQ(save.defaultExtension, "jpg");
  EXPECT_EQ(save.initialFolder, "/tmp");
}

TEST_F(FileDialogTest, CollectsConfirmedNamesAndNothingOnCancel) {
  CtxFileDialog dialog;
  // The order is deliberately unsorted, so that both the choice of the first name and the later
  // sort can be seen.
  chooser_.Confirm({"/p/b.jpg", "/p/a.jpg", "/p/a.jpeg"});
  ASSERT_TRUE(dialog.RunDialog(true));
  // One file unless several may be chosen.
  EXPECT_EQ(dialog.GetFileCount(), 1);
  EXPECT_EQ(dialog.GetFileName(0), CtbString("/p/b.jpg"));
  // An index at or past the count gives an empty string, as does a negative one, so callers get no
  // error to tell them that the index was wrong.
  EXPECT_EQ(dialog.GetFileName(1), CtbString());
  EXPECT_EQ(dialog.GetFileName(-1), CtbString());

  dialog.SetMultiSelect(true);
  // No new answer is scripted: the three names confirmed above serve this run as well, and only
  // the multi-select setting differs.
  ASSERT_TRUE(dialog.RunDialog(true));
  ASSERT_EQ(dialog.GetFileCount(), 3);
  dialog.SortFileNames();
  // The old element must be gone afterwards: GetFileNames replaces the contents of the vector and
  // does not append to them.
  std::vector<CtbString> names{"stale"};
  dialog.GetFileNames(names);
  // "a.jpeg" sorts before "a.jpg" because the names first differ at 'e' against 'g'.
  EXPECT_EQ(names, (std::vector<CtbString>{"/p/a.jpeg", "/p/a.jpg", "/p/b.jpg"}));

  // The three names of the previous run are still held at this point; a cancelled run has to drop
  // them, not leave them to be taken for a new choice.
  chooser_.Cancel();
  EXPECT_FALSE(dialog.RunDialog(true));
  EXPECT_EQ(dialog.GetFileCount(), 0);
}

TEST_F(FileDialogTest, LargeMultiSelectionIsCollectedWhole) {
  // Far beyond a fixed 32 KB name buffer: every name still arrives and the run is no cancel.
  std::vector<std::string> paths;
  // Each path is 58 to 61 characters long, so the 3000 together exceed 174,000 characters.
  for (int i = 0; i < 3000; ++i)
    paths.push_back("/photos/a rather long folder name/holiday photograph " + std::to_string(i) +
                    ".jpg");
  chooser_.Confirm(paths);
  CtxFileDialog dialog;
  dialog.SetMultiSelect(true);
  ASSERT_TRUE(dialog.RunDialog(true));
  ASSERT_EQ(dialog.GetFileCount(), 3000);
  // Checks the very last name, the one a cut-off list would lose or shorten first.
  EXPECT_EQ(dialog.GetFileName(2999), CtbString(paths.back()));
}

// The smaller of the two scale factors wins. For 3000 x 1000 in 120 x 88 they are 0.04 and 0.088,
// so the picture becomes 120 x 40 and (88 - 40) / 2 = 24 is left above it, giving 24 to 64. For
// 100 x 200 the factor is 0.44, the width 44 and the left margin (120 - 44) / 2 = 38.
TEST(FitRectKeepingAspect, Cases) {
  struct Case {
    CtbRect image;
    CtbRect box;
    CtbRect expected;
  };
  const Case cases[] = {
      // Wide image: full width, centred vertically.
      {{0, 0, 3000, 1000}, {0, 0, 120, 88}, {0, 24, 120, 64}},
      {{0, 0, 3000, 1000}, {10, 100, 130, 188}, {10, 124, 130, 164}},
      // Tall image: full height, centred horizontally.
      {{0, 0, 100, 200}, {0, 0, 120, 88}, {38, 0, 82, 88}},
      // Same aspect: unchanged.
      {{0, 0, 240, 176}, {5, 5, 125, 93}, {5, 5, 125, 93}},
  };
  for (const Case& c : cases) {
    // The function writes its result over the box it is given, so it works on a copy and the table
    // stays constant.
    CtbRect box = c.box;
    CtxImageBrowser::FitRectKeepingAspect(c.image, box);
    EXPECT_EQ(box, c.expected) << c.image.right << "x" << c.image.bottom;
  }
}

TEST_F(FileDialogTest, BrowserOffersEveryImageTypeAndPanel) {
  CtxImageBrowser browser(true);
  // Simple mode hides the interlace list, which this test expects to see, so the full panel is
  // asked for explicitly.
  browser.SetSimpleMode(false);
  browser.DoModalOpen();
  const plat::FileChooserRequest& request = LastRequest();
  EXPECT_EQ(request.title, "Select image files to load");
  EXPECT_TRUE(request.multiSelect);
  EXPECT_TRUE(request.customControls);
  // One combined entry, ten image formats and the catch-all at index 11 make twelve. A new format
  // changes this count, the combined pattern below and the index of the last entry.
  ASSERT_EQ(request.filters.size(), 12u);
  EXPECT_EQ(request.filters[0].description, "All supported image formats");
  // The patterns of one format keep their own "; " with a space, while formats are joined by a
  // bare ";". That is why both forms stand in the same string.
  EXPECT_EQ(request.filters[0].patterns,
            "*.cin;*.jpg; *.jpeg;*.iff; *.tdi;*.png;*.ppm; *.pgm; *.pnm;*.sgi; *.rgb;*.pic;"
            "*.tif; *.tiff;*.tga;*.bmp;");
  EXPECT_EQ(request.filters[2].description, "JPEG (*.jpg; *.jpeg)");
  EXPECT_EQ(request.filters[2].patterns, "*.jpg; *.jpeg");
  EXPECT_EQ(request.filters[11].patterns, "*.*");
  // Single images: no frame range controls.
  EXPECT_FALSE(browser.GetControl(CtxImageBrowser::kSetEndCheck)->visible);
  EXPECT_FALSE(browser.GetControl(CtxImageBrowser::kFramesLabel)->visible);
  EXPECT_TRUE(browser.GetControl(CtxImageBrowser::kInterlaceList)->visible);
  EXPECT_EQ(browser.GetInterlaceItems(),
            (std::vector<CtbString>{"None", "Even", "Odd"}));
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kWidthLabel)->text, CtbString("Width"));
}

TEST_F(FileDialogTest, BrowserPreviewsTheFirstSelectedImage) {
  testsupport::TempFolder folder;
  // '%' and '#' in a name are the name's own characters, never a frame number or a format.
  folder.Write("wide 50%_#1.ppm", Ppm(300, 100));
  folder.Write("other.ppm", Ppm(100, 100));
  CtxImageBrowser::SetPreviewEnabled(true);
  // Several names go in one string, each in quotes and parted by a space, so the space inside the
  // first name does not split it. The two pictures differ in width, 300 against 100, which lets
  // the panel show which one was taken.
  chooser_.AddSelection(folder.Path(), "\"wide 50%_#1.ppm\" \"other.ppm\"");
  CtxImageBrowser browser(true);
  browser.DoModalOpen();
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kWidthText)->text, CtbString("300"));
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kHeightText)->text, CtbString("100"));
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kDepthText)->text, CtbString("8"));
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kFrameCountText)->text, CtbString("1"));
  ASSERT_NE(browser.GetPreviewBitmap(), nullptr);
  EXPECT_EQ(browser.GetPreviewBitmap()->GetPixelType(), kPixelColor);
  // The preview control shrinks to the picture's aspect inside the box, centred vertically.
  const CtbRect& box = browser.GetPreviewBox();
  const CtbRect& picture = browser.GetControl(CtxImageBrowser::kPreviewBox)->rect;
  EXPECT_EQ(picture.Width(), box.Width());
  // The picture is 300 x 100, so at full box width its height is a third of that width.
  EXPECT_EQ(picture.Height(), box.Width() / 3);
  EXPECT_EQ(picture.top - box.top, (box.Height() - picture.Height()) / 2);
}

// The preview keeps the photo shrunk to the rectangle it is painted in, never the photo whole: made
// again when it is painted in a rectangle of another size, and kept at its own size where that is
// smaller, for the blit to enlarge.
TEST_F(FileDialogTest, BrowserPreviewIsKeptAtTheSizeItIsPaintedAt) {
  testsupport::TempFolder folder;
  folder.Write("wide.ppm", Ppm(300, 100));
  CtxImageBrowser::SetPreviewEnabled(true);
  chooser_.AddSelection(folder.Path(), "wide.ppm");
  CtxImageBrowser browser(true);
  browser.DoModalOpen();
  // This is a reference to the control's own rectangle, so it must not be used after the browser
  // has gone.
  const CtbRect& picture = browser.GetControl(CtxImageBrowser::kPreviewBox)->rect;
  ASSERT_NE(browser.GetPreviewBitmap(), nullptr);
  EXPECT_EQ(browser.GetPreviewBitmap()->GetWidth(), picture.Width());
  EXPECT_EQ(browser.GetPreviewBitmap()->GetHeight(), picture.Height());

  struct Case {
    CtbRect item;
    int width, height;  // the preview's
  };
  // The first rectangle is smaller than the 300 x 100 photo and gets a 90 x 30 preview. The second
  // is twice the photo's size, so the preview stops at 300 x 100 and painting does the enlarging.
  const Case cases[] = {{CtbRect(5, 5, 95, 35), 90, 30}, {CtbRect(0, 0, 600, 200), 300, 100}};
  for (const Case& c : cases) {
    std::unique_ptr<plat::GdiBitmap> store(plat::GdiBitmap::Create(600, 200));
    // White cannot be mistaken for the photo's grey, so a pixel painted outside the rectangle
    // shows up in the count below.
    store->Fill(0xFFFFFF);
    plat::GdiDC dc(store.get());
    Ctx2DDraw draw;
    draw.SetTarget(&dc);
    // Painting is what remakes the preview, so its size is checked only after this call.
    browser.OnDrawItem(draw, c.item);
    ASSERT_NE(browser.GetPreviewBitmap(), nullptr);
    EXPECT_EQ(browser.GetPreviewBitmap()->GetWidth(), c.width);
    EXPECT_EQ(browser.GetPreviewBitmap()->GetHeight(), c.height);
    // The photo's grey fills the rectangle and nothing else.
    int grey = 0, other = 0;
    // Walks the whole bitmap and masks off the top byte before comparing. The grey count must
    // equal the full area, 90 x 30 = 2700 in the first case, so even one unpainted edge column
    // fails.
    for (int y = 0; y < store->Height(); ++y)
      for (int x = 0; x < store->Width(); ++x) {
        const bool in = c.item.PtInRect(CtbPoint(x, y));
        const uint32_t p = store->Pixel(x, y) & 0xFFFFFF;
        if (in && p == 0x808080) ++grey;
        if (!in && p != 0xFFFFFF) ++other;
      }
    EXPECT_EQ(grey, c.item.Width() * c.item.Height());
    EXPECT_EQ(other, 0);
  }
}

// While the preview shows, the file window's image sequence holds the photo at the size the preview
// box needs: the image cache holds the 180 x 120 picture (65 KB), not the 2.9 MB photo decoded
// whole. The panel still tells the file's own size.
TEST_F(FileDialogTest, BrowserHoldsThePhotoAtThePreviewBoxsSizeNotWhole) {
  testsupport::TempFolder folder;
  folder.Write("photo.ppm", Ppm(1200, 800));
  CtxImageBrowser::SetPreviewEnabled(true);
  chooser_.AddSelection(folder.Path(), "photo.ppm");
  CtbCacheManager& cache = CtbCacheManager::Global();
  // The cache is shared by the whole process and may already hold something, so the test measures
  // the growth and not the total.
  const int64_t before = cache.GetTotal();
  CtxImageBrowser browser(true);
  browser.DoModalOpen();
  // Read while the browser is still alive, because its hold on the picture is the thing being
  // measured.
  const int64_t held = cache.GetTotal() - before;
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kWidthText)->text, CtbString("1200"));
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kHeightText)->text, CtbString("800"));
  const CtbRect& picture = browser.GetControl(CtxImageBrowser::kPreviewBox)->rect;
  ASSERT_NE(browser.GetPreviewBitmap(), nullptr);
  EXPECT_EQ(browser.GetPreviewBitmap()->GetWidth(), picture.Width());
  EXPECT_EQ(browser.GetPreviewBitmap()->GetHeight(), picture.Height());
  EXPECT_GT(held, 0);
  // Allows four bytes a pixel and 4096 bytes on top. For 180 x 120 that is 90,496 bytes, far below
  // the 2,880,000 sample bytes of the photo, so holding it whole would fail.
  EXPECT_LE(held, int64_t(picture.Width()) * picture.Height() * 4 + 4096);
}

TEST_F(FileDialogTest, PreviewOffClearsPanelAndIsRemembered) {
  testsupport::TempFolder folder;
  folder.Write("a.ppm", Ppm(40, 30));
  CtxImageBrowser::SetPreviewEnabled(true);
  chooser_.AddSelection(folder.Path(), "a.ppm");
  {
    // The inner scope destroys this browser before the next is made, so the switched-off preview
    // can only have been remembered outside the object.
    CtxImageBrowser browser(true);
    browser.DoModalOpen();
    ASSERT_NE(browser.GetPreviewBitmap(), nullptr);
    browser.OnPreviewClicked(false);
    EXPECT_EQ(browser.GetPreviewBitmap(), nullptr);
    EXPECT_TRUE(browser.GetControl(CtxImageBrowser::kWidthText)->text.IsEmpty());
    // With no picture to fit, the control goes back from the picture's shape to the full box.
    EXPECT_EQ(browser.GetControl(CtxImageBrowser::kPreviewBox)->rect, browser.GetPreviewBox());
  }
  CtxImageBrowser next(true);
  next.DoModalOpen();
  EXPECT_FALSE(next.GetControl(CtxImageBrowser::kPreviewCheck)->checked);
  EXPECT_EQ(next.GetPreviewBitmap(), nullptr);
}

TEST_F(FileDialogTest, UnreadableSelectionLeavesPanelEmpty) {
  testsupport::TempFolder folder;
  folder.Write("good.ppm", Ppm(40, 30));
  // The header promises 40 x 30 x 3 = 3600 bytes of samples and only two follow, so the file is
  // recognised by its type but cannot be decoded.
  folder.Write("broken.ppm", "P6\n40 30\n255\nxx");
  CtxImageBrowser::SetPreviewEnabled(true);
  chooser_.AddSelection(folder.Path(), "good.ppm");
  // A second call stands for a second selection after the first, unlike two names in one string.
  // The good picture's size and preview must not stay on the panel once the broken file is chosen.
  chooser_.AddSelection(folder.Path(), "broken.ppm");
  CtxImageBrowser browser(true);
  browser.DoModalOpen();
  EXPECT_TRUE(browser.GetControl(CtxImageBrowser::kWidthText)->text.IsEmpty());
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kPreviewBox)->rect, browser.GetPreviewBox());
  EXPECT_EQ(browser.GetPreviewBitmap(), nullptr);
}

TEST_F(FileDialogTest, NumberedSequenceRangeAndSetEnd) {
  testsupport::TempFolder folder;
  // Writes take3 to take7, five files, and only the first of them is selected below. The rest of
  // the sequence has to be found in the folder.
  for (int i = 3; i <= 7; ++i) folder.Write("take" + std::to_string(i) + ".ppm", Ppm(16, 12));
  CtxImageBrowser::SetPreviewEnabled(true);
  chooser_.AddSelection(folder.Path(), "take3.ppm");
  // The argument false asks for sequences, which brings up the frame range controls that the
  // single-image browser hides.
  CtxImageBrowser browser(false);
  browser.DoModalOpen();
  EXPECT_TRUE(browser.GetControl(CtxImageBrowser::kSetEndCheck)->visible);
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kFramesLabel)->text, CtbString("# Frames"));
  // The count includes both ends: 7 - 3 + 1 = 5.
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kFrameCountText)->text, CtbString("5"));
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kEndFrameEdit)->text, CtbString("7"));
  int first = 0;
  int last = 0;
  browser.GetFrameRange(first, last);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 7);

  browser.OnSetEndClicked(true);
  // The edit is read when it loses the focus. An end frame of 5 leaves 5 - 3 + 1 = 3 frames.
  browser.OnEndFrameKillFocus("5");
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kFrameCountText)->text, CtbString("3"));
  browser.GetFrameRange(first, last);
  EXPECT_EQ(last, 5);
  // Outside the range: the text goes back to the last frame and the end frame stays.
  browser.OnEndFrameKillFocus("12");
  // The text now shows 7 while the range still ends at 5, so GetFrameRange and not the edit's text
  // tells the end in force.
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kEndFrameEdit)->text, CtbString("7"));
  browser.GetFrameRange(first, last);
  EXPECT_EQ(last, 5);
  // Switching the check off discards the chosen end frame 5 and brings back the full range, with
  // its count of 5.
  browser.OnSetEndClicked(false);
  browser.GetFrameRange(first, last);
  EXPECT_EQ(last, 7);
  EXPECT_EQ(browser.GetControl(CtxImageBrowser::kFrameCountText)->text, CtbString("5"));

  // The argument is an index into the interlace items, where 2 is the last of "None", "Even" and
  // "Odd".
  browser.OnInterlaceChange(2);
  EXPECT_EQ(browser.GetInterlaceMode(), 2);
}

TEST_F(FileDialogTest, SimpleModeHidesDetailsAndAlwaysPreviews) {
  CtxImageBrowser browser(true);
  browser.SetSimpleMode(true);
  browser.DoModalOpen();
  // SetUp switched the preview off, so it is simple mode that switched it on. It has to, as the
  // check box for it is among the hidden controls.
  EXPECT_TRUE(CtxImageBrowser::IsPreviewEnabled());
  for (int id : {CtxImageBrowser::kPreviewCheck, CtxImageBrowser::kDepthLabel,
                 CtxImageBrowser::kInterlaceList, CtxImageBrowser::kEndFrameEdit})
    EXPECT_FALSE(browser.GetControl(id)->visible) << id;
  EXPECT_TRUE(browser.GetControl(CtxImageBrowser::kWidthText)->visible);
}

}  // namespace
