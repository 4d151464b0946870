/*
 * Checks the OpenGL layer on windows of the window system, drawing off screen. A test goes from a
 * window to a GlDevice, gives it a pixel format, creates a GlContext for that format and makes the
 * two current together; after that plain GL calls draw, and SwapBuffers carries the result into
 * the top-level window's image, where pixels are compared. The pixel format belongs to the
 * window's surface, which its devices share. The tests also cover what is refused when these steps
 * are skipped or mixed, and what is left when a window goes before its device.
 */
#include "platform/PlatGl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/GdiFont.h"
#include "platform/Window.h"

// Mesa's off-screen driver keeps a few small framebuffer records for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace {

using namespace plat;

class Silent : public WindowHandler {
 public:
  // The tests draw directly and need no reaction to messages, so each one gets the answer 0.
  intptr_t OnMessage(Window&, unsigned, WParam, LParam) override { return 0; }
};

// A visible 200 x 150 top-level window painted grey, and a 60 x 40 child at (30, 20) to draw on.
struct GlFixture : testing::Test {
  void SetUp() override {
    top = system.CreateWindow(&handler, nullptr, {100, 100, 300, 250}, kWindowVisible);
    child = system.CreateWindow(&handler, top, {30, 20, 90, 60}, kWindowChild | kWindowVisible);
    // Grey is a colour that no test draws with, so a pixel still grey was not touched by a swap.
    top->GetImage()->Fill(0x808080);
  }
  void TearDown() override {
    // The current context is released while its window still exists. The format table is put back
    // last, because a test may have replaced it for the whole process.
    GlMakeCurrent(nullptr, nullptr);
    system.DestroyWindow(top);
    GlResetOffscreenPixelFormats();
  }
  // The first double-buffered format with at least 24 depth bits.
  static int DoubleBufferedDepth24(GlDevice& device) {
    GlPixelFormat f;
    // Without a record to fill, the call still returns the number of formats.
    const int count = device.DescribePixelFormat(1, nullptr);
    // Formats are numbered from 1, which leaves 0 free to mean that none was found.
    for (int i = 1; i <= count; ++i) {
      device.DescribePixelFormat(i, &f);
      if ((f.flags & kPfdDoubleBuffer) && f.depthBits >= 24) return i;
    }
    return 0;
  }

  WindowSystem& system = WindowSystem::Current();
  Silent handler;
  Window* top = nullptr;
  Window* child = nullptr;
};

// Builds a format record for the tables and requests below; fields not set here keep their
// defaults.
GlPixelFormat Format(uint32_t flags, int colorBits, int depthBits) {
  GlPixelFormat f;
  f.size = kGlPixelFormatSize;
  f.version = 1;
  f.flags = flags;
  f.colorBits = static_cast<uint8_t>(colorBits);
  f.depthBits = static_cast<uint8_t>(depthBits);
  return f;
}

TEST_F(GlFixture, OffscreenFormatsAreDescribedOneBasedWithTheirCount) {
  auto device = GlDevice::Create(child);
  ASSERT_TRUE(device);
  const int count = device->DescribePixelFormat(1, nullptr);
  EXPECT_EQ(count, 16);
  GlPixelFormat f;
  // A marker value: if a refused call wrote to the record, it would no longer be 77.
  f.depthBits = 77;
  EXPECT_EQ(device->DescribePixelFormat(0, &f), 0);
  EXPECT_EQ(device->DescribePixelFormat(count + 1, &f), 0);
  EXPECT_EQ(f.depthBits, 77) << "an index out of range leaves the record alone";
  const int chosen = DoubleBufferedDepth24(*device);
  ASSERT_GT(chosen, 0);
  ASSERT_EQ(device->DescribePixelFormat(chosen, &f), count);
  EXPECT_EQ(f.size, 40);
  EXPECT_EQ(f.flags & (kPfdSupportOpenGL | kPfdDrawToWindow), kPfdSupportOpenGL | kPfdDrawToWindow);
  EXPECT_EQ(f.pixelType, kPfdTypeRgba);
}

