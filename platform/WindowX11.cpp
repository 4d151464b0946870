#include "platform/WindowX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/PlatGl.h"
#include "platform/PlatIcon.h"
#include "platform/PlatText.h"
#include "platform/WindowDrop.h"
#include "platform/X11ErrorTrap.h"
#include "platform/X11KeysymText.h"

namespace plat {

namespace {

Display* D(void* display) { return static_cast<Display*>(display); }

// A lost connection (the server went away, the socket broke): Xlib calls the I/O error handler,
// which must not return into the program. Ours marks the back end of that display as lost and has
// the OpenGL layer forget what it made there, so that the cleanup at exit makes no call on the
// dead display, then lets the handler that was installed before (Xlib's own: the message on the
// lost connection, exit status 1) end the process.
std::mutex g_connectionsMutex;
// The open displays' lost flags, by display.
std::map<Display*, std::atomic<bool>*> g_connections;
// Displays whose connection was lost: never closed (the process is ending), and kept here so that
// their memory stays reachable.
std::set<Display*> g_lostDisplays;
XIOErrorHandler g_previousIoHandler = nullptr;
std::atomic<bool> g_endingOnLostConnection{false};

int OnConnectionLost(Display* display) {
  // A second loss while the first one's exit runs: nothing more may be cleaned up.
  if (g_endingOnLostConnection.exchange(true)) _exit(1);
  {
    std::lock_guard<std::mutex> lock(g_connectionsMutex);
    const auto found = g_connections.find(display);
    if (found != g_connections.end()) found->second->store(true);
    g_lostDisplays.insert(display);
  }
  GlReleaseX11Display(display, true);
  if (g_previousIoHandler) g_previousIoHandler(display);
  std::exit(1);
}

void WatchConnection(Display* display, std::atomic<bool>* lost) {
  std::lock_guard<std::mutex> lock(g_connectionsMutex);
  static std::once_flag installed;
  std::call_once(installed, [] { g_previousIoHandler = XSetIOErrorHandler(OnConnectionLost); });
  g_connections[display] = lost;
}

void UnwatchConnection(Display* display) {
  std::lock_guard<std::mutex> lock(g_connectionsMutex);
  g_connections.erase(display);
}

// The virtual key of a key symbol; 0 for keys the program does not name.
int VirtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<int>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<int>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<int>(kVkF1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<int>(kVkNumpad0 + (sym - XK_KP_0));
  switch (sym) {
    case XK_BackSpace: return kVkBack;
    case XK_Tab: case XK_ISO_Left_Tab: return kVkTab;
    case XK_Return: case XK_KP_Enter: return kVkReturn;
    case XK_Shift_L: case XK_Shift_R: return kVkShift;
    case XK_Control_L: case XK_Control_R: return kVkControl;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return kVkMenu;
    case XK_Pause: case XK_Break: return kVkPause;
    case XK_Caps_Lock: return kVkCapital;
    case XK_Print: case XK_Sys_Req: return kVkPrint;
    case XK_Escape: return kVkEscape;
    case XK_space: return kVkSpace;
    case XK_Left: case XK_KP_Left: return kVkLeft;
    case XK_Up: case XK_KP_Up: return kVkUp;
    case XK_Right: case XK_KP_Right: return kVkRight;
    case XK_Down: case XK_KP_Down: return kVkDown;
    case XK_Delete: case XK_KP_Delete: return kVkDelete;
    case XK_Prior: case XK_KP_Prior: return kVkPrior;
    case XK_Next: case XK_KP_Next: return kVkNext;
    case XK_End: case XK_KP_End: return kVkEnd;
    case XK_Home: case XK_KP_Home: return kVkHome;
    case XK_Insert: case XK_KP_Insert: return kVkInsert;
    case XK_Help: return kVkHelp;
    case XK_KP_Multiply: return kVkMultiply;
    case XK_KP_Add: return kVkAdd;
    case XK_KP_Subtract: return kVkSubtract;
    case XK_KP_Decimal: case XK_KP_Separator: return kVkDecimal;
    case XK_KP_Divide: return kVkDivide;
    case XK_semicolon: return 0xBA;
    case XK_equal: return kVkOemPlus;
    case XK_comma: return kVkOemComma;
    case XK_minus: return kVkOemMinus;
    case XK_period: return kVkOemPeriod;
    case XK_slash: return kVkOemSlash;
    case XK_grave: return 0xC0;
    case XK_bracketleft: return 0xDB;
    case XK_backslash: return 0xDC;
    case XK_bracketright: return 0xDD;
    case XK_apostrophe: return 0xDE;
    default: return 0;
  }
}

bool IsUtf8Codeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Input methods hand typed text over in the encoding of the process's character type, and Xlib
// reads its input method tables for it: that type is made UTF-8 once, the user's own where it is
// UTF-8, else C.UTF-8 (which every system has). Only the character type changes: numbers and
// messages keep their locale, and the program's own text conversions choose their locales
// themselves.
void UseUtf8CharacterType() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (IsUtf8Codeset()) return;
    const std::string previous = std::setlocale(LC_CTYPE, nullptr) ? std::setlocale(LC_CTYPE, nullptr) : "C";
    if (std::setlocale(LC_CTYPE, "") && IsUtf8Codeset()) return;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") && IsUtf8Codeset()) return;
    std::setlocale(LC_CTYPE, previous.c_str());
  });
}

// Opens the input method the user chose (XMODIFIERS), else Xlib's own, which turns keys into the
// characters of the keyboard's layout and composes dead keys; null when neither opens.
XIM OpenInputMethod(Display* display) {
  if (!XSupportsLocale()) return nullptr;
  XSetLocaleModifiers("");
  XIM im = XOpenIM(display, nullptr, nullptr, nullptr);
  if (!im) {
    // The chosen input method's server is not running.
    XSetLocaleModifiers("@im=none");
    im = XOpenIM(display, nullptr, nullptr, nullptr);
  }
  if (!im) return nullptr;
  // The windows show no text being composed of their own: the input method needs a style without
  // a pre-edit or status area of the client's.
  XIMStyles* styles = nullptr;
  bool plain = false;
  if (!XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) && styles) {
    for (unsigned short i = 0; i < styles->count_styles; ++i)
      plain = plain || styles->supported_styles[i] == (XIMPreeditNothing | XIMStatusNothing);
    XFree(styles);
  }
  if (!plain) {
    XCloseIM(im);
    return nullptr;
  }
  return im;
}

