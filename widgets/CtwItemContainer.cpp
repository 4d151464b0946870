/*
 * Holds the rows of a list in order and owns them: adding takes an item over, removing deletes it.
 * Rows of one fixed height let drawing and RowAt find a row by division, while hit testing relies
 * on the rectangles the items keep from Layout. Adding and removing set m_layoutPending, because
 * the stored rectangles may then no longer match the rows. The array is made with the first item,
 * so it can be null and is tested before use.
 */
#include "widgets/CtwItemContainer.h"

#include <algorithm>

#include "ui/Ctb2DDraw.h"
#include "widgets/CtwItem.h"

CtwItemContainer::~CtwItemContainer() { CtwItemContainer::RemoveAll(); }

void CtwItemContainer::RemoveAll() {
  while (m_items && !m_items->empty()) RemoveItem(m_items->back());
  m_items.reset();
  m_layoutPending = true;
}

CtwItem* CtwItemContainer::GetPreviousOf(CtwItem* item) { return item ? item->GetPrevious() : nullptr; }

CtwItem* CtwItemContainer::GetNextOf(CtwItem* item) { return item ? item->GetNext() : nullptr; }

CtwItem* CtwItemContainer::GetNextItem(CtwItem* item) {
  const int index = IndexOf(item);
  return index < 0 ? nullptr : GetItemAt(index + 1);
}

CtwItem* CtwItemContainer::GetPreviousItem(CtwItem* item) {
  const int index = IndexOf(item);
  return index < 0 ? nullptr : GetItemAt(index - 1);
}

CtwItem* CtwItemContainer::GetLastItem() { return GetItemAt(GetCount() - 1); }

int CtwItemContainer::RowAt(int y, int rowHeight) const {
  if (rowHeight <= 0 || y < 0 || IsEmpty()) return -1;
  if (y == 0) return 0;
  // With enough rows of 16, y 2 to 16 give row 0 and y 18 to 32 give row 1; y 1 and y 17, just
  // past a boundary, give -1.
  const int row = (y + rowHeight - 1) / rowHeight - 1;
  if (row * rowHeight + 1 >= y) return -1;
  return row < GetCount() ? row : -1;
}

CtwItem* CtwItemContainer::GetItemAtTop(int rowHeight, const CtbRect& rect) {
  return GetItemAt(RowAt(rect.top, rowHeight));
}

CtwItem* CtwItemContainer::GetItemAtBottom(int rowHeight, const CtbRect& rect) {
  return GetItemAt(RowAt(rect.bottom, rowHeight));
}

void CtwItemContainer::DrawItems(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect& visible, int state,
                                 int rowHeight, int width, int indent) {
  if (!m_items || rowHeight <= 0) return;
  const CtbPoint origin = draw.GetOrigin();
  // Rows above the visible rectangle are skipped without being looked at.
  const int count = GetCount();
  // With rows of 16 and a visible band from 40 to 70, drawing starts at row 2 (top 32) and stops
  // before row 5 (top 80).
  for (int i = std::max(0, visible.top / rowHeight); i < count; ++i) {
    const int top = i * rowHeight;
    if (top >= visible.bottom) break;
    const CtbRect clip = CtbRect(0, top, width, top + rowHeight).Intersect(visible);
    if (clip.Width() <= 0 || clip.Height() <= 0) continue;
    draw.SaveState();
    draw.SetOrigin(origin.x, origin.y + top);
    // The clip box is relative to the row's new origin: row 2 of that example is clipped to 8 to
    // 16.
    draw.SetClipRect(CtbRect(clip.left, clip.top - top, clip.right, clip.bottom - top));
    DrawItem(draw, look, (*m_items)[i], visible, state, rowHeight, width, indent);
    draw.RestoreState();
  }
  draw.SetOrigin(origin.x, origin.y);
}

void CtwItemContainer::DrawItem(Ctb2DDraw& draw, ClfLookAndFeel& look, CtwItem* item, const CtbRect& visible,
                                int state, int rowHeight, int width, int indent) {
  item->Draw(draw, look, visible, state, rowHeight, width, indent);
}

CtbRect CtwItemContainer::Layout(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect& visible, int rowHeight,
                                 int width, int indent) {
  CtbRect total;
  if (!m_items) return total;
  const CtbPoint origin = draw.GetOrigin();
  for (CtwItem* item : *m_items) {
    // Measure puts the origin back, so one step per item places the next row. Rows outside the
    // visible rectangle are measured too, as hit tests need their rectangles.
    const CtbRect r = item->Measure(draw, look, visible, 0, rowHeight, width, indent);
    if (r.Width() > 0 || r.Height() > 0) total = total.Union(r);
    draw.OffsetOrigin(0, rowHeight);
  }
  draw.SetOrigin(origin.x, origin.y);
  return total;
}

CtwItem* CtwItemContainer::HitTest(const CtbPoint& point) {
  if (!m_items) return nullptr;
  for (CtwItem* item : *m_items) {
    if (CtwItem* hit = item->HitTest(point)) return hit;
  }
  return nullptr;
}

// The item must come from new and be added only once, since removal deletes it. It is already in
// the array when the hook runs.
void CtwItemContainer::AddItem(CtwItem* item) {
  if (!item) return;
  if (!m_items) m_items = std::make_unique<std::vector<CtwItem*>>();
  item->SetContainer(this);
  m_items->push_back(item);
  OnItemAdded(item);
  m_layoutPending = true;
}

void CtwItemContainer::RemoveItem(CtwItem* item) {
  if (!m_items || !item) return;
  // Emptying goes from the back: looked for from there, an item is found at once.
  if (std::find(m_items->rbegin(), m_items->rend(), item) == m_items->rend()) return;
  OnItemRemoving(item);
  // The hook may have changed the array; find the item again.
  const auto it = std::find(m_items->rbegin(), m_items->rend(), item);
  // A reverse iterator's base() points one past its element, so it is advanced first to erase the
  // item itself.
  if (it != m_items->rend()) m_items->erase(std::next(it).base());
  delete item;
  m_layoutPending = true;
}

CtwItem* CtwItemContainer::GetFirstItem() const { return GetItemAt(0); }

CtwItem* CtwItemContainer::GetItemAt(int index) const {
  if (!m_items || index < 0 || index >= static_cast<int>(m_items->size())) return nullptr;
  return (*m_items)[index];
}

// This is a linear search from the front, so each GetNext or GetPrevious costs more the further
// down the item is.
int CtwItemContainer::IndexOf(const CtwItem* item) const {
  if (!m_items || !item) return -1;
  const auto it = std::find(m_items->begin(), m_items->end(), item);
  return it == m_items->end() ? -1 : static_cast<int>(it - m_items->begin());
}
