/*
 * Exercises the OpenGL area from choosing a pixel format to attaching, painting, presenting and
 * detaching, and then the registry that lets areas share contexts and display lists. The fixtures
 * build real parent and child windows, and results are read both from the GL frame and from the
 * top-level window's image. An area must be attached before it can paint, and its context class
 * name is set before that. Context classes and list spaces are registered by name outside any
 * single area, so each test uses its own names and the fixture unregisters its classes.
 */
#include "ui/CtbglArea.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/PlatGl.h"
#include "ui/CtbTool.h"
#include "ui/CtxWindowClass.h"
#include "ui/CtxWnd.h"
#include "ui/CtxglContext.h"
#include "tests/support/GlCentreSquare.h"
#include "tests/support/XorRectTool.h"

namespace {

using plat::GlPixelFormat;

// Clears to dark blue and draws a green square over the middle half of the frame; logs its hooks.
class SceneArea : public CtbglArea {
 public:
  void OnBeforeAttach() override { log.push_back("before attach"); }
  void OnAfterAttach() override {
    log.push_back("after attach");
    glClearColor(0.0f, 0.0f, 0.5f, 1.0f);
  }
  void OnBeforeDetach() override { log.push_back("before detach"); }
  void DrawScene() override {
    // The count tells a full repaint from a paint that only put tools over the existing frame.
    ++scenes;
    testsupport::DrawCentreSquare(0, 200, 0);
  }
  std::vector<std::string> log;
  int scenes = 0;
};

using XorBand = testsupport::XorRectTool;

// Fills in only the fields the scoring tests vary, plus size and version. Bit counts are narrowed
// to a byte, so they must stay below 256.
GlPixelFormat Format(uint32_t flags, int colorBits, int depthBits, uint8_t type = plat::kPfdTypeRgba) {
  GlPixelFormat f;
  f.size = plat::kGlPixelFormatSize;
  f.version = 1;
  f.flags = flags;
  f.pixelType = type;
  f.colorBits = static_cast<uint8_t>(colorBits);
  f.depthBits = static_cast<uint8_t>(depthBits);
  return f;
}

// A format needs both of these bits to score at all; the cases that lack one of them expect 0.
constexpr uint32_t kWindowGl = plat::kPfdSupportOpenGL | plat::kPfdDrawToWindow;
constexpr uint32_t kDouble = plat::kPfdDoubleBuffer;
constexpr uint32_t kGeneric = plat::kPfdGenericFormat;

// Reads the current context, so the area under test must be the current one. Rows come bottom
// first, and four bytes per pixel keep each row free of padding under GL's default pack alignment.
std::vector<uint8_t> ReadFrame(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Here y counts from the bottom row, unlike window coordinates. Alpha is dropped, so comparisons
// cover colour alone.
std::array<int, 3> PixelAt(const std::vector<uint8_t>& frame, int width, int x, int y) {
  const uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2]};
}

// A plain window: its tool does nothing.
class PlainWindow : public CtxWnd {
 public:
  CtbTool* GetTool() override { return &tool; }
  CtbTool tool;
};

// A 240 x 180 frame with a 120 x 80 child at (40, 30) that hosts the area.
struct AreaFixture : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(frame.Create(plat::kWindowVisible, nullptr, CtbRect(0, 0, 240, 180), 0));
    // The host's origin (40, 30) is the offset that tests add to go from area pixels to pixels of
    // the frame image.
    ASSERT_TRUE(host.Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(40, 30, 160, 110), 1));
    // A grey that the scene never draws, so a pixel touched outside the area shows up.
    frame.GetWindow()->GetImage()->Fill(0x404040);
  }
  // The format table is global to the GL platform layer. Without this reset, the formats one test
  // installs would be in force for the next.
  void TearDown() override { plat::GlResetOffscreenPixelFormats(); }

  PlainWindow frame;
  PlainWindow host;
};

// ---------------------------------------------------------------------------------------------------
// The pixel-format rule

struct ScoreCase {
  const char* name;
  GlPixelFormat format;
  int score;
};

class PixelFormatScore : public testing::TestWithParam<ScoreCase> {};

TEST_P(PixelFormatScore, FollowsTheRule) {
  EXPECT_EQ(CtxglDisplay::ScorePixelFormat(GetParam().format), GetParam().score);
}