// The characters of a key press: what the input context turns it into, or without one, the
// character of the key symbol Xlib reads from the layout (its control character where Control
// makes one). May be empty (a modifier, a function key, a dead key that begins a character).
std::u32string TypedCharacters(XKeyEvent& key, XIC ic, KeySym typed, const char* latin1, int latin1Length) {
  std::u32string characters;
  if (ic) {
    std::string text(32, '\0');
    Status status = XLookupNone;
    KeySym sym = NoSymbol;
    int length = Xutf8LookupString(ic, &key, text.data(), static_cast<int>(text.size()), &sym, &status);
    if (status == XBufferOverflow) {
      text.assign(static_cast<size_t>(length), '\0');
      length = Xutf8LookupString(ic, &key, text.data(), static_cast<int>(text.size()), &sym, &status);
    }
    if (status != XLookupChars && status != XLookupBoth) return characters;
    text.resize(static_cast<size_t>(std::max(0, length)));
    for (size_t i = 0; i < text.size();) {
      const char32_t c = NextUtf8Character(text, i);
      if (c != kNotACharacter) characters += c;
    }
    return characters;
  }
  if (latin1Length == 1 && (static_cast<unsigned char>(latin1[0]) < 0x20 || latin1[0] == 0x7F)) {
    characters += static_cast<char32_t>(static_cast<unsigned char>(latin1[0]));
    return characters;
  }
  if (const char32_t c = KeysymToCharacter(typed)) characters += c;
  return characters;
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

// A window's property of 32-bit items (CARDINAL, ATOM ...), at most `maxCount` of them; empty when
// it has none of that type.
std::vector<long> LongsProperty(Display* display, ::Window window, Atom property, Atom type, long maxCount) {
  std::vector<long> values;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, maxCount, False, type, &actualType, &format, &count, &after,
                         &data) == Success && data && actualType == type && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const long* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

// Whether a window manager runs: the root names its check window, and that window is there and
// names itself. A manager that has ended leaves the root's properties behind, with its window gone
// or, its number given out again, another program's.
bool ManagerRuns(Display* display, Atom check) {
  const std::vector<long> named =
      LongsProperty(display, RootWindow(display, DefaultScreen(display)), check, XA_WINDOW, 1);
  if (named.size() != 1 || named[0] == 0) return false;
  X11ErrorTrap trap(display);
  const std::vector<long> own = LongsProperty(display, static_cast<::Window>(named[0]), check, XA_WINDOW, 1);
  return trap.Ok() && own.size() == 1 && own[0] == named[0];
}

}  // namespace

struct X11Backend::Impl {
  Visual* visual = nullptr;
  GC gc = nullptr;
  Atom deleteWindow = 0;
  // The desktop's work area and the window manager's frames.
  Atom netWorkarea = 0, netCurrentDesktop = 0, netFrameExtents = 0, netRequestFrameExtents = 0, netSupported = 0,
       netSupportingWmCheck = 0;
  Atom netWmName = 0;
  Atom utf8String = 0;
  Atom clipboard = 0;
  Atom targets = 0;
  Atom text = 0;
  Atom incr = 0;
  Atom selectionProperty = 0;
  // Drags of other programs (the X drag-and-drop protocol): the atoms, and the drag over one of
  // the windows (its source, whether it offers a uri-list, the paths once read, the last point).
  Atom xdndAware = 0, xdndEnter = 0, xdndPosition = 0, xdndStatus = 0, xdndLeave = 0, xdndDrop = 0,
       xdndFinished = 0, xdndSelection = 0, xdndTypeList = 0, xdndActionCopy = 0, uriList = 0, xdndProperty = 0;
  struct XDrag {
    ::Window source = 0;
    ::Window target = 0;
    bool offersUris = false;
    bool requested = false;
    bool haveData = false;
    bool dropPending = false;
    std::vector<std::string> paths;
    GdiPoint point{0, 0};
    // What the drop target answered for the paths at the last point.
    int effect = kDropNone;
  } drag;
  // The window that holds the selections this program owns (never shown).
  ::Window selectionWindow = 0;
  // The clipboard text this program offers while it owns the selection.
  std::optional<std::string> clipboardText;
  std::map<::Window, Window*> windows;
  // Popups shown inside their owner's window (kWindowInsideOwner): the owner's X window each is a
  // child of now; the others are children of the root.
  std::map<::Window, ::Window> insideOwner;
  // Windows of other programs that stand-ins of this system name.
  std::set<::Window> foreign;
  // Font cursors by shape, made on first use.
  std::map<int, Cursor> cursors;
  // The input method that turns keys into text (null when none opens, or once its server went),
  // and the input context of each of the program's windows that took a key. Both are made at the
  // first key a window takes: opening an input method reads its tables, a cost that a program
  // which is never typed into need not pay.
  bool inputMethodTried = false;
  XIM im = nullptr;
  std::map<::Window, XIC> inputContexts;
  XIC InputContext(::Window window) const {
    const auto found = inputContexts.find(window);
    return found == inputContexts.end() ? nullptr : found->second;
  }

