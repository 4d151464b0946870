#include "platform/WindowX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cstring>
#include <vector>

#include "platform/PlatIcon.h"

namespace plat {

namespace {

Display* D(void* display) { return static_cast<Display*>(display); }

// The virtual key of a key symbol; 0 for keys the program does not name.
int VirtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<int>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<int>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<int>(0x70 + (sym - XK_F1));
  switch (sym) {
    case XK_BackSpace: return kVkBack;
    case XK_Tab: return kVkTab;
    case XK_Return: case XK_KP_Enter: return kVkReturn;
    case XK_Shift_L: case XK_Shift_R: return kVkShift;
    case XK_Control_L: case XK_Control_R: return kVkControl;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return kVkMenu;
    case XK_Escape: return kVkEscape;
    case XK_space: return kVkSpace;
    case XK_Left: return kVkLeft;
    case XK_Up: return kVkUp;
    case XK_Right: return kVkRight;
    case XK_Down: return kVkDown;
    case XK_Delete: return kVkDelete;
    case XK_Prior: return 0x21;
    case XK_Next: return 0x22;
    case XK_End: return 0x23;
    case XK_Home: return 0x24;
    case XK_Insert: return 0x2D;
    default: return 0;
  }
}

// Pixels of a store as an X image of depth 24 that borrows the store's buffer.
XImage* BorrowImage(Display* display, Visual* visual, GdiBitmap& store) {
  return XCreateImage(display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(store.Data()),
                      static_cast<unsigned>(store.Width()), static_cast<unsigned>(store.Height()), 32,
                      store.Width() * 4);
}

void GiveBack(XImage* image) {
  image->data = nullptr;  // the buffer belongs to the store
  XDestroyImage(image);
}

}  // namespace

struct X11Backend::Impl {
  Visual* visual = nullptr;
  GC gc = nullptr;
  Atom deleteWindow = 0;
  std::map<::Window, Window*> windows;
  // Font cursors by shape, made on first use.
  std::map<int, Cursor> cursors;
};

X11Backend::X11Backend(WindowSystem& system, void* display)
    : m_system(system), m_display(display), m_impl(std::make_unique<Impl>()) {}

std::unique_ptr<X11Backend> X11Backend::Open(WindowSystem& system, const char* displayName) {
  Display* display = XOpenDisplay(displayName);
  if (!display) return nullptr;
  XVisualInfo wanted{};
  wanted.screen = DefaultScreen(display);
  wanted.depth = 24;
  wanted.c_class = TrueColor;
  int count = 0;
  XVisualInfo* found = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
  if (!found || count == 0 || found[0].red_mask != 0xFF0000 || found[0].blue_mask != 0xFF) {
    if (found) XFree(found);
    XCloseDisplay(display);
    return nullptr;
  }
  std::unique_ptr<X11Backend> backend(new X11Backend(system, display));
  backend->m_impl->visual = found[0].visual;
  XFree(found);
  backend->m_impl->gc = XCreateGC(display, RootWindow(display, DefaultScreen(display)), 0, nullptr);
  backend->m_impl->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  return backend;
}

X11Backend::~X11Backend() {
  Display* display = D(m_display);
  for (auto& [xw, window] : m_impl->windows) {
    window->SetNativeHandle(0);
    XDestroyWindow(display, xw);
  }
  if (m_impl->gc) XFreeGC(display, m_impl->gc);
  for (auto& [shape, cursor] : m_impl->cursors) XFreeCursor(display, cursor);
  XCloseDisplay(display);
}

unsigned long X11Backend::GetXWindow(const Window& topLevel) const { return topLevel.GetNativeHandle(); }

void X11Backend::OnCreated(Window& topLevel) {
  Display* display = D(m_display);
  const GdiBox r = topLevel.GetRect();
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                          KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
  const int depth = 24;
  const ::Window xw = XCreateWindow(display, RootWindow(display, DefaultScreen(display)), r.left, r.top,
                                    static_cast<unsigned>(std::max(1, r.right - r.left)),
                                    static_cast<unsigned>(std::max(1, r.bottom - r.top)), 0, depth, InputOutput,
                                    m_impl->visual, CWBackPixel | CWEventMask, &attributes);
  XSetWMProtocols(display, xw, &m_impl->deleteWindow, 1);
  topLevel.SetNativeHandle(xw);
  m_impl->windows[xw] = &topLevel;
  OnMovedOrShown(topLevel);
}

void X11Backend::SetCursorShape(Window& topLevel, int shape) {
  const ::Window xw = topLevel.GetNativeHandle();
  if (!xw) return;
  Display* display = D(m_display);
  auto it = m_impl->cursors.find(shape);
  if (it == m_impl->cursors.end()) {
    const unsigned font = shape == kCursorShapeIBeam  ? XC_xterm
                          : shape == kCursorShapeWait ? XC_watch
                          : shape == kCursorShapeCross ? XC_crosshair
                                                       : XC_left_ptr;
    it = m_impl->cursors.emplace(shape, XCreateFontCursor(display, font)).first;
  }
  XDefineCursor(display, xw, it->second);
  XFlush(display);
}