TEST_F(GlFixture, TheLibrarysChoiceIsTheClosestFormatAndNeverNoneWhileFormatsExist) {
  GlSetOffscreenPixelFormats({Format(kPfdSupportOpenGL | kPfdDrawToWindow, 24, 16),
                              Format(kPfdSupportOpenGL | kPfdDrawToWindow | kPfdDoubleBuffer, 24, 16),
                              Format(kPfdSupportOpenGL | kPfdDrawToWindow | kPfdDoubleBuffer, 24, 32),
                              Format(kPfdDrawToBitmap, 24, 32)});
  auto device = GlDevice::Create(child);
  GlPixelFormat request = Format(kPfdSupportOpenGL | kPfdDrawToWindow | kPfdDoubleBuffer, 24, 32);
  // The third format matches flags and depth exactly; the second has the flags but only 16 depth
  // bits, and the fourth has the depth but draws to bitmaps.
  EXPECT_EQ(device->ChoosePixelFormat(request), 3);
  // Without double buffering and with 16 depth bits the request equals the first format. The
  // second differs from it by the double buffer flag alone.
  request.flags &= ~kPfdDoubleBuffer;
  request.depthBits = 16;
  EXPECT_EQ(device->ChoosePixelFormat(request), 1);

  GlSetOffscreenPixelFormats({Format(kPfdDrawToBitmap, 24, 0), Format(kPfdDrawToBitmap, 24, 24)});
  auto other = GlDevice::Create(top);
  request.depthBits = 24;
  // Neither format has the requested flags, so depth decides: 24 bits were asked for, and the
  // second has 24 where the first has 0.
  EXPECT_EQ(other->ChoosePixelFormat(request), 2) << "nothing supports OpenGL: still the closest";

  GlSetOffscreenPixelFormats({});
  // An empty table is the one case here where the choice is 0. The window is a new one because
  // child and top already have live devices.
  auto none = GlDevice::Create(system.CreateWindow(&handler, top, {0, 0, 5, 5}, kWindowChild));
  EXPECT_EQ(none->ChoosePixelFormat(request), 0);
}

TEST_F(GlFixture, AWindowsPixelFormatIsSetOnceForAllItsDevices) {
  auto first = GlDevice::Create(child);
  auto second = GlDevice::Create(child);
  EXPECT_EQ(first->GetPixelFormat(), 0);
  EXPECT_FALSE(first->SetPixelFormat(0, nullptr));
  // The built-in table has 16 formats, so 0 and 17 are the numbers just outside it on either side.
  EXPECT_FALSE(first->SetPixelFormat(17, nullptr));
  ASSERT_TRUE(first->SetPixelFormat(4, nullptr));
  // The format was set through the other device, which shows that it is kept for the window and
  // not for the device.
  EXPECT_EQ(second->GetPixelFormat(), 4);
  EXPECT_TRUE(second->SetPixelFormat(4, nullptr)) << "the same format again";
  EXPECT_FALSE(second->SetPixelFormat(2, nullptr));
  // Both devices have to go before the window can start again without a format; while one lives,
  // the surface and its format stay.
  first.reset();
  second.reset();
  auto fresh = GlDevice::Create(child);
  EXPECT_EQ(fresh->GetPixelFormat(), 0) << "the surface went with the last device";
  EXPECT_TRUE(fresh->SetPixelFormat(2, nullptr));
  EXPECT_FALSE(GlDevice::Create(nullptr));
}