// A usable format scores its colour bits plus depth bits, with 256 more for double buffering and
// 1024 more when it is not generic. The first case gives 24 + 24 + 256 + 1024 = 1328, the second
// 32 + 32 + 256 = 320. Depth must be above 8 bits, and a missing window or OpenGL bit or a colour
// index type makes the whole score 0.
INSTANTIATE_TEST_SUITE_P(
    Formats, PixelFormatScore,
    testing::Values(ScoreCase{"HardwareDouble24And24", Format(kWindowGl | kDouble, 24, 24), 24 + 24 + 256 + 1024},
                    ScoreCase{"GenericDouble32And32", Format(kWindowGl | kDouble | kGeneric, 32, 32), 32 + 32 + 256},
                    ScoreCase{"GenericSingle24And16", Format(kWindowGl | kGeneric, 24, 16), 40},
                    ScoreCase{"NineDepthBitsAreEnough", Format(kWindowGl | kGeneric, 24, 9), 33},
                    ScoreCase{"EightDepthBitsAreNot", Format(kWindowGl | kDouble, 24, 8), 0},
                    ScoreCase{"NoOpenGL", Format(plat::kPfdDrawToWindow | kDouble, 24, 24), 0},
                    ScoreCase{"NotOnAWindow", Format(plat::kPfdSupportOpenGL | kDouble, 24, 24), 0},
                    ScoreCase{"ColourIndex", Format(kWindowGl | kDouble, 8, 24, plat::kPfdTypeColorIndex), 0}),
    [](const testing::TestParamInfo<ScoreCase>& info) { return std::string(info.param.name); });

TEST_F(AreaFixture, TheBestScoringFormatWinsAndTheHigherIndexAmongEquals) {
  CtxglDisplay display;
  struct Table {
    const char* what;
    std::vector<GlPixelFormat> formats;
    int chosen;
  };
  // Chosen values are format indices, which count from 1. In the second table formats 1 and 2 both
  // score 1328, as 24 + 24 equals 32 + 16, and the third scores 1064, so 2 wins. In the third
  // table double buffering gives 24 + 16 + 256 = 296 against 24 + 32 = 56. An empty table gives 0,
  // which is no valid index.
  const std::vector<Table> tables = {
      {"hardware 24/24 beats generic 32/32",
       {Format(kWindowGl | kDouble, 24, 24), Format(kWindowGl | kDouble | kGeneric, 32, 32)},
       1},
      {"equal scores: the higher index",
       {Format(kWindowGl | kDouble, 24, 24), Format(kWindowGl | kDouble, 32, 16), Format(kWindowGl, 24, 16)},
       2},
      {"double buffering outweighs depth",
       {Format(kWindowGl | kGeneric, 24, 32), Format(kWindowGl | kDouble | kGeneric, 24, 16)},
       2},
      // Nothing scores: the library's own choice (the closest to the request) stays.
      {"no format supports OpenGL",
       {Format(plat::kPfdDrawToWindow, 24, 16), Format(plat::kPfdDrawToWindow | kDouble, 24, 32),
        Format(plat::kPfdDrawToBitmap, 24, 32)},
       2},
      {"no formats at all", {}, 0},
  };
  for (const Table& table : tables) {
    // The table has to be in place before the format is chosen, and each round replaces the whole
    // of the previous one.
    plat::GlSetOffscreenPixelFormats(table.formats);
    auto dc = plat::GlDevice::Create(host.GetWindow());
    EXPECT_EQ(display.ChoosePixelFormat(dc.get()), table.chosen) << table.what;
  }
}

TEST_F(AreaFixture, OffScreenTheRulePicksADoubleBufferedFormatWithDeepDepth) {
  CtxglDisplay display;
  auto dc = plat::GlDevice::Create(host.GetWindow());
  GlPixelFormat chosen;
  ASSERT_GT(dc->DescribePixelFormat(display.ChoosePixelFormat(dc.get()), &chosen), 0);
  EXPECT_TRUE(chosen.flags & kDouble);
  EXPECT_GE(chosen.depthBits, 24);
}

// ---------------------------------------------------------------------------------------------------
// Attaching, painting, presenting

