#include "ui/CtxToolTip.h"

#include <algorithm>

#include "core/CtbMessageServer.h"
#include "platform/GdiFont.h"
#include "platform/GdiResources.h"
#include "ui/CtxWnd.h"

namespace {
plat::WindowSystem& System() { return plat::WindowSystem::Current(); }
constexpr int kPadding = 4;
constexpr int kCursorGap = 20;
}  // namespace

CtxToolTip::~CtxToolTip() {
  if (m_window && System().IsWindow(m_window)) System().DestroyWindow(m_window);
}

plat::Window* CtxToolTip::WindowOf(CtbPane* pane) {
  auto* wnd = dynamic_cast<CtxWnd*>(pane);
  return wnd ? wnd->GetWindow() : nullptr;
}

bool CtxToolTip::Create(CtbPane* pane) {
  if (m_window || WindowOf(pane) == nullptr) return false;
  // Shown as part of the owner's window where it can be, so that the owner's window as the screen
  // shows it (a screenshot of it) holds the tip.
  m_window = System().CreateOwnedWindow(this, WindowOf(pane)->GetTopLevel(), {0, 0, 1, 1},
                                        plat::kWindowPopup | plat::kWindowInsideOwner |
                                            plat::kWindowTurnAwayWhileHidden);
  if (!m_window) return false;
  m_pane = pane;
  System().SetTimer(m_window, kPollTimer, kPollInterval);
  return true;
}

bool CtxToolTip::AddTool(CtbPane* pane, const char* text) {
  plat::Window* tool = WindowOf(pane);
  if (text == nullptr || tool == nullptr || m_window == nullptr) return false;
  m_tools[tool] = text;
  m_textsAt.erase(tool);
  return true;
}

bool CtxToolTip::AddTool(CtbPane* pane, std::function<std::string(plat::GdiPoint)> textAt) {
  plat::Window* tool = WindowOf(pane);
  if (!textAt || tool == nullptr || m_window == nullptr) return false;
  m_textsAt[tool] = std::move(textAt);
  m_tools.erase(tool);
  return true;
}

bool CtxToolTip::TextAt(plat::Window* tool, plat::GdiPoint cursor, std::string& text) const {
  const auto fixed = m_tools.find(tool);
  if (fixed != m_tools.end()) {
    text = fixed->second;
    return true;
  }
  const auto at = m_textsAt.find(tool);
  if (at == m_textsAt.end()) return false;
  text = at->second(tool->ScreenToClient(cursor));
  return true;
}

bool CtxToolTip::AddToolFromMessage(CtbPane* pane, int messageId) {
  CtbString text;
  if (!CtbMessageServer::GetInstance().FindMessage(messageId, text)) return false;
  return AddTool(pane, static_cast<const char*>(text));
}

void CtxToolTip::SetText(const CtbString& text) {
  if (plat::Window* tool = WindowOf(m_pane)) {
    if (m_tools.count(tool)) m_tools[tool] = static_cast<const char*>(text);
  }
}

void CtxToolTip::SetTextFromMessage(int messageId) {
  CtbString text;
  if (CtbMessageServer::GetInstance().FindMessage(messageId, text)) SetText(text);
}

void CtxToolTip::RemoveTool(CtbPane* pane) {
  plat::Window* tool = WindowOf(pane);
  m_tools.erase(tool);
  m_textsAt.erase(tool);
  if (tool == m_restWindow) Hide();
}

void CtxToolTip::Remove() { RemoveTool(m_pane); }

void CtxToolTip::Hide() {
  if (m_window && m_window->IsVisible()) m_window->Show(false);
  m_shownText.clear();
}

