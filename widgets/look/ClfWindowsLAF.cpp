/*
 * Draws standard controls in one of two ways, asking IsAppThemed anew on each call: through the
 * theme engine, or with classic frame controls, bevels and filled rectangles. Draw states are bit
 * sets; small mapping methods turn them into the theme's state numbers, and ThemePart or
 * FrameControl then moves the rectangle to device coordinates and draws. Tabs, dividers and focus
 * rectangles look the same in both modes. No theme handle is kept between calls, and the theme and
 * frame-control helpers draw nothing when the drawing object has no device context behind it.
 */
#include "widgets/look/ClfWindowsLAF.h"

#include <algorithm>

#include "core/CtbString.h"
#include "platform/GdiClassicDraw.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbBitmapInfo.h"
#include "ui/CtwSliderInfo.h"
#include "ui/Ctx2DDraw.h"
#include "widgets/look/UxThemeLibrary.h"

namespace {

// The device context behind a drawing object, or null when it draws on none.
plat::GdiDC* DeviceOf(Ctb2DDraw& draw) {
  // The cast gives null for a drawing object of another kind, so callers have one null test that
  // covers both a foreign object and a missing target.
  auto* gdi = dynamic_cast<Ctx2DDraw*>(&draw);
  return gdi ? gdi->GetTarget() : nullptr;
}

// A rectangle of the drawing's coordinates in the device context's.
plat::GdiBox DeviceBox(Ctb2DDraw& draw, const CtbRect& r) {
  // Both corners move by the same origin, so the size is kept: with the origin at (10, 20), a box
  // from (0, 0) to (9, 9) becomes (10, 20) to (19, 29).
  return {r.left + draw.GetOriginX(), r.top + draw.GetOriginY(), r.right + draw.GetOriginX(),
          r.bottom + draw.GetOriginY()};
}

// One part drawn by the theme engine: opened for the window behind the drawing and the class,
// drawn over the rectangle, closed again.
void ThemePart(Ctb2DDraw& draw, const char16_t* themeClass, int part, int state, const CtbRect& rect) {
  // The context is needed twice, to find the window whose theme is opened and as the target of the
  // drawing, so without one there is nothing to do.
  plat::GdiDC* dc = DeviceOf(draw);
  if (!dc) return;
  ThemeHandle theme = OpenThemeData(plat::WindowFromDC(*dc), themeClass);
  const plat::GdiBox box = DeviceBox(draw, rect);
  // The null last argument means no clip rectangle: the part may cover the whole box.
  DrawThemeBackground(theme, dc, part, state, &box, nullptr);
  CloseThemeData(theme);
}

// Classic counterpart of ThemePart, for check glyphs and scroll arrows. The box is a local copy,
// so the caller's rectangle stays as it is whatever the call does to it.
void FrameControl(Ctb2DDraw& draw, const CtbRect& rect, unsigned type, unsigned state) {
  plat::GdiDC* dc = DeviceOf(draw);
  if (!dc) return;
  plat::GdiBox box = DeviceBox(draw, rect);
  plat::DrawFrameControl(*dc, box, type, state);
}

// Draws a border only, in the same way as FrameControl; the flags choose the sides.
void Edge(Ctb2DDraw& draw, const CtbRect& rect, unsigned edge, unsigned flags) {
  plat::GdiDC* dc = DeviceOf(draw);
  if (!dc) return;
  plat::GdiBox box = DeviceBox(draw, rect);
  plat::DrawEdge(*dc, box, edge, flags);
}

// Being enabled is a bit that must be set, so a state of 0 counts as disabled. Code that builds a
// state itself has to include the bit, as DrawScrollThumb does.
bool Enabled(int state) { return (state & ClfLookAndFeel::kStateEnabled) != 0; }

}  // namespace

ClfWindowsLAF::~ClfWindowsLAF() = default;

// ---- Theme states.

int ClfWindowsLAF::ButtonThemeState(int state) {
  // The order of the tests is the priority: disabled beats pressed, pressed beats hot. The results
  // 1 to 4 also serve as steps within larger tables, where CheckedStateOffset or ArrowStateBase is
  // added to them, so the range must stay at four values.
  if (!Enabled(state)) return 4;
  if (state & kStatePressed) return 3;
  if (state & kStateHot) return 2;
  return 1;
}

// Checked is tested before pressed, so a checked button held down still gives 5, or 6 when hot.
// Only an unchecked button can reach 3.
int ClfWindowsLAF::ToolbarThemeState(int state) {
  if (!Enabled(state)) return 4;
  if (state & kStateChecked) return (state & kStateHot) ? 6 : 5;
  if (state & kStatePressed) return 3;
  if (state & kStateHot) return 2;
  return 1;
}

// Focus is tested last and shows only on a thumb that is neither pressed nor hot; a focused thumb
// under the mouse gives 2, not 4.
int ClfWindowsLAF::TrackbarThumbThemeState(int state) {
  if (!Enabled(state)) return 5;
  if (state & kStatePressed) return 3;
  if (state & kStateHot) return 2;
  if (state & kStateFocused) return 4;
  return 1;
}

