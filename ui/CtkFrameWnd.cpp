/*
 * Runs the top-level frame window: it restores and stores its placement, shares the client area
 * among dock strips, message bar and active view, and switches to full screen and back. Most state
 * changes end in RecalcLayout, which works from the current members. Commands pass through
 * OnCmdMsg to the view, the focused pane, the frame and then the application. Menu prompts take
 * two steps: a menu selection only records the command id, and the enter-idle message that follows
 * shows its text. Create must succeed before docking, since the strips are children of the frame's
 * window.
 */
#include "ui/CtkFrameWnd.h"

#include <algorithm>
#include <cstdlib>

#include "core/CtbMessageServer.h"
#include "platform/GdiFont.h"
#include "platform/GdiResources.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtbLabel.h"
#include "ui/CtkCmdUI.h"
#include "ui/CtkDockBar.h"
#include "ui/CtkMenu.h"
#include "ui/CtkMouseTracker.h"
#include "ui/CtxApplication.h"
#include "ui/CtxWnd.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

const CtbString kFrameSection("Frame");
const CtbString kNormalBarSection("BarSettings\\Normal");
const CtbString kFullScreenBarSection("BarSettings\\FullScreen");

// The frame now routing a command on this thread; null outside OnCmdMsg.
thread_local CtkFrameWnd* g_routingFrame = nullptr;

// The frame's menu resource: the full-screen commands.
const bool g_menuRegistered = [] {
  // Registered during static initialisation, so the menu can be found by its id before any frame
  // exists.
  CtkMenu::RegisterResource(CtkFrameWnd::kMenuFullScreen, [] {
    auto items = std::make_unique<CtkMenu>();
    items->AppendItem(CtkFrameWnd::kCmdFullScreenToolBar, CtbString("F&ull Screen Toolbar"));
    items->AppendItem(CtkFrameWnd::kCmdFullScreen, CtbString("&Full Screen"));
    auto menu = std::make_unique<CtkMenu>();
    menu->AppendSubMenu(CtbString("View"), std::move(items));
    return menu;
  });
  return true;
}();

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // The product is formed in 64 bits so that it cannot overflow. Half the divisor is added to the
  // absolute value and the sign put back last: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives -3.
  const long long p = static_cast<long long>(a) * b;
  const long long q = (std::llabs(p) + std::llabs(static_cast<long long>(c)) / 2) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

CtbRect RectOf(const plat::GdiBox& b) { return CtbRect(b.left, b.top, b.right, b.bottom); }

}  // namespace

CtkFrameWnd::CtkFrameWnd() = default;

CtkFrameWnd::~CtkFrameWnd() {
  // The tool bar's window goes before the frame's. The placement is not stored here; DestroyWindow
  // does that.
  m_toolBar.DestroyWindow();
  if (m_window && System().IsWindow(m_window)) System().DestroyWindow(m_window);
  m_window = nullptr;
}

bool CtkFrameWnd::Create(const CtbString& title, const CtbRect& rect, uint32_t style) {
  if (m_window) return false;
  CtkCreateStruct cs;
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.Width();
  cs.cy = rect.Height();
  cs.style = style;
  // The hook may change the rectangle and style or refuse the window, so the values are read from
  // cs again afterwards.
  if (!PreCreateWindow(cs)) return false;
  m_style = cs.style;
  const int flags = (cs.style & kStyleVisible) ? plat::kWindowVisible : 0;
  m_window = System().CreateWindow(this, nullptr, {cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy}, flags);
  if (!m_window) return false;
  m_window->SetText(static_cast<const char*>(title));
  RecalcLayout();
  return true;
}

