#pragma once
// The list control of the widget library: a scrollable list of rows of one height, one selected
// item at a time, selection by mouse and keys, choices and value bound to data ids, and
// notifications to the parent widget (11 selection changed, 14 item activated).
//
// Coordinates: items live in content coordinates, inside the frame, with row i from i x h to
// (i + 1) x h; the visible rectangle in content coordinates is what the view shows of them.
// Three item pointers are kept apart: the selection, the current item (the last one chosen by a
// press or a key) and the focus item (the one the keys move from). Removing an item takes it out
// of all three, so the list never points at an item it no longer holds.
//
// It handles its navigation keys itself, so key messages aimed at it skip the dialog's key
// translation (Return stays with it); Escape is not the list's: it cancels the dialog the list sits
// in, as from any other widget.
#include <memory>
#include <vector>

#include "ui/CtkMessageFilter.h"
#include "widgets/CtwItem.h"
#include "widgets/CtwItemContainer.h"
#include "widgets/CtwWidget.h"

class CtbDataControl;

class CtwListCtrl : public CtwWidget, public CtwItemContainer, public CtkOwnKeysWidget {
 public:
  CtwListCtrl();
  ~CtwListCtrl() override;

  // Replaces the items with one row per choice of the control's item map, in ascending index
  // order, the index as data and the choice's text as label.
  virtual void LoadChoices(const CtbDataControl& control);
  // Lays the items out for the visible rectangle with the widget's font, sets the scroll extent
  // and clears the pending layout.
  virtual void Layout(Ctb2DDraw& draw);
  using CtwItemContainer::Layout;
  using CtwItemContainer::HitTest;
  using CtbPane::HitTest;
  // Hooks.
  virtual void OnSelectionChanging() {}
  virtual void OnBeforeSelect() {}
  virtual void OnItemPressed(CtwItem*) {}
  // Brings the focus item into view, tells the parent (11), commits the value, repaints.
  virtual void SelectionChanged();
  // Tells the parent (14).
  virtual void ItemActivated(CtwItem* item);

  // The item under a point of the window's client coordinates; null when none.
  CtwItem* ItemAtClientPoint(const CtbPoint& point);
  // Content coordinates of a point of the window's client coordinates (inside the frame, scrolled).
  CtbPoint ClientToItems(const CtbPoint& point);
  // The visible rectangle in content coordinates.
  CtbRect GetVisibleItemsRect();

  // Selection: false (nothing done) for null or an item already selected.
  bool Select(CtwItem* item);
  // False for null or an item not selected.
  bool Deselect(CtwItem* item);
  // True when at least one item was selected.
  bool ClearSelection();
  int GetSelectionCount() const { return m_selection ? static_cast<int>(m_selection->size()) : 0; }
  // The first of the selection; null when nothing is selected.
  CtwItem* GetSelectedItem() const;
  void SetCurrent(CtwItem* item);
  CtwItem* GetCurrent() const { return m_current; }
  CtwItem* GetFocusItem() const { return m_focus; }
  void SetFocusItem(CtwItem* item) { m_focus = item; }
  // Selects the first list item with that data (the selection is not cleared first).
  CtwListItem* SelectByData(int value);
  // Scrolls so that the item is wholly visible: an item above the view comes 4 pixels below its
  // top, one below it meets its bottom. Nothing for null or an item never laid out.
  void EnsureVisible(CtwItem* item);
  // The item's top 2 pixels below the view's top; its bottom 2 pixels above the view's bottom.
  void ScrollItemToTop(CtwItem* item);
  void ScrollItemToBottom(CtwItem* item);
  // Moves the content down (positive dy: toward the top) by dy pixels.
  void ScrollContentBy(int dy);
  int GetRowHeight() const { return m_rowHeight; }
  void SetRowHeight(int height) { m_rowHeight = height; SetLayoutPending(true); }
  int GetIndent() const { return m_indent; }
  int GetVisibleWidth() const { return m_visibleWidth; }
  // The widest item of the last layout (the first of equally wide ones); null when empty.
  CtwItem* GetWidestItem() const;

  // The value: the item whose data equals the control's unsigned value becomes the only selected
  // one and is brought into view; nothing for an empty list.
  virtual void TakeValue(const CtbDataControl& control);
  // The selected item's data, or -1; always true.
  virtual bool PutValue(CtbDataControl& control);

  // The widget.
  bool HasInset() override { return true; }
  // Standard font 2 when small, else the default GUI font (4).
  void SelectFont(Ctb2DDraw& draw) override;
  void ApplyRange() override;
  void ShowValue() override;
  bool FillValue() override;
  void OnPaintPrepare() override;
  void Draw(Ctb2DDraw& draw) override;
  void OnCreate() override;

  // The tool.
  int GetContextMenuId(CtbToolEvent&) override { return -1; }
  void OnButtonDown(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;
  void OnDoubleClick(CtbToolEvent& event) override;
  void OnMouseWheel(CtbToolEvent& event) override;
  void OnKeyDown(CtbToolEvent& event) override { OnSysKeyDown(event); }
  void OnKeyRepeat(CtbToolEvent& event) override { OnKeyDown(event); }
  void OnSysKeyDown(CtbToolEvent& event) override;
  bool TakesKey(int virtualKey) const override { return !IsCancelKey(virtualKey); }

  // The container.
  void OnItemRemoving(CtwItem* item) override;
  void RemoveAll() override;

 protected:
  // Repaints the whole list at once.
  void RedrawNow();
  // The target item of a navigation key; null for other keys and past the ends.
  CtwItem* KeyTarget(CtbToolEvent& event);
  // The draw state the rows are drawn with.
  virtual int GetItemDrawState() { return GetDrawState(); }
  // Lays the items out on a window drawing context when a layout is pending.
  void EnsureLayout();
  bool IsPainting() const { return m_painting; }

 private:
  std::unique_ptr<std::vector<CtwItem*>> m_selection;
  CtwItem* m_current = nullptr;
  int m_indent;
  int m_visibleWidth = -1;
  CtwItem* m_focus = nullptr;
  int m_rowHeight;
  bool m_painting = false;
};
