/*
 * Keeps an ordered list of control bars and arranges their windows in rows inside one strip
 * window. AddBar and RemoveBar keep the list free of needless row breaks and set each bar's link
 * to its strip. Neither lays anything out: the caller runs CalcFixedLayout afterwards, which moves
 * the bars and returns the size the strip should get.
 */
#include "ui/CtkDockBar.h"

#include <algorithm>

#include "platform/GdiResources.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtkControlBar.h"

namespace {
plat::WindowSystem& System() { return plat::WindowSystem::Current(); }
// Taken once, as the system's metrics stand at start-up.
const int g_overlapX = 2 * plat::GetSystemMetrics(plat::kSmCxBorder);
const int g_overlapY = 2 * plat::GetSystemMetrics(plat::kSmCyBorder);
}  // namespace

int CtkDockBar::BorderOverlapX() { return g_overlapX; }
int CtkDockBar::BorderOverlapY() { return g_overlapY; }

CtkDockBar::~CtkDockBar() {
  // The strip does not own its bars, so they are only told that it is gone.
  for (CtkControlBar* bar : m_bars) {
    if (bar) bar->SetDockBar(nullptr);
  }
  DestroyWindow();
}

bool CtkDockBar::Create(plat::Window* frame, unsigned alignment) {
  if (m_window || !frame) return false;
  m_alignment = alignment;
  // Created empty; the frame gives the strip its real rectangle when it lays out.
  m_window = System().CreateWindow(this, frame, {0, 0, 0, 0}, plat::kWindowChild | plat::kWindowVisible);
  return m_window != nullptr;
}

void CtkDockBar::DestroyWindow() {
  // The window may already have been destroyed along with its parent, so it is checked first.
  if (m_window && System().IsWindow(m_window)) System().DestroyWindow(m_window);
  m_window = nullptr;
}

void CtkDockBar::AddBar(CtkControlBar* bar, bool newRow) {
  if (!bar) return;
  // Adding a bar that is already in the list moves it, so it never stands there twice.
  RemoveBar(bar);
  if (newRow && !m_bars.empty() && m_bars.back() != nullptr) m_bars.push_back(nullptr);
  m_bars.push_back(bar);
  bar->SetDockBar(this);
}

void CtkDockBar::RemoveBar(CtkControlBar* bar) {
  auto it = std::find(m_bars.begin(), m_bars.end(), bar);
  if (it == m_bars.end()) return;
  // A break that would now stand first, last or doubled goes with the bar.
  const bool breakBefore = it != m_bars.begin() && *(it - 1) == nullptr;
  const bool breakAfter = it + 1 != m_bars.end() && *(it + 1) == nullptr;
  it = m_bars.erase(it);
  // Removing B from A, break, B, break, C leaves two breaks side by side, and one is dropped. A
  // break left in front of the first bar goes too.
  if (breakAfter && (breakBefore || it == m_bars.begin())) m_bars.erase(it);
  else if (breakBefore && it == m_bars.end()) m_bars.pop_back();
  bar->SetDockBar(nullptr);
}

CtbSize CtkDockBar::CalcFixedLayout(int width, bool stretch) {
  // One entry for each list place, breaks included, so that an index fits both lists.
  m_places.assign(m_bars.size(), CtbRect(0, 0, 0, 0));
  int x = 0, y = 0, rowHeight = 0, widest = 0;
  bool rowEmpty = true;
  auto endRow = [&]() {
    if (rowEmpty) return;
    // x has already stepped back by the overlap, which is added again for the true right edge.
    // With an overlap of 2, two bars of 100 stand at 0 and 98, x ends at 196 and the row is 198
    // wide.
    widest = std::max(widest, x + BorderOverlapX());
    y += rowHeight - BorderOverlapY();
    x = 0;
    rowHeight = 0;
    rowEmpty = true;
  };
  for (size_t i = 0; i < m_bars.size(); ++i) {
    CtkControlBar* bar = m_bars[i];
    if (!bar) {
      endRow();
      continue;
    }
    if (!bar->IsVisible()) continue;
    if (bar->IsFullRow() && i > 0 && m_bars[i - 1] != nullptr) endRow();
    const unsigned mode = CtkControlBar::kLayoutHorizontal | CtkControlBar::kLayoutHorizontalDock;
    const CtbSize size = (bar->GetBarStyle() & CtkControlBar::kBarSizeDynamic) ? bar->CalcDynamicLayout(-1, mode)
                                                                               : bar->CalcFixedLayout(false, true);
    // A bar wider than the strip still gets placed, because an empty row is not ended.
    if (!rowEmpty && x + size.cx > width) endRow();
    m_places[i] = CtbRect(x, y, x + size.cx, y + size.cy);
    if (plat::Window* w = bar->GetWindow()) {
      const plat::GdiBox old = w->GetRect();
      const plat::GdiBox now{x, y, x + size.cx, y + size.cy};
      const bool resized = (old.right - old.left) != size.cx || (old.bottom - old.top) != size.cy;
      w->SetRect(now);
      // A bar that only moved is not repainted as a whole.
      if (resized && bar->IsResizable()) w->Invalidate();
    }
    x += size.cx - BorderOverlapX();
    rowHeight = std::max(rowHeight, size.cy);
    rowEmpty = false;
  }
  endRow();
  // The last row took off an overlap that no further row uses. Two rows of 26 with an overlap of 2
  // leave y at 48 and give a height of 50; no visible bars give 0.
  const int height = y > 0 ? y + BorderOverlapY() : 0;
  return CtbSize(stretch ? width : widest, height);
}

void CtkDockBar::Erase() { CtkControlBar::FillBarBackground(m_window); }

intptr_t CtkDockBar::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::kWmCreate:
      if (!m_window) m_window = &window;
      return 0;
    case plat::kWmEraseBkgnd:
      Erase();
      return 1;
    case plat::kWmPaint:
      if (auto dc = window.BeginPaint()) CtkControlBar::FillBarBackground(&window, dc.get());
      return 0;
    default:
      return System().DefWindowProc(&window, message, wParam, lParam);
  }
}