TEST_F(AreaFixture, AttachClearsDrawsAndPresentsIntoTheWindow) {
  SceneArea area;
  // An area that was never attached does not count as detached. The state turns true only after
  // Detach, so it cannot serve as a test for having no context.
  EXPECT_FALSE(area.IsDetached());
  ASSERT_TRUE(area.Attach(&host));
  EXPECT_FALSE(area.IsDetached());
  EXPECT_EQ(area.log, (std::vector<std::string>{"before attach", "after attach"}));
  ASSERT_TRUE(area.IsValid());
  EXPECT_TRUE(area.IsCurrent());
  EXPECT_FALSE(area.HasNvidiaDriver());
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_GE(depthBits, 24);
  auto* context = dynamic_cast<CtxglContext*>(area.GetGlContext());
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(context->IsDoubleBuffered());

  // Resize comes before the first paint so that the viewport is 120 by 80 and the green square
  // lies where the pixel checks expect it.
  area.Resize(120, 80);
  area.Paint(CtbRect(0, 0, 120, 80));
  EXPECT_EQ(area.scenes, 1);
  const std::vector<uint8_t> back = ReadFrame(120, 80);
  EXPECT_EQ(PixelAt(back, 120, 60, 40), (std::array<int, 3>{0, 200, 0}));
  // The clear colour's blue of 0.5 becomes 128 in eight bits, which is the 0x80 found in the
  // window image below.
  EXPECT_EQ(PixelAt(back, 120, 2, 2), (std::array<int, 3>{0, 0, 128}));

  const plat::GdiBitmap& image = *frame.GetWindow()->GetImage();
  // The child draws into the image of its top-level window, so area pixel (60, 40) is found at
  // (100, 70). Green 200 is 0xC8.
  EXPECT_EQ(image.Pixel(40 + 60, 30 + 40), 0x00C800u) << "presented in the window";
  EXPECT_EQ(image.Pixel(41, 31), 0x000080u);
  // Column 39 is the last one left of the host, so it must keep the grey fill.
  EXPECT_EQ(image.Pixel(39, 31), 0x404040u) << "outside the area";

  area.Detach();
  EXPECT_TRUE(area.IsDetached());
  EXPECT_EQ(area.log.back(), "before detach");
  EXPECT_EQ(area.GetGlContext(), nullptr);
  EXPECT_EQ(area.GetDC(), nullptr);
  area.Detach();
  // The three entries are before attach, after attach and before detach. A fourth would mean the
  // hook had run again without a context.
  EXPECT_EQ(area.log.size(), 3u) << "a second detach does nothing";
}

TEST_F(AreaFixture, AnExclusiveOrBandDrawnTwiceLeavesTheFrameUnchanged) {
  SceneArea area;
  ASSERT_TRUE(area.Attach(&host));
  area.Resize(120, 80);
  area.Paint(CtbRect(0, 0, 120, 80));
  const std::vector<uint8_t> before = ReadFrame(120, 80);
  const plat::GdiBitmap& image = *frame.GetWindow()->GetImage();
  const uint32_t shownBefore = image.Pixel(40 + 10, 30 + 10);

  // The last argument makes this a non-overlay tool, so the area must leave the scene alone. A
  // fresh scene would wipe out the first band, and the second draw would then add a band instead
  // of removing it.
  XorBand band(10, 10, 60, 40, false);
  const CtbglArea::Tools tools{&band};
  area.PaintWithTools(CtbRect(), tools);
  EXPECT_EQ(area.scenes, 1) << "a band drawn alone keeps what is there";
  const std::vector<uint8_t> banded = ReadFrame(120, 80);
  EXPECT_NE(banded, before);
  // The band's top left corner (window row 10 is GL row 69) is the inverse of the background.
  EXPECT_EQ(PixelAt(banded, 120, 10, 69), (std::array<int, 3>{255, 255, 127}));
  EXPECT_NE(image.Pixel(40 + 10, 30 + 10), shownBefore) << "the band is presented";

  area.PaintWithTools(CtbRect(), tools);
  // Comparing the whole frame proves that the second pass hit exactly the pixels of the first,
  // with none missed or inverted twice.
  EXPECT_EQ(ReadFrame(120, 80), before);
  EXPECT_EQ(image.Pixel(40 + 10, 30 + 10), shownBefore);
  EXPECT_EQ(band.drawn, 2);
  EXPECT_EQ(band.seenView, nullptr) << "the area is not a view";

  XorBand overlay(10, 10, 60, 40, true);
  area.PaintWithTools(CtbRect(), {&overlay});
  EXPECT_EQ(area.scenes, 2) << "an overlay tool draws over a fresh scene";
}

// A zero width or a negative height is ignored as a whole: the valid 50 in each of those calls is
// not taken over either, and the viewport stays at 30 by 20.
TEST_F(AreaFixture, ResizingSetsTheViewportOnlyForPositiveSizes) {
  SceneArea area;
  ASSERT_TRUE(area.Attach(&host));
  area.Resize(30, 20);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 30);
  EXPECT_EQ(viewport[3], 20);
  area.Resize(0, 50);
  area.Resize(50, -1);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 30);
  EXPECT_EQ(viewport[3], 20);
}