GdiBox X11Backend::GetScreenRect() const {
  Display* display = D(m_display);
  const int screen = DefaultScreen(display);
  return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

void X11Backend::OnIconChanged(Window& topLevel) {
  const ::Window xw = topLevel.GetNativeHandle();
  if (!xw) return;
  Display* display = D(m_display);
  // The window manager's icon property: for each picture its width, its height, then its pixels
  // as ARGB, each in a long.
  std::vector<unsigned long> data;
  for (int which : {1, 0}) {
    const Icon* icon = topLevel.GetIcon(which);
    if (!icon) continue;
    data.push_back(static_cast<unsigned long>(icon->width));
    data.push_back(static_cast<unsigned long>(icon->height));
    for (int i = 0; i < icon->width * icon->height; ++i) data.push_back(icon->pixels[i]);
  }
  const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  if (data.empty()) XDeleteProperty(display, xw, property);
  else
    XChangeProperty(display, xw, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  XFlush(display);
}

void X11Backend::Beep() {
  XBell(D(m_display), 0);
  XFlush(D(m_display));
}

void X11Backend::OnDestroyed(Window& topLevel) {
  const ::Window xw = topLevel.GetNativeHandle();
  if (!xw) return;
  m_impl->windows.erase(xw);
  XDestroyWindow(D(m_display), xw);
  topLevel.SetNativeHandle(0);
  XFlush(D(m_display));
}

void X11Backend::OnMovedOrShown(Window& topLevel) {
  const ::Window xw = topLevel.GetNativeHandle();
  if (!xw) return;
  Display* display = D(m_display);
  const GdiBox r = topLevel.GetRect();
  XMoveResizeWindow(display, xw, r.left, r.top, static_cast<unsigned>(std::max(1, r.right - r.left)),
                    static_cast<unsigned>(std::max(1, r.bottom - r.top)));
  if (topLevel.IsVisible()) XMapWindow(display, xw);
  else XUnmapWindow(display, xw);
  XFlush(display);
}

void X11Backend::Present(Window& topLevel, const GdiBox& box) {
  const ::Window xw = topLevel.GetNativeHandle();
  GdiBitmap* image = topLevel.GetImage();
  if (!xw || !image) return;
  const GdiBox b{std::max(0, box.left), std::max(0, box.top), std::min(image->Width(), box.right),
                 std::min(image->Height(), box.bottom)};
  if (b.IsEmpty()) return;
  Display* display = D(m_display);
  XImage* x = BorrowImage(display, m_impl->visual, *image);
  if (!x) return;
  XPutImage(display, xw, m_impl->gc, x, b.left, b.top, b.left, b.top, static_cast<unsigned>(b.right - b.left),
            static_cast<unsigned>(b.bottom - b.top));
  GiveBack(x);
  XFlush(display);
}

std::unique_ptr<GdiBitmap> X11Backend::ReadBack(const Window& topLevel) const {
  const ::Window xw = topLevel.GetNativeHandle();
  const GdiBitmap* image = topLevel.GetImage();
  if (!xw || !image) return nullptr;
  XImage* x = XGetImage(D(m_display), xw, 0, 0, static_cast<unsigned>(image->Width()),
                        static_cast<unsigned>(image->Height()), AllPlanes, ZPixmap);
  if (!x) return nullptr;
  std::unique_ptr<GdiBitmap> out = GdiBitmap::Create(image->Width(), image->Height());
  if (out) {
    for (int y = 0; y < out->Height(); ++y) {
      for (int xx = 0; xx < out->Width(); ++xx) out->SetPixel(xx, y, XGetPixel(x, xx, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(x);
  return out;
}

void X11Backend::Sync() const { XSync(D(m_display), False); }

void X11Backend::Pump(int waitMs) {
  Display* display = D(m_display);
  if (waitMs > 0 && XPending(display) == 0) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, waitMs);
  }
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    HandleEvent(&event);
  }
}

void X11Backend::HandleEvent(void* raw) {
  XEvent& event = *static_cast<XEvent*>(raw);
  auto found = m_impl->windows.find(event.xany.window);
  if (found == m_impl->windows.end()) return;
  Window& window = *found->second;
  const auto screen = [&](int x, int y) { return window.ClientToScreen({x, y}); };
  switch (event.type) {
    case Expose:
      Present(window, {event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                       event.xexpose.y + event.xexpose.height});
      break;
    case ButtonPress:
    case ButtonRelease: {
      const bool down = event.type == ButtonPress;
      const GdiPoint p = screen(event.xbutton.x, event.xbutton.y);
      switch (event.xbutton.button) {
        case Button1: m_system.InputButton(0, down, p); break;
        case Button2: m_system.InputButton(2, down, p); break;
        case Button3: m_system.InputButton(1, down, p); break;
        case Button4: if (down) m_system.InputWheel(1, p); break;
        case Button5: if (down) m_system.InputWheel(-1, p); break;
        default: break;
      }
      break;
    }
    case MotionNotify:
      m_system.InputMouseMove(screen(event.xmotion.x, event.xmotion.y));
      break;
    case KeyPress:
    case KeyRelease: {
      const KeySym sym = XLookupKeysym(&event.xkey, 0);
      const int vk = VirtualKeyOf(sym);
      if (vk) m_system.InputKey(vk, event.type == KeyPress);
      if (event.type == KeyPress) {
        char text[8] = {};
        KeySym ignored;
        const int n = XLookupString(&event.xkey, text, sizeof text, &ignored, nullptr);
        if (n == 1 && static_cast<unsigned char>(text[0]) >= 0x20) m_system.InputChar(static_cast<unsigned char>(text[0]));
      }
      break;
    }
    case FocusOut:
      if (event.xfocus.mode == NotifyNormal) m_system.InputActivate(false);
      break;
    case FocusIn:
      if (event.xfocus.mode == NotifyNormal) m_system.InputActivate(true);
      break;
    case ClientMessage:
      if (static_cast<Atom>(event.xclient.data.l[0]) == m_impl->deleteWindow) {
        m_system.PostMessage(&window, kWmClose, 0, 0);
      }
      break;
    default:
      break;
  }
}

}  // namespace plat
