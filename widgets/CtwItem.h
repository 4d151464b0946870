#pragma once
// The item model of the lists: an item is a row made of cells (sub-items) keyed by column number,
// with the rectangle of its last layout, a selected state and the container that holds it. A list
// item carries an integer data value in column 0 and its label in column 1.
//
// Items are measured and drawn at the drawing origin: a row starts at the origin, and each cell
// moves the origin right by what it took (a text cell by its text width + 2).
#include <map>
#include <memory>

#include "core/CtbPoint.h"
#include "core/CtbRect.h"
#include "core/CtbString.h"

class Ctb2DDraw;
class ClfLookAndFeel;
class CtwItemContainer;

// One cell of an item.
class CtwSubItem {
 public:
  // Kinds of cell.
  enum Kind : int { kText = 1, kInteger = 9 };

  explicit CtwSubItem(int kind) : m_kind(kind) {}
  CtwSubItem(const CtwSubItem&) = delete;
  CtwSubItem& operator=(const CtwSubItem&) = delete;
  virtual ~CtwSubItem() = default;

  int GetKind() const { return m_kind; }
  virtual void Draw(Ctb2DDraw&, ClfLookAndFeel&, int /*flags*/, int /*rowHeight*/) {}
  // The cell's rectangle relative to the origin; an empty rectangle when it takes no room.
  virtual CtbRect Measure(Ctb2DDraw&, ClfLookAndFeel&, int /*flags*/, int /*rowHeight*/) { return CtbRect(); }
  // Whether this cell sorts before the other (after it when descending); true without other.
  virtual bool Compare(const CtwSubItem* other, bool ascending) const = 0;

 private:
  int m_kind;
};

// A cell holding one value: CtwSubItemT<CtbString, 1> is a text drawn by the look-and-feel as a
// list label, CtwSubItemT<int, 9> an integer that is neither drawn nor measured.
template <class T, int K>
class CtwSubItemT : public CtwSubItem {
 public:
  explicit CtwSubItemT(const T& value) : CtwSubItem(K), m_value(value) {}

  const T& GetValue() const { return m_value; }
  void SetValue(const T& value) { m_value = value; }
  bool Compare(const CtwSubItem* other, bool ascending) const override {
    const auto* same = dynamic_cast<const CtwSubItemT*>(other);
    if (!same) return true;
    return ascending ? m_value < same->m_value : same->m_value < m_value;
  }

 private:
  T m_value;
};

template <>
class CtwSubItemT<CtbString, CtwSubItem::kText> : public CtwSubItem {
 public:
  explicit CtwSubItemT(const CtbString& text) : CtwSubItem(kText), m_value(text) {}

  const CtbString& GetValue() const { return m_value; }
  void SetValue(const CtbString& text) { m_value = text; }
  // The look's list label; the origin moves right past it.
  void Draw(Ctb2DDraw& draw, ClfLookAndFeel& look, int flags, int rowHeight) override;
  // (0, 0, text width + 6, row height); the origin moves right by the text width + 2.
  CtbRect Measure(Ctb2DDraw& draw, ClfLookAndFeel& look, int flags, int rowHeight) override;
  bool Compare(const CtwSubItem* other, bool ascending) const override {
    const auto* same = dynamic_cast<const CtwSubItemT*>(other);
    if (!same) return true;
    return ascending ? m_value < same->m_value : same->m_value < m_value;
  }

 private:
  CtbString m_value;
};

using CtwTextSubItem = CtwSubItemT<CtbString, CtwSubItem::kText>;
using CtwIntSubItem = CtwSubItemT<int, CtwSubItem::kInteger>;

class CtwItem {
 public:
  // Flag bits.
  enum : int { kEnabled = 0x2, kSelected = 0x8 };

  CtwItem() = default;
  CtwItem(const CtwItem&) = delete;
  CtwItem& operator=(const CtwItem&) = delete;
  // Deletes the cells.
  virtual ~CtwItem();

  // The neighbours in the container's order; null at either end or outside a container.
  virtual CtwItem* GetPrevious();
  virtual CtwItem* GetNext();
  // Draws the cells at the origin, in column order, with the selected and enabled bits of the
  // flags set from the item; a row higher than the row height is centred in the clip box.
  virtual void Draw(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect& visible, int state, int rowHeight,
                    int width, int indent);
  // The union of the cells' rectangles, placed at the origin.
  virtual CtbRect Measure(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect& visible, int state, int rowHeight,
                          int width, int indent);
  // The item when the point lies in its rectangle, edges included; null otherwise.
  virtual CtwItem* HitTest(const CtbPoint& point);

  // Does nothing unless the item is selectable and enabled.
  void SetSelected(bool selected);
  bool IsSelected() const { return (m_flags & kSelected) != 0; }
  void SetSelectable(bool selectable) { m_selectable = selectable; }
  bool IsSelectable() const { return m_selectable; }
  // A disabled item is drawn without the enabled bit and cannot be selected.
  void SetEnabled(bool enabled) { m_flags = enabled ? (m_flags | kEnabled) : (m_flags & ~kEnabled); }
  bool IsEnabled() const { return (m_flags & kEnabled) != 0; }
  int GetFlags() const { return m_flags; }
  const CtbRect& GetRect() const { return m_rect; }
  void SetRect(const CtbRect& rect) { m_rect = rect; }
  CtwItemContainer* GetContainer() const { return m_container; }
  void SetContainer(CtwItemContainer* container) { m_container = container; }
  // The cell of a column, null when there is none; a new cell replaces (and deletes) the old.
  CtwSubItem* GetSubItem(int column) const;
  void SetSubItem(int column, std::unique_ptr<CtwSubItem> cell);

 protected:
  // Sets the selected bit whatever the item allows (drawing clears it for a moment).
  void ForceSelectedBit(bool on) { m_flags = on ? (m_flags | kSelected) : (m_flags & ~kSelected); }

 private:
  CtwItemContainer* m_container = nullptr;
  bool m_selectable = true;
  int m_flags = kEnabled;
  CtbRect m_rect;
  std::map<int, std::unique_ptr<CtwSubItem>> m_cells;
};

// A row of a list: its data in column 0, its label in column 1.
class CtwListItem : public CtwItem {
 public:
  enum : int { kDataColumn = 0, kTextColumn = 1 };

  CtwListItem() = default;
  CtwListItem(int data, const CtbString& label);

  void SetText(const CtbString& text);
  bool HasText() const { return GetSubItem(kTextColumn) != nullptr; }
  // Empty without a label.
  CtbString GetText() const;
  void SetData(int value);
  bool HasData() const { return GetSubItem(kDataColumn) != nullptr; }
  // -1 without data.
  int GetData() const;

  // Selected rows are filled with the highlight colour when the list has the focus (the state's
  // bit 0x1), else framed in it; the label then draws as not selected.
  void Draw(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect& visible, int state, int rowHeight, int width,
            int indent) override;
  // Also stores the rectangle in the item.
  CtbRect Measure(Ctb2DDraw& draw, ClfLookAndFeel& look, const CtbRect& visible, int state, int rowHeight, int width,
                  int indent) override;
  // A row is hit across its whole width: the point's y between its top and bottom, both included.
  CtwItem* HitTest(const CtbPoint& point) override;
};
