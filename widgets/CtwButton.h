#pragma once
// A push, check or radio button of the widget library. What the window framework relies on so far:
// its run-time type (it handles its navigation keys itself, so key messages aimed at it skip the
// dialog's key translation) and its check state, which command updates set.
#include "ui/CtkCmdUI.h"
#include "ui/CtkMessageFilter.h"
#include "widgets/CtwWidget.h"

class CtwButton : public CtwWidget, public CtkOwnKeysWidget, public CtkCheckStateWidget {
 public:
  // 0 unchecked, 1 checked, 2 indeterminate.
  int GetCheckState() const override { return m_state; }
  // Sets the check state and redraws the button.
  void SetState(int state) override {
    m_state = state;
    Invalidate();
  }

 private:
  int m_state = 0;
};