// Skips the four unchecked states of a check box or radio button: a checked, hot one becomes 4 + 2
// = 6, a checked, disabled one 4 + 4 = 8.
int ClfWindowsLAF::CheckedStateOffset(int state) { return (state & kStateChecked) ? 4 : 0; }

// Each direction owns four consecutive states, to which ButtonThemeState is added: a pressed right
// arrow is 12 + 3 = 15. An unknown direction falls back to the up arrow.
int ClfWindowsLAF::ArrowStateBase(int direction) {
  switch (direction) {
    case kArrowLeft: return 8;
    case kArrowRight: return 12;
    case kArrowDown: return 4;
    default: return 0;
  }
}

// ---- Frames.

int ClfWindowsLAF::GetFrameWidth(int state) { return (state & kStateFlat) ? 1 : 2; }

// The returned width has to agree with GetFrameWidth for the same state, 2 for frames that are not
// flat. It is 2 even when the classic path draws nothing because neither the sunken nor the raised
// bit is set.
int ClfWindowsLAF::DrawFrame(Ctb2DDraw& draw, int x, int y, int width, int height, int state) {
  if (state & kStateFlat) return ClfLookAndFeel::DrawFrame(draw, x, y, width, height, state);
  if (IsAppThemed()) {
    // Stays 0, which gives a black border, when there is no device context to ask the theme
    // through.
    plat::ColorRef border = 0;
    if (plat::GdiDC* dc = DeviceOf(draw)) {
      ThemeHandle theme = OpenThemeData(plat::WindowFromDC(*dc), u"EDIT");
      GetThemeColor(theme, 0, 0, 3801, &border);
      CloseThemeData(theme);
    }
    draw.SetPen(CtbPen(1, CtbColor(plat::RedOf(border), plat::GreenOf(border), plat::BlueOf(border))));
    draw.FrameRect(CtbRect(x, y, x + width, y + height));
    // The inner ring takes the face colour when the field is disabled or read-only, so that it
    // matches a greyed interior; otherwise it takes colour 0.
    const bool face = !Enabled(state) || (state & kStateReadOnly);
    draw.SetPen(CtbPen(1, GetLookColor(face ? 12 : 0)));
    draw.FrameRect(CtbRect(x + 1, y + 1, x + width - 1, y + height - 1));
    return 2;
  }
  // Sunken wins if both bits are set. The two calls pass the same four colours with the light pair
  // and the shadow pair exchanged, which turns the bevel inside out.
  if (state & kStateSunken) DrawBevel(draw, x, y, width, height, 17, 18, 19, 20);
  else if (state & kStateRaised) DrawBevel(draw, x, y, width, height, 19, 20, 17, 18);
  return 2;
}

// ---- Trees and group boxes.

CtbRect ClfWindowsLAF::DrawTreeGlyph(Ctb2DDraw& draw, int x, int y, int width, int height, bool collapsed) {
  // Centres a glyph of fixed size: in a cell 16 wide the offset is (16 - 9) / 2 = 3. In a cell
  // smaller than 9 the offset can go negative and the glyph sticks out on both sides.
  const int left = x + (width - 9) / 2, top = y + (height - 9) / 2;
  const CtbRect box(left, top, left + 9, top + 9);
  if (IsAppThemed()) {
    ThemePart(draw, u"TREEVIEW", 2, collapsed ? 1 : 2, box);
    return box;
  }
  draw.FillRectColor(box, GetLookColor(0));
  draw.SetPen(CtbPen(1, GetLookColor(9)));
  draw.FrameRect(box);
  draw.SetPen(CtbPen(1, GetLookColor(10)));
  // The horizontal stroke runs through the middle row, the fifth of nine, and is a minus by
  // itself. The vertical stroke below is added only for a collapsed node and makes it a plus.
  draw.MoveTo(box.left + 2, box.top + 4);
  draw.LineTo(box.right - 2, box.top + 4);
  if (collapsed) {
    draw.MoveTo(box.left + 4, box.top + 2);
    draw.LineTo(box.left + 4, box.bottom - 2);
  }
  return box;
}

// A zero width or height leaves one straight line. Otherwise two lines form an elbow: from (10,
// 20) with width 8 and height 12, down-then-right goes 12 down and then 8 right from (10, 32); the
// other way goes 8 right and then 12 down from (18, 20).
void ClfWindowsLAF::DrawTreeConnector(Ctb2DDraw& draw, int x, int y, int width, int height, bool downThenRight) {
  draw.SetPen(CtbPen(1, GetLookColor(9)));
  if (width == 0) {
    DrawDottedLine(draw, x, y, height, 0);
  } else if (height == 0) {
    DrawDottedLine(draw, x, y, width, 1);
  } else if (downThenRight) {
    DrawDottedLine(draw, x, y, height, 0);
    DrawDottedLine(draw, x, y + height, width, 1);
  } else {
    DrawDottedLine(draw, x, y, width, 1);
    DrawDottedLine(draw, x + width, y, height, 0);
  }
}

