/*
 * Keeps a list of pages, draws a row of tabs for them and shows the active page below it.
 * CreateSheet sizes the window for the pages added so far and sends the init message, which shows
 * the active page; a click on another tab goes through SetActivePage to the same ShowActivePage.
 * m_active is the chosen index and may be out of range until the init message, while m_shown is
 * the page last made visible. Tab rectangles are computed from the captions on each use, so
 * sizing, painting and hit testing agree.
 */
#include "ui/CtxPageContainer.h"

#include <algorithm>
#include <memory>

#include "core/CtbMessageServer.h"
#include "platform/GdiFont.h"
#include "platform/GdiResources.h"
#include "ui/CtbLabel.h"
#include "ui/CtxPage.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

std::shared_ptr<const plat::GdiFont> TabFont() {
  return plat::GdiFont::Create(plat::GetStockFont(plat::GdiStockFont::kDefaultGui));
}

// Works on a copy because StripMnemonic edits its argument, and the page's caption must keep its
// ampersands.
CtbString TabText(const CtxPage* page) {
  CtbString text = page->GetCaption();
  CtbLabel::StripMnemonic(text);
  return text;
}

// Lines along the edges of a rectangle: top and left in one colour, right and bottom in another.
void Frame3d(plat::GdiDC& dc, const CtbRect& r, plat::ColorRef topLeft, plat::ColorRef bottomRight, bool bottom) {
  dc.SelectPen({plat::GdiPen::kSolid, 1, topLeft});
  dc.MoveTo(r.left, r.bottom - 1);
  dc.LineTo(r.left, r.top);
  dc.LineTo(r.right - 1, r.top);
  dc.SelectPen({plat::GdiPen::kSolid, 1, bottomRight});
  dc.LineTo(r.right - 1, r.bottom - 1);
  // The end point lies one pixel past the left edge because a GDI line leaves out its last point.
  // Tabs pass false and stay open towards the page.
  if (bottom) dc.LineTo(r.left - 1, r.bottom - 1);
}

}  // namespace

CtxPageContainer::CtxPageContainer(int captionId, int firstPage)
    : m_active(firstPage), m_title(CtbMessageServer::GetInstance().GetMessage(captionId)) {}

CtxPageContainer::CtxPageContainer(const CtbString& caption, int firstPage) : m_active(firstPage), m_title(caption) {}

CtxPageContainer::~CtxPageContainer() { DestroyWindow(); }

CtxPage* CtxPageContainer::AsCtxPage(CtbPage* page) { return dynamic_cast<CtxPage*>(page); }

// Compares addresses as CtbPage pointers. An unknown or null page gives -1, which the index
// versions of SetActivePage and RemovePage reject.
int CtxPageContainer::GetIndex(const CtbPage* page) const {
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (static_cast<const CtbPage*>(m_pages[i]) == page) return static_cast<int>(i);
  return -1;
}

CtbPage* CtxPageContainer::GetActivePage() { return GetActiveCtxPage(); }

CtxPage* CtxPageContainer::GetActiveCtxPage() {
  if (m_active < 0 || m_active >= GetPageCount()) return nullptr;
  return m_pages[m_active];
}

CtbPage* CtxPageContainer::GetPage(int index) {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return m_pages[index];
}

bool CtxPageContainer::SetActivePage(CtbPage* page) {
  CtxPage* ctxPage = AsCtxPage(page);
  if (!ctxPage) return false;
  return SetActivePage(GetIndex(ctxPage));
}

bool CtxPageContainer::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return false;
  m_active = index;
  if (m_window) {
    ShowActivePage();
    m_window->Invalidate();
  }
  return true;
}

void CtxPageContainer::AddPage(CtbPage* page) {
  CtxPage* ctxPage = AsCtxPage(page);
  // A page already in the list is not added again, so it has a single index.
  if (!ctxPage || GetIndex(ctxPage) >= 0) return;
  ctxPage->UpdateLabel();
  m_pages.push_back(ctxPage);
  if (!m_window) return;
  // When the open sheet had no active page, the new one is shown at once; otherwise the active
  // page stays.
  if (!GetActiveCtxPage()) SetActivePage(GetPageCount() - 1);
  m_window->Invalidate();
}

void CtxPageContainer::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  CtxPage* page = m_pages[index];
  // The owner may delete the page once it is removed, so m_shown must not keep pointing to it.
  if (page == m_shown) m_shown = nullptr;
  page->DestroyWindow();
  m_pages.erase(m_pages.begin() + index);
  // The active page keeps its place when an earlier one goes: with page 2 active, removing page 0
  // makes the index 1. If the active page itself goes, its successor takes over, or the new last
  // page: removing 2 of 0 to 2 gives 1, and removing the only page gives -1.
  if (index < m_active) {
    --m_active;
  } else if (index == m_active) {
    m_active = std::min(index, GetPageCount() - 1);
    if (m_window) ShowActivePage();
  }
  if (m_window) m_window->Invalidate();
}

