// The skin look: skin files read defensively, the nine-grid drawing of their cells, and the sample
// skin of the test data drawing real widget parts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "core/CtbString.h"
#include "tests/support/TempFolder.h"
#include "tests/widgets/look/LookSheet.h"
#include "ui/CtbBitmapInfo.h"
#include "ui/CtwSliderInfo.h"
#include "widgets/look/ClfLookAndFeelHandler.h"
#include "widgets/look/ClfSkinLAF.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using looktest::kUntouched;
using looktest::Sheet;

constexpr int kEnabled = ClfLookAndFeel::kStateEnabled;
const CtbColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kMagenta(255, 0, 255);

std::string SampleSkins() { return std::string(VELQUIN_SOURCE_DIR) + "/tests/widgets/look/data/skins/"; }

// A 24-bit bottom-up BMP of our own making.
std::string BmpBytes(int width, int height, const std::function<CtbColor(int x, int y)>& pixel) {
  // BMP rows are padded to a multiple of four bytes: 50 pixels take 150 bytes, rounded up to 152.
  const int rowBytes = (width * 3 + 3) & ~3;
  std::string data;
  // The bottom row is stored first, yet the callback still gets y counted from the top. With a
  // height of 0 the loop never runs, so a null callback is then allowed; the BitmapNotAnImage case
  // depends on that.
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const CtbColor c = pixel(x, y);
      // BMP stores the channels of a pixel as blue, green, red.
      row += static_cast<char>(c.blue);
      row += static_cast<char>(c.green);
      row += static_cast<char>(c.red);
    }
    row.resize(rowBytes, '\0');
    data += row;
  }
  // Low byte first, as BMP requires, whatever the byte order of the machine.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // 54 is the 14-byte file header plus the 40-byte info header. It is both the offset of the
  // pixels and the part of the file size that does not depend on the picture.
  std::string file = "BM" + u32(54 + data.size()) + u32(0) + u32(54);
  // The info header: its own size, width, height, one plane, 24 bits per pixel, no compression,
  // the size of the pixel data, the resolution in pixels per metre and two palette counts of zero.
  // A positive height is what marks the rows as bottom-up.
  file += u32(40) + u32(width) + u32(height) + u16(1) + u16(24) + u32(0) + u32(data.size()) + u32(2835) + u32(2835) +
          u32(0) + u32(0);
  return file + data;
}

// A skins folder of the test's own: skins are written into it by name.
class SkinFolder {
 public:
  // The skins folder is a static setting shared by all skin looks, so a SkinFolder must exist
  // before a ClfSkinLAF is constructed by name. Two of them at once would overwrite each other's
  // setting.
  SkinFolder() { ClfSkinLAF::SetSkinsFolder(CtbString(m_folder.Path())); }
  // Runs before m_folder is destroyed, so the shared setting no longer names the temporary folder
  // when that goes away.
  ~SkinFolder() { ClfSkinLAF::SetSkinsFolder(CtbString()); }
  // The skin S lives in S/S.uis. Calling this again with the same name is meant to replace the
  // text, as the frame count test does in its loop.
  void Skin(const std::string& name, const std::string& text) { Write(name + "/" + name + ".uis", text); }
  // The path is relative to the skins folder, in the same form as the paths inside a skin's text.
  void Bitmap(const std::string& path, int width, int height, const std::function<CtbColor(int, int)>& pixel) {
    Write(path, BmpBytes(width, height, pixel));
  }
  std::string Path() const { return m_folder.Path(); }

 private:
  void Write(const std::string& path, const std::string& bytes) {
    // Paths such as S/b.bmp lie in a folder of their own, which has to exist before the file can
    // be written. A folder that is already there is no error.
    std::filesystem::create_directories(std::filesystem::path(m_folder.File(path)).parent_path());
    m_folder.Write(path, bytes);
  }
  testsupport::TempFolder m_folder;
};

// ---- Reading skins.