// The caption rectangle is ignored: the border runs unbroken along the top and no text is drawn,
// so the caption has to be painted by someone else, after this call.
void ClfWindowsLAF::DrawGroupBox(Ctb2DDraw& draw, const CtbRect& frame, int, const CtbRect&, int) {
  if (IsAppThemed()) ThemePart(draw, u"BUTTON", 4, 0, frame);
  else Edge(draw, frame, plat::kEdgeEtched, plat::kBfRect);
}

// ---- Progress bar.

void ClfWindowsLAF::DrawProgressBar(Ctb2DDraw& draw, const CtbRect& rect, int state, double position, double minimum,
                                    double maximum, int orientation, int extra) {
  if (!IsAppThemed()) {
    ClfLookAndFeel::DrawProgressBar(draw, rect, state, position, minimum, maximum, orientation, extra);
    return;
  }
  const bool horizontal = orientation == 1;
  // The empty trough is drawn before the range is looked at, so a bar without a valid range or
  // progress still shows its frame.
  ThemePart(draw, u"PROGRESS", horizontal ? 1 : 2, 0, rect);
  const CtbRect content(rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3);
  // Written as a negated comparison so that a NaN bound is turned away too; an empty range would
  // otherwise divide by zero below.
  if (!(maximum > minimum) || content.Width() <= 0 || content.Height() <= 0) return;
  float fraction = static_cast<float>((position - minimum) / (maximum - minimum));
  // The same form drops zero, negative and NaN fractions. Values past the maximum are cut to a
  // full bar on the next line.
  if (!(fraction > 0.0f)) return;
  fraction = std::min(fraction, 1.0f);
  auto round = [](float v) { return static_cast<int>(v + 0.5f); };
  const int chunkPart = horizontal ? 3 : 4;
  // Both stay 0 when there is no device context, which leads to the undivided bar below.
  int chunk = 0, space = 0;
  if (plat::GdiDC* dc = DeviceOf(draw)) {
    ThemeHandle theme = OpenThemeData(plat::WindowFromDC(*dc), u"PROGRESS");
    GetThemeInt(theme, chunkPart, 0, 2411, &chunk);
    GetThemeInt(theme, chunkPart, 0, 2412, &space);
    CloseThemeData(theme);
  }
  if (horizontal) {
    // With content from 3 to 103 and a fraction of 0.5, the limit is 3 + 50 = 53.
    const int limit = std::min(content.right, content.left + round(fraction * static_cast<float>(content.Width())));
    // Without a chunk size the filled part is one chunk.
    if (chunk <= 0) {
      ThemePart(draw, u"PROGRESS", chunkPart, 0, CtbRect(content.left, content.top, limit, content.bottom));
      return;
    }
    // A chunk that starts before the limit is drawn whole and is cut only at the content's edge.
    // With chunks of 6, gaps of 2 and a limit of 53, starts run 3, 11, up to 51, and the last
    // chunk ends at 57. A negative gap counts as 0, so the step stays positive and the loop ends.
    for (int left = content.left; left < limit; left += chunk + std::max(0, space)) {
      ThemePart(draw, u"PROGRESS", chunkPart, 0,
                CtbRect(left, content.top, std::min(left + chunk, content.right), content.bottom));
    }
  } else {
    // Vertical bars fill from the bottom up, so the limit is a top edge: content from 3 to 103 at
    // a fraction of 0.25 gives 103 - 25 = 78.
    const int limit = std::max(content.top, content.bottom - round(fraction * static_cast<float>(content.Height())));
    if (chunk <= 0) {
      ThemePart(draw, u"PROGRESS", chunkPart, 0, CtbRect(content.left, limit, content.right, content.bottom));
      return;
    }
    // Mirror image of the horizontal loop: chunks of 10 with gaps of 2 and a limit of 78 have
    // their bottoms at 103, 91 and 79, and the last one reaches up to 69.
    for (int bottom = content.bottom; bottom > limit; bottom -= chunk + std::max(0, space)) {
      ThemePart(draw, u"PROGRESS", chunkPart, 0,
                CtbRect(content.left, std::max(bottom - chunk, content.top), content.right, bottom));
    }
  }
}

// Changes the edit rectangle as well as the button, so a second call on the same rectangle moves
// both one pixel further right.
void ClfWindowsLAF::GetEditButtonRect(CtbRect& button, CtbRect& rect, int state) {
  if (!IsAppThemed()) {
    ClfLookAndFeel::GetEditButtonRect(button, rect, state);
    return;
  }
  // The button must be computed before the edit rectangle is widened. From (0, 0, 100, 20) it
  // becomes (86, -1, 101, 21), 15 wide and one pixel taller at each end, and the edit's right edge
  // then moves to 101 to meet it.
  button = CtbRect(rect.right - 14, rect.top - 1, rect.right + 1, rect.bottom + 1);
  rect.right += 1;
}

void ClfWindowsLAF::DrawSeparator(Ctb2DDraw& draw, const CtbRect& rect, int state, bool horizontal) {
  if (IsAppThemed()) ThemePart(draw, u"TOOLBAR", horizontal ? 6 : 5, ToolbarThemeState(state), rect);
  else ClfLookAndFeel::DrawSeparator(draw, rect, state, horizontal);
}