  // The input context of one of the program's windows, made on first use (`made` set then); null
  // without an input method.
  XIC InputContextFor(Display* display, ::Window window, bool& made) {
    made = false;
    if (!inputMethodTried) {
      inputMethodTried = true;
      im = OpenInputMethod(display);
      if (im) {
        // An input method's server that ends takes its input method and contexts with it: typing
        // goes on through the key symbols.
        XIMCallback destroyed{reinterpret_cast<XPointer>(this), [](XIM, XPointer data, XPointer) {
                                Impl& owner = *reinterpret_cast<Impl*>(data);
                                owner.im = nullptr;
                                owner.inputContexts.clear();
                              }};
        XSetIMValues(im, XNDestroyCallback, &destroyed, nullptr);
      }
    }
    if (!im) return nullptr;
    const auto found = inputContexts.find(window);
    if (found != inputContexts.end()) return found->second;
    XIC ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
                       XNFocusWindow, window, nullptr);
    if (ic) {
      // The events the input method reads too (an input method's server may want more than keys).
      long wanted = 0;
      XWindowAttributes attributes{};
      if (!XGetICValues(ic, XNFilterEvents, &wanted, nullptr) && XGetWindowAttributes(display, window, &attributes) &&
          (wanted & ~attributes.your_event_mask))
        XSelectInput(display, window, attributes.your_event_mask | wanted);
      // The window has the keyboard: it took a key.
      XSetICFocus(ic);
      made = true;
    }
    inputContexts[window] = ic;
    return ic;
  }
  // The connection to the display was lost: no call may be made on it any more.
  std::atomic<bool> lost{false};
  // The user pressed Escape while the clipboard's owner was waited for: every wait for it fails
  // at once until the program takes input again (the next pump).
  bool clipboardWaitCancelled = false;
  // The key of that Escape while it is held: its repeats and its release are the wait's too, and
  // reach no window (a held Escape would go on to close the dialog). Its release reaches another
  // program when the focus went there meanwhile: the key seen up when the focus or the pointer
  // comes back (the keyboard's state then, KeymapNotify) ends the hold as well, so that the user's
  // next Escape is a key for the windows again.
  unsigned escapeOfWait = 0;
  // The keyboard's states (KeymapNotify) that were queued ahead of that Escape's press when the
  // wait took it: they tell of the keyboard before the press, not of its release.
  int keymapsBeforeEscapeOfWait = 0;
  // The clipboard's owner that a wait gave up on (it did not answer in time, or the user gave up)
  // since the program last took input. An owner that has not answered one request will not answer
  // the next: the rest of that paste asks it nothing more, so that a paste waits for an owner that
  // never answers one patience in all; the next input (a new paste) asks it again.
  ::Window givenUpOwner = None;
  // The requests that gave up on the clipboard's owner: each left its property to an owner that
  // may still be answering or sending parts into it, and the next request takes a new one.
  unsigned givenUpRequests = 0;

  // Whether the paste under way asks `owner` nothing more (or no owner at all: the user gave up).
  bool GaveUpOn(::Window owner) const { return clipboardWaitCancelled || owner == givenUpOwner; }

  // Gives up the request to `owner` under way. Its property is left to the owner, and a fresh one
  // taken: deleting it would ask a sender still going for its next part, and reusing it would mix
  // that sender's parts into the next paste's text.
  void GiveUpRequest(Display* display, ::Window owner) {
    givenUpOwner = owner;
    const std::string name = "VELQUIN_SELECTION_" + std::to_string(++givenUpRequests);
    selectionProperty = XInternAtom(display, name.c_str(), False);
  }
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
  Impl& impl = *backend->m_impl;
  impl.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  impl.netWorkarea = XInternAtom(display, "_NET_WORKAREA", False);
  impl.netCurrentDesktop = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
  impl.netFrameExtents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  impl.netRequestFrameExtents = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  impl.netSupported = XInternAtom(display, "_NET_SUPPORTED", False);
  impl.netSupportingWmCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  impl.netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  impl.utf8String = XInternAtom(display, "UTF8_STRING", False);
  impl.clipboard = XInternAtom(display, "CLIPBOARD", False);
  impl.targets = XInternAtom(display, "TARGETS", False);
  impl.text = XInternAtom(display, "TEXT", False);
  impl.incr = XInternAtom(display, "INCR", False);
  impl.selectionProperty = XInternAtom(display, "VELQUIN_SELECTION", False);
  impl.xdndAware = XInternAtom(display, "XdndAware", False);
  impl.xdndEnter = XInternAtom(display, "XdndEnter", False);
  impl.xdndPosition = XInternAtom(display, "XdndPosition", False);
  impl.xdndStatus = XInternAtom(display, "XdndStatus", False);
  impl.xdndLeave = XInternAtom(display, "XdndLeave", False);
  impl.xdndDrop = XInternAtom(display, "XdndDrop", False);
  impl.xdndFinished = XInternAtom(display, "XdndFinished", False);
  impl.xdndSelection = XInternAtom(display, "XdndSelection", False);
  impl.xdndTypeList = XInternAtom(display, "XdndTypeList", False);
  impl.xdndActionCopy = XInternAtom(display, "XdndActionCopy", False);
  impl.uriList = XInternAtom(display, "text/uri-list", False);
  impl.xdndProperty = XInternAtom(display, "VELQUIN_XDND", False);
  impl.selectionWindow = XCreateSimpleWindow(display, RootWindow(display, DefaultScreen(display)), -10, -10, 1, 1, 0,
                                             0, 0);
  XSelectInput(display, impl.selectionWindow, PropertyChangeMask);
  // Held keys repeat as presses alone, without a release between them.
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(display, True, &detectable);
  UseUtf8CharacterType();
  WatchConnection(display, &impl.lost);
  return backend;
}

X11Backend::~X11Backend() {
  Display* display = D(m_display);
  UnwatchConnection(display);
  if (m_impl->lost) {
    // What was made on the display went with the connection.
    for (auto& [xw, window] : m_impl->windows) window->SetNativeHandle(0);
    return;
  }
  // The OpenGL surfaces and contexts on the display go while requests still reach the server.
  GlReleaseX11Display(display, false);
  for (auto& [xw, ic] : m_impl->inputContexts)
    if (ic) XDestroyIC(ic);
  m_impl->inputContexts.clear();
  if (m_impl->im) XCloseIM(m_impl->im);
  m_impl->im = nullptr;
  for (auto& [xw, window] : m_impl->windows) {
    window->SetNativeHandle(0);
    XDestroyWindow(display, xw);
  }
  if (m_impl->gc) XFreeGC(display, m_impl->gc);
  if (m_impl->selectionWindow) XDestroyWindow(display, m_impl->selectionWindow);
  for (auto& [shape, cursor] : m_impl->cursors) XFreeCursor(display, cursor);
  XCloseDisplay(display);
}

unsigned long X11Backend::GetXWindow(const Window& topLevel) const { return topLevel.GetNativeHandle(); }

void X11Backend::OnCreated(Window& topLevel) {
  if (m_impl->lost) return;
  Display* display = D(m_display);
  const GdiBox r = topLevel.GetRect();
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                          KeyReleaseMask | StructureNotifyMask | FocusChangeMask | EnterWindowMask | LeaveWindowMask |
                          KeymapStateMask;
  // Menus, tooltips and drop-downs are placed by the program alone, without a frame.
  attributes.override_redirect = topLevel.IsPopup() ? True : False;
  const int depth = 24;
  const ::Window xw = XCreateWindow(display, RootWindow(display, DefaultScreen(display)), r.left, r.top,
                                    static_cast<unsigned>(std::max(1, r.right - r.left)),
                                    static_cast<unsigned>(std::max(1, r.bottom - r.top)), 0, depth, InputOutput,
                                    m_impl->visual, CWBackPixel | CWEventMask | CWOverrideRedirect, &attributes);
  XSetWMProtocols(display, xw, &m_impl->deleteWindow, 1);
  XClassHint classHint{};
  char name[] = "velquin";
  char className[] = "Velquin";
  classHint.res_name = name;
  classHint.res_class = className;
  XSetClassHint(display, xw, &classHint);
  if (Window* owner = topLevel.GetOwner()) {
    if (const ::Window ownerXw = owner->GetTopLevel()->GetNativeHandle()) XSetTransientForHint(display, xw, ownerXw);
  }
  // Drags of files from other programs are welcome (protocol version 5).
  const long xdndVersion = 5;
  XChangeProperty(display, xw, m_impl->xdndAware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&xdndVersion), 1);
  topLevel.SetNativeHandle(xw);
  m_impl->windows[xw] = &topLevel;
  OnTextChanged(topLevel);
  OnMovedOrShown(topLevel);
}