void CtxToolTip::ShowText(const std::string& text, plat::GdiPoint cursor) {
  auto font = plat::GdiFont::Create(plat::GetStockFont(plat::GdiStockFont::kDefaultGui));
  plat::GdiSize size{0, 0};
  {
    auto measure = plat::GdiBitmap::Create(1, 1);
    plat::GdiDC dc(measure.get());
    dc.SelectFont(font);
    size = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
  }
  const int width = size.cx + 2 * kPadding, height = size.cy + 2 * kPadding;
  int left = cursor.x, top = cursor.y + kCursorGap;
  // Inside the owner's window where it fits there: moved left off its right edge, and above the
  // cursor when there is no room below it.
  if (plat::Window* owner = m_window->GetOwner()) {
    const plat::GdiBox o = owner->GetRect();
    if (width <= o.right - o.left && height <= o.bottom - o.top) {
      if (left + width > o.right) left = std::max(o.left, o.right - width);
      if (top + height > o.bottom && cursor.y - kPadding - height >= o.top) top = cursor.y - kPadding - height;
    }
  }
  m_window->SetRect({left, top, left + width, top + height});
  m_shownText = text;
  m_window->Show(true);
  m_window->Invalidate();
}

void CtxToolTip::RestHere() {
  plat::WindowSystem& system = System();
  const plat::GdiPoint cursor = system.GetCursorPos();
  plat::Window* under = system.WindowFromPoint(cursor);
  if (under == m_restWindow && cursor.x == m_restPoint.x && cursor.y == m_restPoint.y) return;
  m_restWindow = under;
  m_restPoint = cursor;
  m_restSince = system.Now();
}

void CtxToolTip::Poll() {
  plat::WindowSystem& system = System();
  // Tools whose windows went are forgotten.
  for (auto it = m_tools.begin(); it != m_tools.end();) {
    if (!system.IsWindow(it->first)) it = m_tools.erase(it);
    else ++it;
  }
  for (auto it = m_textsAt.begin(); it != m_textsAt.end();) {
    if (!system.IsWindow(it->first)) it = m_textsAt.erase(it);
    else ++it;
  }
  const plat::GdiPoint cursor = system.GetCursorPos();
  plat::Window* under = system.WindowFromPoint(cursor);
  std::string text;
  // A window whose top level a modal window (a dialog opened over it) keeps from input has no tip.
  if (!TextAt(under, cursor, text) || !under->GetTopLevel()->IsEnabled()) {
    m_restWindow = nullptr;
    Hide();
    return;
  }
  if (under != m_restWindow || cursor.x != m_restPoint.x || cursor.y != m_restPoint.y) {
    // The mouse moved: the wait starts again, and a tip already shown stays while over its tool
    // and its text.
    if (under != m_restWindow || (IsShown() && text != m_shownText)) Hide();
    RestHere();
    m_sentAway = false;
    return;
  }
  if (!IsShown() && !m_sentAway && !text.empty() && system.Now() - m_restSince >= kInitialDelay)
    ShowText(text, cursor);
}

intptr_t CtxToolTip::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::kWmTimer:
      if (static_cast<int>(wParam) == kPollTimer) Poll();
      return 0;
    case plat::kWmPaint: {
      if (auto dc = window.BeginPaint()) {
        const plat::GdiBox c = window.GetClientRect();
        dc->SetBkColor(plat::GetSysColor(plat::kColorInfoBk));
        dc->FillOpaque(c.left, c.top, c.right, c.bottom);
        dc->SelectFont(plat::GdiFont::Create(plat::GetStockFont(plat::GdiStockFont::kDefaultGui)));
        dc->SetTextColor(plat::GetSysColor(plat::kColorInfoText));
        dc->SetBkMode(plat::kBkTransparent);
        dc->TextOut(kPadding, kPadding, m_shownText.c_str(), static_cast<int>(m_shownText.size()));
      }
      return 0;
    }
    case plat::kWmCancelMode:
      // The user turned away (see the header), from the tip shown or still waiting to show; the key
      // or press that did it goes on to its window. Where the mouse is now counts as seen, so that
      // a press the polling has not caught up with (the pointer just arrived) is not taken for the
      // start of a new rest.
      m_sentAway = true;
      Hide();
      RestHere();
      return 0;
    case plat::kWmDestroy:
      m_window = nullptr;
      break;
    default:
      break;
  }
  return System().DefWindowProc(&window, message, wParam, lParam);
}