void CtxPageContainer::RemovePage(CtbPage* page) {
  CtxPage* ctxPage = AsCtxPage(page);
  if (ctxPage) RemovePage(GetIndex(ctxPage));
}

void CtxPageContainer::SetLabelText(const CtbString& text) {
  CtbString title = text;
  CtbLabel::StripMnemonic(title);
  SetTitle(title);
}

int CtxPageContainer::GetDefaultLabelId() { return m_window ? m_window->GetControlId() : 0; }

void CtxPageContainer::SetTitle(const CtbString& title) {
  // Stored even without a window; the create message puts it on the window later.
  m_title = title;
  if (m_window) m_window->SetText(static_cast<const char*>(m_title));
}

void CtxPageContainer::Show(bool shown) { ShowWindow(shown ? kShowShow : kShowHide); }

void CtxPageContainer::ShowWindow(int command) {
  if (!m_window) return;
  const bool shown = command != kShowHide;
  if (m_window->IsVisible() != shown) {
    m_window->Show(shown);
    System().SendMessage(m_window, plat::kWmShowWindow, shown ? 1 : 0, 0);
  }
  // Showing also activates the sheet.
  if (m_window && shown) System().SetActiveWindow(m_window);
}

CtbSize CtxPageContainer::ComputePageSize() {
  CtbSize size(0, 0);
  for (CtxPage* page : m_pages) {
    const CtbSize s = page->GetPageSize();
    size.cx = std::max(size.cx, s.cx);
    size.cy = std::max(size.cy, s.cy);
  }
  // The tabs fit in one row.
  int tabs = 0;
  // The row of tabs may be wider than the widest page, and then it sets the width.
  for (int i = 0; i < GetPageCount(); ++i) tabs += GetTabRect(i).Width();
  size.cx = std::max(size.cx, tabs);
  return size;
}

bool CtxPageContainer::CreateSheet(plat::Window* owner, uint32_t style, uint32_t exStyle) {
  if (m_window) return false;
  m_style = style;
  m_exStyle = exStyle;
  m_owner = owner;
  const CtbSize page = ComputePageSize();
  // A largest page of 250 by 150 gives a window of 264 by 184: a margin of 7 on both sides, plus
  // 20 for the tab row. GetPageRect takes the same amounts off again, so the two must change
  // together.
  const int width = page.cx + 2 * kMargin;
  const int height = page.cy + kTabHeight + 2 * kMargin;
  plat::GdiPoint origin{100, 100};
  if (owner && System().IsWindow(owner)) {
    const plat::GdiPoint o = owner->ClientToScreen({0, 0});
    origin = {o.x + 40, o.y + 40};
  }
  // m_window is set by the create message during this call. The size is that of the pages present
  // now; pages added later do not enlarge the sheet.
  if (!System().CreateWindow(this, nullptr, {origin.x, origin.y, origin.x + width, origin.y + height}, 0)) {
    m_window = nullptr;
    return false;
  }
  System().SendMessage(m_window, plat::kWmInitDialog, 0, 0);
  // The init message runs a virtual method that may destroy the window, so success is judged by
  // what is left.
  return m_window != nullptr;
}

void CtxPageContainer::DestroyWindow() {
  if (m_window && System().IsWindow(m_window)) System().DestroyWindow(m_window);
  m_window = nullptr;
  m_shown = nullptr;
}

CtbRect CtxPageContainer::GetPageRect() const {
  if (!m_window) return CtbRect(0, 0, 0, 0);
  const plat::GdiBox c = m_window->GetClientRect();
  return CtbRect(kMargin, kMargin + kTabHeight, c.right - kMargin, c.bottom - kMargin);
}

CtbRect CtxPageContainer::GetTabRect(int index) {
  if (index < 0 || index >= GetPageCount()) return CtbRect(0, 0, 0, 0);
  const auto font = TabFont();
  int x = kMargin;
  // The loop has no end condition of its own; the range check above guarantees that it reaches
  // index. Text widths of 10 and 30 give tabs of 40 (the minimum) and 54 pixels, so the first
  // spans x 7 to 47 and the second 47 to 101.
  for (int i = 0;; ++i) {
    const CtbString text = TabText(m_pages[i]);
    const char* utf8 = static_cast<const char*>(text);
    const int textWidth = font ? font->TextWidth(utf8, static_cast<int>(std::char_traits<char>::length(utf8))) : 0;
    const int width = std::max(static_cast<int>(kMinTabWidth), textWidth + 2 * kTabPadding);
    if (i == index) return CtbRect(x, kMargin, x + width, kMargin + kTabHeight);
    x += width;
  }
}

int CtxPageContainer::TabFromPoint(const CtbPoint& point) {
  for (int i = 0; i < GetPageCount(); ++i) {
    CtbRect r = GetTabRect(i);
    // Paint draws the active tab two pixels taller, and those pixels must be clickable too.
    if (i == m_active) r.top -= 2;
    if (r.PtInRect(point)) return i;
  }
  return -1;
}

