#pragma once
// OpenGL on the windows of the window layer: device contexts for OpenGL drawing, pixel formats
// described field by field, rendering contexts that can share their display lists, the current
// context of the thread, buffer swaps and display lists of font glyphs.
//
// Two implementations behind one interface, chosen by the back end of the calling thread's window
// system when a device is made:
// - X11: the pixel formats are the display's GLX frame-buffer configurations; setting one on a
//   window makes a native child window of the top-level X window with that configuration's visual
//   (it follows the window's place, size and visibility whenever the device is made current or
//   swapped); contexts are GLX contexts.
// - Headless: off-screen Mesa contexts rendering into a buffer of the window's client size; the
//   pixel formats are a fixed table of what that driver renders (tests may replace it). Swapping
//   copies the buffer into the window's part of its top-level image, so the window shows the frame
//   as any painted window does. The program's OpenGL entry points must reach Mesa's off-screen
//   driver (link libOSMesa before libGL); when they do not, making a context current fails.
//
// A window's pixel format is set once: setting another fails while any device of the window
// exists; the native surface goes with the window's last device.
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

class GdiFont;
class Window;

// The 40-byte pixel-format record, field by field in its stored order.
struct GlPixelFormat {
  uint16_t size = 0;
  uint16_t version = 0;
  uint32_t flags = 0;
  uint8_t pixelType = 0;
  uint8_t colorBits = 0;
  uint8_t redBits = 0;
  uint8_t redShift = 0;
  uint8_t greenBits = 0;
  uint8_t greenShift = 0;
  uint8_t blueBits = 0;
  uint8_t blueShift = 0;
  uint8_t alphaBits = 0;
  uint8_t alphaShift = 0;
  uint8_t accumBits = 0;
  uint8_t accumRedBits = 0;
  uint8_t accumGreenBits = 0;
  uint8_t accumBlueBits = 0;
  uint8_t accumAlphaBits = 0;
  uint8_t depthBits = 0;
  uint8_t stencilBits = 0;
  uint8_t auxBuffers = 0;
  uint8_t layerType = 0;
  uint8_t reserved = 0;
  uint32_t layerMask = 0;
  uint32_t visibleMask = 0;
  uint32_t damageMask = 0;
};
static_assert(sizeof(GlPixelFormat) == 40, "the pixel-format record is 40 bytes");

constexpr uint16_t kGlPixelFormatSize = 40;

// Pixel-format flags.
enum : uint32_t {
  kPfdDoubleBuffer = 0x00000001,
  kPfdStereo = 0x00000002,
  kPfdDrawToWindow = 0x00000004,
  kPfdDrawToBitmap = 0x00000008,
  kPfdSupportGdi = 0x00000010,
  kPfdSupportOpenGL = 0x00000020,
  // A software format (Mesa's off-screen driver, or a configuration the GL library calls slow).
  kPfdGenericFormat = 0x00000040,
  kPfdSwapCopy = 0x00000400,
};
// Pixel types and layers.
enum : uint8_t { kPfdTypeRgba = 0, kPfdTypeColorIndex = 1 };
enum : uint8_t { kPfdMainPlane = 0 };

class GlContext;

// A device context for OpenGL drawing on one window. Make it before drawing and let it go before
// the window is destroyed; one that outlives its window draws nothing (making it current, swapping
// and setting a format fail), and a window made later, wherever it lies, gets a surface of its own.
class GlDevice {
 public:
  // Null for a null or destroyed window.
  static std::unique_ptr<GlDevice> Create(Window* window);
  ~GlDevice();
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  // The device's window; null once that window has been destroyed.
  Window* GetWindow() const;
  // Fills `out` (when not null) with the description of a format (1-based) and answers the
  // highest index; 0, with `out` untouched, for an index out of range.
  int DescribePixelFormat(int index, GlPixelFormat* out);
  // The library's own choice for a request: the closest format that has the requested flags and
  // type, preferring at least the requested colour and depth bits; 0 only without formats.
  int ChoosePixelFormat(const GlPixelFormat& request);
  // The window's pixel format; 0 while none is set.
  int GetPixelFormat() const;
  // Sets the window's pixel format. True when it is set now or was already this one; false for an
  // index out of range, another format already set, or a surface that cannot be made.
  bool SetPixelFormat(int index, const GlPixelFormat* descriptor);
  // Shows the back buffer of a double-buffered format. False without a pixel format.
  bool SwapBuffers();
  // The font that font lists are made of; answers the previous one.
  std::shared_ptr<const GdiFont> SelectFont(std::shared_ptr<const GdiFont> font);
  const std::shared_ptr<const GdiFont>& GetFont() const { return m_font; }

