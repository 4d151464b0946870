/*
 * Shows a widget's name as static text and refreshes that name from the data control. ShowValue
 * handles the clearing and repainting for every kind of static, while a derived class supplies
 * only ReadValue to turn the control's content into a name.
 */
#include "widgets/CtwStatic.h"

#include "kernel/CtbDataControl.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"

namespace {
// Look colour of the text: button text.
enum : int { kTextColor = 14 };
}  // namespace

CtwStatic::CtwStatic() { SetAcceptsFocus(false); }

CtwStatic::~CtwStatic() = default;

void CtwStatic::AdjustSize() {
  const CtbSize text = GetTextSize();
  SetSize(text.cx + 2, text.cy + 2, true);
}

void CtwStatic::Draw(Ctb2DDraw& draw) {
  CtbRect rect;
  GetVisibleRect(rect);
  SelectFont(draw);
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  look.DrawStaticText(draw, rect, m_name, GetDrawState(), m_picture.get(), m_alignment, look.GetLookColor(kTextColor));
}

void CtwStatic::ShowValue() {
  // Cleared first, so that a missing or unanswered control leaves no text from an earlier value on
  // show.
  SetName(CtbString());
  const CtbDataControl* c = GetDataControl();
  if (c && !c->IsUnanswered()) ReadValue();
  if (GetWindow()) Redraw(nullptr);
}

void CtwStatic::OnUnanswered() {
  SetName(CtbString());
  if (GetWindow()) Redraw(nullptr);
}

void CtwStaticString::ReadValue() {
  if (const CtbDataControl* c = GetDataControl()) SetName(c->GetString());
}
