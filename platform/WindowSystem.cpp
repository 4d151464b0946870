#include "platform/WindowSystem.h"

#include <algorithm>

#include "platform/PlatEnvironment.h"
#include "platform/PlatGl.h"
#include "platform/WindowDrop.h"
#include "platform/WindowHeadless.h"
#include "platform/WindowKeyboard.h"

namespace plat {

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

namespace {

// The stand-in of another program's window does what any window does with a message.
class ForeignStandIn : public WindowHandler {
 public:
  intptr_t OnMessage(Window& window, unsigned message, WParam wParam, LParam lParam) override {
    return WindowSystem::Current().DefWindowProc(&window, message, wParam, lParam);
  }
};

ForeignStandIn g_foreignStandIn;

void ApplyKeyState(int virtualKey, int keyState) {
  if (keyState == kKeyStateAllUp) {
    // The mouse buttons follow the mouse as it is read, and were let go when the focus left.
    for (int key = 0; key < 256; ++key)
      if (key != kVkLButton && key != kVkRButton && key != kVkMButton) SetKeyDown(key, false);
  } else if (keyState >= 0) {
    SetKeyDown(virtualKey, keyState == kKeyStateDown);
  }
}

}  // namespace

Window* WindowSystem::FindWindowByHandle(uintptr_t handle) {
  if (handle == 0) return nullptr;
  for (Window* top : GetTopLevelWindows()) {
    if (top->GetNativeHandle() == handle) return top;
  }
  if (!m_backend || !m_backend->HasForeignWindow(handle)) return nullptr;
  Window* standIn = Create(&g_foreignStandIn, nullptr, nullptr, GdiBox{0, 0, 1, 1}, 0, 0);
  if (standIn && !m_backend->BindForeignWindow(*standIn, handle)) {
    DestroyWindow(standIn);
    return nullptr;
  }
  return standIn;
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

GdiBox PlaceOver(const Window* over, int width, int height, const Window* placed) {
  WindowBackend* backend = WindowSystem::Current().GetBackend();
  const GdiBox area = backend ? backend->GetWorkArea() : GdiBox{0, 0, 1024, 768};
  // A hidden window (the stand-in for another program's window) has no place to be centred on.
  const Window* around = over && over->IsVisible() ? over->GetTopLevel() : nullptr;
  const GdiBox centre = around ? around->GetRect() : area;
  // The window manager draws its frame (the title bar) outside the window's rectangle; a window
  // not made yet is given the frame of the window it opens over, as the manager frames them alike.
  const GdiBox frame = backend ? backend->GetFrameExtents(placed ? placed : around) : GdiBox{0, 0, 0, 0};
  int x = centre.left + (centre.right - centre.left - width) / 2;
  int y = centre.top + (centre.bottom - centre.top - height) / 2;
  // Kept on the work area with its frame: pushed back in at the right and bottom, and never above
  // or left of it, so that the title bar stays within reach.
  x = std::max(area.left + frame.left, std::min(x, area.right - frame.right - width));
  y = std::max(area.top + frame.top, std::min(y, area.bottom - frame.bottom - height));
  return {x, y, x + width, y + height};
}

int64_t WindowSystem::Now() const {
  return PerformanceCounter() * 1000 / std::max<int64_t>(1, PerformanceFrequency());
}

Window* WindowSystem::CreateWindow(WindowHandler* handler, Window* parent, const GdiBox& rect, int style,
                                   int controlId) {
  if (parent && !IsWindow(parent)) return nullptr;
  return Create(handler, parent, nullptr, rect, style, controlId);
}

Window* WindowSystem::CreateOwnedWindow(WindowHandler* handler, Window* owner, const GdiBox& screenRect, int style) {
  if (owner && !IsWindow(owner)) return nullptr;
  return Create(handler, nullptr, owner, screenRect, style & ~kWindowChild, 0);
}

Window* WindowSystem::Create(WindowHandler* handler, Window* parent, Window* owner, const GdiBox& rect, int style,
                             int controlId) {
  m_windows.push_back(std::unique_ptr<Window>(new Window(this, handler, parent, rect, style, controlId)));
  Window* window = m_windows.back().get();
  m_known.insert(window);
  window->m_owner = owner;
  if (parent) parent->m_children.push_back(window);
  if (SendMessage(window, kWmCreate, 0, 0) == -1) {
    if (parent) std::erase(parent->m_children, window);
    GlWindowDestroyed(*window);
    Forget(window);
    return nullptr;
  }
  if (!parent) {
    m_backend->OnCreated(*window);
    if (m_waitCount > 0) m_backend->SetCursorShape(*window, kCursorShapeWait);
  }
  const GdiBox c = window->GetClientRect();
  SendMessage(window, kWmSize, 0, MakeLParam(c.right, c.bottom));
  window->Invalidate();
  return window;
}

void WindowSystem::DestroyWindow(Window* window) {
  if (!IsWindow(window)) return;
  // The windows it owns (or that its children own) go first.
  for (;;) {
    Window* owned = nullptr;
    for (const auto& w : m_windows) {
      for (const Window* o = w->m_owner; o && !owned; o = o->m_parent) {
        if (o == window) owned = w.get();
      }
      if (owned) break;
    }
    if (!owned) break;
    DestroyWindow(owned);
    if (!IsWindow(window)) return;
  }
  while (!window->m_children.empty()) DestroyWindow(window->m_children.back());
  if (window->m_parent && (window->m_style & kWindowVisible)) window->m_parent->Invalidate(&window->m_rect);
  SendMessage(window, kWmDestroy, 0, 0);
  EndDropRegistration(window);
  GlWindowDestroyed(*window);
  if (!window->m_parent) m_backend->OnDestroyed(*window);
  if (window->m_parent) std::erase(window->m_parent->m_children, window);
  Forget(window);
}

void WindowSystem::Forget(Window* window) {
  m_cursorShapes.erase(window);
  for (const auto& w : m_windows) {
    if (w->m_owner == window) w->m_owner = nullptr;
  }
  if (m_active == window) m_active = nullptr;
  if (m_capture == window) m_capture = nullptr;
  if (m_focus == window) m_focus = nullptr;
  if (m_lastPressWindow == window) m_lastPressWindow = nullptr;
  std::erase_if(m_timers, [window](const Timer& t) { return t.window == window; });
  // The keys of messages that will never be taken still change the key state, in their turn among
  // the key messages of other windows.
  for (WindowMessage& m : m_queue) {
    if (m.window != window || m.keyState < 0) continue;
    m.window = nullptr;
    ++m_keyStatesQueued;
  }
  std::erase_if(m_queue, [window](const WindowMessage& m) { return m.window == window; });
  SettleKeyStates();
  m_known.erase(window);
  std::erase_if(m_windows, [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
}

bool WindowSystem::IsWindow(const Window* window) const { return window && m_known.contains(window); }

bool WindowSystem::ReparentWindow(Window* window, Window* parent) {
  if (!IsWindow(window) || !window->m_parent || !IsWindow(parent)) return false;
  for (const Window* w = parent; w; w = w->m_parent) {
    if (w == window) return false;
  }
  Window* old = window->m_parent;
  const bool shown = (window->m_style & kWindowVisible) != 0;
  if (shown) old->Invalidate(&window->m_rect);
  std::erase(old->m_children, window);
  window->m_parent = parent;
  parent->m_children.push_back(window);
  if (shown) window->Invalidate();
  return true;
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
  // The key messages taken before were handled with the state of their time: what followed them
  // takes effect now.
  SettleKeyStates();
  if (!m_queue.empty()) {
    out = m_queue.front();
    if (remove) {
      m_queue.pop_front();
      // The key state follows the messages as they are taken, not the keyboard as it is read: keys
      // read together (a busy program) are each handled with the modifiers held at their time.
      if (out.keyState >= 0) ApplyKeyState(static_cast<int>(out.wParam), out.keyState);
    }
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

void WindowSystem::QueueKeyState(int virtualKey, int keyState) {
  m_queue.push_back({nullptr, 0, static_cast<WParam>(virtualKey), 0, keyState});
  ++m_keyStatesQueued;
  SettleKeyStates();
}

void WindowSystem::SettleKeyStates() {
  // Up to the first key message still to be taken: after this no change of the key state stands
  // first in the queue, so the queue never returns one.
  for (auto it = m_queue.begin(); m_keyStatesQueued > 0 && it != m_queue.end();) {
    if (it->keyState < 0) {
      ++it;
      continue;
    }
    if (it->window) break;
    ApplyKeyState(static_cast<int>(it->wParam), it->keyState);
    it = m_queue.erase(it);
    --m_keyStatesQueued;
  }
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
  const bool pointer = message.message == kWmMouseMove ||
                       (message.message >= kWmLButtonDown && message.message <= kWmMButtonDblClk);
  if (pointer && m_capture != message.window) {
    // The window under the pointer chooses the cursor; its parents when it leaves it alone.
    const LParam hit = MakeLParam(kHtClient, static_cast<int>(message.message));
    bool chosen = false;
    for (Window* w = message.window; w && !chosen && IsWindow(w); w = w->m_parent)
      chosen = SendMessage(w, kWmSetCursor, reinterpret_cast<WParam>(message.window), hit) != 0;
    if (!chosen && IsWindow(message.window)) SetCursorShape(message.window, kCursorShapeArrow);
    if (!IsWindow(message.window)) return 0;
  }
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

void WindowSystem::SetCursorShape(Window* window, int shape) {
  if (!window || !IsWindow(window)) return;
  Window* top = window->GetTopLevel();
  m_cursorShapes[top] = shape;
  if (m_backend && m_waitCount == 0) m_backend->SetCursorShape(*top, shape);
}

void WindowSystem::BeginWaitCursor() {
  if (++m_waitCount != 1 || !m_backend) return;
  for (Window* top : GetTopLevelWindows()) m_backend->SetCursorShape(*top, kCursorShapeWait);
}

void WindowSystem::EndWaitCursor() {
  if (m_waitCount == 0) return;
  if (--m_waitCount != 0 || !m_backend) return;
  for (Window* top : GetTopLevelWindows()) {
    auto it = m_cursorShapes.find(top);
    m_backend->SetCursorShape(*top, it == m_cursorShapes.end() ? kCursorShapeArrow : it->second);
  }
}

Window* WindowSystem::SetActiveWindow(Window* window) {
  if (window && (!IsWindow(window) || window->GetParent() || window->IsPopup())) return m_active;
  Window* previous = m_active;
  if (previous == window) return previous;
  m_active = window;
  // The drop-down lists and menus of the window that loses the activation close, as when the
  // whole application loses it.
  if (previous) CancelPopups(kCancelDeactivate, nullptr, previous);
  if (previous) SendMessage(previous, kWmNcActivate, 0, 0);
  if (previous) SendMessage(previous, kWmActivate, 0, reinterpret_cast<LParam>(window));
  if (window) SendMessage(window, kWmNcActivate, 1, 0);
  if (window) SendMessage(window, kWmActivate, 1, reinterpret_cast<LParam>(previous));
  return previous;
}

}  // namespace plat