bool CtkFrameWnd::PreCreateWindow(CtkCreateStruct& cs) {
  CtkApplication* app = CtkApplication::GetApp();
  if (!app) return true;
  const int screenCX = app->GetProfileInt(kFrameSection, "ScreenCX", 0);
  const int screenCY = app->GetProfileInt(kFrameSection, "ScreenCY", 0);
  const int status = app->GetProfileInt(kFrameSection, "Status", -1);
  int top = app->GetProfileInt(kFrameSection, "Top", -1);
  int left = app->GetProfileInt(kFrameSection, "Left", -1);
  int bottom = app->GetProfileInt(kFrameSection, "Bottom", -1);
  int right = app->GetProfileInt(kFrameSection, "Right", -1);
  // -1 marks an entry that is not stored. One such entry is enough to keep the rectangle the
  // caller asked for.
  if (status == -1 || top == -1 || left == -1 || bottom == -1 || right == -1) return true;
  app->SetCmdShow(status);
  const int cx = plat::GetSystemMetrics(plat::kSmCxScreen);
  const int cy = plat::GetSystemMetrics(plat::kSmCyScreen);
  // Values written without a screen size are taken as they are, not scaled by nothing.
  if (screenCX > 0) {
    // Edges are scaled from the stored screen to the present one: a left of 100 and a right of 900
    // on a width of 1024 become 125 and 1125 on 1280.
    left = MulDiv(left, cx, screenCX);
    right = MulDiv(right, cx, screenCX);
  }
  if (screenCY > 0) {
    top = MulDiv(top, cy, screenCY);
    bottom = MulDiv(bottom, cy, screenCY);
  }
  cs.cx = right - left;
  cs.cy = bottom - top;
  const plat::WindowBackend* backend = System().GetBackend();
  const plat::GdiBox work = backend ? backend->GetWorkArea() : plat::GdiBox{0, 0, cx, cy};
  // Limits the corner so that at least an icon's width and height stay on the screen at the right
  // and bottom. With a screen 1024 wide and icons of 32, x is at most 992.
  cs.x = std::min(left + work.left, cx - plat::GetSystemMetrics(plat::kSmCxIcon));
  cs.y = std::min(top + work.top, cy - plat::GetSystemMetrics(plat::kSmCyIcon));
  return true;
}

void CtkFrameWnd::DestroyWindow() {
  if (!m_window) return;
  // In full screen the window has the oversized rectangle, which must not be stored.
  // ToggleFullScreen already wrote the normal one on the way in.
  if (!m_fullScreen) WritePlacement();
  m_toolBar.DestroyWindow();
  for (auto& dock : m_dockBars) {
    if (dock) dock->DestroyWindow();
  }
  if (System().IsWindow(m_window)) System().DestroyWindow(m_window);
  m_window = nullptr;
}

CtkWindowPlacement CtkFrameWnd::GetWindowPlacement() const {
  CtkWindowPlacement placement;
  placement.showCmd = m_showCmd;
  if (m_window) placement.normal = RectOf(m_window->GetRect());
  return placement;
}

void CtkFrameWnd::SetWindowPlacement(const CtkWindowPlacement& placement) {
  // Kept even without a window, so GetWindowPlacement answers it later.
  m_showCmd = placement.showCmd;
  if (!m_window) return;
  const CtbRect& r = placement.normal;
  m_window->SetRect({r.left, r.top, r.right, r.bottom});
  RecalcLayout();
}

void CtkFrameWnd::WritePlacement() {
  CtkApplication* app = CtkApplication::GetApp();
  if (!app || !m_window) return;
  const CtkWindowPlacement placement = GetWindowPlacement();
  app->WriteProfileInt(kFrameSection, "Status", placement.showCmd);
  app->WriteProfileInt(kFrameSection, "Top", placement.normal.top);
  app->WriteProfileInt(kFrameSection, "Left", placement.normal.left);
  app->WriteProfileInt(kFrameSection, "Bottom", placement.normal.bottom);
  app->WriteProfileInt(kFrameSection, "Right", placement.normal.right);
  // The screen size goes with the edges, because PreCreateWindow needs it to scale them on another
  // resolution.
  app->WriteProfileInt(kFrameSection, "ScreenCX", plat::GetSystemMetrics(plat::kSmCxScreen));
  app->WriteProfileInt(kFrameSection, "ScreenCY", plat::GetSystemMetrics(plat::kSmCyScreen));
}

void CtkFrameWnd::EnableDocking() {
  if (!m_window) return;
  const unsigned sides[2] = {CtkControlBar::kBarAlignTop, CtkControlBar::kBarAlignBottom};
  for (int i = 0; i < 2; ++i) {
    // A strip that exists is kept with its bars, so calling this again does no harm to the
    // docking.
    if (m_dockBars[i]) continue;
    m_dockBars[i] = std::make_unique<CtkDockBar>();
    m_dockBars[i]->Create(m_window, sides[i]);
  }
  RecalcLayout();
}

CtkDockBar* CtkFrameWnd::GetDockBar(int side) const {
  // Null for other sides, and for both sides until EnableDocking has run.
  return side == kDockTop || side == kDockBottom ? m_dockBars[side].get() : nullptr;
}