bool X11Backend::HasForeignWindow(uintptr_t handle) {
  if (m_impl->lost) return false;
  if (handle == 0 || m_impl->windows.count(handle)) return false;
  X11ErrorTrap trap(m_display);
  XWindowAttributes attributes{};
  const Status found = XGetWindowAttributes(D(m_display), static_cast<::Window>(handle), &attributes);
  return trap.Ok() && found != 0;
}

bool X11Backend::BindForeignWindow(Window& standIn, uintptr_t handle) {
  if (!HasForeignWindow(handle)) return false;
  Display* display = D(m_display);
  if (const ::Window own = standIn.GetNativeHandle()) {
    m_impl->windows.erase(own);
    XDestroyWindow(display, own);
  }
  standIn.SetNativeHandle(handle);
  m_impl->foreign.insert(handle);
  XFlush(display);
  return true;
}

void X11Backend::OnTextChanged(Window& topLevel) {
  if (m_impl->lost) return;
  const ::Window xw = topLevel.GetNativeHandle();
  if (!xw || m_impl->foreign.count(xw)) return;
  Display* display = D(m_display);
  const std::string& title = topLevel.GetText();
  // The old property holds Latin-1; the window manager's own property holds UTF-8.
  std::string latin1;
  for (size_t i = 0; i < title.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    if (c < 0x80) {
      latin1 += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < title.size()) {
      latin1 += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(title[++i]) & 0x3F));
    } else {
      latin1 += '?';
      while (i + 1 < title.size() && (static_cast<unsigned char>(title[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  XStoreName(display, xw, latin1.c_str());
  XChangeProperty(display, xw, m_impl->netWmName, m_impl->utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XFlush(display);
}

void X11Backend::SetCursorShape(Window& topLevel, int shape) {
  if (m_impl->lost) return;
  const ::Window xw = topLevel.GetNativeHandle();
  if (!xw || m_impl->foreign.count(xw)) return;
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

GdiBox X11Backend::GetWorkArea() const {
  const GdiBox screen = GetScreenRect();
  if (m_impl->lost) return screen;
  Display* display = D(m_display);
  const ::Window root = RootWindow(display, DefaultScreen(display));
  // x, y, width and height for each desktop.
  const std::vector<long> areas = LongsProperty(display, root, m_impl->netWorkarea, XA_CARDINAL, 4 * 64);
  const std::vector<long> current = LongsProperty(display, root, m_impl->netCurrentDesktop, XA_CARDINAL, 1);
  size_t desktop = current.empty() || current[0] < 0 ? 0 : static_cast<size_t>(current[0]);
  if (4 * desktop + 4 > areas.size()) desktop = 0;
  if (areas.size() < 4) return screen;
  const long* a = &areas[4 * desktop];
  // On the screen, whatever the property says.
  const GdiBox area{static_cast<int>(std::clamp<long>(a[0], screen.left, screen.right)),
                    static_cast<int>(std::clamp<long>(a[1], screen.top, screen.bottom)),
                    static_cast<int>(std::clamp<long>(a[0] + a[2], screen.left, screen.right)),
                    static_cast<int>(std::clamp<long>(a[1] + a[3], screen.top, screen.bottom))};
  return area.IsEmpty() ? screen : area;
}

GdiBox X11Backend::GetFrameExtents(const Window* topLevel) {
  if (m_impl->lost) return {0, 0, 0, 0};
  Display* display = D(m_display);
  Impl& impl = *m_impl;
  const auto framed = [&](::Window xw, GdiBox& extents) {
    // Left, right, top and bottom.
    const std::vector<long> e = LongsProperty(display, xw, impl.netFrameExtents, XA_CARDINAL, 4);
    if (e.size() != 4) return false;
    const auto side = [](long v) { return static_cast<int>(std::clamp<long>(v, 0, 1 << 12)); };
    extents = {side(e[0]), side(e[2]), side(e[1]), side(e[3])};
    return true;
  };
  GdiBox extents{0, 0, 0, 0};
  const ::Window own = topLevel ? static_cast<::Window>(topLevel->GetNativeHandle()) : 0;
  if (own && impl.windows.count(own) && !impl.foreign.count(own)) {
    // Menus, lists and tips get no frame.
    if (topLevel->IsPopup()) return extents;
    if (framed(own, extents)) return extents;
    const ::Window root = RootWindow(display, DefaultScreen(display));
    const std::vector<long> supported = LongsProperty(display, root, impl.netSupported, XA_ATOM, 1024);
    // Only a manager that runs answers: the list of what it supports outlives it.
    if (std::find(supported.begin(), supported.end(), static_cast<long>(impl.netRequestFrameExtents)) !=
            supported.end() &&
        ManagerRuns(display, impl.netSupportingWmCheck)) {
      // The manager sets the property on the window in answer, without showing it.
      XEvent request{};
      request.xclient.type = ClientMessage;
      request.xclient.display = display;
      request.xclient.window = own;
      request.xclient.message_type = impl.netRequestFrameExtents;
      request.xclient.format = 32;
      XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
      for (;;) {
        XSync(display, False);
        if (framed(own, extents)) return extents;
        if (std::chrono::steady_clock::now() >= until) break;
        usleep(2000);
      }
    }
  }
  // As the manager frames the program's other windows.
  for (const auto& [xw, window] : impl.windows) {
    if (xw != own && !window->IsPopup() && !impl.foreign.count(xw) && framed(xw, extents)) return extents;
  }
  return {0, 0, 0, 0};
}

void X11Backend::OnIconChanged(Window& topLevel) {
  if (m_impl->lost) return;
  const ::Window xw = topLevel.GetNativeHandle();
  if (!xw || m_impl->foreign.count(xw)) return;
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
  if (m_impl->lost) return;
  XBell(D(m_display), 0);
  XFlush(D(m_display));
}

void X11Backend::OnDestroyed(Window& topLevel) {
  const ::Window xw = topLevel.GetNativeHandle();
  if (!xw) return;
  if (m_impl->foreign.erase(xw)) {
    // Another program's window stays as it is.
    topLevel.SetNativeHandle(0);
    return;
  }
  m_impl->windows.erase(xw);
  m_impl->insideOwner.erase(xw);
  topLevel.SetNativeHandle(0);
  const XIC ic = m_impl->InputContext(xw);
  m_impl->inputContexts.erase(xw);
  if (m_impl->lost) return;
  if (ic) XDestroyIC(ic);
  Display* display = D(m_display);
  // Popups shown inside it go back to the root first, so that they do not go with it.
  for (auto it = m_impl->insideOwner.begin(); it != m_impl->insideOwner.end();) {
    if (it->second != xw) {
      ++it;
      continue;
    }
    XUnmapWindow(display, it->first);
    XReparentWindow(display, it->first, RootWindow(display, DefaultScreen(display)), 0, 0);
    it = m_impl->insideOwner.erase(it);
  }
  XDestroyWindow(display, xw);
  XFlush(display);
}

bool X11Backend::PlaceInsideOwner(Window& topLevel, GdiBox& rect) {
  const ::Window xw = topLevel.GetNativeHandle();
  Display* display = D(m_display);
  // The owner's window that holds the popup while it is shown and lies wholly inside it.
  ::Window holder = 0;
  Window* owner = topLevel.GetOwner() ? topLevel.GetOwner()->GetTopLevel() : nullptr;
  if ((topLevel.GetStyle() & kWindowInsideOwner) && topLevel.IsVisible() && owner && owner->IsVisible() &&
      owner->GetNativeHandle() && !m_impl->foreign.count(owner->GetNativeHandle())) {
    const GdiBox o = owner->GetRect();
    if (rect.left >= o.left && rect.top >= o.top && rect.right <= o.right && rect.bottom <= o.bottom) {
      holder = owner->GetNativeHandle();
      rect = {rect.left - o.left, rect.top - o.top, rect.right - o.left, rect.bottom - o.top};
    }
  }
  const auto now = m_impl->insideOwner.find(xw);
  const ::Window current = now == m_impl->insideOwner.end() ? 0 : now->second;
  if (holder != current) {
    XUnmapWindow(display, xw);
    XReparentWindow(display, xw, holder ? holder : RootWindow(display, DefaultScreen(display)), rect.left, rect.top);
    if (holder) m_impl->insideOwner[xw] = holder;
    else m_impl->insideOwner.erase(xw);
  }
  return holder != 0;
}

void X11Backend::OnMovedOrShown(Window& topLevel) {
  if (m_impl->lost) return;
  const ::Window xw = topLevel.GetNativeHandle();
  if (!xw || m_impl->foreign.count(xw)) return;
  Display* display = D(m_display);
  GdiBox r = topLevel.GetRect();
  // A popup shown inside its owner is placed in the owner's window, on top of what it holds.
  const bool inside = PlaceInsideOwner(topLevel, r);
  if (inside && topLevel.IsVisible()) {
    XMoveResizeWindow(display, xw, r.left, r.top, static_cast<unsigned>(std::max(1, r.right - r.left)),
                      static_cast<unsigned>(std::max(1, r.bottom - r.top)));
    XMapRaised(display, xw);
    XFlush(display);
    return;
  }
  // The program places its windows itself: the window manager keeps the position and size given.
  // The position is the client area's on the screen (where the program's rectangles put it, a
  // dialog centred over its owner's client area), not that of the frame the manager adds around it.
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PPosition | PSize | PWinGravity;
  hints.win_gravity = StaticGravity;
  hints.x = r.left;
  hints.y = r.top;
  hints.width = std::max(1, r.right - r.left);
  hints.height = std::max(1, r.bottom - r.top);
  if (topLevel.GetStyle() & kWindowFixedSize) {
    // One size only: a window manager offers no resizing.
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = hints.width;
    hints.min_height = hints.max_height = hints.height;
  }
  XSetWMNormalHints(display, xw, &hints);
  XMoveResizeWindow(display, xw, r.left, r.top, static_cast<unsigned>(std::max(1, r.right - r.left)),
                    static_cast<unsigned>(std::max(1, r.bottom - r.top)));
  if (topLevel.IsVisible()) XMapWindow(display, xw);
  else XUnmapWindow(display, xw);
  XFlush(display);
}

void X11Backend::Present(Window& topLevel, const GdiBox& box) {
  if (m_impl->lost) return;
  const ::Window xw = topLevel.GetNativeHandle();
  GdiBitmap* image = topLevel.GetImage();
  if (!xw || !image || m_impl->foreign.count(xw)) return;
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
  if (m_impl->lost) return nullptr;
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

void X11Backend::Sync() const {
  if (!m_impl->lost) XSync(D(m_display), False);
}

void X11Backend::Pump(int waitMs) {
  if (m_impl->lost) return;
  m_impl->clipboardWaitCancelled = false;
  m_impl->givenUpOwner = None;
  Display* display = D(m_display);
  if (waitMs > 0 && XPending(display) == 0) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, waitMs);
  }
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    // What the input method takes (the keys of a character it composes) is its own.
    if (m_impl->im && XFilterEvent(&event, None)) continue;
    HandleEvent(&event);
  }
}

void X11Backend::SetClipboardText(const std::string* utf8) {
  if (m_impl->lost) return;
  Display* display = D(m_display);
  Impl& impl = *m_impl;
  if (utf8) {
    impl.clipboardText = *utf8;
    XSetSelectionOwner(display, impl.clipboard, impl.selectionWindow, CurrentTime);
  } else {
    impl.clipboardText.reset();
    if (XGetSelectionOwner(display, impl.clipboard) == impl.selectionWindow)
      XSetSelectionOwner(display, impl.clipboard, None, CurrentTime);
  }
  XFlush(display);
}

namespace {

// How long the clipboard's owner may take to answer a request, or to send the next part of a
// text it sends in parts; and how long a whole transfer may take.
constexpr auto kSelectionPatience = std::chrono::seconds(2);
constexpr auto kSelectionTransferLimit = std::chrono::seconds(30);

// Waits for the next event of `type` on `window` that `wanted` accepts, until `deadline`, or until
// `answering` (called between looks at the queue, to serve the user meanwhile) gives up the wait.
template <typename Wanted, typename Answering>
bool WaitForWindowEvent(Display* display, ::Window window, int type, std::chrono::steady_clock::time_point deadline,
                        Wanted wanted, Answering answering, XEvent& event) {
  for (;;) {
    if (!answering()) return false;
    while (XCheckTypedWindowEvent(display, window, type, &event))
      if (wanted(event)) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left, 20)));
  }
}

// Reads a property whole, in pieces, and deletes it; `bytes` takes at most `maxBytes` of its 8-bit
// items (`cut` is set when there were more; items of other sizes are not taken). False when the
// property is not there.
bool ReadWholeProperty(Display* display, ::Window window, Atom property, std::string& bytes, Atom& type,
                       size_t maxBytes, bool& cut) {
  constexpr long kPieceLongs = 1 << 18;  // a megabyte a request
  long offset = 0;
  for (;;) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, property, offset, kPieceLongs, False, AnyPropertyType,
                                         &type, &format, &count, &after, &data) == Success;
    if (read && format == 8 && data) {
      const size_t room = maxBytes > bytes.size() ? maxBytes - bytes.size() : 0;
      if (count > room) cut = true;
      bytes.append(reinterpret_cast<const char*>(data), std::min<size_t>(count, room));
    }
    if (data) XFree(data);
    if (!read || type == None) return false;
    if (format != 8 || after == 0 || cut) {
      XDeleteProperty(display, window, property);
      return true;
    }
    offset += static_cast<long>(count / 4);
  }
}