TEST_F(AreaFixture, AttachingTwiceOrWithoutAWindowFails) {
  SceneArea area;
  // A refused attach leaves the area usable, as the attach on the next line must still succeed.
  EXPECT_FALSE(area.Attach(nullptr));
  ASSERT_TRUE(area.Attach(&host));
  plat::GlDevice* dc = area.GetDC();
  // The second attach has to be refused before it touches anything; replacing the device context
  // here would lose the one the live GL context belongs to.
  EXPECT_FALSE(area.Attach(&host));
  EXPECT_EQ(area.GetDC(), dc) << "the first attachment stays whole";
  EXPECT_TRUE(area.MakeCurrent());
}

TEST_F(AreaFixture, FontListsAreBuiltThroughTheListSpace) {
  SceneArea area;
  ASSERT_TRUE(area.Attach(&host));
  const GLuint first = area.AcquireFontLists(CtbString("Arial"), 10);
  ASSERT_NE(first, 0u);
  // Lists are addressed by character code from the returned base, so the glyph for 'A' is list
  // first + 65.
  EXPECT_TRUE(glIsList(first + 'A'));
  EXPECT_EQ(area.GetFontSize(first), 10);
  EXPECT_EQ(area.AcquireFontLists(CtbString("Arial"), 10), first) << "shared by reference";
  // A base of 0 is refused, since GL uses 0 to say that no list was allocated.
  EXPECT_FALSE(area.BuildFontLists(CtbString("Arial"), 10, 0));
}

TEST(CtbglAreaWindowClass, AddsClippingAndRegistersTheClassOnce) {
  ASSERT_TRUE(CtxWindowClass::Register(CtbString("glTestTemplate"), CtxWindowClass::kClassDoubleClicks));
  CtxCreateStruct cs;
  cs.style = 0x10;
  // The class named on entry serves as the template. The call replaces the name with the new class
  // and adds the clipping styles to the 0x10 already there.
  cs.className = CtbString("glTestTemplate");
  EXPECT_TRUE(CtbglArea::RegisterWindowClass(cs, CtbString("glTestArea")));
  EXPECT_EQ(cs.style, 0x10 | CtxWindowClass::kStyleClipChildren | CtxWindowClass::kStyleClipSiblings);
  EXPECT_EQ(cs.className, CtbString("glTestArea"));
  int classStyle = 0;
  ASSERT_TRUE(CtxWindowClass::Find(CtbString("glTestArea"), &classStyle));
  // Double clicks come from the template; the own device context and the two redraw bits are added
  // by the registration.
  EXPECT_EQ(classStyle, CtxWindowClass::kClassDoubleClicks | CtxWindowClass::kClassOwnDC |
                            CtxWindowClass::kClassHRedraw | CtxWindowClass::kClassVRedraw);
  // This structure names no template, so a second real registration would lose the double-click
  // bit. Finding it still set shows that the existing class was kept.
  CtxCreateStruct again;
  EXPECT_TRUE(CtbglArea::RegisterWindowClass(again, CtbString("glTestArea")));
  ASSERT_TRUE(CtxWindowClass::Find(CtbString("glTestArea"), &classStyle));
  EXPECT_NE(classStyle & CtxWindowClass::kClassDoubleClicks, 0) << "registered once";
}

// ---------------------------------------------------------------------------------------------------
// Context classes and list spaces

struct ContextClassFixture : AreaFixture {
  void SetUp() override {
    AreaFixture::SetUp();
    ASSERT_TRUE(second.Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(0, 120, 60, 170), 2));
    ASSERT_TRUE(third.Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(170, 0, 230, 60), 3));
  }
  // Classes are unregistered while the windows still exist, and the base fixture is torn down
  // last.
  void TearDown() override {
    // Each registration once (a class that keeps a context stays to the end anyway).
    for (const char* name : registered) CtbglPort::UnregisterContextClass(CtbString(name));
    AreaFixture::TearDown();
  }
  void Register(const char* name, const CtbglPort::ContextClassSpec& spec) {
    ASSERT_TRUE(CtbglPort::RegisterContextClass(CtbString(name), spec));
    // Reached only when the registration succeeded, so the teardown does not unregister a name
    // this fixture failed to add. The pointer is kept as it is, so the name must outlive the test
    // body; string literals do.
    registered.push_back(name);
  }
  PlainWindow second;
  PlainWindow third;
  std::vector<const char*> registered;
};

