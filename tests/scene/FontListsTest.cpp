#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "scene/CoglPort.h"
#include "tests/scene/OffscreenGl.h"

namespace {

// A list space that several contexts share.
class SharedSpace : public CoglListSpace {};

class SharingContext : public CoglContext {
 public:
  explicit SharingContext(CoglListSpace* space) : space_(space) {}
  bool IsValid() const override { return true; }
  bool IsCurrent() const override { return true; }
  const CoglListSpace* GetListSpace() const override { return space_; }
  CoglListSpace* GetListSpace() override { return space_; }

 private:
  CoglListSpace* space_;
};

// A port over one off-screen context whose fonts are the built-in 8 x 13 glyphs; a face named
// "Missing" cannot be made.
class FontPort : public CoglPort {
 public:
  FontPort(OffscreenGl* gl, CoglListSpace* space) : gl_(gl), context_(space) {}
  bool MakeCurrent() override { return gl_->MakeCurrent(); }
  bool IsCurrent() const override { return true; }
  bool IsContextCurrent() const override { return true; }
  const CoglContext* GetContext() const override { return &context_; }
  CoglContext* GetContext() override { return &context_; }
  bool CreateFontLists(const CtbString& faceName, int, int firstList) override {
    ++createCalls;
    lastFirstList = firstList;
    if (faceName == std::string("Missing")) return false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int code = 0; code < 255; ++code) {
      glNewList(static_cast<GLuint>(firstList + code), GL_COMPILE);
      glBitmap(8, 13, 0, 2, 10, 0, CoglStringCached::Glyph(static_cast<char16_t>(code)));
      glEndList();
    }
    return true;
  }
  int createCalls = 0;
  int lastFirstList = 0;

 private:
  OffscreenGl* gl_;
  SharingContext context_;
};

// Pixel-exact 2D drawing: one unit per pixel, origin at the bottom left.
void SetUpPixelProjection(const OffscreenGl& gl) {
  glViewport(0, 0, gl.Width(), gl.Height());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, gl.Width(), 0, gl.Height(), -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3ub(255, 255, 255);
}

// The bounding box of the lit pixels: x0, y0, x1, y1 (inclusive); x0 > x1 when none is lit.
struct Extent {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};
Extent LitExtent(const OffscreenGl& gl) {
  glFinish();
  Extent e;
  for (int y = 0; y < gl.Height(); ++y) {
    for (int x = 0; x < gl.Width(); ++x) {
      if (gl.Pixel(x, y)[0] == 0) continue;
      e.x0 = std::min(e.x0, x);
      e.y0 = std::min(e.y0, y);
      e.x1 = std::max(e.x1, x);
      e.y1 = std::max(e.y1, y);
    }
  }
  return e;
}

class FontLists : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gl_.IsCurrent()); }

  OffscreenGl gl_{64, 32};
  SharedSpace space_;
  FontPort port_{&gl_, &space_};
};

TEST_F(FontLists, OneBlockPerFaceAndSizeCountedByReference) {
  const GLuint first = port_.AcquireFontLists(CtbString("Arial"), 12);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(port_.AcquireFontLists(CtbString("Arial"), 12), first);
  EXPECT_EQ(port_.createCalls, 1);
  EXPECT_TRUE(glIsList(first));
  EXPECT_TRUE(glIsList(first + 254));
  ASSERT_NE(port_.FindFontEntry(first), nullptr);
  EXPECT_EQ(port_.FindFontEntry(first)->referenceCount, 2);
  EXPECT_EQ(space_.fontsByKey.count(CtbString("Arial_12")), 1u);

  EXPECT_TRUE(port_.ReleaseFontLists(first));
  EXPECT_TRUE(glIsList(first));
  EXPECT_TRUE(port_.IsFontLists(first));
  EXPECT_TRUE(port_.ReleaseFontLists(first));
  EXPECT_FALSE(glIsList(first));
  EXPECT_FALSE(port_.IsFontLists(first));
  EXPECT_TRUE(space_.fontsByKey.empty());
  EXPECT_TRUE(space_.fontsByList.empty());
  EXPECT_FALSE(port_.ReleaseFontLists(first));
}