void CtxPageContainer::ShowActivePage() {
  CtxPage* page = GetActiveCtxPage();
  // The old page is hidden before the new one appears, as both take the same area.
  if (m_shown && m_shown != page) m_shown->Show(false);
  m_shown = page;
  if (!page || !m_window) return;
  // The window is created on first showing and again if it was destroyed since. Its rectangle is
  // taken at that moment.
  if (!page->GetWindow()) page->Create(m_window, GetPageRect());
  page->Show(true);
}

bool CtxPageContainer::OnInitDialog() {
  // Settles the first page given to the constructor: index 5 with three pages becomes 0, and a
  // sheet without pages gets -1.
  if (m_active < 0 || m_active >= GetPageCount()) m_active = GetPageCount() > 0 ? 0 : -1;
  ShowActivePage();
  return true;
}

void CtxPageContainer::OnSysCommand(unsigned command) {
  if (command == plat::kScClose) DestroyWindow();
}

void CtxPageContainer::OnShowWindow(bool) {}

bool CtxPageContainer::OnCommand(int) { return false; }

void CtxPageContainer::Paint(plat::Window& window) {
  auto dc = window.BeginPaint();
  if (!dc) return;
  const plat::GdiBox c = window.GetClientRect();
  const plat::ColorRef face = plat::GetSysColor(plat::kColorBtnFace);
  const plat::ColorRef light = plat::GetSysColor(plat::kColorBtnHighlight);
  const plat::ColorRef shadow = plat::GetSysColor(plat::kColorBtnShadow);
  dc->SetBkColor(face);
  dc->FillOpaque(c.left, c.top, c.right, c.bottom);
  const CtbRect page = GetPageRect();
  // The frame lies one pixel outside the page area, so the page's child window does not cover it.
  Frame3d(*dc, CtbRect(page.left - 1, page.top - 1, page.right + 1, page.bottom + 1), light, shadow, true);
  const auto font = TabFont();
  if (font) dc->SelectFont(font);
  dc->SetBkMode(plat::kBkTransparent);
  dc->SetTextColor(plat::GetSysColor(plat::kColorBtnText));
  for (int i = 0; i < GetPageCount(); ++i) {
    CtbRect r = GetTabRect(i);
    if (i == m_active) {
      // The active tab stands out and joins its page: the line below it is erased.
      r.top -= 2;
      // This must follow the page frame, whose top line it erases, and precede the tab's own
      // frame, which reaches into the same row.
      dc->FillOpaque(r.left, page.top - 1, r.right, page.top);
    }
    Frame3d(*dc, r, light, shadow, false);
    const CtbString text = TabText(m_pages[i]);
    const char* utf8 = static_cast<const char*>(text);
    const int length = static_cast<int>(std::char_traits<char>::length(utf8));
    const int textWidth = font ? font->TextWidth(utf8, length) : 0;
    const int textHeight = font ? font->Height() : 0;
    dc->TextOut(r.left + (r.Width() - textWidth) / 2, r.top + (r.Height() - textHeight) / 2, utf8, length);
  }
}

intptr_t CtxPageContainer::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam,
                                     plat::LParam lParam) {
  switch (message) {
    case plat::kWmCreate:
      m_window = &window;
      window.SetText(static_cast<const char*>(m_title));
      return 0;
    case plat::kWmInitDialog:
      return OnInitDialog() ? 1 : 0;
    case plat::kWmSetCursor: {
      if (plat::IsFrameOrClientHit(plat::LowWord(static_cast<uintptr_t>(lParam)))) {
        m_cursor = kArrowCursor;
        return 1;
      }
      break;
    }
    case plat::kWmShowWindow:
      OnShowWindow(wParam != 0);
      return 0;
    case plat::kWmSysCommand:
      // Windows uses the low four bits of a system command itself, so they are cleared before the
      // comparison with kScClose: 0xF063 becomes 0xF060.
      OnSysCommand(static_cast<unsigned>(wParam) & ~0xFu);
      return 0;
    // Goes through the virtual OnSysCommand so that a derived sheet can hide itself instead.
    case plat::kWmClose:
      // The close box of the window's frame.
      OnSysCommand(plat::kScClose);
      return 0;
    case plat::kWmCommand:
      if (OnCommand(plat::LowWord(wParam))) return 0;
      break;
    case plat::kWmLButtonDown: {
      const int tab = TabFromPoint(CtbPoint(plat::LowWord(static_cast<uintptr_t>(lParam)),
                                            plat::HighWord(static_cast<uintptr_t>(lParam))));
      if (tab >= 0 && tab != m_active) SetActivePage(tab);
      return 0;
    }
    case plat::kWmPaint:
      Paint(window);
      return 0;
    case plat::kWmDestroy:
      // Both pointers are cleared however the window was destroyed, so a later DestroyWindow does
      // nothing and CreateSheet can be called again.
      m_window = nullptr;
      m_shown = nullptr;
      break;
    default:
      break;
  }
  return System().DefWindowProc(&window, message, wParam, lParam);
}
