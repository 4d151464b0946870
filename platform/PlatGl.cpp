#include "platform/PlatGl.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <GL/osmesa.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <type_traits>

#include "platform/GdiFont.h"
#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "platform/X11ErrorTrap.h"

namespace plat {

namespace {

// ---------------------------------------------------------------------------------------------------
// Mesa's off-screen driver, loaded on first use so that programs that never draw off-screen do not
// carry it.

struct OffscreenDriver {
  decltype(&OSMesaCreateContextExt) createContext = nullptr;
  decltype(&OSMesaMakeCurrent) makeCurrent = nullptr;
  decltype(&OSMesaDestroyContext) destroyContext = nullptr;
  bool IsLoaded() const { return createContext && makeCurrent && destroyContext; }
};

// The driver makes its screen, which every context uses, with the first context, and deletes it at
// exit from a handler of its own (registered then). A context that outlives it (held by a static
// made before the first context, such as the registry of context classes) would be destroyed with
// the screen already freed: from then on the off-screen contexts are left to the process's end.
// Set by an exit handler registered before the driver's, so it runs just after the driver's.
bool g_offscreenDriverEnded = false;

const OffscreenDriver& GetOffscreenDriver() {
  static OffscreenDriver driver;
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit([] { g_offscreenDriverEnded = true; });
    for (const char* name : {"libOSMesa.so.8", "libOSMesa.so.6", "libOSMesa.so"}) {
      void* library = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
      if (!library) continue;
      driver.createContext = reinterpret_cast<decltype(&OSMesaCreateContextExt)>(dlsym(library, "OSMesaCreateContextExt"));
      driver.makeCurrent = reinterpret_cast<decltype(&OSMesaMakeCurrent)>(dlsym(library, "OSMesaMakeCurrent"));
      driver.destroyContext = reinterpret_cast<decltype(&OSMesaDestroyContext)>(dlsym(library, "OSMesaDestroyContext"));
      if (driver.IsLoaded()) return;
      driver = OffscreenDriver();
    }
  });
  return driver;
}

// ---------------------------------------------------------------------------------------------------
// The headless formats.

std::mutex g_offscreenFormatsMutex;
// The table tests set; empty for the default one.
std::vector<GlPixelFormat> g_offscreenFormats;
bool g_offscreenFormatsSet = false;

GlPixelFormat OffscreenFormat(int depth, int stencil, bool doubleBuffer) {
  GlPixelFormat f;
  f.size = kGlPixelFormatSize;
  f.version = 1;
  f.flags = kPfdSupportOpenGL | kPfdDrawToWindow | kPfdGenericFormat;
  // The swap copies the back buffer, which keeps its content.
  if (doubleBuffer) f.flags |= kPfdDoubleBuffer | kPfdSwapCopy;
  f.pixelType = kPfdTypeRgba;
  f.colorBits = 24;
  f.redBits = f.greenBits = f.blueBits = f.alphaBits = 8;
  f.redShift = 0;
  f.greenShift = 8;
  f.blueShift = 16;
  f.alphaShift = 24;
  f.depthBits = static_cast<uint8_t>(depth);
  f.stencilBits = static_cast<uint8_t>(stencil);
  f.layerType = kPfdMainPlane;
  return f;
}

