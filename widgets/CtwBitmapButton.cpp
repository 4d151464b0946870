/*
 * Adds disabled, highlighted and checked picture copies to the base button's normal one, and hands
 * the one matching the draw state to the base's painting.
 */
#include "widgets/CtwBitmapButton.h"

namespace {
// Look colour indices a masked picture is blended over.
enum : int { kFace = 12, kCheckedFill = 26 };
}  // namespace

CtwBitmapButton::CtwBitmapButton() {
  SetFlat(true);
  SetAcceptsFocus(false);
}

CtwBitmapButton::~CtwBitmapButton() {
  m_checked.reset();
  m_highlighted.reset();
  m_disabled.reset();
}

void CtwBitmapButton::SetBitmaps(const CtbBitmapInfo* normal, const CtbBitmapInfo* disabled,
                                 const CtbBitmapInfo* highlighted, const CtbBitmapInfo* checked) {
  SetBitmap(normal);
  ReplaceBitmap(m_disabled, disabled, kFace);
  ReplaceBitmap(m_highlighted, highlighted, kFace);
  // The frame flag is read only here, so changing it later leaves the checked picture's colour as
  // it was until the pictures are set again.
  ReplaceBitmap(m_checked, checked, GetDrawFrame() ? kCheckedFill : kFace);
  Invalidate();
}

void CtwBitmapButton::GetBitmaps(const CtbBitmapInfo** normal, const CtbBitmapInfo** disabled,
                                 const CtbBitmapInfo** highlighted, const CtbBitmapInfo** checked) const {
  if (normal) *normal = GetBitmap();
  if (disabled) *disabled = m_disabled.get();
  if (highlighted) *highlighted = m_highlighted.get();
  if (checked) *checked = m_checked.get();
}

// There is no fallback between pictures: a hot button without a highlighted picture gets null, not
// the normal one. The returned picture stays owned by the button.
const CtbBitmapInfo* CtwBitmapButton::GetStateBitmap(int drawState) {
  if (!(drawState & kCtwStateEnabled)) return m_disabled.get();
  if (drawState & kStateChecked) return m_checked.get();
  if (drawState & (kStatePushed | kCtwStateHot)) return m_highlighted.get();
  return GetBitmap();
}
