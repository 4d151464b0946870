#pragma once
// Widgets that only show their name: never focused, skipped by Tab, never send anything. The name
// is drawn by the look's static text in the button-text colour (grey when disabled), arranged by
// the alignment code (0 left, 1 top, 2 right, 3 bottom, 4 centred). A static bound to a value id
// shows the text the id holds, and nothing while the id is unanswered.
#include <memory>

#include "ui/CtbBitmapInfo.h"
#include "widgets/CtwWidget.h"

class CtwStatic : public CtwWidget {
 public:
  CtwStatic();
  ~CtwStatic() override;

  void SetAlignment(int alignment) { m_alignment = alignment; }
  int GetAlignment() const { return m_alignment; }
  const CtbBitmapInfo* GetPicture() const { return m_picture.get(); }

  // The name's size plus 2 pixels each way.
  void AdjustSize() override;
  void Draw(Ctb2DDraw& draw) override;

  // The binding: the name from the id, repainted at once; nothing is ever sent.
  void ShowValue() override;
  void OnUnanswered() override;
  bool FillValue() override { return false; }

 protected:
  // Takes the name from the current data control.
  virtual void ReadValue() = 0;

 private:
  std::unique_ptr<CtbBitmapInfo> m_picture;
  int m_alignment = 0;
};

// A label whose text is the text of its value id.
class CtwStaticString : public CtwStatic {
 public:
  CtwStaticString() = default;
  ~CtwStaticString() override = default;

 protected:
  void ReadValue() override;
};
