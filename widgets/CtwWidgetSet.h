#pragma once
// A widget that shows exactly one of its children at a time, chosen by id or by a bound data value
// (an object value or an unsigned value carrying the child id). The wizard's page switching rests
// on it: each page is a hidden tab-order child filling the set (PlaceInPage).
#include "widgets/CtwWidget.h"

class CtwWidgetSet : public CtwWidget {
 public:
  CtwWidgetSet();
  ~CtwWidgetSet() override = default;

  // False when the id is the current one or no child has it. Else the current child is
  // deactivated and hidden, and the new one sized to the set (when its size differs), shown and
  // activated.
  bool SelectChild(int id);
  int GetCurrentChildId() const { return m_current; }
  CtwWidget* GetCurrentChild() const { return GetChild(m_current); }

  // The binding: the value is the child id.
  void ShowValue() override;
  bool FillValue() override;

  // A bar measures the member shown.
  CtkBarWidget* GetShownMember() override { return GetCurrentChild(); }

  void OnResize(int width, int height) override;
  // Nothing to erase when the current child covers the whole set.
  void EraseBackground(const CtbRect& rect) override;

 private:
  int m_current = -1;
};