// A press of one key in one of the program's windows (for XCheckIfEvent, which may call no Xlib
// function from its test, and tests the queued events in their order up to the one it takes), and
// the keyboard's states queued ahead of it.
struct KeyPressIn {
  const std::map<::Window, Window*>* windows;
  KeyCode key;
  int keymapsBefore = 0;
};

Bool IsKeyPressIn(Display*, XEvent* event, XPointer arg) {
  auto& wanted = *reinterpret_cast<KeyPressIn*>(arg);
  if (event->type == KeymapNotify) ++wanted.keymapsBefore;
  return event->type == KeyPress && event->xkey.keycode == wanted.key && wanted.windows->count(event->xkey.window)
             ? True
             : False;
}

}  // namespace

bool X11Backend::AnswerWhileWaiting() {
  Impl& impl = *m_impl;
  if (impl.clipboardWaitCancelled) return false;
  Display* display = D(m_display);
  // What another window uncovered is shown again from the painted image.
  XEvent event;
  while (XCheckTypedEvent(display, Expose, &event)) HandleEvent(&event);
  // Escape gives up; the press is the wait's, not a key for the windows. Other input stays queued
  // in its order for the program.
  KeyPressIn escape{&impl.windows, XKeysymToKeycode(display, XK_Escape)};
  if (escape.key != 0 && XCheckIfEvent(display, &event, IsKeyPressIn, reinterpret_cast<XPointer>(&escape))) {
    impl.clipboardWaitCancelled = true;
    impl.escapeOfWait = escape.key;
    impl.keymapsBeforeEscapeOfWait = escape.keymapsBefore;
  }
  return !impl.clipboardWaitCancelled;
}