TEST(SkinFiles, FrameCountsBelowOneKeepTheDefaultCount) {
  SkinFolder folder;
  folder.Bitmap("S/bar.bmp", 60, 10, [](int, int) { return kBlue; });
  folder.Bitmap("S/b.bmp", 50, 10, [](int, int) { return kBlue; });
  for (const auto& [count, cells] : std::vector<std::pair<std::string, int>>{
           {"6", 6}, {"0", 23}, {"-3", 23}, {"-1", 23}, {"x", 23}, {"1", 1}}) {
    // Each round rewrites the same skin, and a new ClfSkinLAF then reads it. Zero, negative
    // numbers and text that is no number all have to leave the default of 23, while 1 is the
    // lowest count taken as written.
    folder.Skin("S", "[Scrollbar]\nImage=S\\bar.bmp\nFrameCount=" + count + "\n[Buttons]\nBitmap=S/b.bmp\n");
    ClfSkinLAF skin("S");
    // Ends the test on a null element, which the next line would otherwise dereference.
    ASSERT_NE(skin.GetElement(kSkinScrollbar), nullptr);
    EXPECT_EQ(skin.GetElement(kSkinScrollbar)->cells, cells) << count;
  }
}

TEST(SkinFiles, EnhancedModeAddsACellToCheckAndRadioImagesOnly) {
  SkinFolder folder;
  // One bitmap serves all three keys; with five cells each one is 50 / 5 = 10 pixels wide.
  folder.Bitmap("E/b.bmp", 50, 13, [](int, int) { return kBlue; });
  folder.Skin("E", "[Buttons]\nBitmap=E/b.bmp\nCheckButton=E/b.bmp\nRadioButton=E/b.bmp\nEnhancedMode=1\n");
  ClfSkinLAF skin("E");
  EXPECT_TRUE(skin.IsUsable()) << skin.GetProblem();
  EXPECT_EQ(skin.GetElement(kSkinCheckButton)->cells, 5);
  EXPECT_EQ(skin.GetElement(kSkinRadioButton)->cells, 5);
  EXPECT_EQ(skin.GetElement(kSkinButton)->cells, 5);
  // The skin names no tab image, but the element exists all the same with its cell count. The flag
  // named is what tells the two cases apart.
  EXPECT_EQ(skin.GetElement(kSkinTab)->cells, 5);
  EXPECT_FALSE(skin.GetElement(kSkinTab)->named);
}

TEST(SkinFiles, ColoursAreReadAsThreeNumbersAndMissingOnesAreZero) {
  SkinFolder folder;
  // The bitmap is there because a skin with colours alone is not usable, as the NoBitmapAtAll case
  // shows.
  folder.Bitmap("C/b.bmp", 50, 10, [](int, int) { return kBlue; });
  folder.Skin("C", "[Buttons]\nBitmap=C/b.bmp\n[Colours]\nButtonFace=255 0 0\nButtonText=12 x\n"
                   "ButtonLight=258 100 60\nGrayText=1 2 3 4 5 6 7 8 9 10\n");
  ClfSkinLAF skin("C");
  CtbColor color;
  // The indexes belong to the keys in the skin's text: 12 is ButtonFace, 14 ButtonText, 15
  // GrayText and 17 ButtonLight.
  ASSERT_TRUE(skin.GetOwnColor(12, color));
  EXPECT_EQ(color, CtbColor(255, 0, 0));
  ASSERT_TRUE(skin.GetOwnColor(14, color));
  // Reading stops at the x, and the two channels not reached stay zero.
  EXPECT_EQ(color, CtbColor(12, 0, 0));
  ASSERT_TRUE(skin.GetOwnColor(17, color));
  EXPECT_EQ(color, CtbColor(2, 100, 60));  // the low byte of 258
  ASSERT_TRUE(skin.GetOwnColor(26, color));
  // Matches the mean of each channel with 255, rounded down: (2 + 255) / 2 = 128, (100 + 255) / 2
  // = 177 and (60 + 255) / 2 = 157.
  EXPECT_EQ(color, CtbColor(128, 177, 157));  // colour 17 lightened
  ASSERT_TRUE(skin.GetOwnColor(15, color));
  // Numbers after the third are ignored.
  EXPECT_EQ(color, CtbColor(1, 2, 3));
  ASSERT_TRUE(skin.GetOwnColor(20, color));
  EXPECT_EQ(color, CtbColor(0, 0, 0));  // absent: black
  // False means that the skin does not supply this index at all, unlike index 20 above, which it
  // supplies as black when the key is absent.
  EXPECT_FALSE(skin.GetOwnColor(13, color));
  EXPECT_FALSE(skin.GetOwnColor(0, color));
}