plat::Window* CtkFrameWnd::GetDockParent(uint32_t barStyle) const {
  // Bottom only when the bottom bit is set without the top bit; both bits or neither mean top.
  // Without a strip the frame's own window is the parent.
  const int side = (barStyle & CtkControlBar::kBarAlignBottom) && !(barStyle & CtkControlBar::kBarAlignTop)
                       ? kDockBottom
                       : kDockTop;
  CtkDockBar* dock = GetDockBar(side);
  return dock && dock->GetWindow() ? dock->GetWindow() : m_window;
}

void CtkFrameWnd::DockControlBar(CtkControlBar* bar, bool newRow) {
  if (!bar || !bar->GetWindow()) return;
  for (auto& dock : m_dockBars) {
    // The strip is found by the parent of the bar's window, so the bar must have been created in
    // the window GetDockParent gave. A bar with another parent is left undocked.
    if (dock && dock->GetWindow() == bar->GetWindow()->GetParent()) {
      dock->AddBar(bar, newRow);
      RecalcLayout();
      return;
    }
  }
}

void CtkFrameWnd::ShowControlBar(CtkControlBar* bar, bool show, bool delay) {
  if (!bar || !bar->GetWindow()) return;
  const bool was = bar->IsVisible();
  bar->GetWindow()->Show(show);
  // The message goes out only on a real change of visibility.
  if (was != show) System().SendMessage(bar->GetWindow(), plat::kWmShowWindow, show ? 1 : 0, 0);
  // A caller that changes several bars passes delay and lays out once at the end, as
  // RestoreDockState does.
  if (!delay) RecalcLayout();
}

void CtkFrameWnd::RecalcLayout() {
  if (!m_window) return;
  const plat::GdiBox client = m_window->GetClientRect();
  const int width = client.right - client.left;
  int top = client.top, bottom = client.bottom;
  // Space is taken from the outside in: the top strip, the message bar, the bottom strip above it,
  // and the view gets the rest. In a client area 600 high with two strips of 26 and no message
  // bar, the view spans 26 to 574.
  if (CtkDockBar* dock = m_dockBars[kDockTop].get()) {
    const CtbSize size = dock->CalcFixedLayout(width, true);
    dock->GetWindow()->SetRect({client.left, top, client.right, top + size.cy});
    top += size.cy;
  }
  if (m_messageBar) bottom -= kMessageBarHeight;
  if (CtkDockBar* dock = m_dockBars[kDockBottom].get()) {
    const CtbSize size = dock->CalcFixedLayout(width, true);
    dock->GetWindow()->SetRect({client.left, bottom - size.cy, client.right, bottom});
    bottom -= size.cy;
  }
  // In a window too low for the strips, bottom can end above top; the view then gets height 0
  // instead of a negative one.
  if (m_activeView && m_activeView->GetWindow())
    m_activeView->GetWindow()->SetRect({client.left, top, client.right, std::max(top, bottom)});
  m_window->Invalidate();
}

void CtkFrameWnd::SetActiveView(CtxWnd* view) {
  m_activeView = view;
  RecalcLayout();
}

void CtkFrameWnd::SetMessageBar(bool shown) {
  m_messageBar = shown;
  RecalcLayout();
}

void CtkFrameWnd::SetMessageText(const CtbString& text) {
  // The text is kept even while the bar is hidden, so it appears once the bar is shown. Only the
  // bar's own strip is repainted.
  m_messageText = text;
  if (m_window && m_messageBar) {
    const plat::GdiBox c = m_window->GetClientRect();
    const plat::GdiBox bar{c.left, c.bottom - kMessageBarHeight, c.right, c.bottom};
    m_window->Invalidate(&bar);
  }
}

void CtkFrameWnd::PaintMessageBar() {
  // Painting begins even with no message bar, since the paint message has to be answered and the
  // background filled.
  std::unique_ptr<plat::GdiDC> dc = m_window->BeginPaint();
  if (!dc) return;
  const plat::GdiBox c = m_window->GetClientRect();
  dc->SetBkColor(plat::GetSysColor(plat::kColorBtnFace));
  dc->FillOpaque(c.left, c.top, c.right, c.bottom);
  if (!m_messageBar) return;
  dc->SelectFont(plat::GdiFont::Create(plat::GetStockFont(plat::GdiStockFont::kDefaultGui)));
  dc->SetTextColor(plat::GetSysColor(plat::kColorBtnText));
  const char* text = static_cast<const char*>(m_messageText);
  dc->TextOut(c.left + 4, c.bottom - kMessageBarHeight + 3, text, static_cast<int>(std::char_traits<char>::length(text)));
}

