/*
 * Keeps two sets of three picture copies and looks one up by the on, enabled and hot bits of the
 * draw state. The radio button registers itself as the handler's owner, so that new pictures
 * redraw it.
 */
#include "widgets/CtwBitmapRadioButton.h"

namespace {
// Look colours masked pictures are blended over.
enum : int { kFace = 12, kCheckedFill = 26 };
enum : int { kNormal = 0, kDisabled = 1, kHot = 2 };
}  // namespace

CtwTriStateBitmapHandler::~CtwTriStateBitmapHandler() = default;

void CtwTriStateBitmapHandler::SetBitmaps(const CtbBitmapInfo* normal, const CtbBitmapInfo* disabled,
                                          const CtbBitmapInfo* hot) {
  const CtbBitmapInfo* given[3] = {normal, disabled, hot};
  for (int set = 0; set < 2; ++set) {
    // The normal picture's mask decides for the whole "on" set: with an unmasked normal and a
    // masked hot picture, the hot one gets kFace in both sets.
    const int colorIndex = set == 1 && normal && normal->GetMaskId() != -1 ? kCheckedFill : kFace;
    for (int which = 0; which < 3; ++which) {
      std::unique_ptr<CtbBitmapInfo>& slot = m_pictures[set][which];
      slot.reset();
      if (!given[which]) continue;
      // Each set needs its own copy because the colour index is stored in the picture.
      slot = std::make_unique<CtbBitmapInfo>(*given[which]);
      if (slot->GetMaskId() != -1) slot->SetColorIndex(colorIndex);
    }
  }
  if (m_owner) m_owner->Invalidate();
}

const CtbBitmapInfo* CtwTriStateBitmapHandler::GetBitmap(int drawState) const {
  const int set = (drawState & CtwButton::kStateChecked) ? 1 : 0;
  if (!(drawState & kCtwStateEnabled)) return m_pictures[set][kDisabled].get();
  if (drawState & kCtwStateHot) return m_pictures[set][kHot].get();
  return m_pictures[set][kNormal].get();
}

CtwBitmapRadioButton::CtwBitmapRadioButton() {
  SetFlat(true);
  SetAcceptsFocus(false);
  CtwTriStateBitmapHandler::SetOwner(this);
}

CtwBitmapRadioButton::~CtwBitmapRadioButton() = default;