struct BadSkinCase {
  const char* name;
  std::string skin;                         // the ".uis" text; empty: no file
  // May be null; the test checks it before calling.
  std::function<void(SkinFolder&)> extra;  // more files
};

// Where a case is about the text or the margins, the bitmap it names is really written, so that a
// missing file cannot be the reason for the failure. Damaged passes its length because the text
// holds zero bytes, at which a plain C string would end. The margin cases rest on the default of
// five cells: 50 / 5 = 10 pixels, less than the 6 + 6 asked for. With FrameCount=9 a bitmap 5
// pixels wide has less than one pixel per cell.
const BadSkinCase kBadSkins[] = {
    {"MissingFile", "", nullptr},
    {"Damaged", std::string("[Buttons]\nBitmap=B/b.bmp\n\0\0\0binary", 31),
     [](SkinFolder& f) { f.Bitmap("B/b.bmp", 50, 10, [](int, int) { return kBlue; }); }},
    {"UnclosedSection", "[Buttons\nBitmap=B/b.bmp\n",
     [](SkinFolder& f) { f.Bitmap("B/b.bmp", 50, 10, [](int, int) { return kBlue; }); }},
    {"Huge", "[Buttons]\nBitmap=B/b.bmp\n" + std::string(2 << 20, '\n'),
     [](SkinFolder& f) { f.Bitmap("B/b.bmp", 50, 10, [](int, int) { return kBlue; }); }},
    {"BitmapMissing", "[Buttons]\nBitmap=B/none.bmp\n", nullptr},
    {"BitmapNotAnImage", "[Buttons]\nBitmap=B/b.bmp\n",
     [](SkinFolder& f) { f.Bitmap("B/b.bmp", 0, 0, nullptr); }},
    {"BitmapSmallerThanItsCells", "[Buttons]\nBitmap=B/b.bmp\nFrameCount=9\n",
     [](SkinFolder& f) { f.Bitmap("B/b.bmp", 5, 10, [](int, int) { return kBlue; }); }},
    {"MarginsWiderThanACell", "[Buttons]\nBitmap=B/b.bmp\nLeftWidth=6\nRightWidth=6\n",
     [](SkinFolder& f) { f.Bitmap("B/b.bmp", 50, 10, [](int, int) { return kBlue; }); }},
    {"NegativeMargin", "[Buttons]\nBitmap=B/b.bmp\nTopHeight=-4\n",
     [](SkinFolder& f) { f.Bitmap("B/b.bmp", 50, 10, [](int, int) { return kBlue; }); }},
    // Sums of margins near the largest int would wrap round to a small number.
    {"LeftAndRightMarginsWrapRound", "[Buttons]\nBitmap=B/b.bmp\nLeftWidth=2147483647\nRightWidth=2\n",
     [](SkinFolder& f) { f.Bitmap("B/b.bmp", 50, 10, [](int, int) { return kBlue; }); }},
    {"TopAndBottomMarginsWrapRound", "[Buttons]\nBitmap=B/b.bmp\nTopHeight=2147483647\nBottomHeight=2147483647\n",
     [](SkinFolder& f) { f.Bitmap("B/b.bmp", 50, 10, [](int, int) { return kBlue; }); }},
    {"ScrollBarMarginsWrapRound", "[Scrollbar]\nImage=B/s.bmp\nFrameCount=1\nLeftWidth=2147483600\nRightWidth=2147483600\n",
     [](SkinFolder& f) { f.Bitmap("B/s.bmp", 10, 10, [](int, int) { return kBlue; }); }},
    {"NoBitmapAtAll", "[Colours]\nButtonFace=1 2 3\n", nullptr},
};

class BadSkins : public ::testing::TestWithParam<BadSkinCase> {};

