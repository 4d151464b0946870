/*
 * Hosts one widget in a child window of a frame and derives the bar's size from that widget.
 * Create makes the bar's window, whose kWmCreate message makes the widget's window inside it. The
 * fixed and dynamic layout calls both end in Layout, which picks a content size, optionally places
 * the widget, and adds the borders, margins and gripper computed by CalcInsideRect. The bar style
 * bits and the remembered floating width steer that choice, so they have to be set before a layout
 * is asked for.
 */
#include "ui/CtkControlBar.h"

#include "platform/GdiResources.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtkDockBar.h"
#include "ui/CtkFrameWnd.h"

namespace {
plat::WindowSystem& System() { return plat::WindowSystem::Current(); }
}  // namespace

CtkControlBar::CtkControlBar() = default;

CtkControlBar::~CtkControlBar() {
  // DestroyWindow still calls into the widget, so the widget is deleted after it.
  DestroyWindow();
  delete m_widget;
}

bool CtkControlBar::Create(CtkFrameWnd* frame, CtkBarWidget* widget, const CtbString& name, uint32_t style, int id,
                           bool showWidget) {
  // Ownership passes before the checks below, so a failed Create still leaves the widget to the
  // bar. Passing the widget already held keeps it instead of deleting it.
  if (m_widget != widget) {
    delete m_widget;
    m_widget = widget;
  }
  if (m_window || !frame || !frame->GetWindow()) return false;
  m_frame = frame;
  m_name = name;
  m_id = id;
  m_showWidget = showWidget;
  m_barStyle = style & kBarAll;
  if (id == kToolBarId) m_barStyle |= kBarHideInPlace;
  m_barStyle &= ~static_cast<uint32_t>(kBarFlyBy);
  // The window keeps the upper half of the style but the bar-only bit 22; the lower half becomes
  // the common-control bits: no parent alignment, no vertical move, no resize, no divider.
  m_windowStyle = (style & 0xFFBF0000u) | 0x4Eu;
  int flags = plat::kWindowChild | plat::kWindowDoubleClicks;
  if (m_windowStyle & kWindowStyleVisible) flags |= plat::kWindowVisible;
  plat::Window* parent = frame->GetDockParent(m_barStyle);
  m_window = System().CreateWindow(this, parent, {0, 0, 0, 0}, flags, id);
  if (!m_window) return false;
  m_window->SetText(static_cast<const char*>(name));
  return true;
}

void CtkControlBar::DestroyWindow() {
  // The dock bar drops its pointer while this bar is still whole. Pointers are cleared and windows
  // tested on the way, so a second call, such as the destructor's, does nothing more.
  if (m_dockBar) m_dockBar->RemoveBar(this);
  m_dockBar = nullptr;
  if (m_widget && m_widget->GetWidgetWindow()) m_widget->DestroyWidget();
  if (m_window && System().IsWindow(m_window)) System().DestroyWindow(m_window);
  m_window = nullptr;
}

void CtkControlBar::CalcInsideRect(CtbRect& rect, bool horizontal) const {
  if (m_barStyle & kBarBorderLeft) rect.left += kEdge;
  if (m_barStyle & kBarBorderTop) rect.top += kEdge;
  if (m_barStyle & kBarBorderRight) rect.right -= kEdge;
  if (m_barStyle & kBarBorderBottom) rect.bottom -= kEdge;
  rect.left += kMarginX;
  rect.right -= kMarginX;
  rect.top += kMarginY;
  rect.bottom -= kMarginY;
  // The gripper takes room only while the bar is not floating.
  if ((m_barStyle & (kBarGripper | kBarFloating)) == kBarGripper) {
    if (horizontal) rect.left += kGripper;
    else rect.top += kGripper;
  }
}

