#pragma once
// An ordered collection of items that owns them, lays them out in rows of one height from y = 0
// (row i spans i x h to (i + 1) x h in content coordinates), draws the rows that meet the visible
// rectangle and finds items by position. Every look-up answers null rather than reach past the
// ends: an empty container has no first, last or edge item.
#include <memory>
#include <vector>

#include "core/CtbPoint.h"
#include "core/CtbRect.h"

class Ctb2DDraw;
class ClfLookAndFeel;
class CtwItem;

class CtwItemContainer {
 public:
  CtwItemContainer() = default;
  CtwItemContainer(const CtwItemContainer&) = delete;
  CtwItemContainer& operator=(const CtwItemContainer&) = delete;
  // Deletes every item (the container's own removal; a subclass empties itself first).
  virtual ~CtwItemContainer();

  virtual int GetCount() const { return m_items ? static_cast<int>(m_items->size()) : 0; }
  virtual void OnItemAdded(CtwItem*) {}
  // Called before an item leaves the container; runs OnItemRemoved.
  virtual void OnItemRemoving(CtwItem* item) { OnItemRemoved(item); }
  // Removes and deletes every item through RemoveItem, then frees the array.
  virtual void RemoveAll();
  virtual CtwItem* GetPreviousOf(CtwItem* item);
  virtual CtwItem* GetNextOf(CtwItem* item);
  // The neighbours in the array; null at either end or for an item not held here.
  virtual CtwItem* GetNextItem(CtwItem* item);
  virtual CtwItem* GetPreviousItem(CtwItem* item);
  // Null when empty.
  virtual CtwItem* GetLastItem();
  // The item whose row holds the rectangle's top (bottom) coordinate, rows of height h from
  // y = 0: y = 0 is the first row, else row i when i x h + 1 < y <= (i + 1) x h. Null when no
  // row of the container fits.
  virtual CtwItem* GetItemAtTop(int rowHeight, const CtbRect& rect);
  virtual CtwItem* GetItemAtBottom(int rowHeight, const CtbRect& rect);
  virtual void OnItemRemoved(CtwItem*) {}
  // Each row meeting the visible rectangle is clipped to its part of it and drawn with its top-left
  // at the origin.
  virtual void DrawItems(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect& visible, int state, int rowHeight,
                         int width, int indent);
  virtual void DrawItem(Ctb2DDraw& draw, ClfLookAndFeel& look, CtwItem* item, const CtbRect& visible, int state,
                        int rowHeight, int width, int indent);
  // Measures every item one row below the other from the origin; answers the union of the rows.
  virtual CtbRect Layout(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect& visible, int rowHeight, int width,
                         int indent);
  // The first item, in order, that the point hits; null when none.
  virtual CtwItem* HitTest(const CtbPoint& point);
  virtual void SetLayoutPending(bool pending) { m_layoutPending = pending; }
  bool IsLayoutPending() const { return m_layoutPending; }

  // Takes the item (nothing for null) and appends it.
  void AddItem(CtwItem* item);
  // Removes and deletes an item held here; nothing for another.
  void RemoveItem(CtwItem* item);
  CtwItem* GetFirstItem() const;
  bool IsEmpty() const { return GetCount() == 0; }
  // The item at an index; null outside 0..count - 1.
  CtwItem* GetItemAt(int index) const;
  // -1 for an item not held here.
  int IndexOf(const CtwItem* item) const;

 private:
  // The row index of a coordinate by the edge rule above; -1 when no row fits.
  int RowAt(int y, int rowHeight) const;

  std::unique_ptr<std::vector<CtwItem*>> m_items;
  bool m_layoutPending = true;
};