// ---- Buttons.

void ClfWindowsLAF::DrawButtonFrame(Ctb2DDraw& draw, const CtbRect& rect, int state) {
  const int width = rect.Width(), height = rect.Height();
  if (width <= 0 || height <= 0) return;
  const CtbRect inner(rect.left + 1, rect.top + 1, rect.left + width - 1, rect.top + height - 1);
  // The starting colours give a raised bevel; the branches below change them before the single
  // DrawBevel call at the end.
  int outerTopLeft = 18, outerBottomRight = 20, innerTopLeft = 17, innerBottomRight = 19;
  // Checked beats face, and face beats pressed, so a caller that passes the face bit gets no
  // pressed look. With none of the three bits the interior is not filled and only the bevel is
  // drawn.
  if (state & kStateChecked) {
    draw.FillRectColor(inner, GetLookColor(18));
    outerTopLeft = 20, outerBottomRight = 18, innerTopLeft = 19, innerBottomRight = 17;
  } else if (state & kStateFace) {
    draw.FillRectColor(inner, GetLookColor(12));
    if (state & kStateDefault) {
      // A default button has a dark outer ring, with the normal raised bevel moved one pixel
      // inwards. These lines are the inner half of that bevel, two pixels in from the edge; the
      // colours set after them supply the other two rings.
      const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
      draw.SetPen(CtbPen(1, GetLookColor(17)));
      draw.MoveTo(l + 2, b - 2);
      draw.LineTo(l + 2, t + 2);
      draw.LineTo(r - 3, t + 2);
      // The pen changes in the middle of the path: the next line goes on from the upper right
      // corner where the last one ended, so no MoveTo may come between them.
      draw.SetPen(CtbPen(1, GetLookColor(19)));
      draw.LineTo(r - 3, b - 2);
      draw.LineTo(l + 1, b - 2);
      outerTopLeft = 20, outerBottomRight = 20, innerTopLeft = 18, innerBottomRight = 20;
    }
  } else if (state & kStatePressed) {
    draw.FillRectColor(inner, GetLookColor(12));
    outerTopLeft = outerBottomRight = 20;
    innerTopLeft = innerBottomRight = 19;
  }
  // DrawBevel takes the lower right colours first, inner before outer, then the upper left ones,
  // outer before inner. Exchanging arguments here changes the apparent depth, not just a shade.
  DrawBevel(draw, rect.left, rect.top, width, height, innerBottomRight, outerBottomRight, outerTopLeft, innerTopLeft);
}

