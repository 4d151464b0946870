#pragma once
// A radio button drawn from pictures: a flat frame with the picture of its state centred, no name,
// no glyph. The pictures are kept by a tri-state handler, one set for off and one for on, each
// with a normal, a disabled and a hot picture. It never takes the focus when clicked and never
// resizes itself.
#include <memory>

#include "widgets/CtwCheckBox.h"

// Two sets of three pictures (normal, disabled, hot): set 0 for off, set 1 for on.
class CtwTriStateBitmapHandler {
 public:
  CtwTriStateBitmapHandler() = default;
  CtwTriStateBitmapHandler(const CtwTriStateBitmapHandler&) = delete;
  CtwTriStateBitmapHandler& operator=(const CtwTriStateBitmapHandler&) = delete;
  virtual ~CtwTriStateBitmapHandler();

  // Both sets take copies of the pictures (null: none). Masked pictures are blended over the
  // button face for off, and over the checked fill for on when the normal picture is masked.
  void SetBitmaps(const CtbBitmapInfo* normal, const CtbBitmapInfo* disabled, const CtbBitmapInfo* hot);
  // Off or on by the checked bit; disabled, else hot, else normal. Pushing plays no part.
  const CtbBitmapInfo* GetBitmap(int drawState) const;
  const CtbBitmapInfo* GetPicture(int set, int which) const { return m_pictures[set][which].get(); }

  // The widget redrawn when the pictures change.
  void SetOwner(CtwWidget* owner) { m_owner = owner; }

 private:
  CtwWidget* m_owner = nullptr;
  std::unique_ptr<CtbBitmapInfo> m_pictures[2][3];
};

class CtwBitmapRadioButton : public CtwRadioButton, public CtwTriStateBitmapHandler {
 public:
  CtwBitmapRadioButton();
  ~CtwBitmapRadioButton() override;

  int GetLookKind() override { return kPictureRadioButton; }
  void AdjustSize() override {}
  const CtbBitmapInfo* GetStateBitmap(int drawState) override { return CtwTriStateBitmapHandler::GetBitmap(drawState); }
};