TEST_F(ContextClassFixture, ASharedContextClassGivesEveryAreaOneContext) {
  CtbglPort::ContextClassSpec spec;
  spec.shareContext = true;
  Register("glShared", spec);
  const CtbString name("glShared");
  SceneArea a, b;
  a.SetContextClassName(&name);
  b.SetContextClassName(&name);
  ASSERT_EQ(*a.GetContextClassName(), name);
  ASSERT_TRUE(a.Attach(&host));
  ASSERT_TRUE(b.Attach(&second));
  EXPECT_EQ(a.GetGlContext(), b.GetGlContext());
  EXPECT_EQ(b.GetDC()->GetPixelFormat(), a.GetDC()->GetPixelFormat()) << "the second attach sets the format";
  EXPECT_EQ(CtbglPort::FindContextClass(name)->contexts.size(), 1u);
  b.Paint(CtbRect());
  // The point is the centre of the second window, (0 + 30, 120 + 25), so the shared context must
  // have presented to b's window and not to a's.
  EXPECT_EQ(second.GetWindow()->GetTopLevel()->GetImage()->Pixel(30, 145), 0x00C800u);
  a.Detach();
  EXPECT_TRUE(b.MakeCurrent()) << "the context lives on with the other area";
  b.Detach();
  // The class entry outlives its contexts because the registration still holds it; only the
  // context list empties.
  EXPECT_TRUE(CtbglPort::FindContextClass(name)->contexts.empty());
  a.SetContextClassName(nullptr);
  EXPECT_EQ(a.GetContextClassName(), nullptr);
}

TEST_F(ContextClassFixture, ClassesOfOneListSpaceShareListsAndRefuseAnotherPixelFormat) {
  const CtbString space("glSpace");
  CtbglPort::ContextClassSpec one;
  one.listSpaceName = &space;
  Register("glSpaceOne", one);
  // Two class names over one specification: each class makes its own context, and the common list
  // space name is what links them.
  Register("glSpaceTwo", one);
  SceneArea a, b, c;
  const CtbString nameOne("glSpaceOne"), nameTwo("glSpaceTwo"), nameThree("glSpaceThree");
  a.SetContextClassName(&nameOne);
  b.SetContextClassName(&nameTwo);
  ASSERT_TRUE(a.Attach(&host));
  // The list is made while a's context is current, before b attaches. An empty list is enough, as
  // only its existence is checked.
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glEndList();
  ASSERT_TRUE(b.Attach(&second));
  EXPECT_NE(a.GetGlContext(), b.GetGlContext());
  EXPECT_TRUE(glIsList(list)) << "b is current and sees a's list";
  EXPECT_EQ(a.GetListSpace(), b.GetListSpace());
  EXPECT_EQ(b.GetListSpaceName(), space);
  EXPECT_EQ(CtbglPort::FindListSpace(space)->contexts.size(), 2u);

  // A class of the same list space with another pixel format.
  CtbglPort::ContextClassSpec other = one;
  // Picks an index that surely differs from the one in use: 2 if a has format 1, otherwise 1. The
  // contexts of a list space must agree on the format, so c has to be refused.
  other.pixelFormat = CtxPixelFormat(a.GetDC()->GetPixelFormat() == 1 ? 2 : 1);
  Register("glSpaceThree", other);
  c.SetContextClassName(&nameThree);
  EXPECT_FALSE(c.Attach(&third));
  EXPECT_EQ(c.GetGlContext(), nullptr);
  EXPECT_FALSE(c.IsValid());
  // Detaching after a failed attach must not disturb the list space that a and b still use.
  c.Detach();

  a.Detach();
  // The space lives as long as one area uses it. That it is gone after b's turn also shows that
  // the refused area c left no hold on it.
  ASSERT_NE(CtbglPort::FindListSpace(space), nullptr);
  b.Detach();
  EXPECT_EQ(CtbglPort::FindListSpace(space), nullptr) << "the last area took the name with it";
}

