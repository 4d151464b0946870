/*
 * Paints classic edges, frame controls and focus rectangles into tiny in-memory bitmaps and checks
 * the result pixel by pixel. Store owns the bitmap with its context and turns the pixels into
 * text, one letter per system colour, so that an expected picture can be written as a string.
 * Colours gives those system colours distinct greys for one test and puts the old ones back, since
 * they are state shared with other tests. The last test leaves drawing aside and checks that a
 * window's context leads back to its window.
 */
#include "platform/GdiClassicDraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/GdiResources.h"
#include "platform/Window.h"

namespace {

using namespace plat;

// A store filled with a colour that no system colour has, and a picture of it by system colour.
struct Store {
  // Declared before dc because members are built in this order and dc is constructed from the
  // bitmap's pointer; on destruction the bitmap then goes last.
  std::unique_ptr<GdiBitmap> bitmap;
  GdiDC dc;
  explicit Store(int w, int h) : bitmap(GdiBitmap::Create(w, h)), dc(bitmap.get()) { bitmap->Fill(0x00FF00); }
  char Letter(int x, int y) const {
    const ColorRef c = ColorOfPixel(bitmap->Pixel(x, y));
    const struct {
      int index;
      char letter;
    } names[] = {{kColor3dLight, 'L'}, {kColorBtnHighlight, 'H'}, {kColorBtnShadow, 'S'}, {kColor3dDkShadow, 'D'},
                 {kColorBtnFace, 'F'}, {kColorWindow, 'W'}, {kColorWindowFrame, 'K'}};
    // Pure green has the same value in either byte order, so it matches the pixel value 0x00FF00
    // written by the constructor. A dot therefore means a pixel left alone.
    if (c == MakeColorRef(0, 255, 0)) return '.';
    // The first match wins. If two system colours were equal, the later letter would never appear,
    // so tests that expect letters construct a Colours first.
    for (const auto& n : names)
      if (c == GetSysColor(n.index)) return n.letter;
    return '?';
  }
  // Rows run from top to bottom and each ends in a newline, the last one too, so a 5 by 5 store
  // gives 30 characters.
  std::string Picture() const {
    std::string text;
    for (int y = 0; y < bitmap->Height(); ++y) {
      for (int x = 0; x < bitmap->Width(); ++x) text += Letter(x, y);
      text += '\n';
    }
    return text;
  }
};

// Distinct system colours for the length of a test.
class Colours {
 public:
  // Seven different greys: none can be taken for another or for the green background of a Store.
  Colours() {
    Set(kColorBtnFace, 192);
    Set(kColor3dLight, 224);
    Set(kColorBtnHighlight, 255);
    Set(kColorBtnShadow, 128);
    Set(kColor3dDkShadow, 64);
    Set(kColorWindow, 250);
    Set(kColorWindowFrame, 8);
  }
  ~Colours() {
    // Undone in reverse order, so an index set twice would still end with the value it had first.
    for (int i = m_count - 1; i >= 0; --i) SetSysColor(m_index[i], m_saved[i]);
  }

