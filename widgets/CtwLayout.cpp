#include "widgets/CtwLayout.h"

#include <algorithm>
#include <vector>

#include "widgets/CtwWidget.h"

namespace {
struct Placed {
  CtwWidget* child;
  int x, y, width, height;
};

bool IsEligible(CtwWidget* child) {
  return child->IsInLayout() && !child->IsScrollBar() && !child->HasStyle(kCtwHiddenChild);
}
}  // namespace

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

CtbSize CtwLayout::Flow(int width, bool place) {
  if (!m_owner || !m_owner->HasChildMap()) return CtbSize(0, 0);
  const int m = m_margin;
  int x = m, y = m, rowHeight = 0, bottom = m, right = m, rows = 1;
  std::vector<Placed> row;
  const CtbPoint origin = m_owner->GetScrollPosition();
  auto placeRow = [&](int height) {
    for (const Placed& p : row) {
      int top = p.y;
      if (m_centre && p.height < height) top += (height - p.height + 1) / 2;
      p.child->MoveTo(p.x - origin.x, top - origin.y, true);
    }
    row.clear();
  };
  for (CtwWidget* child : m_owner->GetChildren()) {
    if (!IsEligible(child)) continue;
    const CtbSize size = child->GetPreferredSize();
    if (x + size.cx + m > width) {
      if (place) placeRow(rowHeight);
      x = m;
      y = bottom + m_verticalSpacing;
      rowHeight = 0;
      ++rows;
    }
    if (place) row.push_back({child, x, y, size.cx, size.cy});
    rowHeight = std::max(rowHeight, size.cy);
    bottom = std::max(bottom, y + size.cy);
    x += size.cx + m_horizontalSpacing;
    right = std::max(right, x);
  }
  if (place) {
    if (rows == 1 && m_stretchSingleRow) {
      CtbRect visible;
      m_owner->GetVisibleRect(visible);
      rowHeight = visible.Height() - 2 * m;
    }
    placeRow(rowHeight);
  }
  const int frame = FrameAllowance();
  return CtbSize(right + m - m_horizontalSpacing + frame, bottom + m + frame);
}

CtbSize CtwLayout::GetPreferredSize(int direction) {
  if (!m_owner || !m_owner->HasChildMap()) return CtbSize(0, 0);
  int sum = 0, largest = 0;
  for (CtwWidget* child : m_owner->GetChildren()) {
    if (!IsEligible(child)) continue;
    const CtbSize size = child->GetPreferredSize();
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