TEST_F(FontLists, EachSizeHasItsOwnBlockAndKey) {
  const GLuint twelve = port_.AcquireFontLists(CtbString("Arial"), 12);
  const GLuint fourteen = port_.AcquireFontLists(CtbString("Arial"), 14);
  ASSERT_NE(twelve, 0u);
  ASSERT_NE(fourteen, 0u);
  EXPECT_GE(fourteen > twelve ? fourteen - twelve : twelve - fourteen, 255u);
  EXPECT_EQ(space_.fontsByKey.at(CtbString("Arial_12"))->firstList, twelve);
  EXPECT_EQ(space_.fontsByKey.at(CtbString("Arial_14"))->firstList, fourteen);
  EXPECT_EQ(port_.FindFontLists(CtbString("Arial"), 14), fourteen);
  EXPECT_EQ(port_.FindFontLists(CtbString("Arial"), 10), 0u);
  EXPECT_EQ(port_.GetFontSize(fourteen), 14);
  EXPECT_EQ(port_.GetFontSize(fourteen + 1), 0);
  port_.SetCurrentFont(static_cast<int>(twelve));
  EXPECT_EQ(port_.GetCurrentFontSize(), 12);
  // Releasing does not clear the current font.
  port_.ReleaseFontLists(twelve);
  EXPECT_EQ(port_.GetCurrentFont(), static_cast<int>(twelve));
  EXPECT_EQ(port_.GetCurrentFontSize(), 0);
  port_.ReleaseFontLists(fourteen);
}

TEST_F(FontLists, AFontThatCannotBeMadeGivesItsListsBackAndRegistersNothing) {
  // Generated list names count as lists until they are deleted.
  const GLuint probe = glGenLists(1);
  EXPECT_TRUE(glIsList(probe));
  glDeleteLists(probe, 1);
  EXPECT_EQ(port_.AcquireFontLists(CtbString("Missing"), 9), 0u);
  EXPECT_EQ(port_.createCalls, 1);
  EXPECT_TRUE(space_.fontsByKey.empty());
  EXPECT_TRUE(space_.fontsByList.empty());
  ASSERT_NE(port_.lastFirstList, 0);
  EXPECT_FALSE(glIsList(static_cast<GLuint>(port_.lastFirstList)));
  EXPECT_FALSE(glIsList(static_cast<GLuint>(port_.lastFirstList + 254)));
}

TEST(FontListsShared, ContextsOfOneListSpaceShareTheBlockAndDrawWithIt) {
  OffscreenGl first(64, 32);
  ASSERT_TRUE(first.IsCurrent());
  OffscreenGl second(64, 32, &first);
  SharedSpace space;
  FontPort portA(&first, &space);
  FontPort portB(&second, &space);

  ASSERT_TRUE(portA.MakeCurrent());
  const GLuint lists = portA.AcquireFontLists(CtbString("Courier New"), 10);
  ASSERT_NE(lists, 0u);
  ASSERT_TRUE(portB.MakeCurrent());
  EXPECT_EQ(portB.AcquireFontLists(CtbString("Courier New"), 10), lists);
  EXPECT_EQ(portB.createCalls, 0);

  // The second context draws with the lists the first one filled.
  SetUpPixelProjection(second);
  portB.SetCurrentFont(static_cast<int>(lists));
  glRasterPos2i(4, 10);
  portB.DrawText(CtbString("AB"));
  const Extent e = LitExtent(second);
  EXPECT_GE(e.x0, 4);
  EXPECT_LE(e.x1, 4 + 10 + 7);
  EXPECT_GE(e.y0, 10 - 2);
  EXPECT_LE(e.y1, 10 - 2 + 12);
  EXPECT_LT(e.x0, 4 + 8);   // something of A was drawn
  EXPECT_GE(e.x1, 4 + 10);  // and something of B

  EXPECT_TRUE(portB.ReleaseFontLists(lists));
  ASSERT_TRUE(portA.MakeCurrent());
  EXPECT_TRUE(portA.ReleaseFontLists(lists));
  EXPECT_FALSE(glIsList(lists));
}

class CachedStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.IsCurrent());
    SetUpPixelProjection(gl_);
  }
  OffscreenGl gl_{64, 32};
  SharedSpace space_;
  FontPort port_{&gl_, &space_};
};

TEST_F(CachedStrings, MatchesComparesTheCachedCharactersOnly) {
  EXPECT_EQ(port_.AddCachedString(CtbString("AB")), 0);
  EXPECT_EQ(port_.AddCachedString(CtbString("x")), 1);
  const CoglStringCached* cached = port_.GetCachedString(0);
  ASSERT_NE(cached, nullptr);
  EXPECT_NE(cached->GetList(), 0u);
  EXPECT_EQ(cached->GetLength(), 2);
  EXPECT_TRUE(cached->Matches(CtbString("AB")));
  EXPECT_TRUE(cached->Matches(CtbString("ABC")));
  EXPECT_FALSE(cached->Matches(CtbString("A")));
  EXPECT_FALSE(cached->Matches(CtbString("AX")));
  EXPECT_EQ(port_.GetCachedString(2), nullptr);
}

TEST_F(CachedStrings, DrawingChangesPixelsOnlyInsideTheTextsExtent) {
  const int index = port_.AddCachedString(CtbString("AB"));
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);  // the client pixel store was restored
  glRasterPos2i(20, 10);
  glCallList(port_.GetCachedString(index)->GetList());
  const Extent e = LitExtent(gl_);
  // Two glyphs 10 pixels apart, 8 wide and 13 high, two rows below the raster line.
  EXPECT_GE(e.x0, 20);
  EXPECT_LE(e.x1, 20 + 10 + 7);
  EXPECT_GE(e.y0, 8);
  EXPECT_LE(e.y1, 8 + 12);
  // The A is exactly its glyph: rows bottom up, most significant bit leftmost.
  const uint8_t* a = CoglStringCached::Glyph(u'A');
  for (int row = 0; row < 13; ++row) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool lit = gl_.Pixel(20 + bit, 8 + row)[0] != 0;
      EXPECT_EQ(lit, (a[row] & (0x80 >> bit)) != 0) << row << " " << bit;
    }
  }
  // The raster position advanced by 10 per character.
  GLint position[4] = {};
  glGetIntegerv(GL_CURRENT_RASTER_POSITION, position);
  EXPECT_EQ(position[0], 40);
  EXPECT_EQ(position[1], 10);
}

TEST_F(CachedStrings, CharactersWithoutAGlyphDrawBlank) {
  const CtbString text(u"\u00e9\n~");
  const int index = port_.AddCachedString(text);
  glRasterPos2i(0, 10);
  glCallList(port_.GetCachedString(index)->GetList());
  const Extent e = LitExtent(gl_);
  EXPECT_GE(e.x0, 20);  // only the tilde, the third character, is drawn
  EXPECT_EQ(port_.GetCachedString(index)->GetLength(), 3);
}

TEST(BuiltInFont, TheDocumentedGlyphs) {
  const uint8_t space[13] = {};
  const uint8_t bang[13] = {0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
  const uint8_t capitalA[13] = {0x00, 0x00, 0xC3, 0xC3, 0xC3, 0xC3, 0xFF, 0xC3, 0xC3, 0xC3, 0x66, 0x3C, 0x18};
  EXPECT_EQ(std::memcmp(CoglStringCached::Glyph(u' '), space, 13), 0);
  EXPECT_EQ(std::memcmp(CoglStringCached::Glyph(u'!'), bang, 13), 0);
  EXPECT_EQ(std::memcmp(CoglStringCached::Glyph(u'A'), capitalA, 13), 0);
  // Every printable character but the space has a visible glyph.
  for (char16_t c = 33; c <= 126; ++c) {
    const uint8_t* g = CoglStringCached::Glyph(c);
    int bits = 0;
    for (int row = 0; row < 13; ++row) bits += __builtin_popcount(g[row]);
    EXPECT_GT(bits, 0) << static_cast<int>(c);
  }
  EXPECT_EQ(std::memcmp(CoglStringCached::Glyph(0x7F), space, 13), 0);
}

}  // namespace
