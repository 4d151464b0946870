/*
 * Turns mouse and key events into the pressed flags and into notifications to the parent, and
 * derives the look from those flags. GetDrawState merges the flags with the widget's own bits and
 * the on/off value, and DrawFace asks for that state on each paint. The mouse and the keyboard
 * both end in Click, which subclasses override to change what a click means.
 */
#include "widgets/CtwButton.h"

#include <algorithm>

#include "platform/WindowMessages.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbBitmap.h"
#include "ui/CtbToolEvent.h"

namespace {
// The look colour a picture with a mask is blended over.
enum : int { kFace = 12 };
}  // namespace

CtwButton::CtwButton() { SetTabStop(true); }

CtwButton::~CtwButton() = default;

// ---- State ----

void CtwButton::SetState(int state) {
  m_state = state;
  Invalidate();
}

// Emptying the slot first makes a null picture simply clear it. A mask id of -1 means no mask, and
// such a picture keeps its own colour index.
void CtwButton::ReplaceBitmap(std::unique_ptr<CtbBitmapInfo>& slot, const CtbBitmapInfo* info, int colorIndex) {
  slot.reset();
  if (!info) return;
  slot = std::make_unique<CtbBitmapInfo>(*info);
  if (slot->GetMaskId() != -1) slot->SetColorIndex(colorIndex);
}

void CtwButton::SetBitmap(const CtbBitmapInfo* info) { ReplaceBitmap(m_bitmap, info, kFace); }

void CtwButton::SetNoFocus(bool noFocus) {
  m_noFocus = noFocus;
  SetAcceptsFocus(!noFocus);
}

void CtwButton::SetPushLike(bool pushLike) {
  m_pushLike = pushLike;
  m_arrangement = kCentred;
}

int CtwButton::GetDrawState() {
  int state = CtwWidget::GetDrawState();
  // Dragging off the button shows it raised although the press is still in progress, and dragging
  // back shows it pushed again. A key press does not depend on the pointer.
  const bool pushed = (m_pressed && IsMouseInside()) || m_keyPressed;
  state |= pushed ? kStatePushed : kStateRaised;
  if (state & kCtwStateFocused) state |= kStateDefault;
  if (m_state != 0) state |= kStateChecked;
  return state;
}

const CtbBitmapInfo* CtwButton::GetStateBitmap(int) { return nullptr; }

void CtwButton::AdjustSize() {
  if (m_bitmap) return;
  const CtbSize text = GetTextSize();
  const bool small = HasStyle(kCtwSmall);
  const int margin = ClfLookAndFeel::GetMetric(small ? 37 : 34);
  const int height = ClfLookAndFeel::GetMetric(small ? 38 : 35);
  // Starting from the present client width means the button can only widen. With spacing 6, text
  // 50 and a margin of 20 the name needs 76, so a button 80 wide stays at 80.
  const int width = std::max(GetClientSize().cx, m_spacing + text.cx + margin);
  SetSize(width, height, true);
}

// ---- Painting ----

void CtwButton::EraseFace(const CtbRect& rect, int) { CtwWidget::EraseBackground(rect); }

void CtwButton::DrawFace(Ctb2DDraw& draw, int kind) {
  CtbRect client;
  GetClientRect(client);
  const int state = GetDrawState();
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  if (kind == kPictureButton || kind == 1 || kind == kPictureRadioButton) {
    if (!m_name.IsEmpty()) SelectFont(draw);
    // A picture button that is not flat always shows its frame as hot.
    if (m_drawFrame) {
      look.DrawButton(draw, client, CtbString(), state | (m_flat ? 0 : kCtwStateHot), kind, nullptr, m_arrangement,
                      m_spacing, true);
    }
    const CtbBitmapInfo* picture = GetStateBitmap(state);
    if (picture && picture->GetMaskId() != -1) {
      // Lays the picture's own colour under a masked picture, two pixels in from each edge so that
      // the frame stays visible: a 24 by 24 button is filled over 20 by 20.
      draw.FillRectColor(CtbRect(client.left + 2, client.top + 2, client.right - 2, client.bottom - 2),
                         picture->GetColor());
    }
    look.DrawImageAndText(draw, kCentred, client.left, client.top, client.Width(), client.Height(), 0, picture,
                          CtbString());
    return;
  }
  SelectFont(draw);
  // A disabled button without a name is a plain grey area; the look is not called, so no frame or
  // picture appears.
  if (!(state & kCtwStateEnabled) && m_name.IsEmpty()) {
    const CtbColor grey(128, 128, 128);
    draw.SetBrush(CtbBrush(grey));
    draw.FillRectColor(client, grey);
    return;
  }
  look.DrawButton(draw, client, m_name, state, kind, m_bitmap.get(), m_arrangement, m_spacing, m_flat);
}

// ---- Input ----

void CtwButton::Notify(int code, int a, int b) {
  if (CtwWidget* parent = GetParentWidget()) parent->OnChildNotify(GetId(), code, a, b, nullptr);
}

bool CtwButton::IsOver(const CtbPoint& p) {
  const CtbSize size = GetClientSize();
  // The right and bottom edges are outside: a width of 20 accepts x from 0 to 19.
  return p.x >= 0 && p.y >= 0 && p.x < size.cx && p.y < size.cy;
}

void CtwButton::Click() {
  Notify(kCtwNotifyClicked);
  UpdateValue();
}

void CtwButton::OnButtonDown(CtbToolEvent&) {
  m_pressed = true;
  // Drawn before the parent is told, so the button already looks pushed while the parent handles
  // the press.
  RedrawNow();
  Notify(kCtwNotifyPress);
}

void CtwButton::OnAutoRepeat(CtbToolEvent& event) {
  if (IsOver(event.GetPoint())) Notify(kCtwNotifyRepeat);
}

void CtwButton::OnButtonUp(CtbToolEvent& event) {
  // Releases without a press are delivered as well, because WantsUpWithoutPress returns true; this
  // test drops them unless the button was told to accept them.
  if (!m_pressed && !m_acceptRelease) return;
  m_pressed = false;
  // Sent wherever the pointer is; only the click depends on it being over the button.
  Notify(kCtwNotifyRelease);
  if (IsOver(event.GetPoint())) Click();
  // The click may have ended the window (a dialog closing).
  if (GetWindow()) RedrawNow();
}

void CtwButton::OnDoubleClick(CtbToolEvent& event) {
  // The second press of a quick pair arrives as a double click, so it is treated as another press
  // and its release can click again.
  if (event.GetModifiers() & CtbToolEvent::kLeft) OnButtonDown(event);
}

void CtwButton::OnMouseDrag(CtbToolEvent& event) {
  // Reports the step since the previous event, not a position: moving from (10, 5) to (13, 4)
  // sends 3 and -1.
  const CtbPoint move = event.GetPoint() - event.GetPreviousPoint();
  Notify(kCtwNotifyMove, move.x, move.y);
}

void CtwButton::OnKeyDown(CtbToolEvent& event) {
  if (!event.MatchesKeyName(10)) return;
  m_keyPressed = true;
  // The pushed face is shown before Click runs the parent's handler, and the window is not touched
  // afterwards.
  RedrawNow();
  Click();
}

void CtwButton::OnKeyUp(CtbToolEvent&) {
  m_keyPressed = false;
  if (GetWindow()) RedrawNow();
}

void CtwButton::OnMouseEnter(const CtbPoint& point) {
  Notify(kCtwNotifyEnter, point.x, point.y);
  Invalidate();
}

void CtwButton::OnMouseLeave() {
  Notify(kCtwNotifyLeave);
  Invalidate();
}