TEST_F(ContextClassFixture, ASharedContextInAListSpaceLeavesItWithTheLastArea) {
  const CtbString space("glSharedSpace");
  CtbglPort::ContextClassSpec spec;
  spec.shareContext = true;
  spec.listSpaceName = &space;
  Register("glSharedSpaced", spec);
  const CtbString name("glSharedSpaced");
  {
    SceneArea a, b;
    a.SetContextClassName(&name);
    b.SetContextClassName(&name);
    ASSERT_TRUE(a.Attach(&host));
    ASSERT_TRUE(b.Attach(&second));
    // The first area lets go first: the second one, which took the shared context, ends it.
    a.Detach();
    b.Detach();
  }
  EXPECT_EQ(CtbglPort::FindListSpace(space), nullptr);
  SceneArea c;
  c.SetContextClassName(&name);
  ASSERT_TRUE(c.Attach(&third)) << "a new context, not the destroyed one";
  c.Paint(CtbRect());
  // One entry means that the space was created anew and that no stale context was left in it.
  EXPECT_EQ(CtbglPort::FindListSpace(space)->contexts.size(), 1u);
}

TEST_F(ContextClassFixture, AClassThatKeepsItsFirstContextOutlivesItsAreas) {
  CtbglPort::ContextClassSpec spec;
  spec.shareContext = true;
  spec.keepFirst = true;
  Register("glKept", spec);
  const CtbString name("glKept");
  SceneArea a;
  a.SetContextClassName(&name);
  ASSERT_TRUE(a.Attach(&host));
  // The pointer is noted before the detach, because the area gives up its context there. The class
  // keeps the context alive, so comparing against the pointer later is meaningful.
  CtbglContext* first = a.GetGlContext();
  a.Detach();
  CtbglPort::ContextClass* kept = CtbglPort::FindContextClass(name);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->keptContext, first);
  SceneArea b;
  b.SetContextClassName(&name);
  ASSERT_TRUE(b.Attach(&second));
  // The kept context moves to another window: b attaches to the second host and still gets the
  // context that was made for the first.
  EXPECT_EQ(b.GetGlContext(), first);
  b.Detach();
  EXPECT_TRUE(CtbglPort::UnregisterContextClass(name));
  EXPECT_NE(CtbglPort::FindContextClass(name), nullptr) << "a class that keeps a context stays to the end";
}

// Context classes are counted: two registrations need two removals before the name disappears.
// List space names are not counted: added twice, the name is gone after one removal. Empty names
// and removals of unknown names are refused in both registries.
TEST(CtbglPortRegistry, NamesFollowTheirCounts) {
  const CtbString name("glCounted");
  EXPECT_FALSE(CtbglPort::RegisterContextClass(CtbString(), CtbglPort::ContextClassSpec()));
  EXPECT_FALSE(CtbglPort::UnregisterContextClass(name));
  ASSERT_TRUE(CtbglPort::RegisterContextClass(name, CtbglPort::ContextClassSpec()));
  ASSERT_TRUE(CtbglPort::RegisterContextClass(name, CtbglPort::ContextClassSpec()));
  EXPECT_TRUE(CtbglPort::UnregisterContextClass(name));
  EXPECT_NE(CtbglPort::FindContextClass(name), nullptr) << "one registration is left";
  EXPECT_TRUE(CtbglPort::UnregisterContextClass(name));
  EXPECT_EQ(CtbglPort::FindContextClass(name), nullptr);

  const CtbString space("glNamedSpace");
  EXPECT_FALSE(CtbglPort::AddListSpaceName(CtbString()));
  EXPECT_FALSE(CtbglPort::RemoveListSpaceName(space));
  EXPECT_TRUE(CtbglPort::AddListSpaceName(space));
  EXPECT_TRUE(CtbglPort::AddListSpaceName(space));
  // A space that is only named has no pixel format yet, so it does not restrict the format of a
  // first context.
  EXPECT_FALSE(CtbglPort::FindListSpace(space)->pixelFormat.IsValid());
  EXPECT_TRUE(CtbglPort::RemoveListSpaceName(space));
  EXPECT_EQ(CtbglPort::FindListSpace(space), nullptr);
}

// Validity is purely a matter of the index being above zero, which matches format indices counting
// from 1. Clear brings a valid value back to the invalid state, and a default descriptor counts as
// not given.
TEST(CtxPixelFormatValue, ValidAboveZeroAndDiffersByIndex) {
  CtxPixelFormat format(3);
  EXPECT_TRUE(format.IsValid());
  EXPECT_FALSE(format.Differs(CtxPixelFormat(3)));
  EXPECT_TRUE(format.Differs(CtxPixelFormat(4)));
  format.Clear();
  EXPECT_FALSE(format.IsValid());
  EXPECT_FALSE(CtxPixelFormat(-1).IsValid());
  EXPECT_FALSE(CtxPixelFormatDescriptor().IsGiven());
}

}  // namespace