void CtkFrameWnd::SaveDockState(CtkDockState& state) const {
  for (int side = 0; side < 2; ++side) {
    // Earlier entries are dropped first, so saving into the same state again replaces them. A row
    // break is written as id 0.
    state.sides[side].clear();
    if (!m_dockBars[side]) continue;
    for (CtkControlBar* bar : m_dockBars[side]->GetBars())
      state.sides[side].push_back({bar ? bar->GetId() : 0, bar && bar->IsVisible()});
  }
  state.saved = true;
}

void CtkFrameWnd::RestoreDockState(const CtkDockState& state) {
  // Nothing was saved yet, as on the first switch to full screen: the bars stay as they are.
  if (!state.saved) return;
  for (int side = 0; side < 2; ++side) {
    CtkDockBar* dock = m_dockBars[side].get();
    if (!dock) continue;
    std::vector<CtkControlBar*> current = dock->GetBars();
    std::vector<CtkControlBar*> order;
    for (const CtkDockState::Entry& entry : state.sides[side]) {
      if (entry.barId == 0) {
        // Breaks are taken over only behind a bar. If the bars between two breaks are no longer
        // docked, the row does not end up with a double break.
        if (!order.empty() && order.back() != nullptr) order.push_back(nullptr);
        continue;
      }
      auto it = std::find_if(current.begin(), current.end(),
                             [&](CtkControlBar* b) { return b && b->GetId() == entry.barId; });
      if (it == current.end()) continue;
      CtkControlBar* bar = *it;
      // Taken out of the current list, so that what remains after the loop are the bars the state
      // does not know.
      current.erase(it);
      order.push_back(bar);
      // Visibility changes without a layout, because the strip's list is still the old one here.
      ShowControlBar(bar, entry.visible, true);
    }
    // Bars the state does not know keep their place at the end.
    for (CtkControlBar* bar : current) {
      if (bar) order.push_back(bar);
    }
    while (!order.empty() && order.back() == nullptr) order.pop_back();
    // Saved as 5, break, 7 with 7, 5, 9 docked now, the list becomes 5, break, 7, 9. These are the
    // same bars in a new order, so their links to the strip stay right.
    dock->SetBars(order);
  }
  RecalcLayout();
}

void CtkFrameWnd::ToggleFullScreen() {
  if (!m_window) return;
  // The docking kit's resizable bars would keep their layout under these sections; this frame has
  // none, so only the dock states are kept.
  (void)kNormalBarSection;
  (void)kFullScreenBarSection;
  // The dock state is saved under the mode being left, before the flag flips. The placement must
  // also be written while the window still has its normal rectangle.
  if (m_fullScreen) {
    SaveDockState(m_fullDock);
  } else {
    SaveDockState(m_normalDock);
    WritePlacement();
  }
  m_fullScreen = !m_fullScreen;
  CtkWindowPlacement placement;
  if (m_fullScreen) {
    m_style &= ~static_cast<uint32_t>(kStyleCaption);
    const plat::WindowBackend* backend = System().GetBackend();
    plat::GdiBox desktop = backend ? backend->GetScreenRect() : plat::GdiBox{0, 0, 1024, 768};
    // The frame's edges and its menu go beyond the screen, so that only the client area shows.
    const int fx = (m_style & kStyleThickFrame) ? plat::GetSystemMetrics(plat::kSmCxFrame)
                                                : plat::GetSystemMetrics(plat::kSmCxBorder);
    const int fy = (m_style & kStyleThickFrame) ? plat::GetSystemMetrics(plat::kSmCyFrame)
                                                : plat::GetSystemMetrics(plat::kSmCyBorder);
    // On a screen of 1024 by 768 with edges of 4 and a menu height of 19, this is -4, -23, 1028,
    // 772.
    m_fullScreenRect = CtbRect(desktop.left - fx, desktop.top - fy - plat::GetSystemMetrics(plat::kSmCyMenu),
                               desktop.right + fx, desktop.bottom + fy);
    // Taken before the window is moved; it is the only record of where to return to.
    m_savedPlacement = GetWindowPlacement();
    placement = m_savedPlacement;
    placement.showCmd = kShowNormal;
    placement.normal = m_fullScreenRect;
  } else {
    m_style |= kStyleCaption;
    placement = m_savedPlacement;
  }
  SetWindowPlacement(placement);
  if (m_fullScreen && m_toolBar.GetWindow()) {
    ShowControlBar(&m_toolBar, true, false);
    RecalcLayout();
  }
  // Each mode brings back its own arrangement. A restored state may hide the tool bar, so in full
  // screen it is shown again afterwards.
  if (m_fullScreen) {
    RestoreDockState(m_fullDock);
    if (m_toolBar.GetWindow()) ShowControlBar(&m_toolBar, true, false);
  } else {
    RestoreDockState(m_normalDock);
  }
  RecalcLayout();
}

