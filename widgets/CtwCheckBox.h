#pragma once
// Buttons with an on/off state bound to a value id: the check box, and the radio button (one
// choice among several that share one value id). Both draw the look's glyph left of the name, or
// a push-button face when push-like. A click toggles the state, tells the parent (code 9 with the
// new state) and sends the value; Space clicks too, Enter does nothing.
//
// A radio button is bound with its choice value as the binding's own value: it shows itself on
// when the id holds that choice, and sends that choice with the one-byte value saying whether it
// is on. Radio buttons of one id stay consistent because every change of the id reaches all of
// them; there is no other grouping, and clicking a radio button that is on turns it off.
#include "widgets/CtwButton.h"

class CtwCheckBox : public CtwButton {
 public:
  CtwCheckBox();
  ~CtwCheckBox() override;

  int GetLookKind() override { return IsPushLike() ? kPushButton : kCheckBoxKind; }
  // Toggles, tells the parent the new state, sends the value.
  void Click() override;
  // Glyph, gap, margin and name, unless push-like.
  void AdjustSize() override;
  void OnKeyDown(CtbToolEvent& event) override;

  // The binding: the state from the id's value, and the value the state sends.
  void ShowValue() override;
  void OnUnanswered() override { SetState(0); }
  bool FillValue() override;

 protected:
  // Glyph metrics of the look: width, height, small width, small height.
  virtual void GlyphMetrics(int& width, int& height, int& smallWidth, int& smallHeight) const;
  // The state the current data control gives.
  virtual int StateFromControl();
  // The pointer-sized value sent.
  virtual intptr_t SentObject() { return GetState(); }
};

class CtwRadioButton : public CtwCheckBox {
 public:
  CtwRadioButton();
  ~CtwRadioButton() override;

  int GetLookKind() override { return IsPushLike() ? kPushButton : kRadioButtonKind; }

 protected:
  void GlyphMetrics(int& width, int& height, int& smallWidth, int& smallHeight) const override;
  int StateFromControl() override;
  intptr_t SentObject() override { return GetDataWord(); }
};