 private:
  // Reads the old colour before overwriting it. Index and saved colour share one slot; the arrays
  // hold eight entries and the constructor uses seven.
  void Set(int index, uint8_t grey) {
    m_index[m_count] = index;
    m_saved[m_count++] = GetSysColor(index);
    SetSysColor(index, MakeColorRef(grey, grey, grey));
  }
  int m_index[8] = {};
  ColorRef m_saved[8] = {};
  int m_count = 0;
};

struct EdgeCase {
  const char* name;
  unsigned edge;
  unsigned flags;
  const char* picture;
};

// In "Sunken" the outer ring is S above and left, H below and right, and the inner ring is D and
// L. The top right and bottom left corners go to the lower right colour, hence SSSSH in the first
// row. Without the right and bottom sides the top line runs the full width, SSSSS. Flat and mono
// rings have one colour all round.
const EdgeCase kEdgeCases[] = {
    {"Raised", kEdgeRaised, kBfRect, "LLLLD\nLHHSD\nLH.SD\nLSSSD\nDDDDD\n"},
    {"Sunken", kEdgeSunken, kBfRect, "SSSSH\nSDDLH\nSD.LH\nSLLLH\nHHHHH\n"},
    {"Etched", kEdgeEtched, kBfRect, "SSSSH\nSHHSH\nSH.SH\nSSSSH\nHHHHH\n"},
    {"Bump", kEdgeBump, kBfRect, "LLLLD\nLDDLD\nLD.LD\nLLLLD\nDDDDD\n"},
    {"RaisedWithMiddle", kEdgeRaised, kBfRect | kBfMiddle, "LLLLD\nLHHSD\nLHFSD\nLSSSD\nDDDDD\n"},
    {"TopAndLeftOnly", kEdgeSunken, kBfTop | kBfLeft, "SSSSS\nSDDDD\nSD...\nSD...\nSD...\n"},
    {"OuterOnly", kBdrRaisedOuter, kBfRect, "LLLLD\nL...D\nL...D\nL...D\nDDDDD\n"},
    {"Flat", kEdgeSunken, kBfRect | kBfFlat, "SSSSS\nSFFFS\nSF.FS\nSFFFS\nSSSSS\n"},
    {"Mono", kEdgeSunken, kBfRect | kBfMono, "KKKKK\nKWWWK\nKW.WK\nKWWWK\nKKKKK\n"},
    {"SoftRaised", kEdgeRaised, kBfRect | kBfSoft, "HHHHD\nHLLSD\nHL.SD\nHSSSD\nDDDDD\n"},
};

class ClassicEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ClassicEdges, RingsTakeTheirColoursSideBySide) {
  const EdgeCase& c = GetParam();
  Colours colours;
  Store store(5, 5);
  GdiBox box{0, 0, 5, 5};
  EXPECT_TRUE(DrawEdge(store.dc, box, c.edge, c.flags));
  EXPECT_EQ(store.Picture(), c.picture);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClassicEdges, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sunken edge has two rings, so the sides move in by two: 1 becomes 3 and 9 becomes 7. With one
// ring and only the left flag, left moves by one and top stays. An edge of 0 draws nothing and
// returns false.
TEST(ClassicEdgesAdjust, AdjustingLeavesTheRectangleInsideTheRingsDrawn) {
  Store store(10, 10);
  GdiBox box{1, 1, 9, 9};
  EXPECT_TRUE(DrawEdge(store.dc, box, kEdgeSunken, kBfRect | kBfAdjust));
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.right, 7);
  GdiBox half{0, 0, 10, 10};
  EXPECT_TRUE(DrawEdge(store.dc, half, kBdrRaisedOuter, kBfLeft | kBfAdjust));
  EXPECT_EQ(half.left, 1);
  EXPECT_EQ(half.top, 0);
  GdiBox none{0, 0, 10, 10};
  EXPECT_FALSE(DrawEdge(store.dc, none, 0, kBfRect));
}

// Needs no Colours, because the expected picture is eight rows of untouched background.
TEST(ClassicFrameControls, UnknownTypesAndPartsDrawNothing) {
  Store store(8, 8);
  GdiBox box{0, 0, 8, 8};
  EXPECT_FALSE(DrawFrameControl(store.dc, box, 9, 0));
  EXPECT_FALSE(DrawFrameControl(store.dc, box, kDfcScroll, 0x20));
  EXPECT_FALSE(DrawFrameControl(store.dc, box, kDfcButton, 0x40));
  EXPECT_EQ(store.Picture(), std::string(8, '.').append("\n").append(std::string(8, '.')).append("\n") +
                                 std::string(8, '.') + "\n" + std::string(8, '.') + "\n" + std::string(8, '.') + "\n" +
                                 std::string(8, '.') + "\n" + std::string(8, '.') + "\n" + std::string(8, '.') + "\n");
}

// The adjusted box loses two rings on each side, 0 to 2 and 6 to 4. The pushed button has the
// colours of the sunken edge around the same face.
TEST(ClassicFrameControls, PushButtonsRiseAndSinkAndAdjustToTheirInside) {
  Colours colours;
  Store store(6, 6);
  GdiBox box{0, 0, 6, 6};
  EXPECT_TRUE(DrawFrameControl(store.dc, box, kDfcButton, kDfcsButtonPush | kDfcsAdjustRect));
  EXPECT_EQ(store.Picture(), "LLLLLD\nLHHHSD\nLHFFSD\nLHFFSD\nLSSSSD\nDDDDDD\n");
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 4);
  Store pushed(6, 6);
  GdiBox all{0, 0, 6, 6};
  EXPECT_TRUE(DrawFrameControl(pushed.dc, all, kDfcButton, kDfcsButtonPush | kDfcsPushed));
  EXPECT_EQ(pushed.Picture(), "SSSSSH\nSDDDLH\nSDFFLH\nSDFFLH\nSLLLLH\nHHHHHH\n");
}

