/*
 * Arranges a widget's children in wrapping rows, either placing them or only measuring the room
 * they need. Flow serves both purposes with the same arithmetic; when placing, it collects a row's
 * entries and hands them to PlaceRow once the row's height is known. GetPreferredSize adds the
 * children up in a single row or column instead, and FitOwner sizes the owner by that result.
 */
#include "widgets/CtwLayout.h"

#include <algorithm>
#include <vector>

#include "widgets/CtwWidget.h"

namespace {
bool IsEligible(CtwWidget* child) {
  return child->IsInLayout() && !child->IsScrollBar() && !child->HasStyle(kCtwHiddenChild);
}
}  // namespace

// One child placed in the row under construction.
struct CtwLayout::Entry {
  CtwWidget* child;
  int x, y, width, height;
  // Separators and foldable children take the size the flow gives them.
  bool resized;
};

CtwLayout::CtwLayout(int margin, int horizontalSpacing, int verticalSpacing, bool centre, bool wrap)
    : m_margin(margin),
      m_horizontalSpacing(horizontalSpacing),
      m_verticalSpacing(verticalSpacing),
      m_centre(centre),
      m_wrap(wrap) {}

int CtwLayout::FrameAllowance() { return m_owner && m_owner->HasFrame() ? 2 * m_owner->GetFrameWidth() : 0; }

void CtwLayout::Relayout() {
  if (!m_owner) return;
  CtbRect visible;
  m_owner->GetVisibleRect(visible);
  LayoutToWidth(std::max(m_owner->GetViewSize().cx, visible.Width()));
}

CtbSize CtwLayout::LayoutToWidth(int width) { return Flow(width, true); }
CtbSize CtwLayout::MeasureForWidth(int width) { return Flow(width, false); }

void CtwLayout::PlaceRow(std::vector<Entry>& row, int rowHeight) {
  const CtbPoint origin = m_owner->GetScrollPosition();
  for (const Entry& e : row) {
    int top = e.y;
    // The odd pixel goes above the child: 16 high in a row of 21 moves down (5 + 1) / 2 = 3.
    if (m_centre && e.height < rowHeight) top += (rowHeight - e.height + 1) / 2;
    if (e.resized) e.child->SetSize(e.width, e.height, false);
    // Entries hold content coordinates, so the scroll position comes off to get the place in the
    // window.
    e.child->MoveTo(e.x - origin.x, top - origin.y, true);
  }
  row.clear();
}

CtbSize CtwLayout::Flow(int width, bool place) {
  if (!m_owner || !m_owner->HasChildMap()) return CtbSize(0, 0);
  const int m = m_margin;
  int x = m, y = m, rowHeight = 0, bottom = m, right = m, rows = 1;
  std::vector<Entry> row;
  const std::vector<CtwWidget*> children = m_owner->GetChildren();
  for (size_t i = 0; i < children.size(); ++i) {
    CtwWidget* child = children[i];
    if (!IsEligible(child)) continue;
    auto* separator = dynamic_cast<CtwLayoutSeparator*>(child);
    auto* foldable = dynamic_cast<CtwLayoutFoldable*>(child);
    CtbSize size;
    int lookAhead = 0;
    if (separator) {
      size = CtbSize(separator->GetSize(), rowHeight);
      // The child after it (in the map, whatever it is) has to fit after it too.
      if (i + 1 < children.size()) lookAhead = children[i + 1]->GetPreferredSize().cx;
    } else if (foldable) {
      size = width < 2 * foldable->GetReferenceWidth() ? foldable->GetNarrowSize() : foldable->GetWideSize();
    } else {
      size = child->GetPreferredSize();
    }
    // With width 100, margin 4, spacing 2 and children 40 wide, x runs 4, 46, 88: the second needs
    // 46 + 40 + 4 = 90 and fits, the third needs 132 and wraps.
    if (x + size.cx + lookAhead + m > width) {
      if (place) PlaceRow(row, rowHeight);
      x = m;
      y = bottom + m_verticalSpacing;
      rowHeight = 0;
      ++rows;
      // This width uses up the row, so with any positive width or spacing the next child wraps
      // below the rule.
      if (separator) size = CtbSize(width - 2 * m, separator->GetSize());
    }
    if (place) row.push_back({child, x, y, size.cx, size.cy, separator != nullptr || foldable != nullptr});
    rowHeight = std::max(rowHeight, size.cy);
    bottom = std::max(bottom, y + size.cy);
    x += size.cx + m_horizontalSpacing;
    // Separators don't count here, or a full-width rule would make the used width as large as the
    // width offered.
    if (!separator) right = std::max(right, x);
  }
  if (place) {
    // This height only steers the centring in PlaceRow; the size answered below still comes from
    // bottom.
    if (rows == 1 && m_stretchSingleRow) {
      CtbRect visible;
      m_owner->GetVisibleRect(visible);
      rowHeight = visible.Height() - 2 * m;
    }
    PlaceRow(row, rowHeight);
  }
  const int frame = FrameAllowance();
  // right already includes the spacing after the last child, which is taken off again: two
  // children of 40 with margin 4 and spacing 2 give 88 + 4 - 2 = 90.
  return CtbSize(right + m - m_horizontalSpacing + frame, bottom + m + frame);
}

CtbSize CtwLayout::GetPreferredSize(int direction) {
  if (!m_owner || !m_owner->HasChildMap()) return CtbSize(0, 0);
  int sum = 0, largest = 0;
  for (CtwWidget* child : m_owner->GetChildren()) {
    if (!IsEligible(child)) continue;
    CtbSize size = child->GetPreferredSize();
    if (auto* separator = dynamic_cast<CtwLayoutSeparator*>(child)) {
      size = CtbSize(separator->GetSize(), separator->GetSize());
    } else if (auto* foldable = dynamic_cast<CtwLayoutFoldable*>(child)) {
      // Orient may do more than answer a size: CtwMCBCollapseButton also switches its pictures
      // here.
      size = foldable->Orient(direction);
    }
    if (direction == kRow) {
      sum += size.cx + m_horizontalSpacing;
      largest = std::max(largest, size.cy);
    } else {
      sum += size.cy + m_verticalSpacing;
      largest = std::max(largest, size.cx);
    }
  }
  const int d = 2 * m_margin + FrameAllowance();
  if (direction == kRow) return CtbSize(d + sum - m_horizontalSpacing, largest + d);
  return CtbSize(d + largest, sum + d - m_verticalSpacing);
}

void CtwLayout::FitOwner(int direction) {
  if (!m_owner || m_owner->GetChildren().empty()) return;
  m_owner->SetSize(GetPreferredSize(direction), true);
}
