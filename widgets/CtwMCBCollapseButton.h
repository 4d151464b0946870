#pragma once
// The narrow button that follows the choices of an expanded multi-choice button in its tool bar; a
// click folds them back. It lies across a column of buttons (length by thickness, the triangle
// pointing up) and stands beside a row of them (thickness by length, the triangle pointing left),
// taking whichever shape the tool bar's layout gives it.
#include "core/CtbSize.h"
#include "widgets/CtwBitmapButton.h"
#include "widgets/CtwLayout.h"

class CtwMultiChoiceButtonData;

class CtwMCBCollapseButton : public CtwBitmapButton, public CtwLayoutFoldable {
 public:
  enum : int { kAcross = 0, kBeside = 1 };

  CtwMCBCollapseButton();
  ~CtwMCBCollapseButton() override;

  void SetLink(CtwMultiChoiceButtonData* link) { m_link = link; }
  CtwMultiChoiceButtonData* GetLink() const { return m_link; }
  // The length along the buttons it follows (their height).
  void SetLength(int length) { m_length = length; }
  int GetLength() const { return m_length; }
  int GetThickness() const { return m_thickness; }

  // The size and pictures for a column (kAcross) or a row (kBeside) of buttons.
  CtbSize Orient(int direction) override;
  CtbSize GetNarrowSize() override { return CtbSize(m_length, m_thickness); }
  CtbSize GetWideSize() override { return CtbSize(m_thickness, m_length); }
  int GetReferenceWidth() override { return m_length; }

  void OnCreate() override;
  // The pictures follow the shape the layout gave.
  void OnSize(int width, int height) override;
  // Tells the parent, then hides itself and folds the linked button's choices back.
  void Click() override;

 private:
  CtwMultiChoiceButtonData* m_link = nullptr;
  int m_thickness = 12;
  int m_length = 0;
  int m_direction = -1;
};