TEST_P(BadSkins, GiveTheClassicLookBackAndNeverCrash) {
  const BadSkinCase& c = GetParam();
  SkinFolder folder;
  // For MissingFile nothing is written, so the skin is looked up in a folder without it.
  if (!c.skin.empty()) folder.Skin("B", c.skin);
  if (c.extra) c.extra(folder);
  ClfSkinLAF skin("B");
  EXPECT_FALSE(skin.IsUsable());
  EXPECT_FALSE(skin.GetProblem().empty());
  // Drawing through it anyway draws nothing of the skinned parts.
  Sheet sheet(40, 20, kUntouched);
  skin.DrawButton(sheet.draw, CtbRect(0, 0, 40, 20), CtbString(), kEnabled, 0, nullptr, 4, 0, false);
  skin.DrawElement(sheet.draw, kSkinButton, 0, 0, 0, 40, 20);
  EXPECT_TRUE(sheet.Blank());

  // Goes through the element ids from button to radio button, with cells at the start and well
  // beyond the usual counts, so that no element of a rejected skin draws by another route.
  for (int id = kSkinButton; id <= kSkinRadioButton; ++id) {
    for (int cell : {0, 1, 16, 20}) skin.DrawElement(sheet.draw, id, cell, 0, 0, 40, 20);
  }
  EXPECT_TRUE(sheet.Blank());

  // Selecting it keeps whatever look is current.
  ClfLookAndFeelHandler handler;
  // The look in force before the failed selection, compared by pointer: an equal look made anew
  // would not do. The cast below shows that it is the Windows look.
  ClfLookAndFeel* classic = ClfLookAndFeel::GetCurrent();
  EXPECT_FALSE(ClfLookAndFeelHandler::SelectLook(kLookSkin, "B"));
  EXPECT_EQ(ClfLookAndFeel::GetCurrent(), classic);
  EXPECT_NE(dynamic_cast<ClfWindowsLAF*>(ClfLookAndFeel::GetCurrent()), nullptr);
  EXPECT_EQ(ClfLookAndFeelHandler::GetLookType(), kLookWindows);
  // The second round starts from another look. Only this tells keeping the current look apart from
  // falling back to the Windows one, which would look the same in the first round.
  EXPECT_TRUE(ClfLookAndFeelHandler::SelectLook(kLookTamblor, nullptr));
  ClfLookAndFeel* branded = ClfLookAndFeel::GetCurrent();
  EXPECT_FALSE(ClfLookAndFeelHandler::SelectLook(kLookSkin, "B"));
  EXPECT_EQ(ClfLookAndFeel::GetCurrent(), branded);
  EXPECT_EQ(ClfLookAndFeelHandler::GetLookType(), kLookTamblor);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSkins, ::testing::ValuesIn(kBadSkins),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkinNames, NamesThatLeaveTheSkinsFolderAreRefused) {
  SkinFolder folder;
  // Covers the empty name, the parent folder and both kinds of separator, since either slash could
  // lead to another folder.
  for (const char* name : {"", "..", "../B", "a/b", "a\\b"}) {
    ClfSkinLAF skin(name);
    EXPECT_FALSE(skin.IsUsable()) << name;
  }
  // A null name has to be taken without a crash and give an unusable skin.
  ClfSkinLAF none(nullptr);
  EXPECT_FALSE(none.IsUsable());
}

// ---- Nine-grid drawing.

// A skin of one button cell of 20 x 20: a red border of `margin` pixels, a middle of 10 x 10
// whose top-left pixel is blue and the rest green.
class NineGrid : public ::testing::Test {
 protected:
  // The keys are appended to the [Buttons] section, so they have to be button keys. FrameCount=1
  // makes the whole bitmap one cell. The red border painted here is five pixels wide whatever
  // margins the keys set, so a test can cut the cell elsewhere than at the colour change.
  void Make(const std::string& keys) {
    folder.Bitmap("G/cell.bmp", 20, 20, [](int x, int y) {
      if (x < 5 || y < 5 || x >= 15 || y >= 15) return kRed;
      return (x == 5 && y == 5) ? kBlue : kGreen;
    });
    // The backslash in the path must lead to the file written with a forward slash; the usability
    // check below fails if it does not.
    folder.Skin("G", "[Buttons]\nBitmap=G\\cell.bmp\nFrameCount=1\n" + keys);
    skin = std::make_unique<ClfSkinLAF>("G");
    ASSERT_TRUE(skin->IsUsable()) << skin->GetProblem();
  }
  SkinFolder folder;
  // Declared after the folder, so the skin is destroyed first, while its files and the folder
  // setting are still there.
  std::unique_ptr<ClfSkinLAF> skin;
};

