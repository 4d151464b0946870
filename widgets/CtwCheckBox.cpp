/*
 * Carries an on/off state between a data control and the button. Incoming values pass through
 * StateFromControl into SetState; a click toggles the state, tells the parent and asks for an
 * update, and FillValue writes the state to the control. The radio button reuses all of this and
 * replaces only the glyph sizes, the reading of the control and the value sent.
 */
#include "widgets/CtwCheckBox.h"

#include <algorithm>

#include "kernel/CtbDataControl.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtbToolEvent.h"

namespace {
// Key name of the space bar.
enum : int { kSpaceKey = 13 };
// Look metrics: check glyph, small check glyph, radio glyph, small radio glyph, gap, margin.
enum : int {
  kCheckWidth = 25,
  kCheckHeight = 26,
  kSmallCheckWidth = 27,
  kSmallCheckHeight = 28,
  kRadioWidth = 29,
  kRadioHeight = 30,
  kSmallRadioWidth = 31,
  kSmallRadioHeight = 32,
  kGlyphGap = 33,
  kGlyphMargin = 42,
};
}  // namespace

CtwCheckBox::CtwCheckBox() { SetArrangement(kImageLeft); }

CtwCheckBox::~CtwCheckBox() = default;

void CtwCheckBox::GlyphMetrics(int& width, int& height, int& smallWidth, int& smallHeight) const {
  width = ClfLookAndFeel::GetMetric(kCheckWidth);
  height = ClfLookAndFeel::GetMetric(kCheckHeight);
  smallWidth = ClfLookAndFeel::GetMetric(kSmallCheckWidth);
  smallHeight = ClfLookAndFeel::GetMetric(kSmallCheckHeight);
}

void CtwCheckBox::AdjustSize() {
  if (IsPushLike()) {
    CtwButton::AdjustSize();
    return;
  }
  const CtbSize text = GetTextSize();
  int width = 0, height = 0, smallWidth = 0, smallHeight = 0;
  GlyphMetrics(width, height, smallWidth, smallHeight);
  if (HasStyle(kCtwSmall)) {
    width = smallWidth;
    height = smallHeight;
  }
  const int gap = ClfLookAndFeel::GetMetric(kGlyphGap);
  const int margin = ClfLookAndFeel::GetMetric(kGlyphMargin);
  // With margin 4, gap 5, a glyph of 13 by 13 and text of 60 by 14, the size becomes 82 by 18. A
  // glyph taller than the text plus margin sets the height instead.
  SetSize(margin + gap + width + text.cx, std::max(margin + text.cy, height), true);
}

void CtwCheckBox::Click() {
  // Any state other than 0 turns to 0. The state changes first because both the notification and
  // the value sent read it.
  SetState(GetState() == 0 ? 1 : 0);
  Notify(kCtwNotifyClicked, GetState());
  UpdateValue();
}

void CtwCheckBox::OnKeyDown(CtbToolEvent& event) {
  if (!event.MatchesKeyName(kSpaceKey)) return;
  SetKeyPressed(true);
  Click();
  RedrawNow();
}

int CtwCheckBox::StateFromControl() {
  const CtbDataControl* c = GetDataControl();
  if (!c || c->IsUnanswered()) return 0;
  // The one-byte value wins when both kinds are present and is taken as it is, so a 2 becomes
  // state 2, which draws as checked.
  if (c->HasChar()) return c->GetChar();
  if (c->HasUIntBit12()) return static_cast<int>(c->GetObject());
  return 0;
}

void CtwCheckBox::ShowValue() { SetState(StateFromControl()); }

bool CtwCheckBox::FillValue() {
  CtbDataControl* c = GetDataControl();
  if (!c) return true;
  // The control gets two values: the object from SentObject and a byte that is 0 or 1. A check box
  // repeats its state in the object, while a radio button bound to choice 3 sends 3 there.
  c->SetObject(SentObject());
  c->SetChar(GetState() != 0 ? 1 : 0);
  return true;
}

// ---- Radio buttons ----

CtwRadioButton::CtwRadioButton() = default;

CtwRadioButton::~CtwRadioButton() = default;

void CtwRadioButton::GlyphMetrics(int& width, int& height, int& smallWidth, int& smallHeight) const {
  width = ClfLookAndFeel::GetMetric(kRadioWidth);
  height = ClfLookAndFeel::GetMetric(kRadioHeight);
  smallWidth = ClfLookAndFeel::GetMetric(kSmallRadioWidth);
  smallHeight = ClfLookAndFeel::GetMetric(kSmallRadioHeight);
}

int CtwRadioButton::StateFromControl() {
  const CtbDataControl* c = GetDataControl();
  if (!c || c->IsUnanswered()) return 0;
  // The object is tested before the byte, the reverse of the check box. If a control holds object
  // 3 and byte 1, the button for 3 shows on and the one for 5 shows off; reading the byte first
  // would turn both on.
  if (c->HasUIntBit12()) return c->GetObject() == GetDataWord() ? 1 : 0;
  if (c->HasChar()) return c->GetChar();
  // Only the low 32 bits of the choice are compared here, since the control's value is that wide.
  if (c->HasUInt()) return c->GetUInt() == static_cast<uint32_t>(GetDataWord()) ? 1 : 0;
  return 0;
}