// A device kept past its window's end is told of it: it is released and left with nothing to draw
// on, and the windows made after it (several, so that one is likely to take the freed memory in
// builds that reuse it at once) each start with a surface of their own: no pixel format, and one
// set on them leaves the old device's alone.
TEST_F(GlFixture, ADeviceThatOutlivesItsWindowIsNotHandedToTheWindowsMadeAfterIt) {
  Window* doomed = system.CreateWindow(&handler, top, {30, 20, 90, 60}, kWindowChild | kWindowVisible);
  auto kept = GlDevice::Create(doomed);
  ASSERT_TRUE(kept->SetPixelFormat(DoubleBufferedDepth24(*kept), nullptr));
  const int keptFormat = kept->GetPixelFormat();
  auto context = GlContext::Create(*kept);
  // The device is made current on purpose, so that the window's end has something to release.
  ASSERT_TRUE(GlMakeCurrent(kept.get(), context.get()));
  EXPECT_EQ(kept->GetWindow(), doomed);

  system.DestroyWindow(doomed);
  EXPECT_EQ(GlGetCurrentContext(), nullptr) << "its window's end releases the device";
  EXPECT_EQ(kept->GetWindow(), nullptr);
  EXPECT_FALSE(kept->SwapBuffers());
  EXPECT_FALSE(GlMakeCurrent(kept.get(), context.get()));

  for (int round = 0; round < 8; ++round) {
    Window* fresh = system.CreateWindow(&handler, top, {30, 20, 90, 60}, kWindowChild | kWindowVisible);
    auto device = GlDevice::Create(fresh);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetWindow(), fresh);
    EXPECT_EQ(device->GetPixelFormat(), 0) << "round " << round << ": a surface of its own";
    ASSERT_TRUE(device->SetPixelFormat(1, nullptr));
    // The format set on the new window is 1, while the kept device has the one chosen for it at
    // the start; a shared surface would show up as a change here or in the lines above.
    EXPECT_EQ(kept->GetPixelFormat(), keptFormat);
    EXPECT_EQ(kept->GetWindow(), nullptr);
    // The new window draws; the kept device still cannot.
    auto freshContext = GlContext::Create(*device);
    ASSERT_TRUE(GlMakeCurrent(device.get(), freshContext.get()));
    EXPECT_FALSE(GlMakeCurrent(kept.get(), context.get()));
    // Nothing may be current when device and context are let go of below.
    GlMakeCurrent(nullptr, nullptr);
    // A second device of the same window shares its surface while the window lives.
    auto second = GlDevice::Create(fresh);
    EXPECT_EQ(second->GetPixelFormat(), 1);
    second.reset();
    // Even rounds free the context and device before the window. Odd rounds leave both alive past
    // the window's end, until the loop body closes, so both orders are tried.
    if (round % 2 == 0) {
      // Let go of before the window goes, as the views do.
      freshContext.reset();
      device.reset();
    }
    system.DestroyWindow(fresh);
  }
  context.reset();
  kept.reset();
  auto again = GlDevice::Create(child);
  EXPECT_EQ(again->GetPixelFormat(), 0) << "the fixture's own window is untouched";
}