bool X11Backend::AskClipboardOwner(unsigned long owner, unsigned long target) {
  Display* display = D(m_display);
  Impl& impl = *m_impl;
  if (impl.GaveUpOn(owner)) return false;
  const ::Window window = impl.selectionWindow;
  const Atom property = impl.selectionProperty;
  XDeleteProperty(display, window, property);
  XConvertSelection(display, impl.clipboard, target, property, window, CurrentTime);
  XFlush(display);
  // An answer to an earlier request that came too late is passed over.
  const auto answer = [&](const XEvent& e) {
    return e.xselection.selection == impl.clipboard && e.xselection.target == target &&
           (e.xselection.property == property || e.xselection.property == None);
  };
  XEvent event;
  if (!WaitForWindowEvent(display, window, SelectionNotify, std::chrono::steady_clock::now() + kSelectionPatience,
                          answer, [this] { return AnswerWhileWaiting(); }, event)) {
    impl.GiveUpRequest(display, owner);
    return false;
  }
  return event.xselection.property != None;
}

bool X11Backend::ConvertClipboard(unsigned long owner, unsigned long target, std::string& bytes, unsigned long& type,
                                  size_t maxBytes, bool& cut) {
  Display* display = D(m_display);
  Impl& impl = *m_impl;
  const ::Window window = impl.selectionWindow;
  const Atom property = impl.selectionProperty;
  bytes.clear();
  cut = false;
  const auto start = std::chrono::steady_clock::now();
  if (!AskClipboardOwner(owner, target)) return false;
  Atom got = None;
  if (!ReadWholeProperty(display, window, property, bytes, got, maxBytes, cut)) return false;
  type = got;
  if (got != impl.incr) return true;
  XFlush(display);
  // A large text comes in parts (INCR): deleting the property (done as it was read) asks for the
  // next part, and an empty part ends the text. Past the limit the parts are still taken, and
  // dropped, so that the owner finishes its transfer; a limit on the whole time ends it anyway.
  bytes.clear();
  cut = false;
  type = None;
  const auto transferEnd = start + kSelectionTransferLimit;
  const auto newValue = [&](const XEvent& e) {
    return e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
  };
  const auto answering = [this] { return AnswerWhileWaiting(); };
  for (;;) {
    const auto deadline = std::min(transferEnd, std::chrono::steady_clock::now() + kSelectionPatience);
    XEvent event;
    if (!WaitForWindowEvent(display, window, PropertyNotify, deadline, newValue, answering, event)) {
      impl.GiveUpRequest(display, owner);
      return false;
    }
    std::string part;
    Atom partType = None;
    bool partCut = false;
    const size_t room = maxBytes > bytes.size() ? maxBytes - bytes.size() : 0;
    if (!ReadWholeProperty(display, window, property, part, partType, room, partCut)) continue;
    XFlush(display);
    if (type == None) type = partType;
    if (part.empty() && !partCut) return type != None;
    bytes += part;
    cut = cut || partCut;
  }
}

bool X11Backend::HasClipboardText() {
  if (m_impl->lost) return false;
  Display* display = D(m_display);
  Impl& impl = *m_impl;
  const ::Window owner = XGetSelectionOwner(display, impl.clipboard);
  if (owner == None) return false;
  if (owner == impl.selectionWindow) return impl.clipboardText.has_value();
  // The owner's list of targets says whether it has text, without sending the text itself (a
  // large one would come in parts, a transfer to finish for nothing).
  if (AskClipboardOwner(owner, impl.targets)) {
    const std::vector<long> offered =
        LongsProperty(display, impl.selectionWindow, impl.selectionProperty, XA_ATOM, 1 << 16);
    XDeleteProperty(display, impl.selectionWindow, impl.selectionProperty);
    if (!offered.empty())
      return std::any_of(offered.begin(), offered.end(), [&](long atom) {
        return static_cast<Atom>(atom) == impl.utf8String || static_cast<Atom>(atom) == XA_STRING;
      });
  }
  if (impl.GaveUpOn(owner)) return false;
  // An owner without a list of targets: only the text itself tells.
  std::string text;
  bool cut = false;
  return GetClipboardText(text, 0, cut);
}