void CtkFrameWnd::GetMinMaxInfo(CtkMinMaxInfo& info) const {
  if (!m_fullScreen) return;
  // The full-screen window is larger than the screen, so the size limits are raised to its
  // rectangle. Otherwise the usual maximum could cut it down.
  info.maxSize = {m_fullScreenRect.Width(), m_fullScreenRect.Height()};
  info.maxTrackSize = info.maxSize;
}

CtkFrameWnd* CtkFrameWnd::GetRoutingFrame() { return g_routingFrame; }

bool CtkFrameWnd::OnCmdMsg(int commandId, int code, void* extra, void* handlerInfo) {
  // A handler may cause another command to be routed, so the former frame is put back at the end
  // and not simply cleared.
  CtkFrameWnd* previous = g_routingFrame;
  g_routingFrame = this;
  bool handled = false;
  if (m_activeView && m_activeView->OnCmdMsg(commandId, code, extra, handlerInfo)) {
    handled = true;
  } else {
    plat::Window* focus = System().GetFocus();
    CtxWnd* focused = CtxWnd::FromWindow(focus);
    // The focused window is asked only if it is a pane other than the active view, which has
    // already had its turn.
    if (focus && focus != m_window && focused && focused != m_activeView &&
        dynamic_cast<CtbPane*>(focused) && focused->OnCmdMsg(commandId, code, extra, handlerInfo))
      handled = true;
  }
  if (!handled) handled = OnFrameCommand(commandId, code, extra);
  if (!handled) {
    CtkApplication* app = CtkApplication::GetApp();
    handled = app && app->OnCmdMsg(commandId, code, extra, handlerInfo);
  }
  g_routingFrame = previous;
  return handled;
}

bool CtkFrameWnd::OnFrameCommand(int commandId, int code, void* extra) {
  // False passes the command on to the application. For the two full-screen commands the answer is
  // true whatever the code, so they stop here.
  if (commandId != kCmdFullScreen && commandId != kCmdFullScreenToolBar) return false;
  if (code == CtxCommandWidget::kUpdateCommandUI) {
    auto* ui = static_cast<CtkCmdUI*>(extra);
    if (!ui) return true;
    if (commandId == kCmdFullScreen) {
      ui->SetCheck(m_fullScreen ? 1 : 0);
    } else {
      // The tool bar command is available only in full screen, but its check mark shows the bar's
      // visibility in either mode.
      ui->Enable(m_fullScreen);
      ui->SetCheck(m_toolBar.IsVisible() ? 1 : 0);
    }
    return true;
  }
  if (code != CtxCommandWidget::kCommand) return true;
  if (commandId == kCmdFullScreen) ToggleFullScreen();
  else if (m_toolBar.GetWindow()) ShowControlBar(&m_toolBar, !m_toolBar.IsVisible(), false);
  return true;
}

void CtkFrameWnd::OnEnterIdle(unsigned kind) {
  // Idle time in something other than a menu, such as a dialog, is lent to the application.
  if (kind != plat::kMsgfMenu) {
    if (CtkApplication* app = CtkApplication::GetApp()) app->OnIdle(0);
    return;
  }
  // The message repeats while the menu waits, so the text is looked up only when another item has
  // been selected.
  if (m_trackingId == m_lastMessageId) return;
  m_lastMessageId = m_trackingId;
  if (m_trackingId == 0) {
    SetMessageText(CtbString(""));
    return;
  }
  CtbString status;
  // The status text of the command's label comes first; an empty one counts as missing.
  if (CtbLabel::GetStatusText(CtbCommandMessages::Find(m_trackingId), status) && !status.IsEmpty()) {
    SetMessageText(status);
    return;
  }
  // The command's own prompt: the first line of its text.
  const std::string text = static_cast<const char*>(CtbMessageServer::GetInstance().GetMessage(m_trackingId));
  // For "Open a file\nOpen" the prompt is "Open a file". Without a line break find gives npos, and
  // substr then takes the whole text.
  SetMessageText(CtbString(text.substr(0, text.find('\n')).c_str()));
}

