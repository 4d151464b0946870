#include "platform/Window.h"

#include <algorithm>
#include <cstdlib>

#include "platform/PlatEnvironment.h"
#include "platform/WindowKeyboard.h"

namespace plat {

namespace {

GdiBox Intersect(const GdiBox& a, const GdiBox& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

constexpr unsigned kDownMessages[3] = {kWmLButtonDown, kWmRButtonDown, kWmMButtonDown};
constexpr unsigned kUpMessages[3] = {kWmLButtonUp, kWmRButtonUp, kWmMButtonUp};
constexpr unsigned kDoubleMessages[3] = {kWmLButtonDblClk, kWmRButtonDblClk, kWmMButtonDblClk};
constexpr int kButtonKeys[3] = {kVkLButton, kVkRButton, kVkMButton};

}  // namespace

Window::Window(WindowSystem* system, WindowHandler* handler, Window* parent, const GdiBox& rect, int style,
               int controlId)
    : m_system(system), m_handler(handler), m_parent(parent), m_rect(rect), m_style(style), m_controlId(controlId) {
  if (!parent) ResizeImage();
}

Window::~Window() = default;

Window* Window::GetTopLevel() {
  Window* w = this;
  while (w->m_parent) w = w->m_parent;
  return w;
}

void Window::ResizeImage() {
  const GdiBox c = GetClientRect();
  if (c.right > 0 && c.bottom > 0 && (!m_image || m_image->Width() != c.right || m_image->Height() != c.bottom)) {
    m_image = GdiBitmap::Create(c.right, c.bottom);
  }
}

void Window::SetRect(const GdiBox& rect) {
  const bool resized = rect.right - rect.left != m_rect.right - m_rect.left ||
                       rect.bottom - rect.top != m_rect.bottom - m_rect.top;
  m_rect = rect;
  if (!m_parent) {
    ResizeImage();
    if (m_system->m_backend) m_system->m_backend->OnMovedOrShown(*this);
  }
  if (resized) {
    const GdiBox c = GetClientRect();
    m_system->SendMessage(this, kWmSize, 0, MakeLParam(c.right, c.bottom));
  }
  Invalidate();
}

bool Window::IsVisible() const {
  for (const Window* w = this; w; w = w->m_parent) {
    if (!(w->m_style & kWindowVisible)) return false;
  }
  return true;
}

void Window::Show(bool shown) {
  m_style = shown ? (m_style | kWindowVisible) : (m_style & ~kWindowVisible);
  if (!m_parent && m_system->m_backend) m_system->m_backend->OnMovedOrShown(*this);
  if (shown) Invalidate();
}

void Window::Enable(bool enabled) { m_style = enabled ? (m_style & ~kWindowDisabled) : (m_style | kWindowDisabled); }

GdiPoint Window::ClientToScreen(GdiPoint p) const {
  for (const Window* w = this; w; w = w->m_parent) {
    p.x += w->m_rect.left;
    p.y += w->m_rect.top;
  }
  return p;
}

GdiPoint Window::ScreenToClient(GdiPoint p) const {
  const GdiPoint origin = ClientToScreen({0, 0});
  return {p.x - origin.x, p.y - origin.y};
}

void Window::Invalidate(const GdiBox* rect) {
  const GdiBox box = rect ? Intersect(*rect, GetClientRect()) : GetClientRect();
  if (!box.IsEmpty()) m_invalid.Combine(m_invalid, GdiRegion(box), GdiRegion::Op::kOr);
}

void Window::Validate(const GdiBox* rect) {
  if (!rect) m_invalid.Clear();
  else m_invalid.Combine(m_invalid, GdiRegion(*rect), GdiRegion::Op::kDiff);
}

std::unique_ptr<GdiDC> Window::GetDC() {
  if (!IsVisible()) return nullptr;
  Window* top = GetTopLevel();
  GdiBitmap* image = top->m_image.get();
  if (!image) return nullptr;
  // The part of the window that its ancestors leave visible, in the top-level's client pixels.
  const GdiPoint origin = ClientToScreen({0, 0});
  const GdiPoint topOrigin = top->ClientToScreen({0, 0});
  GdiBox visible{origin.x - topOrigin.x, origin.y - topOrigin.y, 0, 0};
  visible.right = visible.left + (m_rect.right - m_rect.left);
  visible.bottom = visible.top + (m_rect.bottom - m_rect.top);
  for (const Window* w = m_parent; w; w = w->m_parent) {
    const GdiPoint o = w->ClientToScreen({0, 0});
    const GdiBox box{o.x - topOrigin.x, o.y - topOrigin.y, o.x - topOrigin.x + (w->m_rect.right - w->m_rect.left),
                     o.y - topOrigin.y + (w->m_rect.bottom - w->m_rect.top)};
    visible = Intersect(visible, box);
  }
  const int x = origin.x - topOrigin.x, y = origin.y - topOrigin.y;
  auto dc = std::make_unique<GdiDC>(image, x, y, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
  GdiRegion clip(visible.IsEmpty() ? GdiBox{} : visible);
  clip.Offset(-x, -y);
  dc->SelectClipRgn(&clip);
  return dc;
}

std::unique_ptr<GdiDC> Window::BeginPaint() {
  std::unique_ptr<GdiDC> dc = GetDC();
  if (dc) {
    GdiRegion clip;
    dc->GetClipRgn(clip);
    clip.Combine(clip, m_invalid, GdiRegion::Op::kAnd);
    dc->SelectClipRgn(&clip);
  }
  m_invalid.Clear();
  return dc;
}

WindowSystem::WindowSystem() : m_backend(std::make_unique<HeadlessBackend>()) {}

WindowSystem::~WindowSystem() {
  while (!m_windows.empty()) {
    Window* top = m_windows.front().get();
    while (top->m_parent) top = top->m_parent;
    DestroyWindow(top);
  }
}

WindowSystem& WindowSystem::Current() {
  thread_local WindowSystem system;
  return system;
}

void WindowSystem::SetBackend(std::unique_ptr<WindowBackend> backend) {
  m_backend = backend ? std::move(backend) : std::make_unique<HeadlessBackend>();
  for (Window* top : GetTopLevelWindows()) m_backend->OnCreated(*top);
}

void WindowSystem::MessageBeep() {
  if (m_backend) m_backend->Beep();
}

int GetSystemMetrics(int metric) {
  const WindowBackend* backend = WindowSystem::Current().GetBackend();
  const GdiBox screen = backend ? backend->GetScreenRect() : GdiBox{0, 0, 1024, 768};
  switch (metric) {
    case kSmCxScreen:
      return screen.right - screen.left;
    case kSmCyScreen:
      return screen.bottom - screen.top;
    case kSmCxVScroll:
    case kSmCyHScroll:
    case kSmCyVThumb:
    case kSmCxHThumb:
      return 17;
    case kSmCxBorder:
    case kSmCyBorder:
      return 1;
    case kSmCxIcon:
    case kSmCyIcon:
      return 32;
    case kSmCyMenu:
      return 19;
    case kSmCxFrame:
    case kSmCyFrame:
      return 4;
    case kSmCxSmIcon:
    case kSmCySmIcon:
      return 16;
    default:
      return 0;
  }
}

int64_t WindowSystem::Now() const {
  return PerformanceCounter() * 1000 / std::max<int64_t>(1, PerformanceFrequency());
}

Window* WindowSystem::CreateWindow(WindowHandler* handler, Window* parent, const GdiBox& rect, int style,
                                   int controlId) {
  if (parent && !IsWindow(parent)) return nullptr;
  m_windows.push_back(std::unique_ptr<Window>(new Window(this, handler, parent, rect, style, controlId)));
  Window* window = m_windows.back().get();
  if (parent) parent->m_children.push_back(window);
  if (SendMessage(window, kWmCreate, 0, 0) == -1) {
    if (parent) std::erase(parent->m_children, window);
    Forget(window);
    return nullptr;
  }
  if (!parent) m_backend->OnCreated(*window);
  const GdiBox c = window->GetClientRect();
  SendMessage(window, kWmSize, 0, MakeLParam(c.right, c.bottom));
  window->Invalidate();
  return window;
}

void WindowSystem::DestroyWindow(Window* window) {
  if (!IsWindow(window)) return;
  while (!window->m_children.empty()) DestroyWindow(window->m_children.back());
  SendMessage(window, kWmDestroy, 0, 0);
  if (!window->m_parent) m_backend->OnDestroyed(*window);
  if (window->m_parent) std::erase(window->m_parent->m_children, window);
  Forget(window);
}

void WindowSystem::Forget(Window* window) {
  if (m_active == window) m_active = nullptr;
  if (m_capture == window) m_capture = nullptr;
  if (m_focus == window) m_focus = nullptr;
  if (m_lastPressWindow == window) m_lastPressWindow = nullptr;
  std::erase_if(m_timers, [window](const Timer& t) { return t.window == window; });
  std::erase_if(m_queue, [window](const WindowMessage& m) { return m.window == window; });
  std::erase_if(m_windows, [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
}

bool WindowSystem::IsWindow(const Window* window) const {
  return window && std::any_of(m_windows.begin(), m_windows.end(),
                               [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
}

std::vector<Window*> WindowSystem::GetTopLevelWindows() const {
  std::vector<Window*> out;
  for (const auto& w : m_windows) {
    if (!w->m_parent) out.push_back(w.get());
  }
  return out;
}

void WindowSystem::PostMessage(Window* window, unsigned message, WParam wParam, LParam lParam) {
  m_queue.push_back({window, message, wParam, lParam});
}

intptr_t WindowSystem::SendMessage(Window* window, unsigned message, WParam wParam, LParam lParam) {
  if (!IsWindow(window) || !window->m_handler) return 0;
  return window->m_handler->OnMessage(*window, message, wParam, lParam);
}

void WindowSystem::PostQuitMessage(int code) {
  m_quit = true;
  m_quitCode = code;
}

bool WindowSystem::PeekMessage(WindowMessage& out, bool remove) {
  if (!m_queue.empty()) {
    out = m_queue.front();
    if (remove) m_queue.pop_front();
    return true;
  }
  if (m_quit) {
    out = {nullptr, kWmQuit, static_cast<WParam>(m_quitCode), 0};
    if (remove) m_quit = false;
    return true;
  }
  for (const auto& w : m_windows) {
    if (w->NeedsPaint() && w->IsVisible()) {
      out = {w.get(), kWmPaint, 0, 0};
      return true;
    }
  }
  const int64_t now = Now();
  Timer* due = nullptr;
  for (Timer& t : m_timers) {
    if (t.due <= now && (!due || t.due < due->due)) due = &t;
  }
  if (due) {
    out = {due->window, kWmTimer, static_cast<WParam>(due->id), 0};
    if (remove) due->due = now + due->interval;
    return true;
  }
  return false;
}

bool WindowSystem::GetMessage(WindowMessage& out) {
  for (;;) {
    m_backend->Pump(0);
    if (PeekMessage(out, true)) return out.message != kWmQuit;
    if (!m_backend->CanWait()) return false;
    int64_t wait = 50;
    const int64_t now = Now();
    for (const Timer& t : m_timers) wait = std::min<int64_t>(wait, std::max<int64_t>(0, t.due - now));
    // At least a millisecond: a back end that waits then always gets its turn.
    m_backend->Pump(static_cast<int>(std::max<int64_t>(1, wait)));
  }
}

intptr_t WindowSystem::DispatchMessage(const WindowMessage& message) {
  if (!message.window || !IsWindow(message.window)) return 0;
  if (message.message != kWmPaint) return SendMessage(message.window, message.message, message.wParam, message.lParam);
  Window* window = message.window;
  const GdiRegion invalid = window->m_invalid;
  const intptr_t result = SendMessage(window, kWmPaint, 0, 0);
  // A handler that painted nothing still leaves the window valid, so that paints do not repeat.
  if (IsWindow(window)) {
    window->m_invalid.Clear();
    if (!invalid.IsEmpty() && window->IsVisible()) {
      GdiBox box = invalid.GetBox();
      const GdiPoint o = window->ClientToScreen({0, 0});
      const GdiPoint t = window->GetTopLevel()->ClientToScreen({0, 0});
      box = {box.left + o.x - t.x, box.top + o.y - t.y, box.right + o.x - t.x, box.bottom + o.y - t.y};
      Present(*window->GetTopLevel(), box);
    }
  }
  return result;
}

void WindowSystem::Present(Window& top, const GdiBox& box) { m_backend->Present(top, box); }

void WindowSystem::UpdateWindow(Window* window) {
  if (IsWindow(window) && window->NeedsPaint()) DispatchMessage({window, kWmPaint, 0, 0});
}

void WindowSystem::SetTimer(Window* window, int id, int milliseconds) {
  if (!IsWindow(window)) return;
  KillTimer(window, id);
  m_timers.push_back({window, id, std::max(1, milliseconds), Now() + std::max(1, milliseconds)});
}

void WindowSystem::KillTimer(Window* window, int id) {
  std::erase_if(m_timers, [&](const Timer& t) { return t.window == window && t.id == id; });
}

Window* WindowSystem::SetCapture(Window* window) {
  Window* previous = m_capture;
  m_capture = IsWindow(window) ? window : nullptr;
  return previous;
}

void WindowSystem::ReleaseCapture() { m_capture = nullptr; }

Window* WindowSystem::SetFocus(Window* window) {
  Window* previous = m_focus;
  if (window == previous) return previous;
  if (window && !IsWindow(window)) return previous;
  m_focus = window;
  if (previous) SendMessage(previous, kWmKillFocus, reinterpret_cast<WParam>(window), 0);
  if (window) SendMessage(window, kWmSetFocus, reinterpret_cast<WParam>(previous), 0);
  return previous;
}

Window* WindowSystem::Deepest(Window* window, GdiPoint screen) const {
  for (auto it = window->m_children.rbegin(); it != window->m_children.rend(); ++it) {
    Window* child = *it;
    if (!(child->m_style & kWindowVisible)) continue;
    const GdiPoint p = child->ScreenToClient(screen);
    const GdiBox c = child->GetClientRect();
    if (p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom) return Deepest(child, screen);
  }
  return window;
}

Window* WindowSystem::WindowFromPoint(GdiPoint screen) const {
  // Later top-level windows lie above earlier ones.
  for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
    Window* w = it->get();
    if (w->m_parent || !w->IsVisible()) continue;
    const GdiPoint p = w->ScreenToClient(screen);
    const GdiBox c = w->GetClientRect();
    if (p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom) return Deepest(w, screen);
  }
  return nullptr;
}

WParam WindowSystem::MouseKeyState() const {
  WParam state = 0;
  if (IsKeyDown(kVkLButton)) state |= kMkLButton;
  if (IsKeyDown(kVkRButton)) state |= kMkRButton;
  if (IsKeyDown(kVkMButton)) state |= kMkMButton;
  if (IsKeyDown(kVkShift)) state |= kMkShift;
  if (IsKeyDown(kVkControl)) state |= kMkControl;
  return state;
}

void WindowSystem::InputMouseMove(GdiPoint screen) {
  m_cursor = screen;
  Window* target = m_capture ? m_capture : WindowFromPoint(screen);
  if (!target || (!m_capture && !target->IsEnabled())) return;
  const GdiPoint p = target->ScreenToClient(screen);
  PostMessage(target, kWmMouseMove, MouseKeyState(), MakeLParam(p.x, p.y));
}

void WindowSystem::InputButton(int button, bool down, GdiPoint screen) {
  if (button < 0 || button > 2) return;
  m_cursor = screen;
  SetKeyDown(kButtonKeys[button], down);
  Window* target = m_capture ? m_capture : WindowFromPoint(screen);
  if (!target || (!m_capture && !target->IsEnabled())) return;
  const GdiPoint p = target->ScreenToClient(screen);
  unsigned message = down ? kDownMessages[button] : kUpMessages[button];
  if (down) {
    const int64_t now = Now();
    const bool twice = m_lastButton == button && m_lastPressWindow == target &&
                       now - m_lastPressTime <= kDoubleClickMs &&
                       std::abs(screen.x - m_lastPressPoint.x) <= kDoubleClickDistance &&
                       std::abs(screen.y - m_lastPressPoint.y) <= kDoubleClickDistance;
    if (twice && (target->m_style & kWindowDoubleClicks)) {
      message = kDoubleMessages[button];
      m_lastButton = -1;
    } else {
      m_lastButton = button;
      m_lastPressTime = now;
      m_lastPressPoint = screen;
      m_lastPressWindow = target;
    }
  }
  PostMessage(target, message, MouseKeyState(), MakeLParam(p.x, p.y));
}

intptr_t WindowSystem::DefWindowProc(Window* window, unsigned message, WParam wParam, LParam lParam) {
  if (message == kWmSetIcon && IsWindow(window) && wParam <= 1) {
    const Icon* previous = window->m_icons[wParam];
    window->m_icons[wParam] = reinterpret_cast<const Icon*>(lParam);
    if (!window->m_parent && m_backend) m_backend->OnIconChanged(*window);
    return reinterpret_cast<intptr_t>(previous);
  }
  if (message == kWmNcActivate && IsWindow(window)) {
    window->m_captionActive = wParam != 0;
    return 1;
  }
  if (message == kWmRButtonUp && IsWindow(window)) {
    const GdiPoint screen = window->ClientToScreen({LowWord(static_cast<uintptr_t>(lParam)),
                                                    HighWord(static_cast<uintptr_t>(lParam))});
    PostMessage(window, kWmContextMenu, reinterpret_cast<WParam>(window), MakeLParam(screen.x, screen.y));
  }
  return 0;
}

void WindowSystem::InputWheel(int notches, GdiPoint screen) {
  m_cursor = screen;
  Window* target = m_focus ? m_focus : WindowFromPoint(screen);
  if (!target) return;
  const WParam wParam = (static_cast<WParam>(static_cast<uint16_t>(notches * 120)) << 16) | MouseKeyState();
  PostMessage(target, kWmMouseWheel, wParam, MakeLParam(screen.x, screen.y));
}

void WindowSystem::InputKey(int virtualKey, bool down) {
  const bool repeat = down && m_keysHeld[virtualKey];
  m_keysHeld[virtualKey] = down;
  SetKeyDown(virtualKey, down);
  Window* target = KeyTarget();
  if (!target) return;
  const bool system = IsKeyDown(kVkMenu) && virtualKey != kVkMenu;
  const unsigned message = down ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
  LParam lParam = 1;
  if (repeat) lParam |= LParam(1) << 30;
  if (!down) lParam |= LParam(3) << 30;
  PostMessage(target, message, static_cast<WParam>(virtualKey), lParam);
}

Window* WindowSystem::KeyTarget() const {
  if (m_focus) return m_focus;
  return m_capture ? m_capture : m_active;
}

void WindowSystem::InputChar(unsigned character) {
  if (Window* target = KeyTarget()) PostMessage(target, kWmChar, character, 1);
}

void WindowSystem::SetCursorShape(Window* window, int shape) {
  if (window && IsWindow(window) && m_backend) m_backend->SetCursorShape(*window->GetTopLevel(), shape);
}

Window* WindowSystem::SetActiveWindow(Window* window) {
  if (window && (!IsWindow(window) || window->GetParent())) return m_active;
  Window* previous = m_active;
  if (previous == window) return previous;
  m_active = window;
  if (previous) SendMessage(previous, kWmNcActivate, 0, 0);
  if (previous) SendMessage(previous, kWmActivate, 0, reinterpret_cast<LParam>(window));
  if (window) SendMessage(window, kWmNcActivate, 1, 0);
  if (window) SendMessage(window, kWmActivate, 1, reinterpret_cast<LParam>(previous));
  return previous;
}

void HeadlessBackend::Pump(int waitMs) {
  if (waitMs <= 0 || !m_waitScript) return;
  // The script may set a new script: keep this one alive while it runs.
  std::function<bool()> script = m_waitScript;
  if (!script()) m_waitScript = nullptr;
}

void WindowSystem::InputActivate(bool active) {
  for (Window* top : GetTopLevelWindows()) PostMessage(top, kWmActivateApp, active ? 1 : 0, 0);
  if (!active) {
    ResetKeyboard();
    m_keysHeld.clear();
  }
}

}  // namespace plat