// The frame leaves the last column and row of the rectangle unpainted: for a rectangle of 24 by
// 22, it covers 23 by 21.
void ClfWindowsLAF::DrawFlatButtonFrame(Ctb2DDraw& draw, const CtbRect& rect, int state) {
  const CtbRect r(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
  if (r.Width() <= 0 || r.Height() <= 0) return;
  int topLeft = 18, bottomRight = 19;
  auto sunken = [&] { topLeft = 19, bottomRight = 18; };
  if (state & kStateHot) {
    draw.FillRectColor(r, GetLookColor(12));
    if (state & kStatePressed) sunken();
  } else if (state & kStatePressed) {
    draw.FillRectColor(r, GetLookColor(12));
    sunken();
  } else if (state & kStateFace) {
    // Edge and fill share the face colour, so a button at rest with the face bit shows no border.
    draw.FillRectColor(r, GetLookColor(12));
    topLeft = bottomRight = 12;
  }
  // Tested apart from the chain above and after it, so a checked button replaces the hot or
  // pressed fill and is always sunken.
  if (state & kStateChecked) {
    draw.FillRectColor(r, GetLookColor(26));
    sunken();
  }
  const CtbColor tl = GetLookColor(topLeft), br = GetLookColor(bottomRight);
  // The upper and left strips stop one pixel short, which leaves the upper right and lower left
  // corners to the lower right colour.
  draw.FillRectColor(CtbRect(r.left, r.top, r.right - 1, r.top + 1), tl);
  draw.FillRectColor(CtbRect(r.left, r.top, r.left + 1, r.bottom - 1), tl);
  draw.FillRectColor(CtbRect(r.right - 1, r.top, r.right, r.bottom), br);
  draw.FillRectColor(CtbRect(r.left, r.bottom - 1, r.right, r.bottom), br);
}

// Draws a check box or radio button with its label: the glyph sits at the left edge, centred
// vertically, followed by the focus rectangle and the text. Only the glyph depends on the theme;
// DrawButton passes its own theme answer in so that it is not asked again.
void ClfWindowsLAF::DrawCheckGlyph(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int state, int kind,
                                   const CtbBitmapInfo* info, bool themed) {
  const int size = GetMetric((state & kStateSmall) ? 27 : 25);
  const int top = rect.top + (rect.Height() - size) / 2;
  const CtbRect box(rect.left, top, rect.left + size, top + size);
  const bool enabled = Enabled(state), pressed = (state & kStatePressed) != 0;
  if (themed) {
    // The two tables are added: an unchecked, pressed box gives 0 + 3, a checked, pressed one 4 +
    // 3 = 7.
    ThemePart(draw, u"BUTTON", kind == kButtonCheck ? 3 : 2, CheckedStateOffset(state) + ButtonThemeState(state), box);
  } else {
    // Pushed, inactive and checked are separate flags, so they can be combined; a box that is both
    // pressed and disabled gets pushed and inactive together.
    unsigned flags = kind == kButtonCheck ? plat::kDfcsButtonCheck : plat::kDfcsButtonRadio;
    if (pressed && enabled) flags |= plat::kDfcsPushed;
    else if (pressed) flags |= plat::kDfcsInactive | plat::kDfcsPushed;
    else if (!enabled) flags |= plat::kDfcsInactive;
    if (state & kStateChecked) flags |= plat::kDfcsChecked;
    FrameControl(draw, box, plat::kDfcButton, flags);
  }
  const int gap = GetMetric(33), inset = GetMetric(42);
  if (state & kStateFocused) {
    // The focus rectangle starts inset - 1 pixels before the text: with a size of 13, a gap of 4
    // and an inset of 3, the text starts at 17 and the focus rectangle at 15, measured from the
    // left edge.
    const int left = rect.left + gap + size - inset + 1;
    DrawFocusRect(draw, left, rect.top, rect.right - left, rect.Height());
  }
  draw.SetTextColor(GetLookColor(enabled ? 14 : 15));
  DrawImageAndText(draw, kAlignLeft, rect.left + gap + size, rect.top, rect.Width(), rect.Height(), 0, info, text);
}

void ClfWindowsLAF::DrawButton(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int state, int kind,
                               const CtbBitmapInfo* info, int alignment, int margin, bool flat) {
  const bool themed = IsAppThemed();
  if (kind == kButtonCheck || kind == kButtonRadio) {
    DrawCheckGlyph(draw, rect, text, state, kind, info, themed);
    return;
  }
  const bool enabled = Enabled(state);
  // A flat button that is disabled gets no frame at all; its picture and text are still drawn
  // below.
  if (!(flat && !enabled)) {
    if (themed) {
      if (flat) ThemePart(draw, u"TOOLBAR", 1, ToolbarThemeState(state), rect);
      else ThemePart(draw, u"BUTTON", 1, ButtonThemeState(state), rect);
    } else if (flat) {
      DrawFlatButtonFrame(draw, rect, state);
    } else {
      DrawButtonFrame(draw, rect, state);
    }
  }
  // Flat buttons never show focus. The rectangle lies four pixels inside each edge, and
  // DrawFocusRect itself ignores a button too small to leave any room.
  if ((state & kStateFocused) && !flat) DrawFocusRect(draw, rect.left + 4, rect.top + 4, rect.Width() - 8, rect.Height() - 8);
  if (!info && text.IsEmpty()) return;
  draw.SetTextColor(GetLookColor(enabled ? 14 : 15));
  if (info && info->GetMaskId() != -1) {
    // A masked picture is blended over the face colour.
    CtbBitmapInfo onFace(*info);
    // The colour is set on a copy because the caller's picture description is const and may be
    // drawn elsewhere over another colour.
    onFace.SetColorIndex(12);
    DrawImageAndText(draw, alignment, rect.left, rect.top, rect.Width(), rect.Height(), margin, &onFace, text);
    return;
  }
  DrawImageAndText(draw, alignment, rect.left, rect.top, rect.Width(), rect.Height(), margin, info, text);
}

// ---- Scroll bars.

void ClfWindowsLAF::DrawScrollBarBackground(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) {}

// The classic path has no hot look: a hot arrow is drawn like one at rest, and the pressed bit is
// ignored on a disabled arrow.
void ClfWindowsLAF::DrawScrollArrow(Ctb2DDraw& draw, const CtbRect& rect, int direction, int state) {
  if (IsAppThemed()) {
    ThemePart(draw, u"SCROLLBAR", 1, ArrowStateBase(direction) + ButtonThemeState(state), rect);
    return;
  }
  unsigned flags = plat::kDfcsScrollUp;
  switch (direction) {
    case kArrowLeft: flags = plat::kDfcsScrollLeft; break;
    case kArrowRight: flags = plat::kDfcsScrollRight; break;
    case kArrowDown: flags = plat::kDfcsScrollDown; break;
    default: break;
  }
  // A pressed arrow has the flat appearance rather than the pushed one.
  if (!Enabled(state)) flags |= plat::kDfcsInactive;
  else if (state & kStatePressed) flags |= plat::kDfcsFlat;
  FrameControl(draw, rect, plat::kDfcScroll, flags);
}

// Paints the track as two pieces, one on each side of the thumb. Only the second can be shown
// pressed on its own; in the themed path the first follows the general state.
void ClfWindowsLAF::DrawScrollTrack(Ctb2DDraw& draw, const CtbRect& first, const CtbRect& second, int state,
                                    const CtwSliderInfo& bar, bool secondPressed) {
  if (IsAppThemed()) {
    const int part = bar.orientation == 1 ? 4 : 6;
    const int buttonState = ButtonThemeState(state);
    ThemePart(draw, u"SCROLLBAR", part, buttonState, first);
    ThemePart(draw, u"SCROLLBAR", part, secondPressed ? 3 : buttonState, second);
    return;
  }
  // Either piece is empty when the thumb stands at that end of the track, so it is skipped.
  if (first.Width() > 0 && first.Height() > 0) draw.FillRectColor(first, GetLookColor(25));
  if (second.Width() > 0 && second.Height() > 0) draw.FillRectColor(second, GetLookColor(secondPressed ? 20 : 25));
}

void ClfWindowsLAF::DrawScrollThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                                    const CtwSliderInfo& bar) {
  // A disabled bar shows no thumb in either mode, only its track and arrows.
  if (!Enabled(state)) return;
  if (IsAppThemed()) {
    const bool horizontal = bar.orientation == 1;
    const CtbRect rect(x, y, x + width, y + height);
    const int themeState = ButtonThemeState(state);
    // The body goes first so that the gripper lies over it. In the size test below, division
    // truncates towards zero: 16 gives -1 / 2 = 0 and passes, 15 gives -2 / 2 = -1 and fails.
    ThemePart(draw, u"SCROLLBAR", horizontal ? 2 : 3, themeState, rect);
    // The gripper only on thumbs of at least 16 pixels both ways.
    if ((width - 17) / 2 >= 0 && (height - 17) / 2 >= 0)
      ThemePart(draw, u"SCROLLBAR", horizontal ? 8 : 9, themeState, rect);
    return;
  }
  // The caller's state is replaced by a fixed one, so a classic scroll thumb has the face colour
  // and looks the same at rest, hot or pressed.
  DrawSliderThumb(draw, x, y, width, height, kStateFace | kStateEnabled, bar);
}