TEST_F(NineGrid, BordersStayUnscaledAndTheMiddleIsStretched) {
  Make("LeftWidth=5\nRightWidth=5\nTopHeight=5\nBottomHeight=5\n");
  // Black does not occur in the cell, so a pixel left unpainted cannot be taken for red, green or
  // blue.
  Sheet sheet(60, 40, 0x000000);
  // Position (5, 5) and size 35 x 25, so the element ends at (40, 30). Less five pixels on each
  // side, the middle runs from (10, 10) to (35, 25).
  skin->DrawElement(sheet.draw, kSkinButton, 0, 5, 5, 35, 25);
  // The border keeps five pixels on every side; the middle (25 x 15) is the 10 x 10 middle
  // stretched, so its blue pixel grows to about 2.5 x 1.5 pixels.
  EXPECT_EQ(sheet.Count(5, 5, 40, 10, kRed), 35 * 5);
  EXPECT_EQ(sheet.Count(5, 25, 40, 30, kRed), 35 * 5);
  EXPECT_EQ(sheet.Count(5, 10, 10, 25, kRed), 5 * 15);
  EXPECT_EQ(sheet.Count(35, 10, 40, 25, kRed), 5 * 15);
  const int blue = sheet.CountAll(kBlue);
  // An area of about 2.5 x 1.5 pixels can come out as 2 or 3 columns by 1 or 2 rows, hence 2 to 6,
  // whichever way the stretching rounds.
  EXPECT_GE(blue, 2);
  EXPECT_LE(blue, 6);
  EXPECT_EQ(sheet.At(10, 10), kBlue);
  // Blue and green together must fill the middle: a gap or some red stretched in from the border
  // would make the sum too small.
  EXPECT_EQ(sheet.Count(10, 10, 35, 25, kGreen) + blue, 25 * 15);
  EXPECT_EQ(sheet.Count(0, 0, 60, 5, CtbColor(0, 0, 0)), 60 * 5);  // nothing outside
}

TEST_F(NineGrid, ATiledMiddleIsCopiedWholeAndClippedToTheMiddle) {
  Make("LeftWidth=5\nRightWidth=5\nTopHeight=5\nBottomHeight=5\nTile=1\n");
  Sheet sheet(60, 40, 0x000000);
  skin->DrawElement(sheet.draw, kSkinButton, 0, 5, 5, 35, 25);
  // The 10 x 10 middle over the 25 x 15 middle: 3 x 2 copies, the last ones cut off.
  EXPECT_EQ(sheet.CountAll(kBlue), 6);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(sheet.At(10 + 10 * i, 10 + 10 * j), kBlue) << i << "," << j;
  EXPECT_EQ(sheet.Count(10, 10, 35, 25, kGreen), 25 * 15 - 6);
  EXPECT_EQ(sheet.Count(35, 10, 40, 25, kRed), 5 * 15);  // the right border is not covered
  // The clip in force before is restored.
  EXPECT_TRUE(sheet.draw.GetClipRegion().IsEmpty());
}

TEST_F(NineGrid, ARightBorderIsDrawnWithoutALeftOne) {
  Make("LeftWidth=0\nRightWidth=4\n");
  Sheet sheet(40, 20, 0x000000);
  skin->DrawElement(sheet.draw, kSkinButton, 0, 0, 0, 40, 20);
  // The right strip (the cell's last four columns, all red) is copied unscaled at the right end.
  EXPECT_EQ(sheet.Count(36, 0, 40, 20, kRed), 4 * 20);
  // The last column of the stretched part: 35 * 16 / 36 is 15, which is red in the cell.
  EXPECT_EQ(sheet.At(35, 10), kRed);  // the stretched middle starts with the cell's red border too
}

