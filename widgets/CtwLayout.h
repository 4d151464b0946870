#pragma once
// A flow layout: arranges a widget's children in rows that wrap at a given width, measures the
// size such an arrangement needs, and fits its owner to one row or one column. Children are taken
// in id order; the scroll bars, children kept out of the layout and hidden-style children are
// left where they are.
//
// Measuring and placing run one flow: a child that does not fit in what is left of the row
// (margin included) starts the next row, even when the row is still empty. A separator also needs
// room for the child after it, else it becomes a full-width rule of its own. With one row and
// stretching on, the row takes the owner's whole inner height, so centred children are centred in
// the owner.
#include <vector>

#include "core/CtbSize.h"
#include "ui/CtkControlBar.h"

class CtwWidget;

// A child that the flow lays across its row: S wide and as high as the row so far, or, when the
// next child would not fit after it, a rule across the whole width, S high, alone in its row.
class CtwLayoutSeparator {
 public:
  virtual ~CtwLayoutSeparator() = default;
  // S.
  virtual int GetSize() = 0;
};

// A child with a narrow and a wide form: the flow takes the narrow one when the room is less than
// twice its reference width; one row or one column takes its size for that direction.
class CtwLayoutFoldable {
 public:
  virtual ~CtwLayoutFoldable() = default;
  virtual CtbSize GetNarrowSize() = 0;
  virtual CtbSize GetWideSize() = 0;
  virtual int GetReferenceWidth() = 0;
  virtual CtbSize Orient(int direction) = 0;
};

class CtwLayout : public CtkBarLayout {
 public:
  enum : int { kColumn = 0, kRow = 1 };

  CtwLayout(int margin, int horizontalSpacing, int verticalSpacing, bool centre, bool wrap);
  ~CtwLayout() override = default;

  void SetMargin(int margin) { m_margin = margin; }
  void SetHorizontalSpacing(int spacing) { m_horizontalSpacing = spacing; }
  void SetVerticalSpacing(int spacing) { m_verticalSpacing = spacing; }
  void SetSpacing(int horizontal, int vertical) {
    m_horizontalSpacing = horizontal;
    m_verticalSpacing = vertical;
  }
  void SetCentre(bool centre) { m_centre = centre; }
  void SetWrap(bool wrap) { m_wrap = wrap; }
  void SetStretchSingleRow(bool stretch) { m_stretchSingleRow = stretch; }
  bool IsWrapping() const { return m_wrap; }
  int GetMargin() const { return m_margin; }
  void SetOwner(CtwWidget* owner) { m_owner = owner; }
  CtwWidget* GetOwner() const { return m_owner; }

  // Flows the children into the wider of the owner's scroll extent and its visible width.
  void Relayout();
  // Flows and places the children; answers the size used.
  CtbSize LayoutToWidth(int width);
  // The same flow without moving anything.
  CtbSize MeasureForWidth(int width);
  // All children in one row (kRow) or one column (kColumn), without wrapping.
  CtbSize GetPreferredSize(int direction);
  // Resizes the owner (with a redraw) to its preferred size in the direction, when it has children.
  void FitOwner(int direction);

  // What control bars measure a hosted widget with.
  CtbSize GetMaximumSize(int length, bool) override { return MeasureForWidth(length); }
  CtbSize GetMinimumSize(int length, bool) override { return LayoutToWidth(length); }
  CtbSize GetPreferredSize(bool horizontal) override { return GetPreferredSize(horizontal ? kRow : kColumn); }

 private:
  struct Entry;
  CtbSize Flow(int width, bool place);
  void PlaceRow(std::vector<Entry>& row, int rowHeight);
  int FrameAllowance();

  int m_margin;
  int m_horizontalSpacing;
  int m_verticalSpacing;
  bool m_centre;
  bool m_wrap;
  bool m_stretchSingleRow = true;
  CtwWidget* m_owner = nullptr;
};