  // The window's native side, shared by the window's devices (opaque).
  struct Surface;

 private:
  friend class GlContext;
  friend bool GlMakeCurrent(GlDevice* device, GlContext* context);
  friend void GlWindowDestroyed(Window& window);
  class Formats;
  explicit GlDevice(std::shared_ptr<Surface> surface);
  Formats& GetFormats();

  std::shared_ptr<Surface> m_surface;
  std::unique_ptr<Formats> m_formats;
  std::shared_ptr<const GdiFont> m_font;
};

// A rendering context for the pixel format of the device it was made on.
class GlContext {
 public:
  // Null when the device's window has no pixel format or the context cannot be made.
  static std::unique_ptr<GlContext> Create(GlDevice& device);
  // A current context is released first.
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // Makes this context share the display lists and textures of `from`. False when this context
  // has been current already (it may hold lists of its own), when the two are of different back
  // ends, displays or pixel formats, or when the library refuses.
  bool ShareListsFrom(GlContext& from);
  int GetPixelFormat() const { return m_format; }

 private:
  friend bool GlMakeCurrent(GlDevice* device, GlContext* context);
  friend void GlReleaseX11Display(void* display, bool connectionLost);
  struct Native;
  GlContext(std::unique_ptr<Native> native, int format);

  std::unique_ptr<Native> m_native;
  int m_format;
  bool m_wasCurrent = false;
};

// Makes the context current on the device for the calling thread (both null: none current).
// False when the device's pixel format is not the context's, when they belong to different back
// ends, or when the library refuses (nothing is current then).
bool GlMakeCurrent(GlDevice* device, GlContext* context);
GlContext* GlGetCurrentContext();
// For the X11 back end, about its display connection: it is about to close (`connectionLost`
// false: the devices' native windows and the contexts made on it are freed now, while requests
// still reach the server), or it is lost (true: they are forgotten without a call on the
// display). Either way none of them is current afterwards, and the devices and contexts stay
// valid objects that draw nothing: making them current, swapping and setting formats fail.
void GlReleaseX11Display(void* display, bool connectionLost);
GlDevice* GlGetCurrentDevice();
// The window layer calls this while a window is being destroyed (its top-level window is still
// there): devices that outlive the window stop being current, their native surface goes now and a
// window made afterwards never finds it.
void GlWindowDestroyed(Window& window);

// Fills `count` display lists from `listBase` with the bitmaps of glyphs first .. first+count-1
// (code points of the one-byte character set) of the device's font; each list draws its glyph at
// the raster position and advances it. Needs a current context; false without a font or when
// OpenGL reports an error.
bool GlUseFontBitmaps(GlDevice& device, uint32_t first, uint32_t count, uint32_t listBase);

// The pixel formats the headless implementation offers: every combination of 0, 16, 24 or 32
// depth bits, 0 or 8 stencil bits, single or double buffer, all RGBA with 8 bits a channel,
// OpenGL on a window, software.
std::vector<GlPixelFormat> GlDefaultOffscreenPixelFormats();
// Replaces the headless formats for devices made afterwards (tests script other systems' tables).
void GlSetOffscreenPixelFormats(std::vector<GlPixelFormat> formats);
void GlResetOffscreenPixelFormats();

}  // namespace plat