bool X11Backend::GetClipboardText(std::string& utf8, size_t maxBytes, bool& cut) {
  cut = false;
  if (m_impl->lost) return false;
  Display* display = D(m_display);
  Impl& impl = *m_impl;
  const ::Window owner = XGetSelectionOwner(display, impl.clipboard);
  if (owner == None) return false;
  if (owner == impl.selectionWindow) {
    if (!impl.clipboardText) return false;
    cut = impl.clipboardText->size() > maxBytes;
    utf8 = impl.clipboardText->substr(0, maxBytes);
    return true;
  }
  // Another program's text: asked for as UTF-8, else as Latin-1.
  for (const Atom target : {impl.utf8String, static_cast<Atom>(XA_STRING)}) {
    std::string bytes;
    Atom type = None;
    if (!ConvertClipboard(owner, target, bytes, type, maxBytes, cut)) {
      if (impl.GaveUpOn(owner)) return false;
      continue;
    }
    if (type != impl.utf8String && type != XA_STRING) continue;
    if (type == XA_STRING) {
      // Latin-1 to UTF-8.
      utf8.clear();
      for (unsigned char c : bytes) {
        if (c < 0x80) {
          utf8 += static_cast<char>(c);
        } else {
          utf8 += static_cast<char>(0xC0 | (c >> 6));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
    } else {
      utf8 = bytes;
    }
    return true;
  }
  return false;
}

void X11Backend::AnswerSelectionRequest(void* raw) {
  Display* display = D(m_display);
  Impl& impl = *m_impl;
  const XSelectionRequestEvent& request = static_cast<XEvent*>(raw)->xselectionrequest;
  // The requestor's window may be gone by now, its program ended: the answer then fails, as it may.
  X11ErrorTrap trap(display);
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  // Old clients name no property: the target's name then serves.
  const Atom property = request.property != None ? request.property : request.target;
  reply.xselection.property = None;
  if (request.selection == impl.clipboard && impl.clipboardText) {
    const std::string& text = *impl.clipboardText;
    if (request.target == impl.targets) {
      const Atom offered[] = {impl.targets, impl.utf8String, impl.text, XA_STRING};
      XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 4);
      reply.xselection.property = property;
    } else if (request.target == impl.utf8String || request.target == impl.text) {
      XChangeProperty(display, request.requestor, property, impl.utf8String, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
      reply.xselection.property = property;
    } else if (request.target == XA_STRING) {
      // UTF-8 to Latin-1; characters beyond it become '?'.
      std::string latin1;
      for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
          latin1 += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
          latin1 += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
          latin1 += '?';
          while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
        }
      }
      XChangeProperty(display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
      reply.xselection.property = property;
    }
  }
  XSendEvent(display, request.requestor, False, 0, &reply);
  XFlush(display);
}

void X11Backend::HandleEvent(void* raw) {
  XEvent& event = *static_cast<XEvent*>(raw);
  Display* display = D(m_display);
  if (event.type == KeymapNotify) {
    // The keyboard as the focus or the pointer comes into a window (for no window in particular):
    // an Escape that gave up a wait and is up now was released where the program did not see it.
    Impl& impl = *m_impl;
    const unsigned key = impl.escapeOfWait;
    if (impl.keymapsBeforeEscapeOfWait > 0)
      --impl.keymapsBeforeEscapeOfWait;
    else if (key != 0 && !(event.xkeymap.key_vector[key / 8] & (1 << (key % 8))))
      impl.escapeOfWait = 0;
    return;
  }
  if (event.type == MappingNotify) {
    // The keyboard's layout changed (another keyboard, the user's settings): keys are read in it.
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  if (event.xany.window == m_impl->selectionWindow ||
      (event.type == SelectionRequest && event.xselectionrequest.owner == m_impl->selectionWindow)) {
    if (event.type == SelectionRequest) AnswerSelectionRequest(raw);
    else if (event.type == SelectionClear && event.xselectionclear.selection == m_impl->clipboard)
      m_impl->clipboardText.reset();
    return;
  }
  auto found = m_impl->windows.find(event.xany.window);
  if (found == m_impl->windows.end()) return;
  Window& window = *found->second;
  const auto screen = [&](int x, int y) { return window.ClientToScreen({x, y}); };
  // Pointer events tell where the window is on the screen now: their root coordinates less their
  // window coordinates. A window moved without a configure event of its own (its parent moved, as
  // a window manager's frame does) is followed there, so that the pointer, and the menus, lists and
  // tips placed from it, stand where the window is and not where it was.
  const auto follow = [&](int x, int y, int rootX, int rootY) {
    const GdiPoint at = screen(x, y);
    const int dx = rootX - at.x, dy = rootY - at.y;
    if (dx == 0 && dy == 0) return;
    const GdiBox r = window.GetRect();
    m_system.InputWindowMoved(&window, {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
  };
  switch (event.type) {
    case Expose:
      Present(window, {event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                       event.xexpose.y + event.xexpose.height});
      break;
    case ConfigureNotify: {
      // Where the window is on the screen now (a window manager's frame shifts the event's own
      // coordinates): menus and popups open there.
      int x = 0, y = 0;
      ::Window child = 0;
      XTranslateCoordinates(display, event.xconfigure.window, RootWindow(display, DefaultScreen(display)), 0, 0, &x,
                            &y, &child);
      int width = event.xconfigure.width, height = event.xconfigure.height;
      if (window.GetStyle() & kWindowFixedSize) {
        // Sized from outside all the same: the window keeps its client area, painted from the X
        // window's origin; what lies beyond shows the window's background.
        const GdiBox r = window.GetRect();
        width = r.right - r.left;
        height = r.bottom - r.top;
      }
      m_system.InputWindowMoved(&window, {x, y, x + width, y + height});
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      const bool down = event.type == ButtonPress;
      follow(event.xbutton.x, event.xbutton.y, event.xbutton.x_root, event.xbutton.y_root);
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
      follow(event.xmotion.x, event.xmotion.y, event.xmotion.x_root, event.xmotion.y_root);
      m_system.InputMouseMove(screen(event.xmotion.x, event.xmotion.y));
      break;
    case EnterNotify:
      if (event.xcrossing.mode == NotifyNormal) {
        follow(event.xcrossing.x, event.xcrossing.y, event.xcrossing.x_root, event.xcrossing.y_root);
        m_system.InputMouseMove(screen(event.xcrossing.x, event.xcrossing.y));
      }
      break;
    case LeaveNotify:
      // Into another of the program's windows, an EnterNotify follows.
      if (event.xcrossing.mode == NotifyNormal) m_system.InputMouseLeave();
      break;
    case KeyPress:
    case KeyRelease: {
      if (event.type == KeyRelease && XEventsQueued(display, QueuedAfterReading) > 0) {
        // A server without detectable auto-repeat sends a release and a press with the same
        // time for every repeat: the release goes, the press counts as a repeat.
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode && next.xkey.time == event.xkey.time &&
            next.xkey.window == event.xkey.window)
          break;
      }
      if (m_impl->escapeOfWait != 0 && event.xkey.keycode == m_impl->escapeOfWait) {
        if (event.type == KeyRelease) m_impl->escapeOfWait = 0;
        break;
      }
      XIC ic = nullptr;
      if (event.type == KeyPress) {
        // The window's first key made its input context: the input method had no look at it yet.
        bool made = false;
        ic = m_impl->InputContextFor(display, event.xkey.window, made);
        if (made && XFilterEvent(&event, None)) break;
      }
      KeySym sym = XLookupKeysym(&event.xkey, 0);
      char text[8] = {};
      KeySym typed = NoSymbol;
      const int n = XLookupString(&event.xkey, text, sizeof text, &typed, nullptr);
      // The keypad's keys are digits or movement keys as Num Lock says.
      if (IsKeypadKey(sym) && typed != NoSymbol) sym = typed;
      const int vk = VirtualKeyOf(sym);
      if (vk) m_system.InputKey(vk, event.type == KeyPress);
      if (event.type != KeyPress) break;
      // The character the key gives in the keyboard's layout, whatever its script; characters
      // beyond 16 bits go as they are, the edits keep them as pairs of units.
      for (const char32_t c : TypedCharacters(event.xkey, ic, typed, text, n)) {
        if (c >= 0x20 && c != 0x7F) m_system.InputChar(static_cast<unsigned>(c));
      }
      break;
    }
    case FocusOut:
      if (const XIC ic = m_impl->InputContext(event.xfocus.window)) XUnsetICFocus(ic);
      if (event.xfocus.mode == NotifyNormal) m_system.InputActivate(false);
      break;
    case FocusIn:
      if (const XIC ic = m_impl->InputContext(event.xfocus.window)) XSetICFocus(ic);
      if (event.xfocus.mode == NotifyNormal) m_system.InputActivate(true);
      break;
    case ClientMessage:
      if (event.xclient.message_type == m_impl->xdndEnter || event.xclient.message_type == m_impl->xdndPosition ||
          event.xclient.message_type == m_impl->xdndLeave || event.xclient.message_type == m_impl->xdndDrop) {
        HandleDragMessage(raw);
      } else if (static_cast<Atom>(event.xclient.data.l[0]) == m_impl->deleteWindow) {
        m_system.PostMessage(&window, kWmClose, 0, 0);
      }
      break;
    case SelectionNotify:
      if (event.xselection.selection == m_impl->xdndSelection) HandleDragData(raw);
      break;
    default:
      break;
  }
}

// ---- Drags of other programs ----

namespace {

// The source of a drag may have given up, or ended, by the time it is answered: a message to its
// window that is gone fails, as it may.
void SendClientMessage(Display* display, ::Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  X11ErrorTrap trap(display);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.display = display;
  message.xclient.window = to;
  message.xclient.message_type = type;
  message.xclient.format = 32;
  message.xclient.data.l[0] = l0;
  message.xclient.data.l[1] = l1;
  message.xclient.data.l[2] = l2;
  message.xclient.data.l[3] = l3;
  message.xclient.data.l[4] = l4;
  XSendEvent(display, to, False, NoEventMask, &message);
}

}  // namespace

void X11Backend::SendDragStatus(int effect) {
  Impl& impl = *m_impl;
  // Bit 1: positions are wanted all the time, not only outside a rectangle.
  SendClientMessage(D(m_display), impl.drag.source, impl.xdndStatus, static_cast<long>(impl.drag.target),
                    (effect != kDropNone ? 1 : 0) | 2, 0, 0,
                    effect != kDropNone ? static_cast<long>(impl.xdndActionCopy) : 0);
}

void X11Backend::FinishDrop() {
  Impl& impl = *m_impl;
  // The source hears that the drop is over, and whether the files are taken (the target's answer
  // for them where they were dropped), before the target does anything with them: that may take
  // long (a photo that does not load brings a message that waits for the user), and the source,
  // waiting for the finish meanwhile, may give up or end. The drag is over before the target hears
  // of the drop, so that a new one may begin during that time.
  const Impl::XDrag drag = std::exchange(impl.drag, Impl::XDrag());
  const bool taken = drag.haveData && drag.effect != kDropNone;
  SendClientMessage(D(m_display), drag.source, impl.xdndFinished, static_cast<long>(drag.target), taken ? 1 : 0,
                    taken ? static_cast<long>(impl.xdndActionCopy) : 0, 0, 0);
  if (drag.haveData)
    InputDrop(drag.point);
  else
    InputDragLeave();
}

void X11Backend::HandleDragMessage(void* raw) {
  Display* display = D(m_display);
  Impl& impl = *m_impl;
  const XClientMessageEvent& message = static_cast<XEvent*>(raw)->xclient;
  const ::Window source = static_cast<::Window>(message.data.l[0]);
  if (message.message_type == impl.xdndEnter) {
    InputDragLeave();
    impl.drag = Impl::XDrag();
    impl.drag.source = source;
    impl.drag.target = message.window;
    std::vector<Atom> types;
    if (message.data.l[1] & 1) {
      // The source's window may be gone already.
      X11ErrorTrap trap(display);
      for (const long type : LongsProperty(display, source, impl.xdndTypeList, XA_ATOM, 1024))
        types.push_back(static_cast<Atom>(type));
    } else {
      for (int i = 2; i < 5; ++i)
        if (message.data.l[i]) types.push_back(static_cast<Atom>(message.data.l[i]));
    }
    impl.drag.offersUris = std::find(types.begin(), types.end(), impl.uriList) != types.end();
    return;
  }
  if (source != impl.drag.source) return;
  if (message.message_type == impl.xdndPosition) {
    impl.drag.point = {static_cast<int>((message.data.l[2] >> 16) & 0xFFFF), static_cast<int>(message.data.l[2] & 0xFFFF)};
    if (!impl.drag.offersUris) {
      SendDragStatus(kDropNone);
    } else if (impl.drag.haveData) {
      impl.drag.effect = InputDragMove(impl.drag.paths, impl.drag.point);
      SendDragStatus(impl.drag.effect);
    } else if (!impl.drag.requested) {
      // The paths are read now, so that the target can say whether it takes them; the status
      // follows when they arrive.
      impl.drag.requested = true;
      XDeleteProperty(display, impl.drag.target, impl.xdndProperty);
      XConvertSelection(display, impl.xdndSelection, impl.uriList, impl.xdndProperty, impl.drag.target,
                        static_cast<Time>(message.data.l[3]));
      XFlush(display);
    }
  } else if (message.message_type == impl.xdndLeave) {
    InputDragLeave();
    impl.drag = Impl::XDrag();
  } else if (message.message_type == impl.xdndDrop) {
    if (impl.drag.requested && !impl.drag.haveData)
      impl.drag.dropPending = true;
    else
      FinishDrop();
  }
}

void X11Backend::HandleDragData(void* raw) {
  Display* display = D(m_display);
  Impl& impl = *m_impl;
  const XSelectionEvent& answer = static_cast<XEvent*>(raw)->xselection;
  if (!impl.drag.requested || impl.drag.haveData || answer.requestor != impl.drag.target) return;
  std::string text;
  if (answer.property != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, impl.drag.target, impl.xdndProperty, 0, 1 << 24, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success && data && format == 8)
      text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
  }
  impl.drag.paths = ParseUriList(text);
  impl.drag.haveData = true;
  impl.drag.effect = InputDragMove(impl.drag.paths, impl.drag.point);
  if (impl.drag.dropPending) {
    FinishDrop();
    return;
  }
  SendDragStatus(impl.drag.effect);
}

}  // namespace plat