TEST_F(GlFixture, AContextDrawsIntoTheWindowsBufferAndTheSwapShowsItInTheWindow) {
  auto device = GlDevice::Create(child);
  // A context is made for the pixel format of its device, so the format has to be set first.
  EXPECT_FALSE(GlContext::Create(*device)) << "no pixel format yet";
  ASSERT_TRUE(device->SetPixelFormat(DoubleBufferedDepth24(*device), nullptr));
  auto context = GlContext::Create(*device);
  ASSERT_TRUE(context);
  ASSERT_TRUE(GlMakeCurrent(device.get(), context.get()));
  EXPECT_EQ(GlGetCurrentContext(), context.get());
  EXPECT_EQ(GlGetCurrentDevice(), device.get());
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_GE(depthBits, 24);
  GLint viewport[4] = {};
  // GL sets the viewport to the size of the drawable when a context first becomes current: 90 - 30
  // = 60 wide and 60 - 20 = 40 high.
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 60);
  EXPECT_EQ(viewport[3], 40);

  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // A blue square at the window's top left 10 x 10 pixels.
  glEnable(GL_SCISSOR_TEST);
  // GL counts rows from the bottom, so rows 30 to 39 of the 40 are the top ten.
  glScissor(0, 30, 10, 10);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  unsigned char pixel[4] = {};
  // GL row 35 is the fifth row from the top, inside the blue square, so the drawing is in the back
  // buffer already.
  glReadPixels(5, 35, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[2], 255);
  EXPECT_EQ(top->GetImage()->Pixel(31, 21), 0x808080u) << "nothing shows before the swap";

  EXPECT_TRUE(device->SwapBuffers());
  const GdiBitmap& image = *top->GetImage();
  // The child starts at (30, 20), so this is its pixel (1, 1) and lies in the blue square. An
  // image swapped upside down would show red here.
  EXPECT_EQ(image.Pixel(31, 21), 0x0000FFu) << "the top left, upright";
  EXPECT_EQ(image.Pixel(45, 50), 0xFF0000u);
  // The child's last pixel: 30 + 60 - 1 = 89 and 20 + 40 - 1 = 59. The checks after it step just
  // over the right, left and bottom edges.
  EXPECT_EQ(image.Pixel(89, 59), 0xFF0000u);
  EXPECT_EQ(image.Pixel(90, 59), 0x808080u) << "outside the window";
  EXPECT_EQ(image.Pixel(29, 21), 0x808080u);
  EXPECT_EQ(image.Pixel(45, 60), 0x808080u);
}

TEST_F(GlFixture, TheBufferFollowsTheWindowsSize) {
  auto device = GlDevice::Create(child);
  ASSERT_TRUE(device->SetPixelFormat(DoubleBufferedDepth24(*device), nullptr));
  auto context = GlContext::Create(*device);
  ASSERT_TRUE(GlMakeCurrent(device.get(), context.get()));
  child->SetRect({10, 10, 130, 90});
  // Made current again after the resize, so that the drawing below goes to a buffer of the new
  // size, 120 x 80.
  ASSERT_TRUE(GlMakeCurrent(device.get(), context.get()));
  // GL sets the viewport by itself only when a context is first made current, so after a resize
  // the program has to do it.
  glViewport(0, 0, 120, 80);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  device->SwapBuffers();
  // The last pixel of the resized child, 10 + 120 - 1 = 129 and 10 + 80 - 1 = 89. The old 60 x 40
  // buffer would not reach it.
  EXPECT_EQ(top->GetImage()->Pixel(129, 89), 0x00FF00u);
  EXPECT_EQ(top->GetImage()->Pixel(10, 10), 0x00FF00u);
  EXPECT_EQ(top->GetImage()->Pixel(130, 89), 0x808080u);
}

TEST_F(GlFixture, ContextsOfAnotherFormatOrBeforeAFormatAreRefused) {
  auto device = GlDevice::Create(child);
  ASSERT_TRUE(device->SetPixelFormat(2, nullptr));
  auto context = GlContext::Create(*device);
  Window* other = system.CreateWindow(&handler, top, {100, 0, 140, 40}, kWindowChild | kWindowVisible);
  auto otherDevice = GlDevice::Create(other);
  EXPECT_FALSE(GlMakeCurrent(otherDevice.get(), context.get())) << "no format on that window";
  // Now the window has a format, but 4 where the context was made for 2, so the refusal has a
  // different cause from the one before.
  ASSERT_TRUE(otherDevice->SetPixelFormat(4, nullptr));
  EXPECT_FALSE(GlMakeCurrent(otherDevice.get(), context.get())) << "another format";
  EXPECT_EQ(GlGetCurrentContext(), nullptr);
  EXPECT_TRUE(GlMakeCurrent(device.get(), context.get()));
  context.reset();
  EXPECT_EQ(GlGetCurrentContext(), nullptr) << "deleting the current context releases it";
}

