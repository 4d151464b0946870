#pragma once
// A progress bar, horizontal or vertical, driven directly or by a value id (its int or double
// value, and its range when the control carries one). It never takes the focus.
#include "widgets/CtwWidget.h"

class CtwProgressCtrl : public CtwWidget {
 public:
  enum : int { kVertical = 0, kHorizontal = 1 };

  CtwProgressCtrl();
  ~CtwProgressCtrl() override;

  // No redraw.
  void SetRange(double minimum, double maximum);
  // Redraws only when the position changes.
  void SetPosition(double position);
  // 1 horizontal, any other value vertical.
  void SetOrientation(int orientation) { m_orientation = orientation; }
  void SetExtra(int extra) { m_extra = extra; }
  double GetPosition() const { return m_position; }
  double GetMinimum() const { return m_minimum; }
  double GetMaximum() const { return m_maximum; }
  int GetOrientation() const { return m_orientation; }

  // Keeps the length; the thickness across the bar is the look's.
  void AdjustSize() override;
  void Draw(Ctb2DDraw& draw) override;
  void ShowValue() override;
  bool FillValue() override { return false; }

 private:
  int m_extra = 0;
  double m_position = 0.0;
  double m_minimum = 0.0;
  double m_maximum = 100.0;
  int m_orientation = kHorizontal;
};