TEST_F(NineGrid, CellsOutsideTheBitmapDrawNothing) {
  Make("");
  Sheet sheet(40, 20, kUntouched);
  // The skin has a single cell, number 0, so 1 lies just past the end and -1 just before the
  // start.
  skin->DrawElement(sheet.draw, kSkinButton, 1, 0, 0, 40, 20);
  skin->DrawElement(sheet.draw, kSkinButton, -1, 0, 0, 40, 20);
  skin->DrawElement(sheet.draw, kSkinTab, 0, 0, 0, 40, 20);  // not named by the skin
  EXPECT_TRUE(sheet.Blank());
  // The counterpart to the blank sheet: cell 0 does draw, so the calls above drew nothing because
  // of their arguments and not because the skin is broken.
  skin->DrawElement(sheet.draw, kSkinButton, 0, 0, 0, 40, 20);
  EXPECT_FALSE(sheet.Blank());
}

// ---- The sample skin.

class SampleSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before SelectLook, which finds the skin by name in this folder.
    ClfSkinLAF::SetSkinsFolder(CtbString(SampleSkins()));
    // SelectLook also returns false when the same skin is already selected, so this relies on the
    // test before not leaving Sample in force.
    ASSERT_TRUE(ClfLookAndFeelHandler::SelectLook(kLookSkin, "Sample"));
    look = dynamic_cast<ClfSkinLAF*>(ClfLookAndFeel::GetCurrent());
    ASSERT_NE(look, nullptr);
  }
  // Clears the static folder setting, so that later tests do not find the sample skins by
  // accident.
  void TearDown() override { ClfSkinLAF::SetSkinsFolder(CtbString()); }
  ClfLookAndFeelHandler handler;
  // Not owned by the fixture. After a further SelectLook it need not be the current look any more.
  ClfSkinLAF* look = nullptr;
};

TEST_F(SampleSkin, APushButtonIsDrawnFromItsCellsWithTheSkinsTextColour) {
  Sheet sheet(80, 30, kUntouched);
  look->DrawButton(sheet.draw, CtbRect(0, 0, 80, 30), CtbString("Go"), kEnabled, 0, nullptr, 4, 0, false);
  const CtbColor navy(0, 0, 128), middle(200, 220, 255);
  // (0, 255, 0) is the fill of the untouched sheet showing through, not a colour of the skin.
  EXPECT_EQ(sheet.At(0, 0), CtbColor(0, 255, 0));  // the magenta corner is transparent
  EXPECT_EQ(sheet.At(1, 1), kRed);                 // the corner is copied unscaled
  EXPECT_EQ(sheet.At(78, 28), kRed);
  EXPECT_EQ(sheet.At(40, 1), navy);  // the top border is stretched along
  EXPECT_EQ(sheet.At(5, 5), middle);
  EXPECT_EQ(sheet.At(70, 24), middle);
  EXPECT_GT(sheet.Count(20, 5, 60, 25, CtbColor(0, 0, 64)), 0);  // "Go" in the skin's button text colour

  // The other states are read at the same point (5, 5), inside the border. Each has its own colour
  // there, so a wrong choice of cell shows up at once.
  Sheet hot(80, 30, kUntouched);
  look->DrawButton(hot.draw, CtbRect(0, 0, 80, 30), CtbString(), kEnabled | ClfLookAndFeel::kStateHot, 0, nullptr, 4,
                   0, false);
  EXPECT_EQ(hot.At(5, 5), CtbColor(230, 240, 255));
  Sheet pressed(80, 30, kUntouched);
  look->DrawButton(pressed.draw, CtbRect(0, 0, 80, 30), CtbString(), kEnabled | ClfLookAndFeel::kStateChecked, 0,
                   nullptr, 4, 0, false);
  EXPECT_EQ(pressed.At(5, 5), CtbColor(150, 170, 230));
  Sheet disabled(80, 30, kUntouched);
  // A state of 0 lacks the enabled bit, which changes both the cell and the colour of the text.
  look->DrawButton(disabled.draw, CtbRect(0, 0, 80, 30), CtbString("Go"), 0, 0, nullptr, 4, 0, false);
  EXPECT_EQ(disabled.At(5, 5), CtbColor(220, 220, 220));
  EXPECT_GT(disabled.Count(20, 5, 60, 25, CtbColor(128, 128, 160)), 0);
}