intptr_t CtkFrameWnd::OnSetMessageString(plat::WParam id, plat::LParam text) {
  const int previous = m_lastMessageId;
  if (id == static_cast<plat::WParam>(kIdleMessageId) && m_messageBar) {
    SetMessageText(CtbMessageServer::GetInstance().GetMessage(kReadyMessage));
    // Both ids are set together, so a later enter-idle message sees no change and leaves the ready
    // text standing.
    m_lastMessageId = m_trackingId = kIdleMessageId;
    return previous;
  }
  // A text given directly wins over the id. With neither, the shown text stays and only the
  // remembered id becomes 0.
  if (text != 0) {
    SetMessageText(CtbString(reinterpret_cast<const char*>(text)));
  } else if (id != 0) {
    const std::string t = static_cast<const char*>(CtbMessageServer::GetInstance().GetMessage(static_cast<int>(id)));
    SetMessageText(CtbString(t.substr(0, t.find('\n')).c_str()));
  }
  m_lastMessageId = static_cast<int>(id);
  return previous;
}

intptr_t CtkFrameWnd::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::kWmCreate: {
      // The create message arrives while Create is still inside CreateWindow, so the window is
      // stored here for code that runs before that call returns.
      if (!m_window) m_window = &window;
      m_tracker = std::make_unique<CtkMouseTracker>();
      m_tracker->Create(&window);
      return 0;
    }
    case plat::kWmDestroy:
      return 0;
    case plat::kWmSize:
      RecalcLayout();
      return 0;
    case plat::kWmPaint:
      PaintMessageBar();
      return 0;
    case plat::kWmCommand: {
      const int id = static_cast<int>(wParam & 0xFFFF);
      OnCmdMsg(id, CtxCommandWidget::kCommand, nullptr, nullptr);
      return 0;
    }
    case plat::kWmGetMinMaxInfo:
      if (lParam) GetMinMaxInfo(*reinterpret_cast<CtkMinMaxInfo*>(lParam));
      return 0;
    case plat::kWmMenuSelect: {
      const unsigned flags = static_cast<unsigned>(wParam >> 16) & 0xFFFF;
      // Flags of 0xFFFF with no menu handle are how the system reports that the menu has closed.
      if (flags == 0xFFFF && lParam == 0) {
        // The menu closed: back to the idle prompt.
        m_trackingId = kIdleMessageId;
        System().SendMessage(&window, plat::kWmSetMessageString, kIdleMessageId, 0);
      } else {
        // Only recorded here; OnEnterIdle shows the prompt once the menu waits for input.
        m_trackingId = static_cast<int>(wParam & 0xFFFF);
      }
      return 0;
    }
    case plat::kWmEnterIdle:
      OnEnterIdle(static_cast<unsigned>(wParam));
      return 0;
    case plat::kWmSetMessageString:
      return OnSetMessageString(wParam, lParam);
    case plat::kWmActivate:
      // On activation lParam names the window that loses it. An auto-hide sheet is put away only
      // when the user goes from the sheet itself back to the frame.
      if (wParam != 0 && m_sheet && m_sheet->IsAutoHide() && m_sheet->GetSheetWindow() &&
          reinterpret_cast<plat::Window*>(lParam) == m_sheet->GetSheetWindow())
        m_sheet->HideSheet();
      return 0;
    case plat::kWmSysColorChange:
      ClfLookAndFeel::OnSysColorChange();
      return 0;
    case plat::kWmSetCursor: {
      // Other hit codes go on to the default handling below.
      if (plat::IsFrameOrClientHit(plat::LowWord(static_cast<uintptr_t>(lParam)))) {
        m_cursor = kArrowCursor;
        return 1;
      }
      break;
    }
    case plat::kWmIdleUpdateCmdUI:
      // The mouse tracker has a window of its own, which gets the idle update through the frame.
      if (m_tracker && m_tracker->GetWindow()) System().SendMessage(m_tracker->GetWindow(), message, wParam, lParam);
      return 0;
    default:
      break;
  }
  return System().DefWindowProc(&window, message, wParam, lParam);
}