TEST(ClassicFrameControls, CaptionButtonsAndMenuMarksAreDrawn) {
  Colours colours;
  for (unsigned part : {kDfcsCaptionClose, kDfcsCaptionMin, kDfcsCaptionMax, kDfcsCaptionRestore, kDfcsCaptionHelp}) {
    Store store(16, 14);
    GdiBox box{0, 0, 16, 14};
    EXPECT_TRUE(DrawFrameControl(store.dc, box, kDfcCaption, part));
    // A raised face with a black glyph on it.
    EXPECT_EQ(store.Letter(0, 0), 'L') << part;
    EXPECT_EQ(store.Letter(15, 13), 'D') << part;
    int black = 0;
    // Adds one for each pixel in the button text colour, which Colours does not change.
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 16; ++x) black += store.bitmap->Pixel(x, y) == PixelOf(GetSysColor(kColorBtnText));
    EXPECT_GT(black, 3) << part;
  }
  Store menu(11, 11);
  GdiBox box{0, 0, 11, 11};
  EXPECT_TRUE(DrawFrameControl(menu.dc, box, kDfcMenu, kDfcsMenuCheck));
  EXPECT_EQ(menu.bitmap->Pixel(8, 2), 0x000000u);  // the check's tip
  EXPECT_EQ(menu.bitmap->Pixel(0, 0), 0xFFFFFFu);
}

// The frame inverts alternate pixels, (1, 1) but not (2, 1), and its right and bottom are
// exclusive, so (7, 5) is the last corner of the box ending at 8, 6. Inverting the same pixels
// again cancels out.
TEST(ClassicFocusRectangles, DrawingTwiceRestoresThePixels) {
  Store store(9, 7);
  store.bitmap->Fill(0x336699);
  DrawFocusRect(store.dc, GdiBox{1, 1, 8, 6});
  EXPECT_EQ(store.bitmap->Pixel(1, 1), 0x336699u ^ 0xFFFFFFu);
  EXPECT_EQ(store.bitmap->Pixel(2, 1), 0x336699u);
  EXPECT_EQ(store.bitmap->Pixel(7, 5), 0x336699u ^ 0xFFFFFFu);
  EXPECT_EQ(store.bitmap->Pixel(4, 3), 0x336699u);  // inside stays
  EXPECT_EQ(store.bitmap->Pixel(0, 0), 0x336699u);  // outside stays
  DrawFocusRect(store.dc, GdiBox{1, 1, 8, 6});
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(store.bitmap->Pixel(x, y), 0x336699u) << x << "," << y;
}

// Nested windows show that the innermost one is found, not its parent. A context on a plain bitmap
// and one on nothing both give null.
TEST(WindowBehindAContext, AWindowsContextLeadsBackToTheWindow) {
  WindowSystem& system = WindowSystem::Current();
  Window* top = system.CreateWindow(nullptr, nullptr, GdiBox{0, 0, 200, 100}, kWindowVisible);
  ASSERT_NE(top, nullptr);
  Window* child = system.CreateWindow(nullptr, top, GdiBox{10, 20, 60, 50}, kWindowChild | kWindowVisible);
  Window* inner = system.CreateWindow(nullptr, child, GdiBox{5, 5, 25, 15}, kWindowChild | kWindowVisible);
  ASSERT_TRUE(child && inner);
  std::unique_ptr<GdiDC> topDc = top->GetDC(), childDc = child->GetDC(), innerDc = inner->GetDC();
  ASSERT_TRUE(topDc && childDc && innerDc);
  EXPECT_EQ(WindowFromDC(*topDc), top);
  EXPECT_EQ(WindowFromDC(*childDc), child);
  EXPECT_EQ(WindowFromDC(*innerDc), inner);
  Store memory(4, 4);
  EXPECT_EQ(WindowFromDC(memory.dc), nullptr);
  GdiDC nothing;
  EXPECT_EQ(WindowFromDC(nothing), nullptr);
  system.DestroyWindow(top);
}

}  // namespace