TEST_F(SampleSkin, AFlatButtonInItsNormalStateGetsOnlyItsText) {
  Sheet sheet(80, 30, kUntouched);
  // The last argument asks for a flat button. At (5, 5) the sheet's fill must remain, while the
  // text is still drawn in the skin's text colour.
  look->DrawButton(sheet.draw, CtbRect(0, 0, 80, 30), CtbString("Go"), kEnabled, 0, nullptr, 4, 0, true);
  EXPECT_EQ(sheet.At(5, 5), CtbColor(0, 255, 0));
  EXPECT_GT(sheet.CountAll(CtbColor(0, 0, 64)), 0);
}

TEST_F(SampleSkin, CheckGlyphsTakeTheCellOfTheirStateAndRadioCornersAreTransparent) {
  // The centre tells checked from unchecked and the border tells enabled from disabled, so the two
  // pixels together identify each of the four cells.
  struct {
    int state;
    CtbColor centre;
    CtbColor border;
  } cases[] = {{kEnabled, CtbColor(255, 255, 255), CtbColor(0, 0, 128)},
               {kEnabled | ClfLookAndFeel::kStateChecked, CtbColor(0, 0, 0), CtbColor(0, 0, 128)},
               {0, CtbColor(255, 255, 255), CtbColor(128, 128, 128)},
               {ClfLookAndFeel::kStateChecked, CtbColor(128, 128, 128), CtbColor(128, 128, 128)}};
  for (const auto& c : cases) {
    Sheet sheet(60, 21, kUntouched);
    look->DrawButton(sheet.draw, CtbRect(0, 0, 60, 21), CtbString(), c.state, ClfLookAndFeel::kButtonCheck, nullptr, 0,
                     0, false);
    // The glyph is centred in the height of 21: 13 pixels high, it starts at row (21 - 13) / 2 =
    // 4, and its centre lies six pixels further down and in.
    EXPECT_EQ(sheet.At(6, 4 + 6), c.centre) << c.state;
    EXPECT_EQ(sheet.At(0, 4 + 6), c.border) << c.state;
    Sheet radio(60, 21, kUntouched);
    look->DrawButton(radio.draw, CtbRect(0, 0, 60, 21), CtbString(), c.state, ClfLookAndFeel::kButtonRadio, nullptr, 0,
                     0, false);
    // The corner of the radio glyph must leave the sheet's fill visible.
    EXPECT_EQ(radio.At(0, 4), CtbColor(0, 255, 0)) << c.state;
    EXPECT_EQ(radio.At(6, 4 + 6), c.centre) << c.state;
  }
}

TEST_F(SampleSkin, ScrollBarPartsComeFromTheirElements) {
  CtwSliderInfo bar;
  bar.orientation = 1;
  Sheet sheet(100, 17, kUntouched);
  look->DrawScrollArrow(sheet.draw, CtbRect(0, 0, 17, 17), ClfLookAndFeel::kArrowLeft, kEnabled);
  EXPECT_EQ(sheet.At(4, 8), CtbColor(0, 0, 0));  // the mark on the left side
  look->DrawScrollArrow(sheet.draw, CtbRect(83, 0, 100, 17), ClfLookAndFeel::kArrowRight, 0);
  EXPECT_EQ(sheet.At(83 + 8, 8), CtbColor(230, 230, 230));  // the disabled cell
  // The right arrow's mark mirrors the left one's: column 4 of 17 becomes 16 - 4 = 12. It stays
  // black although the arrow is disabled.
  EXPECT_EQ(sheet.At(83 + 12, 8), CtbColor(0, 0, 0));
  // A tiled track: a green stripe every 17 pixels.
  look->DrawScrollTrack(sheet.draw, CtbRect(17, 0, 50, 17), CtbRect(50, 0, 83, 17), kEnabled, bar, true);
  EXPECT_EQ(sheet.At(17, 8), CtbColor(0, 160, 0));
  // The tiling starts at the track's left edge, so the second stripe is at 17 + 17 = 34.
  EXPECT_EQ(sheet.At(34, 8), CtbColor(0, 160, 0));
  EXPECT_EQ(sheet.At(40, 8), CtbColor(230, 230, 240));
  EXPECT_EQ(sheet.At(60, 8), CtbColor(60, 60, 120));  // the pressed side
  // A thumb with its grip in the middle.
  Sheet thumb(40, 17, kUntouched);
  look->DrawScrollThumb(thumb.draw, 0, 0, 40, 17, kEnabled, bar);
  // Three points across the thumb: its edge, its body and the grip at the middle, 40 / 2 = 20.
  EXPECT_EQ(thumb.At(1, 8), CtbColor(0, 0, 90));
  EXPECT_EQ(thumb.At(5, 8), CtbColor(120, 140, 200));
  EXPECT_EQ(thumb.At(20, 8), CtbColor(255, 128, 0));
  // With a state of 0 neither thumb nor track may paint anything, which a sheet already drawn on
  // could not show.
  Sheet none(40, 17, kUntouched);
  look->DrawScrollThumb(none.draw, 0, 0, 40, 17, 0, bar);
  look->DrawScrollTrack(none.draw, CtbRect(0, 0, 20, 17), CtbRect(20, 0, 40, 17), 0, bar, false);
  EXPECT_TRUE(none.Blank());
}