int ShiftOf(unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

int GlxAttribute(Display* display, GLXFBConfig config, int attribute) {
  int value = 0;
  if (glXGetFBConfigAttrib(display, config, attribute, &value) != Success) return 0;
  return value;
}

uint8_t Bits(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

GlPixelFormat DescribeConfig(Display* display, GLXFBConfig config) {
  GlPixelFormat f;
  f.size = kGlPixelFormatSize;
  f.version = 1;
  const int drawable = GlxAttribute(display, config, GLX_DRAWABLE_TYPE);
  const int visualId = GlxAttribute(display, config, GLX_VISUAL_ID);
  f.flags = kPfdSupportOpenGL;
  if ((drawable & GLX_WINDOW_BIT) && visualId != 0) f.flags |= kPfdDrawToWindow;
  if (drawable & GLX_PIXMAP_BIT) f.flags |= kPfdDrawToBitmap;
  if (GlxAttribute(display, config, GLX_DOUBLEBUFFER)) f.flags |= kPfdDoubleBuffer;
  if (GlxAttribute(display, config, GLX_STEREO)) f.flags |= kPfdStereo;
  if (GlxAttribute(display, config, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG) f.flags |= kPfdGenericFormat;
  const bool rgba = (GlxAttribute(display, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) != 0;
  f.pixelType = rgba ? kPfdTypeRgba : kPfdTypeColorIndex;
  f.redBits = Bits(GlxAttribute(display, config, GLX_RED_SIZE));
  f.greenBits = Bits(GlxAttribute(display, config, GLX_GREEN_SIZE));
  f.blueBits = Bits(GlxAttribute(display, config, GLX_BLUE_SIZE));
  f.alphaBits = Bits(GlxAttribute(display, config, GLX_ALPHA_SIZE));
  // Colour bits count the colour channels without alpha.
  f.colorBits = rgba ? Bits(f.redBits + f.greenBits + f.blueBits) : Bits(GlxAttribute(display, config, GLX_BUFFER_SIZE));
  if (visualId != 0) {
    if (XVisualInfo* visual = glXGetVisualFromFBConfig(display, config)) {
      f.redShift = Bits(ShiftOf(visual->red_mask));
      f.greenShift = Bits(ShiftOf(visual->green_mask));
      f.blueShift = Bits(ShiftOf(visual->blue_mask));
      XFree(visual);
    }
  }
  f.accumRedBits = Bits(GlxAttribute(display, config, GLX_ACCUM_RED_SIZE));
  f.accumGreenBits = Bits(GlxAttribute(display, config, GLX_ACCUM_GREEN_SIZE));
  f.accumBlueBits = Bits(GlxAttribute(display, config, GLX_ACCUM_BLUE_SIZE));
  f.accumAlphaBits = Bits(GlxAttribute(display, config, GLX_ACCUM_ALPHA_SIZE));
  f.accumBits = Bits(f.accumRedBits + f.accumGreenBits + f.accumBlueBits + f.accumAlphaBits);
  f.depthBits = Bits(GlxAttribute(display, config, GLX_DEPTH_SIZE));
  f.stencilBits = Bits(GlxAttribute(display, config, GLX_STENCIL_SIZE));
  f.auxBuffers = Bits(GlxAttribute(display, config, GLX_AUX_BUFFERS));
  f.layerType = kPfdMainPlane;
  return f;
}

X11Backend* CurrentX11Backend() {
  return dynamic_cast<X11Backend*>(WindowSystem::Current().GetBackend());
}

// The window's client box in its top-level window's client pixels.
GdiBox BoxInTopLevel(Window& window) {
  Window* top = window.GetTopLevel();
  const GdiPoint origin = window.ClientToScreen({0, 0});
  const GdiPoint topOrigin = top->ClientToScreen({0, 0});
  const GdiBox client = window.GetClientRect();
  const int x = origin.x - topOrigin.x;
  const int y = origin.y - topOrigin.y;
  return {x, y, x + client.right, y + client.bottom};
}

// The OpenGL objects made on each X display, so that they let go of it before it closes or once
// its connection is lost (GlReleaseX11Display).
struct X11Users {
  std::set<GlDevice::Surface*> surfaces;
  std::set<GlContext*> contexts;
};
std::mutex g_x11UsersMutex;
std::map<Display*, X11Users> g_x11Users;

template <typename T>
void Enlist(Display* display, T* user) {
  std::lock_guard<std::mutex> lock(g_x11UsersMutex);
  X11Users& users = g_x11Users[display];
  if constexpr (std::is_same_v<T, GlContext>) users.contexts.insert(user);
  else users.surfaces.insert(user);
}

template <typename T>
void Delist(Display* display, T* user) {
  std::lock_guard<std::mutex> lock(g_x11UsersMutex);
  const auto found = g_x11Users.find(display);
  if (found == g_x11Users.end()) return;
  if constexpr (std::is_same_v<T, GlContext>) found->second.contexts.erase(user);
  else found->second.surfaces.erase(user);
  if (found->second.contexts.empty() && found->second.surfaces.empty()) g_x11Users.erase(found);
}

thread_local GlContext* t_currentContext = nullptr;
thread_local GlDevice* t_currentDevice = nullptr;
// Whether the current context is an off-screen one (what releasing it takes).
thread_local bool t_currentIsOffscreen = false;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Surfaces: one per window that has a device, shared by its devices.

struct GlDevice::Surface {
  // The window; null once it has been destroyed (a device may outlive its window, and a new window
  // may be made at the address of the one destroyed: the address alone never says that the window
  // is still this surface's).
  Window* window = nullptr;
  bool x11 = false;
  int format = 0;
  GlPixelFormat descriptor;
  // Off-screen: the colour buffer, bottom row first, four bytes red, green, blue, alpha.
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
  // X11: the child window with the format's visual, and where it was last placed.
  Display* display = nullptr;
  ::Window child = 0;
  GLXWindow glxWindow = 0;
  Colormap colormap = 0;
  GdiBox placed{};
  bool mapped = false;
  // X11: the display's connection was closed or lost; nothing of it may be used any more.
  bool gone = false;

  ~Surface();
  // The window while it exists; null once it has been destroyed.
  Window* LiveWindow() const { return window && WindowSystem::Current().IsWindow(window) ? window : nullptr; }
  void ReleaseNative();
  // The connection goes: frees the native side while the connection still works (not lost), and
  // forgets it either way.
  void LetGoOfDisplay(bool connectionLost);
  // Brings the child window to the window's place, size and visibility.
  void Place();
  // Sizes the off-screen buffer to the window's client area (at least one pixel).
  void SizeBuffer();
};

GlDevice::Surface::~Surface() {
  ReleaseNative();
  if (x11 && !gone) Delist(display, this);
}

void GlDevice::Surface::ReleaseNative() {
  if (!display || gone) return;
  X11ErrorTrap trap(display);
  if (glxWindow) glXDestroyWindow(display, glxWindow);
  // A child of a top-level window that is gone went with it.
  if (child && LiveWindow()) XDestroyWindow(display, child);
  if (colormap) XFreeColormap(display, colormap);
  glxWindow = 0;
  child = 0;
  colormap = 0;
}

void GlDevice::Surface::LetGoOfDisplay(bool connectionLost) {
  if (!connectionLost && display && !gone) {
    X11ErrorTrap trap(display);
    if (glxWindow) glXDestroyWindow(display, glxWindow);
    // The window layer may be part way through its own end: the child is destroyed whether or not
    // its top-level window is still there (an error for a child already gone is trapped).
    if (child) XDestroyWindow(display, child);
    if (colormap) XFreeColormap(display, colormap);
  }
  glxWindow = 0;
  child = 0;
  colormap = 0;
  mapped = false;
  gone = true;
}

void GlDevice::Surface::Place() {
  if (!child || !LiveWindow()) return;
  GdiBox box = BoxInTopLevel(*window);
  box.right = std::max(box.right, box.left + 1);
  box.bottom = std::max(box.bottom, box.top + 1);
  const bool shown = window->IsVisible();
  if (box.left != placed.left || box.top != placed.top || box.right != placed.right || box.bottom != placed.bottom) {
    XMoveResizeWindow(display, child, box.left, box.top, static_cast<unsigned>(box.right - box.left),
                      static_cast<unsigned>(box.bottom - box.top));
    placed = box;
  }
  if (shown != mapped) {
    if (shown) XMapWindow(display, child);
    else XUnmapWindow(display, child);
    mapped = shown;
  }
}

void GlDevice::Surface::SizeBuffer() {
  const GdiBox client = LiveWindow() ? window->GetClientRect() : GdiBox{};
  const int w = std::max(1, client.right);
  const int h = std::max(1, client.bottom);
  if (w == width && h == height && !pixels.empty()) return;
  width = w;
  height = h;
  pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
}

namespace {

// Surfaces by window, for the windows that exist: a window's entry goes when the window is
// destroyed (GlWindowDestroyed), so that a window made afterwards at the same address never finds
// the surface of a device that outlived its own window. Devices may outlive the thread's own
// storage (one kept in a static object is destroyed after it at exit), so the map lives as long as
// the process.
std::mutex g_surfacesMutex;
std::map<Window*, std::weak_ptr<GlDevice::Surface>>& Surfaces() {
  static auto* surfaces = new std::map<Window*, std::weak_ptr<GlDevice::Surface>>;
  return *surfaces;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The formats a surface's back end offers.

class GlDevice::Formats {
 public:
  std::vector<GlPixelFormat> descriptors;
  std::vector<GLXFBConfig> configs;  // X11 only, in the same order

  ~Formats() {
    if (m_list) XFree(m_list);
  }
  void LoadOffscreen() {
    std::lock_guard<std::mutex> lock(g_offscreenFormatsMutex);
    descriptors = g_offscreenFormatsSet ? g_offscreenFormats : GlDefaultOffscreenPixelFormats();
  }
  void LoadX11(Display* display) {
    int count = 0;
    m_list = glXGetFBConfigs(display, DefaultScreen(display), &count);
    for (int i = 0; m_list && i < count; ++i) {
      configs.push_back(m_list[i]);
      descriptors.push_back(DescribeConfig(display, m_list[i]));
    }
  }

 private:
  GLXFBConfig* m_list = nullptr;
};

std::vector<GlPixelFormat> GlDefaultOffscreenPixelFormats() {
  std::vector<GlPixelFormat> formats;
  for (int depth : {0, 16, 24, 32}) {
    for (int stencil : {0, 8}) {
      for (bool doubleBuffer : {false, true}) formats.push_back(OffscreenFormat(depth, stencil, doubleBuffer));
    }
  }
  return formats;
}

void GlSetOffscreenPixelFormats(std::vector<GlPixelFormat> formats) {
  std::lock_guard<std::mutex> lock(g_offscreenFormatsMutex);
  g_offscreenFormats = std::move(formats);
  g_offscreenFormatsSet = true;
}

void GlResetOffscreenPixelFormats() {
  std::lock_guard<std::mutex> lock(g_offscreenFormatsMutex);
  g_offscreenFormats.clear();
  g_offscreenFormatsSet = false;
}

// ---------------------------------------------------------------------------------------------------
// Devices

std::unique_ptr<GlDevice> GlDevice::Create(Window* window) {
  if (!window || !WindowSystem::Current().IsWindow(window)) return nullptr;
  std::lock_guard<std::mutex> lock(g_surfacesMutex);
  std::shared_ptr<Surface> surface;
  auto found = Surfaces().find(window);
  if (found != Surfaces().end()) surface = found->second.lock();
  if (!surface) {
    surface = std::make_shared<Surface>();
    surface->window = window;
    if (X11Backend* backend = CurrentX11Backend()) {
      surface->x11 = true;
      surface->display = static_cast<Display*>(backend->GetDisplay());
      Enlist(surface->display, surface.get());
    }
    Surfaces()[window] = surface;
  }
  return std::unique_ptr<GlDevice>(new GlDevice(std::move(surface)));
}

GlDevice::GlDevice(std::shared_ptr<Surface> surface) : m_surface(std::move(surface)) {}

GlDevice::~GlDevice() {
  if (t_currentDevice == this) GlMakeCurrent(nullptr, nullptr);
  Window* window = m_surface->window;
  const bool last = m_surface.use_count() == 1;
  m_formats.reset();
  m_surface.reset();
  if (last && window) {
    // The entry is this surface's only while it has not been replaced by a later window's.
    std::lock_guard<std::mutex> lock(g_surfacesMutex);
    const auto found = Surfaces().find(window);
    if (found != Surfaces().end() && found->second.expired()) Surfaces().erase(found);
  }
}

Window* GlDevice::GetWindow() const { return m_surface->LiveWindow(); }

GlDevice::Formats& GlDevice::GetFormats() {
  if (!m_formats) {
    m_formats = std::make_unique<Formats>();
    if (m_surface->x11) {
      if (!m_surface->gone) m_formats->LoadX11(m_surface->display);
    }
    else m_formats->LoadOffscreen();
  }
  return *m_formats;
}

int GlDevice::DescribePixelFormat(int index, GlPixelFormat* out) {
  const std::vector<GlPixelFormat>& formats = GetFormats().descriptors;
  const int count = static_cast<int>(formats.size());
  if (index < 1 || index > count) return 0;
  if (out) *out = formats[static_cast<size_t>(index - 1)];
  return count;
}

int GlDevice::ChoosePixelFormat(const GlPixelFormat& request) {
  const std::vector<GlPixelFormat>& formats = GetFormats().descriptors;
  constexpr uint32_t kRequired = kPfdSupportOpenGL | kPfdDrawToWindow | kPfdDrawToBitmap | kPfdSupportGdi;
  auto shortfall = [](int wanted, int have) { return std::max(0, wanted - have); };
  auto excess = [](int wanted, int have) { return std::max(0, have - wanted); };
  int best = 0;
  std::tuple<int, int, int, int, int, int, int> bestKey{};
  for (size_t i = 0; i < formats.size(); ++i) {
    const GlPixelFormat& f = formats[i];
    const int missing = __builtin_popcount(request.flags & kRequired & ~f.flags) + (f.pixelType != request.pixelType);
    const int bufferMismatch = (request.flags & kPfdDoubleBuffer) != (f.flags & kPfdDoubleBuffer);
    const std::tuple<int, int, int, int, int, int, int> key{
        missing,
        bufferMismatch,
        shortfall(request.depthBits, f.depthBits),
        shortfall(request.colorBits, f.colorBits),
        shortfall(request.stencilBits, f.stencilBits),
        excess(request.depthBits, f.depthBits),
        excess(request.colorBits, f.colorBits)};
    if (best == 0 || key < bestKey) {
      best = static_cast<int>(i) + 1;
      bestKey = key;
    }
  }
  return best;
}

int GlDevice::GetPixelFormat() const { return m_surface->format; }

bool GlDevice::SetPixelFormat(int index, const GlPixelFormat*) {
  Surface& s = *m_surface;
  if (index < 1 || index > static_cast<int>(GetFormats().descriptors.size())) return false;
  if (s.gone) return false;
  if (s.format != 0) return s.format == index;
  if (!s.LiveWindow()) return false;
  const GlPixelFormat& descriptor = GetFormats().descriptors[static_cast<size_t>(index - 1)];
  if (!s.x11) {
    s.format = index;
    s.descriptor = descriptor;
    return true;
  }
  if (!(descriptor.flags & kPfdDrawToWindow)) return false;
  const ::Window parent = s.window->GetTopLevel()->GetNativeHandle();
  if (!parent) return false;
  GLXFBConfig config = GetFormats().configs[static_cast<size_t>(index - 1)];
  XVisualInfo* visual = glXGetVisualFromFBConfig(s.display, config);
  if (!visual) return false;
  bool ok = false;
  {
    X11ErrorTrap trap(s.display);
    s.colormap = XCreateColormap(s.display, parent, visual->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = s.colormap;
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;
    // Input goes on to the top-level window, which hands it to the window layer.
    attributes.event_mask = 0;
    GdiBox box = BoxInTopLevel(*s.window);
    box.right = std::max(box.right, box.left + 1);
    box.bottom = std::max(box.bottom, box.top + 1);
    s.child = XCreateWindow(s.display, parent, box.left, box.top, static_cast<unsigned>(box.right - box.left),
                            static_cast<unsigned>(box.bottom - box.top), 0, visual->depth, InputOutput,
                            visual->visual, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
    s.placed = box;
    if (trap.Ok() && s.child) {
      s.glxWindow = glXCreateWindow(s.display, config, s.child, nullptr);
      ok = trap.Ok() && s.glxWindow;
    }
  }
  XFree(visual);
  if (!ok) {
    s.ReleaseNative();
    return false;
  }
  s.format = index;
  s.descriptor = descriptor;
  s.Place();
  XFlush(s.display);
  return true;
}

bool GlDevice::SwapBuffers() {
  Surface& s = *m_surface;
  if (s.format == 0 || s.gone || !s.LiveWindow()) return false;
  if (s.x11) {
    s.Place();
    glXSwapBuffers(s.display, s.glxWindow);
    return true;
  }
  if (!(s.descriptor.flags & kPfdDoubleBuffer)) return true;
  if (t_currentDevice && t_currentDevice->m_surface.get() == &s) glFinish();
  Window* top = s.window->GetTopLevel();
  GdiBitmap* image = top->GetImage();
  if (!image || s.pixels.empty() || !s.window->IsVisible()) return true;
  const GdiBox box = BoxInTopLevel(*s.window);
  // The buffer's rows run from the bottom up; the image's from the top down.
  const int right = std::min({box.right, box.left + s.width, image->Width()});
  const int bottom = std::min({box.bottom, box.top + s.height, image->Height()});
  for (int y = std::max(0, box.top); y < bottom; ++y) {
    const uint8_t* source = &s.pixels[static_cast<size_t>(s.height - 1 - (y - box.top)) * s.width * 4];
    uint32_t* row = image->Row(y);
    for (int x = std::max(0, box.left); x < right; ++x) {
      const uint8_t* p = source + static_cast<size_t>(x - box.left) * 4;
      row[x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
  if (WindowBackend* backend = WindowSystem::Current().GetBackend()) {
    backend->Present(*top, {std::max(0, box.left), std::max(0, box.top), right, bottom});
  }
  return true;
}

std::shared_ptr<const GdiFont> GlDevice::SelectFont(std::shared_ptr<const GdiFont> font) {
  std::shared_ptr<const GdiFont> previous = std::move(m_font);
  m_font = std::move(font);
  return previous;
}

// ---------------------------------------------------------------------------------------------------
// Contexts

struct GlContext::Native {
  bool x11 = false;
  OSMesaContext offscreen = nullptr;
  GlPixelFormat descriptor;
  Display* display = nullptr;
  GLXFBConfig config = nullptr;
  GLXContext glx = nullptr;
  // The display's connection was closed or lost: the context went with it.
  bool gone = false;

  ~Native() {
    if (offscreen && !g_offscreenDriverEnded) GetOffscreenDriver().destroyContext(offscreen);
    if (glx && !gone) glXDestroyContext(display, glx);
  }
  // A new native context of the same kind, sharing the lists of `share` (may be null).
  static std::unique_ptr<Native> Make(const Native& kind, const Native* share) {
    auto native = std::make_unique<Native>();
    native->x11 = kind.x11;
    native->descriptor = kind.descriptor;
    native->display = kind.display;
    native->config = kind.config;
    if (!kind.x11) {
      const OffscreenDriver& driver = GetOffscreenDriver();
      if (!driver.IsLoaded()) return nullptr;
      native->offscreen = driver.createContext(OSMESA_RGBA, kind.descriptor.depthBits, kind.descriptor.stencilBits,
                                               kind.descriptor.accumBits, share ? share->offscreen : nullptr);
      return native->offscreen ? std::move(native) : nullptr;
    }
    X11ErrorTrap trap(kind.display);
    native->glx = glXCreateNewContext(kind.display, kind.config, GLX_RGBA_TYPE, share ? share->glx : nullptr, True);
    if (!trap.Ok() || !native->glx) return nullptr;
    return native;
  }
};

GlContext::GlContext(std::unique_ptr<Native> native, int format) : m_native(std::move(native)), m_format(format) {}

std::unique_ptr<GlContext> GlContext::Create(GlDevice& device) {
  const GlDevice::Surface& s = *device.m_surface;
  if (s.format == 0 || s.gone) return nullptr;
  Native kind;
  kind.x11 = s.x11;
  kind.descriptor = s.descriptor;
  kind.display = s.display;
  if (s.x11) kind.config = device.GetFormats().configs[static_cast<size_t>(s.format - 1)];
  std::unique_ptr<Native> native = Native::Make(kind, nullptr);
  if (!native) return nullptr;
  std::unique_ptr<GlContext> context(new GlContext(std::move(native), s.format));
  if (s.x11) Enlist(s.display, context.get());
  return context;
}

GlContext::~GlContext() {
  if (t_currentContext == this) GlMakeCurrent(nullptr, nullptr);
  if (m_native->x11 && !m_native->gone) Delist(m_native->display, this);
}

bool GlContext::ShareListsFrom(GlContext& from) {
  if (&from == this || m_wasCurrent || m_native->gone || from.m_native->gone) return false;
  if (from.m_native->x11 != m_native->x11 || from.m_native->display != m_native->display) return false;
  std::unique_ptr<Native> shared = Native::Make(*m_native, from.m_native.get());
  if (!shared) return false;
  m_native = std::move(shared);
  return true;
}

bool GlMakeCurrent(GlDevice* device, GlContext* context) {
  if (!device || !context) {
    if (t_currentContext) {
      if (t_currentIsOffscreen) {
        if (!g_offscreenDriverEnded) GetOffscreenDriver().makeCurrent(nullptr, nullptr, 0, 0, 0);
      } else if (!t_currentContext->m_native->gone) {
        glXMakeContextCurrent(t_currentContext->m_native->display, None, None, nullptr);
      }
    }
    t_currentContext = nullptr;
    t_currentDevice = nullptr;
    return !device && !context;
  }
  GlDevice::Surface& s = *device->m_surface;
  GlContext::Native& n = *context->m_native;
  bool ok = s.format != 0 && s.format == context->m_format && s.x11 == n.x11 && s.display == n.display &&
            !s.gone && !n.gone && s.LiveWindow();
  if (ok && !n.x11) {
    s.SizeBuffer();
    ok = GetOffscreenDriver().makeCurrent(n.offscreen, s.pixels.data(), GL_UNSIGNED_BYTE, s.width, s.height) == GL_TRUE;
    // The program's own OpenGL entry points must reach the off-screen driver.
    if (ok && glGetString(GL_VERSION) == nullptr) {
      GetOffscreenDriver().makeCurrent(nullptr, nullptr, 0, 0, 0);
      ok = false;
    }
  } else if (ok) {
    s.Place();
    ok = glXMakeContextCurrent(s.display, s.glxWindow, s.glxWindow, n.glx) == True;
  }
  if (!ok) {
    if (t_currentContext) GlMakeCurrent(nullptr, nullptr);
    return false;
  }
  t_currentContext = context;
  t_currentDevice = device;
  t_currentIsOffscreen = !n.x11;
  context->m_wasCurrent = true;
  return true;
}

void GlReleaseX11Display(void* display, bool connectionLost) {
  Display* d = static_cast<Display*>(display);
  X11Users users;
  {
    std::lock_guard<std::mutex> lock(g_x11UsersMutex);
    const auto found = g_x11Users.find(d);
    if (found == g_x11Users.end()) return;
    // A display opened later may have the same address: these objects are no longer its users.
    users = std::move(found->second);
    g_x11Users.erase(found);
  }
  if (t_currentContext && users.contexts.count(t_currentContext)) {
    if (!connectionLost) glXMakeContextCurrent(d, None, None, nullptr);
    t_currentContext = nullptr;
    t_currentDevice = nullptr;
  }
  for (GlContext* context : users.contexts) {
    GlContext::Native& n = *context->m_native;
    if (!connectionLost && !n.gone && n.glx) glXDestroyContext(d, n.glx);
    n.glx = nullptr;
    n.gone = true;
  }
  for (GlDevice::Surface* surface : users.surfaces) surface->LetGoOfDisplay(connectionLost);
}

void GlWindowDestroyed(Window& window) {
  std::shared_ptr<GlDevice::Surface> surface;
  {
    std::lock_guard<std::mutex> lock(g_surfacesMutex);
    const auto found = Surfaces().find(&window);
    if (found == Surfaces().end()) return;
    surface = found->second.lock();
    Surfaces().erase(found);
  }
  if (!surface) return;
  if (t_currentDevice && t_currentDevice->m_surface == surface) GlMakeCurrent(nullptr, nullptr);
  // The native side goes while the window (and its top-level window's native one) still exists;
  // then the surface forgets the window.
  surface->ReleaseNative();
  surface->mapped = false;
  surface->window = nullptr;
}

GlContext* GlGetCurrentContext() { return t_currentContext; }
GlDevice* GlGetCurrentDevice() { return t_currentDevice; }

// ---------------------------------------------------------------------------------------------------
// Font bitmaps

bool GlUseFontBitmaps(GlDevice& device, uint32_t first, uint32_t count, uint32_t listBase) {
  const std::shared_ptr<const GdiFont>& font = device.GetFont();
  if (!font || !t_currentContext) return false;
  while (glGetError() != GL_NO_ERROR) {
  }
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  std::vector<uint8_t> bits;
  for (uint32_t i = 0; i < count; ++i) {
    const GdiGlyph& glyph = font->Glyph(first + i);
    const int rowBytes = (glyph.width + 7) / 8;
    // An empty glyph (a blank) still gets a byte: the library refuses to record a bitmap without
    // data even when it has no pixels.
    bits.assign(std::max<size_t>(1, static_cast<size_t>(rowBytes) * static_cast<size_t>(glyph.rows)), 0);
    // Rows bottom first, leftmost pixel in the most significant bit; half coverage sets a pixel.
    for (int y = 0; y < glyph.rows; ++y) {
      uint8_t* row = &bits[static_cast<size_t>(glyph.rows - 1 - y) * static_cast<size_t>(rowBytes)];
      for (int x = 0; x < glyph.width; ++x) {
        if (glyph.coverage[static_cast<size_t>(y) * glyph.width + x] >= 128) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      }
    }
    glNewList(listBase + i, GL_COMPILE);
    glBitmap(glyph.width, glyph.rows, static_cast<GLfloat>(-glyph.left), static_cast<GLfloat>(glyph.rows - glyph.top),
             static_cast<GLfloat>(glyph.advance), 0.0f, bits.data());
    glEndList();
  }
  glPopClientAttrib();
  return glGetError() == GL_NO_ERROR;
}

}  // namespace plat
