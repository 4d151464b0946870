#include "widgets/CtwButton.h"

#include <algorithm>
#include <string>

#include "platform/WindowMessages.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbBitmap.h"
#include "ui/CtbToolEvent.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

// Look colour indices the faces use.
enum : int { kFace = 12, kButtonText = 14, kGreyText = 15, kLight = 17, kHighlight = 18, kShadow = 19,
             kDarkShadow = 20, kCheckedFill = 26 };

// The look-and-feel's part of a button face, over what the current look offers: the classic button
// frame, the flat tool-bar frame, the dotted focus rectangle, then the picture and the text placed
// by the arrangement.
class FacePainter {
 public:
  explicit FacePainter(Ctb2DDraw& draw) : m_draw(draw), m_look(ClfLookAndFeel::Get()) {}

  void DrawButton(const CtbRect& r, const std::string& text, int state, int kind, const CtbBitmapInfo* info,
                  int arrangement, int margin, bool flat) {
    const bool enabled = (state & ClfLookAndFeel::kStateEnabled) != 0;
    if (kind == CtwButton::kCheckBoxKind || kind == CtwButton::kRadioButtonKind) {
      // The glyph box is the look's; the label starts right of it.
      const int glyph = ClfLookAndFeel::GetMetric((state & ClfLookAndFeel::kStateSmall) ? 27 : 25);
      m_draw.SetTextColor(Colour(enabled ? kButtonText : kGreyText));
      DrawImageAndText(CtwButton::kImageLeft, r.left + 4 + glyph, r.top, r.Width(), r.Height(), 0, info, text);
      return;
    }
    if (flat) {
      if (enabled) FlatFrame(r, state);
    } else if (auto* classic = dynamic_cast<ClfWindowsLAF*>(&m_look)) {
      classic->DrawButtonFrame(m_draw, r, state);
      if ((state & CtwButton::kStateDefault) && !(state & CtwButton::kStatePushed)) DefaultRing(r);
    } else {
      m_draw.FillRectColor(r, Colour(kFace));
    }
    if ((state & ClfLookAndFeel::kStateFocused) && !flat) FocusRect(r.left + 4, r.top + 4, r.Width() - 8, r.Height() - 8);
    if (!info && text.empty()) return;
    m_draw.SetTextColor(Colour(enabled ? kButtonText : kGreyText));
    DrawImageAndText(arrangement, r.left, r.top, r.Width(), r.Height(), margin, info, text);
  }

  // Text first, then the picture, each anchored at the point its alignment gives.
  void DrawImageAndText(int alignment, int x, int y, int width, int height, int margin, const CtbBitmapInfo* info,
                        const std::string& text) {
    std::unique_ptr<CtbBitmap> image;
    if (info) image.reset(CtbBitmapInfo(*info).CreateBitmap());
    const int iw = image && image->GetWidth() > 0 ? image->GetWidth() : 0;
    const int ih = image && image->GetHeight() > 0 ? image->GetHeight() : 0;
    const int cx = x + width / 2, cy = y + height / 2;
    CtbPoint imageAt, textAt;
    int h = 2, v = 2;
    switch (alignment) {
      case CtwButton::kImageLeft:
        imageAt = CtbPoint(x + margin, cy), textAt = CtbPoint(x + margin + iw, cy), h = 0, v = 2;
        break;
      case CtwButton::kImageTop:
        imageAt = CtbPoint(cx, y + margin), textAt = CtbPoint(cx, y + margin + ih), h = 2, v = 0;
        break;
      case CtwButton::kImageRight:
        imageAt = CtbPoint(x + width - margin, cy), textAt = CtbPoint(x + width - margin - iw, cy), h = 1, v = 2;
        break;
      case CtwButton::kImageBottom:
        imageAt = CtbPoint(cx, y + height - margin), textAt = CtbPoint(cx, y + height - margin - ih), h = 2, v = 1;
        break;
      default:
        if (image && !text.empty()) {
          imageAt = CtbPoint(cx, y + margin), textAt = CtbPoint(cx, y + margin + ih + 1), h = 2, v = 0;
        } else {
          imageAt = textAt = CtbPoint(cx, cy);
        }
        break;
    }
    if (!text.empty()) {
      m_draw.MoveTo(textAt.x, textAt.y);
      m_draw.DrawText(text.c_str(), h, v);
    }
    if (image && info) {
      m_draw.MoveTo(imageAt.x, imageAt.y);
      m_draw.DrawBitmapInfo(*image, *info, h, v);
    }
  }

 private:
  CtbColor Colour(int index) const { return m_look.GetLookColor(index); }

