/*
 * Implements list rows as maps of cells that are measured and drawn by moving the drawing origin.
 * Measuring joins the cells' rectangles into one, which a list item stores and later tests points
 * against, so it must be measured before a hit test means anything. Drawing merges the caller's
 * state with the row's own selected and enabled bits before the cells see it. Both put the origin
 * back afterwards, because the container steps from row to row by it. Neighbours are looked up
 * through the container, which the row only points to.
 */
#include "widgets/CtwItem.h"

#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbPen.h"
#include "ui/CtbRegion.h"
#include "widgets/CtwItemContainer.h"

namespace {
// Draw-state bits an item reads.
enum : int { kFocused = 0x1, kEnabledBit = 0x2, kSelectedBit = 0x8 };
// The look's highlight colour.
enum : int { kHighlight = 3 };

CtbRect Offset(const CtbRect& r, int dx, int dy) { return CtbRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy); }
}  // namespace

// ---- Text cells ----

void CtwTextSubItem::Draw(Ctb2DDraw& draw, ClfLookAndFeel& look, int flags, int rowHeight) {
  look.DrawListLabel(draw, m_value, flags, rowHeight);
}

CtbRect CtwTextSubItem::Measure(Ctb2DDraw& draw, ClfLookAndFeel& look, int, int rowHeight) {
  CtbRect rect;
  look.GetListLabelRect(rect, draw, m_value, 0, rowHeight);
  return rect;
}

// ---- Items ----

CtwItem::~CtwItem() = default;

CtwItem* CtwItem::GetPrevious() { return m_container ? m_container->GetPreviousItem(this) : nullptr; }

CtwItem* CtwItem::GetNext() { return m_container ? m_container->GetNextItem(this) : nullptr; }

// A disabled or unselectable item refuses both ways: one disabled while selected keeps its bit.
void CtwItem::SetSelected(bool selected) {
  if (!m_selectable || !IsEnabled()) return;
  ForceSelectedBit(selected);
}

CtwSubItem* CtwItem::GetSubItem(int column) const {
  const auto it = m_cells.find(column);
  return it == m_cells.end() ? nullptr : it->second.get();
}

// The item owns its cells: replacing or erasing one deletes it, so pointers got from GetSubItem go
// stale.
void CtwItem::SetSubItem(int column, std::unique_ptr<CtwSubItem> cell) {
  if (!cell) {
    m_cells.erase(column);
    return;
  }
  m_cells[column] = std::move(cell);
}

void CtwItem::Draw(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect&, int state, int rowHeight, int, int) {
  // The row's own selected bit wins over the caller's: state 0xB on an unselected row becomes 0x3.
  int flags = IsSelected() ? (state | kSelectedBit) : (state & ~kSelectedBit);
  if (!IsEnabled()) flags &= ~kEnabledBit;
  const CtbPoint origin = draw.GetOrigin();
  const CtbRect clip = draw.GetClipRegion().GetBoundingRect();
  // With rows of 16 in a clip box 20 high, the origin moves down 2.
  if (rowHeight < clip.Height()) draw.OffsetOrigin(0, (clip.Height() - rowHeight) / 2);
  for (const auto& [column, cell] : m_cells) cell->Draw(draw, look, flags, rowHeight);
  draw.SetOrigin(origin.x, origin.y);
}

CtbRect CtwItem::Measure(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect&, int state, int rowHeight, int,
                         int) {
  const CtbPoint origin = draw.GetOrigin();
  CtbRect total;
  for (const auto& [column, cell] : m_cells) {
    // Each cell is measured where the ones before it left the origin.
    const CtbPoint at = draw.GetOrigin();
    const CtbRect r = cell->Measure(draw, look, state, rowHeight);
    // A cell's rectangle is relative to its own start: if the first cell moved the origin 42
    // right, a left edge of 0 in the second becomes 42 here.
    if (r.Width() > 0 || r.Height() > 0) total = total.Union(Offset(r, at.x - origin.x, at.y - origin.y));
  }
  draw.SetOrigin(origin.x, origin.y);
  if (total.Width() == 0 && total.Height() == 0) return CtbRect();
  return Offset(total, origin.x, origin.y);
}

CtwItem* CtwItem::HitTest(const CtbPoint& p) {
  return (p.x >= m_rect.left && p.x <= m_rect.right && p.y >= m_rect.top && p.y <= m_rect.bottom) ? this : nullptr;
}

// ---- List items ----

CtwListItem::CtwListItem(int data, const CtbString& label) {
  SetData(data);
  SetText(label);
}

void CtwListItem::SetText(const CtbString& text) {
  if (auto* cell = dynamic_cast<CtwTextSubItem*>(GetSubItem(kTextColumn))) {
    // Changing the cell in place keeps pointers to it valid.
    cell->SetValue(text);
    return;
  }
  SetSubItem(kTextColumn, std::make_unique<CtwTextSubItem>(text));
}

CtbString CtwListItem::GetText() const {
  const auto* cell = dynamic_cast<const CtwTextSubItem*>(GetSubItem(kTextColumn));
  return cell ? cell->GetValue() : CtbString();
}

void CtwListItem::SetData(int value) {
  if (auto* cell = dynamic_cast<CtwIntSubItem*>(GetSubItem(kDataColumn))) {
    cell->SetValue(value);
    return;
  }
  SetSubItem(kDataColumn, std::make_unique<CtwIntSubItem>(value));
}

// A stored value may be -1 too; HasData tells whether column 0 is filled.
int CtwListItem::GetData() const {
  const auto* cell = dynamic_cast<const CtwIntSubItem*>(GetSubItem(kDataColumn));
  return cell ? cell->GetValue() : -1;
}

void CtwListItem::Draw(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect& visible, int state, int rowHeight,
                       int width, int indent) {
  const bool selected = IsSelected();
  const bool focused = (state & kFocused) != 0;
  if (selected) {
    const CtbRect clip = draw.GetClipRegion().GetBoundingRect();
    const CtbColor highlight = look.GetLookColor(kHighlight);
    if (focused) {
      draw.FillRectColor(CtbRect(clip.left, clip.top - 1, clip.right - 1, clip.bottom), highlight);
    } else {
      draw.SetPen(CtbPen(1, highlight));
      draw.FrameRect(CtbRect(clip.left, clip.top, clip.right - 1, clip.bottom));
    }
  }
  // Clearing the bit in the state alone would not do, because CtwItem::Draw sets it again from
  // IsSelected; so the item's own bit is cleared for the call and put back after.
  if (selected && !focused) {
    // Without the focus the label shows plain inside the frame.
    ForceSelectedBit(false);
    CtwItem::Draw(draw, look, visible, state & ~(kSelectedBit | kFocused), rowHeight, width, indent);
    ForceSelectedBit(true);
    return;
  }
  CtwItem::Draw(draw, look, visible, state, rowHeight, width, indent);
}

CtbRect CtwListItem::Measure(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect& visible, int state, int rowHeight,
                             int width, int indent) {
  const CtbRect rect = CtwItem::Measure(draw, look, visible, state, rowHeight, width, indent);
  SetRect(rect);
  return rect;
}

// The x is ignored, so a click right of a short label still hits. Where two rows meet, both
// contain the shared y and the container's search returns the earlier one.
CtwItem* CtwListItem::HitTest(const CtbPoint& p) {
  const CtbRect& r = GetRect();
  return (p.y >= r.top && p.y <= r.bottom) ? this : nullptr;
}
