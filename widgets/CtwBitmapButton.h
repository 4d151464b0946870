#pragma once
// A button drawn from up to four pictures: normal, disabled, highlighted (hot or pushed) and
// checked. It is flat, never takes the keyboard focus when clicked, never draws its name and
// never resizes itself. Masked pictures are blended over the face colour, the checked one over the
// checked-button fill when the frame is drawn (chosen when the pictures are set).
#include "widgets/CtwButton.h"

class CtwBitmapButton : public CtwButton {
 public:
  CtwBitmapButton();
  ~CtwBitmapButton() override;

  // Any picture may be null (none).
  void SetBitmaps(const CtbBitmapInfo* normal, const CtbBitmapInfo* disabled, const CtbBitmapInfo* highlighted,
                  const CtbBitmapInfo* checked);
  void GetBitmaps(const CtbBitmapInfo** normal, const CtbBitmapInfo** disabled, const CtbBitmapInfo** highlighted,
                  const CtbBitmapInfo** checked) const;

  // Disabled first, then checked, then highlighted (pushed or hot), else normal.
  const CtbBitmapInfo* GetStateBitmap(int drawState) override;
  int GetLookKind() override { return kPictureButton; }
  void AdjustSize() override {}

 private:
  std::unique_ptr<CtbBitmapInfo> m_disabled;
  std::unique_ptr<CtbBitmapInfo> m_highlighted;
  std::unique_ptr<CtbBitmapInfo> m_checked;
};