// Works on an empty rectangle so that the inside size comes out negative. With four borders and no
// gripper, left and right become 8 and -8, top and bottom 4 and -4, so inside is -16 by -8 and a
// content of 100 by 20 returns as 116 by 28.
CtbSize CtkControlBar::Layout(unsigned mode, int length, bool place) {
  CtkBarWidget* measured = m_widget;
  if (measured && measured->GetShownMember()) measured = measured->GetShownMember();
  const bool horizontal = (mode & kLayoutHorizontal) != 0;
  CtbRect inside(0, 0, 0, 0);
  CalcInsideRect(inside, horizontal);
  CtkBarLayout* layout = measured ? measured->GetLayout() : nullptr;

  CtbSize size(0, 0);
  bool found = false;
  if (!layout) {
    if (m_fullRow) {
      size = m_barSize;
      if (IsDocked() && m_frame && m_frame->GetWindow()) {
        const plat::GdiBox r = m_frame->GetWindow()->GetRect();
        // The inside width added here is subtracted again at the end. A frame 800 wide with a
        // border metric of 4 gives 796 for the bar, and 780 for the widget when the edges take 16.
        size.cx = (r.right - r.left) - 2 * plat::GetSystemMetrics(plat::kSmCxFrame) + 4 + inside.Width();
      }
    } else if (measured) {
      size = measured->GetClientSize();
    }
    found = true;
  } else if (IsResizable()) {
    // The remembered width starts at 32767, so a bar that never floated is measured practically
    // without a limit.
    if (mode & kLayoutMruWidth) {
      size = layout->GetMaximumSize(m_mruWidth, horizontal);
      found = true;
    } else if (!(mode & (kLayoutHorizontalDock | kLayoutVerticalDock))) {
      if (length != -1) {
        size = layout->GetMaximumSize((mode & kLayoutLengthY) ? m_mruWidth : length, horizontal);
        found = true;
      } else if (IsFloating()) {
        size = layout->GetMaximumSize(m_mruWidth, horizontal);
        found = true;
      }
    }
  }
  // Reached by bars of fixed size and by docking modes that do not ask for the remembered width.
  if (!found && layout) size = layout->GetPreferredSize(horizontal);
  // Stored before the edges are added, because it is fed back to the widget's layout as a content
  // width.
  if ((mode & kLayoutCommit) && IsFloating() && IsResizable()) m_mruWidth = size.cx;
  if (place && m_widget && m_widget->GetWidgetWindow()) {
    // The hosted widget itself is placed, even when the size came from the member it shows.
    m_widget->PlaceWidget(CtbRect(inside.left, inside.top, inside.left + size.cx, inside.top + size.cy));
    if (layout) layout->GetMinimumSize(size.cx, horizontal);
  }
  // The inside rectangle of an empty one is "negative": its size is what the edges take.
  size.cx -= inside.Width();
  size.cy -= inside.Height();
  return size;
}

CtbSize CtkControlBar::CalcFixedLayout(bool stretch, bool horizontal) {
  return Layout((stretch ? kLayoutStretch : 0u) | (horizontal ? kLayoutHorizontal : 0u), -1, false);
}

CtbSize CtkControlBar::CalcDynamicLayout(int length, unsigned mode) {
  // A plain docking query is a pure measurement and moves nothing. Other calls place the widget
  // too, unless the length is 0.
  if (length == -1 && !(mode & (kLayoutMruWidth | kLayoutCommit)) &&
      (mode & (kLayoutHorizontalDock | kLayoutVerticalDock)))
    return CalcFixedLayout((mode & kLayoutStretch) != 0, (mode & kLayoutHorizontalDock) != 0);
  return Layout(mode, length, length != 0);
}

void CtkControlBar::RefreshLayout() {
  if (IsDocked() && m_frame) m_frame->RecalcLayout();
}

void CtkControlBar::FillBarBackground(plat::Window* window, plat::GdiDC* given) {
  if (!window) return;
  // Holds a context fetched here until the fill is done; a given one stays the caller's.
  std::unique_ptr<plat::GdiDC> own = given ? nullptr : window->GetDC();
  plat::GdiDC* dc = given ? given : own.get();
  if (!dc) return;
  const CtbColor c = ClfLookAndFeel::GetSystemColor(plat::kColorAppWorkspace);
  dc->SetBkColor(plat::MakeColorRef(c.red, c.green, c.blue));
  const plat::GdiBox r = window->GetClientRect();
  dc->FillOpaque(r.left, r.top, r.right, r.bottom);
}

void CtkControlBar::EraseBackground() { FillBarBackground(m_window); }

intptr_t CtkControlBar::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::kWmCreate: {
      // This message can arrive before CreateWindow has returned to Create, so the window is noted
      // here already. Answering -1 reports that the widget could not be made.
      if (!m_window) m_window = &window;
      if (!m_widget) return 0;
      const int flags = m_showWidget ? plat::kWindowChild | plat::kWindowVisible : plat::kWindowChild;
      return m_widget->CreateWidget(flags, &window, CtbRect(0, 0, 0, 0), 1) ? 0 : -1;
    }
    case plat::kWmEraseBkgnd:
      EraseBackground();
      return 1;
    case plat::kWmPaint: {
      // The update region only: what the bar's widget and the windows above show stays.
      if (auto dc = window.BeginPaint()) FillBarBackground(&window, dc.get());
      return 0;
    }
    case plat::kWmShowWindow:
      if (m_widget && m_widget->GetWidgetWindow() && m_widget->GetWidgetWindow()->IsVisible())
        m_widget->OnBarShown(wParam != 0);
      return 0;
    default:
      return System().DefWindowProc(&window, message, wParam, lParam);
  }
}