// ---- Sliders.

void ClfWindowsLAF::DrawSliderChannel(Ctb2DDraw& draw, int x, int y, int width, int height, int,
                                      const CtwSliderInfo& slider) {
  // The margin is taken off all four sides, and a channel with nothing left is not drawn. The
  // groove is four pixels thick and centred in the rest: for a remaining height of 16 it starts at
  // (16 - 4) / 2 = 6.
  const int m = slider.margin;
  const CtbRect inset(x + m, y + m, x + width - m, y + height - m);
  if (inset.Width() <= 0 || inset.Height() <= 0) return;
  const bool horizontal = slider.orientation == 1;
  if (IsAppThemed()) {
    const CtbRect band = horizontal ? CtbRect(inset.left, inset.top + (inset.Height() - 4) / 2, inset.right,
                                              inset.top + (inset.Height() - 4) / 2 + 4)
                                    : CtbRect(inset.left + (inset.Width() - 4) / 2, inset.top,
                                              inset.left + (inset.Width() - 4) / 2 + 4, inset.bottom);
    ThemePart(draw, u"TRACKBAR", horizontal ? 1 : 2, 1, band);
    return;
  }
  // Shadow and dark shadow on the upper (left) side, light and highlight on the lower (right).
  const int colours[4] = {19, 20, 17, 18};
  // One line of the groove per pass, so the order of the colours is the order from top to bottom,
  // or from left to right for a vertical slider.
  for (int i = 0; i < 4; ++i) {
    if (horizontal) {
      const int row = inset.top + (inset.Height() - 4) / 2 + i;
      draw.FillRectColor(CtbRect(inset.left, row, inset.right, row + 1), GetLookColor(colours[i]));
    } else {
      const int col = inset.left + (inset.Width() - 4) / 2 + i;
      draw.FillRectColor(CtbRect(col, inset.top, col + 1, inset.bottom), GetLookColor(colours[i]));
    }
  }
}

void ClfWindowsLAF::DrawSliderThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                                    const CtwSliderInfo& slider) {
  if (width <= 0 || height <= 0) return;
  if (IsAppThemed()) {
    ThemePart(draw, u"TRACKBAR", slider.orientation == 1 ? 3 : 6, TrackbarThumbThemeState(state),
              CtbRect(x, y, x + width, y + height));
    return;
  }
  // The face fill needs both bits; a disabled thumb, or one passed without the face bit, is filled
  // with the highlight colour 18 instead.
  const bool face = (state & kStateFace) && Enabled(state);
  draw.FillRectColor(CtbRect(x, y, x + width - 1, y + height - 1), GetLookColor(face ? 12 : 18));
  DrawBevel(draw, x, y, width, height, 19, 20, 18, 17);
}

// ---- Tabs.