TEST_F(SampleSkin, NineColoursComeFromTheSkinAndTheOthersFromTheSystem) {
  // ColorOfIndex is static and answers for the current look, so this depends on the selection made
  // in SetUp.
  EXPECT_EQ(ClfLookAndFeel::ColorOfIndex(12), CtbColor(200, 220, 255));
  // The skin does not supply index 13, so the value is derived from the system's colour 15 and not
  // from any colour of the skin.
  EXPECT_EQ(ClfLookAndFeel::ColorOfIndex(13), ClfLookAndFeel::Lighten(ClfLookAndFeel::GetSystemColor(15)));
  EXPECT_EQ(ClfLookAndFeel::ColorOfIndex(25), CtbColor(242, 247, 255));
  EXPECT_EQ(ClfLookAndFeel::ColorOfIndex(0), CtbColor(255, 255, 255));
  Sheet sheet(10, 10, kUntouched);
  look->DrawFrame(sheet.draw, 0, 0, 10, 10, ClfLookAndFeel::kStateSunken);
  // The frame has two rings of different colours, the outer at (0, 0) and the inner at (1, 1).
  EXPECT_EQ(sheet.At(0, 0), CtbColor(100, 120, 160));
  EXPECT_EQ(sheet.At(1, 1), CtbColor(40, 50, 80));
}

TEST_F(SampleSkin, TheSkinNameIsKeptAsACopy) {
  char name[] = "Sample";
  ClfSkinLAF::SetSkinsFolder(CtbString(SampleSkins()));
  // Another look has to be selected first: SetUp has already chosen Sample, and choosing it again
  // would return false.
  EXPECT_TRUE(ClfLookAndFeelHandler::SelectLook(kLookWindows, nullptr));
  EXPECT_TRUE(ClfLookAndFeelHandler::SelectLook(kLookSkin, name));
  // Overwrites the caller's buffer after the selection. Had the handler kept the pointer,
  // GetSkinName would now give "Xample".
  std::strcpy(name, "Xample");
  ASSERT_NE(ClfLookAndFeelHandler::GetSkinName(), nullptr);
  EXPECT_STREQ(ClfLookAndFeelHandler::GetSkinName(), "Sample");
  // A second array with the same text but another address, so false here means that the names are
  // compared by their characters.
  char same[] = "Sample";
  EXPECT_FALSE(ClfLookAndFeelHandler::SelectLook(kLookSkin, same));  // the same skin by its text
}

TEST_F(SampleSkin, AColourChangeDropsTheBitmapsReadFromFiles) {
  Sheet sheet(80, 30, kUntouched);
  look->DrawButton(sheet.draw, CtbRect(0, 0, 80, 30), CtbString(), kEnabled, 0, nullptr, 4, 0, false);
  // Without a filled cache to begin with, the zero after the colour change would prove nothing.
  EXPECT_GT(look->GetCachedBitmapCount(), 0);
  ClfLookAndFeel::OnSysColorChange();
  EXPECT_EQ(look->GetCachedBitmapCount(), 0);
  // A new sheet, so that the colour checked below can only come from the second drawing, which has
  // to read the bitmap again.
  Sheet again(80, 30, kUntouched);
  look->DrawButton(again.draw, CtbRect(0, 0, 80, 30), CtbString(), kEnabled, 0, nullptr, 4, 0, false);
  EXPECT_EQ(again.At(5, 5), CtbColor(200, 220, 255));
}

}  // namespace