  void Edges(const CtbRect& r, const CtbColor& topLeft, const CtbColor& bottomRight) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    m_draw.FillRectColor(CtbRect(r.left, r.top, r.right, r.top + 1), topLeft);
    m_draw.FillRectColor(CtbRect(r.left, r.top, r.left + 1, r.bottom), topLeft);
    m_draw.FillRectColor(CtbRect(r.left, r.bottom - 1, r.right, r.bottom), bottomRight);
    m_draw.FillRectColor(CtbRect(r.right - 1, r.top, r.right, r.bottom), bottomRight);
  }

  // The tool-bar frame: raised when hot, sunken when pushed or checked, nothing otherwise.
  void FlatFrame(const CtbRect& r, int state) {
    const CtbRect frame(r.left, r.top, r.right - 1, r.bottom - 1);
    const bool hot = (state & ClfLookAndFeel::kStateHot) != 0;
    const bool pushed = (state & CtwButton::kStatePushed) != 0;
    CtbColor topLeft = Colour(kHighlight), bottomRight = Colour(kShadow);
    bool draw = false;
    if (hot || pushed) {
      m_draw.FillRectColor(frame, Colour(kFace));
      if (pushed) std::swap(topLeft, bottomRight);
      draw = true;
    }
    if (state & CtwButton::kStateChecked) {
      m_draw.FillRectColor(frame, Colour(kCheckedFill));
      topLeft = Colour(kShadow), bottomRight = Colour(kHighlight);
      draw = true;
    }
    if (draw) Edges(frame, topLeft, bottomRight);
  }

  // The default button's third ring, two pixels inside the frame.
  void DefaultRing(const CtbRect& r) {
    Edges(CtbRect(r.left + 2, r.top + 2, r.right - 2, r.bottom - 1), Colour(kLight), Colour(kShadow));
  }

  // One-pixel dots on every second pixel along the four edges.
  void FocusRect(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const CtbColor dot = Colour(kDarkShadow);
    for (int i = 0; i < width; i += 2) {
      m_draw.FillRectColor(CtbRect(x + i, y, x + i + 1, y + 1), dot);
      m_draw.FillRectColor(CtbRect(x + i, y + height - 1, x + i + 1, y + height), dot);
    }
    for (int i = 0; i < height; i += 2) {
      m_draw.FillRectColor(CtbRect(x, y + i, x + 1, y + i + 1), dot);
      m_draw.FillRectColor(CtbRect(x + width - 1, y + i, x + width, y + i + 1), dot);
    }
  }

  Ctb2DDraw& m_draw;
  ClfLookAndFeel& m_look;
};

}  // namespace

CtwButton::CtwButton() { SetTabStop(true); }

CtwButton::~CtwButton() = default;

// ---- State ----

void CtwButton::SetState(int state) {
  m_state = state;
  Invalidate();
}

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
  const int width = std::max(GetClientSize().cx, m_spacing + text.cx + margin);
  SetSize(width, height, true);
}

// ---- Painting ----

void CtwButton::EraseFace(const CtbRect& rect, int) { CtwWidget::EraseBackground(rect); }

void CtwButton::DrawFace(Ctb2DDraw& draw, int kind) {
  CtbRect client;
  GetClientRect(client);
  const int state = GetDrawState();
  FacePainter look(draw);
  const std::string name = m_name.ToStdString();
  if (kind == kPictureButton || kind == 1 || kind == kPictureRadioButton) {
    if (!name.empty()) SelectFont(draw);
    if (m_drawFrame) {
      look.DrawButton(client, std::string(), state | (m_flat ? 0 : kCtwStateHot), kind, nullptr, m_arrangement,
                      m_spacing, true);
    }
    const CtbBitmapInfo* picture = GetStateBitmap(state);
    if (picture && picture->GetMaskId() != -1) {
      draw.FillRectColor(CtbRect(client.left + 2, client.top + 2, client.right - 2, client.bottom - 2),
                         picture->GetColor());
    }
    look.DrawImageAndText(kCentred, client.left, client.top, client.Width(), client.Height(), 0, picture,
                          std::string());
    return;
  }
  SelectFont(draw);
  if (!(state & kCtwStateEnabled) && name.empty()) {
    const CtbColor grey(128, 128, 128);
    draw.SetBrush(CtbBrush(grey));
    draw.FillRectColor(client, grey);
    return;
  }
  look.DrawButton(client, name, state, kind, m_bitmap.get(), m_arrangement, m_spacing, m_flat);
}

// ---- Input ----

void CtwButton::Notify(int code, int a, int b) {
  if (CtwWidget* parent = GetParentWidget()) parent->OnChildNotify(GetId(), code, a, b, nullptr);
}

bool CtwButton::IsOver(const CtbPoint& p) {
  const CtbSize size = GetClientSize();
  return p.x >= 0 && p.y >= 0 && p.x < size.cx && p.y < size.cy;
}

void CtwButton::Click() {
  Notify(kCtwNotifyClicked);
  UpdateValue();
}

void CtwButton::OnButtonDown(CtbToolEvent&) {
  m_pressed = true;
  RedrawNow();
  Notify(kCtwNotifyPress);
}

void CtwButton::OnAutoRepeat(CtbToolEvent& event) {
  if (IsOver(event.GetPoint())) Notify(kCtwNotifyRepeat);
}

void CtwButton::OnButtonUp(CtbToolEvent& event) {
  if (!m_pressed && !m_acceptRelease) return;
  m_pressed = false;
  Notify(kCtwNotifyRelease);
  if (IsOver(event.GetPoint())) Click();
  // The click may have ended the window (a dialog closing).
  if (GetWindow()) RedrawNow();
}

void CtwButton::OnDoubleClick(CtbToolEvent& event) {
  if (event.GetModifiers() & CtbToolEvent::kLeft) OnButtonDown(event);
}

void CtwButton::OnMouseDrag(CtbToolEvent& event) {
  const CtbPoint move = event.GetPoint() - event.GetPreviousPoint();
  Notify(kCtwNotifyMove, move.x, move.y);
}

void CtwButton::OnKeyDown(CtbToolEvent& event) {
  if (!event.MatchesKeyName(10)) return;
  m_keyPressed = true;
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