TEST_F(GlFixture, SharedContextsSeeEachOthersListsUntilOneHasBeenCurrent) {
  auto device = GlDevice::Create(child);
  ASSERT_TRUE(device->SetPixelFormat(DoubleBufferedDepth24(*device), nullptr));
  auto first = GlContext::Create(*device);
  auto second = GlContext::Create(*device);
  auto loner = GlContext::Create(*device);
  // Sharing is set up before either context has been current. Once set up it lasts, as the list
  // made in first is found from second afterwards.
  ASSERT_TRUE(second->ShareListsFrom(*first));
  ASSERT_TRUE(GlMakeCurrent(device.get(), first.get()));
  const GLuint list = glGenLists(1);
  // An empty list is enough: its name counts as a list once glEndList has run, while glGenLists
  // alone only reserves it.
  glNewList(list, GL_COMPILE);
  glEndList();
  ASSERT_TRUE(GlMakeCurrent(device.get(), second.get()));
  EXPECT_TRUE(glIsList(list));
  ASSERT_TRUE(GlMakeCurrent(device.get(), loner.get()));
  // The loner shares with nobody, so the same number names nothing there.
  EXPECT_FALSE(glIsList(list));
  EXPECT_FALSE(loner->ShareListsFrom(*first)) << "it has been current";
  EXPECT_FALSE(first->ShareListsFrom(*first));
}

TEST_F(GlFixture, FontBitmapsDrawGlyphsAndAdvanceTheRasterPosition) {
  auto device = GlDevice::Create(child);
  ASSERT_TRUE(device->SetPixelFormat(DoubleBufferedDepth24(*device), nullptr));
  auto context = GlContext::Create(*device);
  ASSERT_TRUE(GlMakeCurrent(device.get(), context.get()));
  EXPECT_FALSE(GlUseFontBitmaps(*device, 0, 255, 1000)) << "no font selected";
  GdiLogFont description;
  // The height is in tenths of a point.
  description.height = 120;  // 12 points
  description.face = "Arial";
  auto font = GdiFont::CreatePointFont(description);
  ASSERT_TRUE(font);
  // SelectFont hands back the font selected before, and here there was none.
  EXPECT_EQ(device->SelectFont(font), nullptr);
  const GLuint base = glGenLists(255);
  ASSERT_TRUE(GlUseFontBitmaps(*device, 0, 255, base));
  EXPECT_TRUE(glIsList(base + 'W'));
  // 255 lists starting at base end at base + 254, so this is the last one.
  EXPECT_TRUE(glIsList(base + 254));

  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit becomes one pixel of the 60 x 40 window, so the raster position and the advance below
  // can be read as pixels.
  glOrtho(0, 60, 0, 40, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3ub(255, 255, 255);
  glRasterPos2i(2, 10);
  // The list base is added to each byte of the text, so 'W', which is 87, calls list base + 87.
  glListBase(base);
  const unsigned char text[] = "W";
  glCallLists(1, GL_UNSIGNED_BYTE, text);
  GLfloat position[4] = {};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
  // The list must also move the raster position on by the glyph's advance from its start at x = 2,
  // or the letters of a longer text would be drawn over each other.
  EXPECT_FLOAT_EQ(position[0], 2.0f + static_cast<float>(font->Glyph('W').advance));
  unsigned char pixels[60 * 40 * 4] = {};
  glReadPixels(0, 0, 60, 40, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  int lit = 0, below = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      // Each pixel has four bytes, and the first is red. The text is white on black, so red at 255
      // marks a pixel of the glyph.
      if (pixels[(y * 60 + x) * 4] == 255) {
        ++lit;
        // Rows are read from the bottom up and the baseline is at row 10, so the rows under it are
        // 0 to 9.
        if (y < 10) ++below;
      }
    }
  }
  // Without a minimum of lit pixels, a glyph that was never drawn would pass the baseline check
  // below.
  EXPECT_GT(lit, 20);
  EXPECT_EQ(below, 0) << "a W sits on the baseline";
}

}  // namespace