void ClfWindowsLAF::DrawTabOutline(Ctb2DDraw& draw, const CtbRect& rect, int state, int side) {
  const int x = rect.left, y = rect.top, w = rect.Width(), h = rect.Height();
  // Two pixels or less leave no interior between the edges, so nothing is drawn.
  if (w <= 2 || h <= 2) return;
  draw.FillRectColor(CtbRect(x + 1, y + 1, x + w - 1, y + h - 1), GetLookColor(12));
  // The edge that touches the page stays open: tabs left of the page (side 0) are open on the
  // right, above it (1) at the bottom, right of it (2) on the left, below it (3) at the top.
  const bool openLeft = side == 2, openTop = side == 3, openRight = side == 0, openBottom = side == 1;
  const bool joinStart = (state & kStateTabJoinStart) != 0, joinEnd = (state & kStateTabJoinEnd) != 0;
  // Skips empty or reversed strips, which arise when a small tab loses pixels at its corners.
  auto fill = [&](int l, int t, int r, int b, int index) {
    if (r > l && b > t) draw.FillRectColor(CtbRect(l, t, r, b), GetLookColor(index));
  };
  // Corners are cut by one pixel; a join runs the side edges on to the page border.
  const int top0 = y + (openTop ? 0 : 1), bottom0 = y + h - (openBottom ? 0 : 1);
  // For a tab above the page at (0, 0, 50, 20), the horizontal edges run from 1 to 49 and the
  // vertical ones from 1 to 20, reaching the open bottom without a cut corner.
  const int left0 = x + (openLeft ? 0 : 1), right0 = x + w - (openRight ? 0 : 1);
  const bool vertical = side == 0 || side == 2;
  const int extendStart = joinStart ? 1 : 0, extendEnd = joinEnd ? 1 : 0;
  if (!openLeft) {
    // Only the outermost line is lengthened by a join: in the example above it ends at 21 instead
    // of 20, one pixel into the page border, while the inner line beside it still ends at 20.
    fill(x, top0 - (vertical ? 0 : 0), x + 1, bottom0 + (openBottom ? extendStart : 0), 18);
    fill(x + 1, top0, x + 2, bottom0, 17);
  }
  if (!openTop) {
    fill(left0, y, right0 + (openRight ? extendEnd : 0), y + 1, 18);
    fill(left0, y + 1, right0, y + 2, 17);
  }
  if (!openRight) {
    fill(x + w - 1, top0, x + w, bottom0 + (openBottom ? extendEnd : 0), 20);
    fill(x + w - 2, top0, x + w - 1, bottom0, 19);
  }
  if (!openBottom) {
    fill(left0, y + h - 1, right0 + (openRight ? extendStart : 0), y + h, 20);
    fill(left0, y + h - 2, right0, y + h - 1, 19);
  }
}

// The outline also fills the tab's interior, so the text and picture have to come after it.
void ClfWindowsLAF::DrawTab(Ctb2DDraw& draw, const CtbRect& rect, int state, const CtbString& text,
                            const CtbBitmapInfo* info, int alignment, int margin, int side) {
  DrawTabOutline(draw, rect, state, side);
  draw.SetTextColor(GetLookColor(Enabled(state) ? 14 : 15));
  DrawImageAndText(draw, alignment, rect.left, rect.top, rect.Width(), rect.Height(), margin, info, text);
}

void ClfWindowsLAF::DrawTabPane(Ctb2DDraw& draw, const CtbRect& rect, int state, int side, int tabPosition,
                                int tabSize) {
  // The order matters: the full border first, then a strip of face colour that opens it where the
  // selected tab touches, then the tab itself on the outside.
  DrawBevel(draw, rect.left, rect.top, rect.Width(), rect.Height(), 19, 20, 18, 17);
  // Gives 16 + 2 * 2 = 20 with this look's extra size, so the tab drawn here grows with
  // GetTabExtraSize.
  const int thickness = 16 + 2 * GetTabExtraSize();
  CtbRect tab;
  switch (side) {
    case 0:
      tab = CtbRect(rect.left - thickness, rect.top + tabPosition - 2, rect.left, rect.top + tabPosition + tabSize + 2);
      draw.FillRectColor(CtbRect(rect.left, tab.top + 1, rect.left + 2, tab.bottom - 1), GetLookColor(12));
      break;
    case 2:
      tab = CtbRect(rect.right, rect.top + tabPosition - 2, rect.right + thickness, rect.top + tabPosition + tabSize + 2);
      draw.FillRectColor(CtbRect(rect.right - 2, tab.top + 1, rect.right, tab.bottom - 1), GetLookColor(12));
      break;
    case 3:
      tab = CtbRect(rect.left + tabPosition - 2, rect.bottom, rect.left + tabPosition + tabSize + 2, rect.bottom + thickness);
      draw.FillRectColor(CtbRect(tab.left + 1, rect.bottom - 2, tab.right - 1, rect.bottom), GetLookColor(12));
      break;
    // Any other side counts as above the page. For a pane at (0, 20, 200, 120) with a tab at 10 of
    // size 50, the tab is (8, 0, 62, 20), two pixels longer at each end, and the border is cleared
    // from 9 to 61, so the tab's outer edges stay connected to it.
    default:
      tab = CtbRect(rect.left + tabPosition - 2, rect.top - thickness, rect.left + tabPosition + tabSize + 2, rect.top);
      draw.FillRectColor(CtbRect(tab.left + 1, rect.top, tab.right - 1, rect.top + 2), GetLookColor(12));
      break;
  }
  DrawTabOutline(draw, tab, state | kStateSelected, side);
}

// The face bit alone chooses the plain branch of DrawButtonFrame: a face-coloured area with a
// raised border.
void ClfWindowsLAF::DrawTabPageBackground(Ctb2DDraw& draw, const CtbRect& rect) { DrawButtonFrame(draw, rect, kStateFace); }

int ClfWindowsLAF::GetTabExtraSize() { return 2; }

// ---- Dividers, combo boxes, hooks.

void ClfWindowsLAF::DrawDivider(Ctb2DDraw& draw, int x, int y, int width, int height, int orientation) {
  const CtbColor face = GetLookColor(12);
  // Orientation 0 is a vertical line down the middle of the area, any other value a horizontal
  // one; only the length along the line follows the area's size.
  if (orientation == 0) DrawBevelLine(draw, x + width / 2, y, height, 0, face);
  else DrawBevelLine(draw, x, y + height / 2, width, 1, face);
}

// Without a theme, the button is a scroll bar's down arrow, so changes to DrawScrollArrow show up
// in combo boxes too. The caller's picture is not used in either mode.
void ClfWindowsLAF::DrawComboButton(Ctb2DDraw& draw, const CtbRect& rect, const CtbBitmapInfo*, int state) {
  if (IsAppThemed()) ThemePart(draw, u"COMBOBOX", 1, ButtonThemeState(state), rect);
  else DrawScrollArrow(draw, rect, kArrowDown, state);
}

void ClfWindowsLAF::DrawComboBackground(Ctb2DDraw&, const CtbRect&, int, int) {}
void ClfWindowsLAF::DrawListHook2(Ctb2DDraw&, int, int, int) {}
void ClfWindowsLAF::DrawListHook3(Ctb2DDraw&, int, int, int) {}
void ClfWindowsLAF::DrawListHook4(Ctb2DDraw&, int, int, int) {}
void ClfWindowsLAF::GetListHookRect(CtbRect& rect, Ctb2DDraw&, int, int, int) { rect = CtbRect(); }
void ClfWindowsLAF::GetListHookRect2(CtbRect& rect, Ctb2DDraw&, int, int, int) { rect = CtbRect(); }
void ClfWindowsLAF::GetListHookRect3(CtbRect& rect, Ctb2DDraw&, int, int, int) { rect = CtbRect(); }

void ClfWindowsLAF::DrawBevelLineColours(Ctb2DDraw& draw, int x, int y, int length, int orientation,
                                         const CtbColor& face, const CtbColor& dark, const CtbColor& light) {
  if (length <= 0) return;
  // A raised bar two pixels thick: light along the leading side, dark along the trailing one,
  // the face colour in the two corners where they meet.
  if (orientation == 0) {
    // At (0, 0) with length 10, light covers rows 0 to 8 of column 0 and dark rows 1 to 9 of
    // column 1; the face pixels are (1, 0) and (0, 9). With length 1 the light and dark strips are
    // empty and both pixels are face.
    draw.FillRectColor(CtbRect(x, y, x + 1, y + length - 1), light);
    draw.FillRectColor(CtbRect(x + 1, y + 1, x + 2, y + length), dark);
    draw.FillRectColor(CtbRect(x + 1, y, x + 2, y + 1), face);
    draw.FillRectColor(CtbRect(x, y + length - 1, x + 1, y + length), face);
  } else {
    draw.FillRectColor(CtbRect(x, y, x + length - 1, y + 1), light);
    draw.FillRectColor(CtbRect(x + 1, y + 1, x + length, y + 2), dark);
    draw.FillRectColor(CtbRect(x + length - 1, y, x + length, y + 1), face);
    draw.FillRectColor(CtbRect(x, y + 1, x + 1, y + 2), face);
  }
}

// Adjusts the shared result for the theme: one pixel to the right at the same width, and one pixel
// taller at the top and bottom. (80, 2, 98, 18) becomes (81, 1, 99, 19).
void ClfWindowsLAF::GetComboButtonRect(CtbRect& button, const CtbRect& rect, int state) {
  ClfLookAndFeel::GetComboButtonRect(button, rect, state);
  if (!IsAppThemed()) return;
  button.top -= 1;
  button.left += 1;
  button.right += 1;
  button.bottom += 1;
}

// Paints solid dots instead of inverting pixels, so drawing it twice does not remove it; the area
// has to be repainted when focus leaves.
void ClfWindowsLAF::DrawFocusRect(Ctb2DDraw& draw, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const CtbColor color = GetLookColor(20);
  const int right = x + width - 1, bottom = y + height - 1;
  auto dot = [&](int px, int py) {
    // The pattern hangs on the coordinates, not on the rectangle's corner, so dots alternate
    // evenly round corners. At (0, 0) with size 4 by 3, the rows get dots at x = 0 and 2, and the
    // middle row only at x = 3.
    if (((px + py) & 1) == 0) draw.FillRectColor(CtbRect(px, py, px + 1, py + 1), color);
  };
  for (int px = x; px <= right; ++px) {
    dot(px, y);
    if (bottom != y) dot(px, bottom);
  }
  // Runs strictly between the first and last row, whose corners are already done; the tests for
  // equal edges keep a rectangle one pixel thick from being painted twice.
  for (int py = y + 1; py < bottom; ++py) {
    dot(x, py);
    if (right != x) dot(right, py);
  }
}
