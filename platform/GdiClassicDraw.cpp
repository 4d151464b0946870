#include "platform/GdiClassicDraw.h"

#include <algorithm>
#include <functional>

#include "platform/GdiResources.h"
#include "platform/Window.h"

namespace plat {

namespace {

ColorRef Sys(int index) { return GetSysColor(index); }

void Fill(GdiDC& dc, int left, int top, int right, int bottom, ColorRef color) {
  if (right <= left || bottom <= top) return;
  const ColorRef saved = dc.SetBkColor(color);
  dc.FillOpaque(left, top, right, bottom);
  dc.SetBkColor(saved);
}

// One ring of an edge on the sides asked for: the top-left colour first, so that the
// bottom-right colour owns the top-right and bottom-left corners.
void Ring(GdiDC& dc, const GdiBox& r, ColorRef topLeft, ColorRef bottomRight, unsigned sides) {
  if (r.IsEmpty()) return;
  // Without the far side, the near one runs to the end.
  if (sides & kBfTop) Fill(dc, r.left, r.top, r.right - ((sides & kBfRight) ? 1 : 0), r.top + 1, topLeft);
  if (sides & kBfLeft) Fill(dc, r.left, r.top, r.left + 1, r.bottom - ((sides & kBfBottom) ? 1 : 0), topLeft);
  if (sides & kBfRight) Fill(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
  if (sides & kBfBottom) Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
}

GdiBox Shrink(const GdiBox& r, unsigned sides, int by) {
  GdiBox inner = r;
  if (sides & kBfLeft) inner.left += by;
  if (sides & kBfTop) inner.top += by;
  if (sides & kBfRight) inner.right -= by;
  if (sides & kBfBottom) inner.bottom -= by;
  return inner;
}

struct RingColors {
  ColorRef topLeft;
  ColorRef bottomRight;
};

RingColors OuterColors(unsigned edge, bool soft) {
  if (edge & kBdrRaisedOuter) return {Sys(soft ? kColorBtnHighlight : kColor3dLight), Sys(kColor3dDkShadow)};
  return {Sys(soft ? kColor3dDkShadow : kColorBtnShadow), Sys(kColorBtnHighlight)};
}

RingColors InnerColors(unsigned edge, bool soft) {
  if (edge & kBdrRaisedInner) return {Sys(soft ? kColor3dLight : kColorBtnHighlight), Sys(kColorBtnShadow)};
  return {Sys(soft ? kColorBtnShadow : kColor3dDkShadow), Sys(kColor3dLight)};
}

// Seven-pixel check mark, one string a row.
constexpr const char* kCheckMark[7] = {
    "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
};

void DrawCheckMark(GdiDC& dc, int x, int y, ColorRef color, const GdiBox& clip) {
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 7; ++col) {
      const int px = x + col, py = y + row;
      if (kCheckMark[row][col] != '#') continue;
      if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
      dc.SetPixel(px, py, color);
    }
  }
}

// The largest square of a rectangle, centred in it.
GdiBox CentredSquare(const GdiBox& r) {
  const int side = std::min(r.right - r.left, r.bottom - r.top);
  const int left = r.left + (r.right - r.left - side) / 2, top = r.top + (r.bottom - r.top - side) / 2;
  return {left, top, left + side, top + side};
}

bool DrawCheckBox(GdiDC& dc, GdiBox& rect, unsigned state) {
  GdiBox box = CentredSquare(rect);
  if (box.IsEmpty()) return true;
  const bool inactive = state & kDfcsInactive, pushed = state & kDfcsPushed;
  const bool indeterminate = (state & 0xFF) == kDfcsButton3State && (state & kDfcsChecked);
  GdiBox inside = box;
  if (state & kDfcsMono) {
    Ring(dc, box, Sys(kColorWindowFrame), Sys(kColorWindowFrame), kBfRect);
    inside = Shrink(box, kBfRect, 1);
  } else if (state & kDfcsFlat) {
    Ring(dc, box, Sys(kColorBtnShadow), Sys(kColorBtnShadow), kBfRect);
    inside = Shrink(box, kBfRect, 1);
  } else {
    DrawEdge(dc, inside, kEdgeSunken, kBfRect | kBfAdjust);
  }
  const ColorRef back = (inactive || pushed || indeterminate) ? Sys(kColorBtnFace) : Sys(kColorWindow);
  Fill(dc, inside.left, inside.top, inside.right, inside.bottom, back);
  if (state & kDfcsChecked) {
    const ColorRef mark = (inactive || indeterminate) ? Sys(kColorBtnShadow) : Sys(kColorWindowText);
    const int x = inside.left + (inside.right - inside.left - 7) / 2;
    const int y = inside.top + (inside.bottom - inside.top - 7) / 2;
    DrawCheckMark(dc, x, y, mark, inside);
  }
  if (state & kDfcsAdjustRect) rect = inside;
  return true;
}

// A round mark of even diameter d at (x, y): each pixel is classified by q, four times its
// squared distance from the centre (odd offsets, so nothing falls on the centre lines).
void ForEachDiscPixel(int d, const std::function<void(int col, int row, int q, bool topLeft)>& visit) {
  for (int row = 0; row < d; ++row) {
    for (int col = 0; col < d; ++col) {
      const int dx = 2 * col + 1 - d, dy = 2 * row + 1 - d;
      const int q = dx * dx + dy * dy;
      if (q >= d * d) continue;
      const bool topLeft = dx + dy < 0 || (dx + dy == 0 && dy < 0);
      visit(col, row, q, topLeft);
    }
  }
}

bool DrawRadio(GdiDC& dc, GdiBox& rect, unsigned state) {
  const GdiBox box = CentredSquare(rect);
  const int d = (box.right - box.left) & ~1;
  if (d <= 0) return true;
  const unsigned part = state & 0xFF;
  const int x = box.left, y = box.top;
  if (part == kDfcsButtonRadioMask) {
    Fill(dc, box.left, box.top, box.right, box.bottom, MakeColorRef(255, 255, 255));
    ForEachDiscPixel(d, [&](int col, int row, int, bool) { dc.SetPixel(x + col, y + row, 0); });
    return true;
  }
  const bool inactive = state & kDfcsInactive, pushed = state & kDfcsPushed;
  const ColorRef back = (inactive || pushed) ? Sys(kColorBtnFace) : Sys(kColorWindow);
  const ColorRef dot = inactive ? Sys(kColorBtnShadow) : Sys(kColorWindowText);
  const int outer = (d - 2) * (d - 2), inner = (d - 4) * (d - 4);
  const bool flat = state & (kDfcsFlat | kDfcsMono);
  const ColorRef flatRing = (state & kDfcsMono) ? Sys(kColorWindowFrame) : Sys(kColorBtnShadow);
  ForEachDiscPixel(d, [&](int col, int row, int q, bool topLeft) {
    ColorRef c = back;
    if (q >= outer) {
      c = flat ? flatRing : (topLeft ? Sys(kColorBtnShadow) : Sys(kColorBtnHighlight));
    } else if (q >= inner) {
      c = flat ? back : (topLeft ? Sys(kColor3dDkShadow) : Sys(kColor3dLight));
    } else if ((state & kDfcsChecked) && q <= 10) {
      c = dot;
    }
    dc.SetPixel(x + col, y + row, c);
  });
  if (state & kDfcsAdjustRect) rect = {box.left + 2, box.top + 2, box.left + d - 2, box.top + d - 2};
  return true;
}

// The face under arrows and caption buttons: raised, or flat (one shadow ring) when pushed or
// asked flat. Answers the inside.
GdiBox Face(GdiDC& dc, const GdiBox& rect, unsigned state) {
  GdiBox inside = rect;
  if (state & kDfcsMono) {
    Ring(dc, rect, Sys(kColorWindowFrame), Sys(kColorWindowFrame), kBfRect);
    inside = Shrink(rect, kBfRect, 1);
    Fill(dc, inside.left, inside.top, inside.right, inside.bottom, Sys(kColorBtnFace));
  } else if (state & (kDfcsPushed | kDfcsFlat)) {
    Ring(dc, rect, Sys(kColorBtnShadow), Sys(kColorBtnShadow), kBfRect);
    inside = Shrink(rect, kBfRect, 1);
    Fill(dc, inside.left, inside.top, inside.right, inside.bottom, Sys(kColorBtnFace));
  } else {
    DrawEdge(dc, inside, kEdgeRaised, kBfRect | kBfMiddle | kBfAdjust);
  }
  return inside;
}

// Draws a glyph (a painter of pixels at an offset) in the button text colour, or embossed when
// inactive; pushed glyphs move one pixel down and right.
void Glyph(unsigned state, const std::function<void(int dx, int dy, ColorRef color)>& paint) {
  const int shift = (state & kDfcsPushed) ? 1 : 0;
  if (state & kDfcsInactive) {
    paint(shift + 1, shift + 1, Sys(kColorBtnHighlight));
    paint(shift, shift, Sys(kColorBtnShadow));
  } else {
    paint(shift, shift, Sys(kColorBtnText));
  }
}

// A filled triangle pointing in a direction (0 up, 1 down, 2 left, 3 right), centred in the box:
// rows of 1, 3, 5 ... pixels from its point, a quarter of the box's smaller size less one high.
void Arrow(GdiDC& dc, const GdiBox& r, int direction, int dx, int dy, ColorRef color) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int half = std::max(1, (std::min(w, h) - 4) / 4);
  const int rows = half + 1, breadth = 2 * half + 1;
  const bool vertical = direction <= 1;
  const int left = r.left + (w - (vertical ? breadth : rows)) / 2 + dx;
  const int top = r.top + (h - (vertical ? rows : breadth)) / 2 + dy;
  for (int i = 0; i < rows; ++i) {
    const int extent = (direction == 0 || direction == 2) ? i : rows - 1 - i;
    if (vertical) Fill(dc, left + half - extent, top + i, left + half + extent + 1, top + i + 1, color);
    else Fill(dc, left + i, top + half - extent, left + i + 1, top + half + extent + 1, color);
  }
}

bool DrawScroll(GdiDC& dc, GdiBox& rect, unsigned state) {
  const unsigned part = state & 0xFF;
  if (part == kDfcsScrollSizeGrip) {
    Fill(dc, rect.left, rect.top, rect.right, rect.bottom, Sys(kColorBtnFace));
    const int size = std::min(rect.right - rect.left, rect.bottom - rect.top);
    // Three grooves of a highlight line and two shadow lines across the bottom-right corner.
    for (int groove = 0; groove < 3; ++groove) {
      const int reach = size - 1 - 4 * groove;
      for (int line = 0; line < 3 && reach - line > 0; ++line) {
        const ColorRef c = line == 0 ? Sys(kColorBtnHighlight) : Sys(kColorBtnShadow);
        const int length = reach - line;
        for (int i = 0; i < length; ++i) dc.SetPixel(rect.right - length + i, rect.bottom - 1 - i, c);
      }
    }
    return true;
  }
  int direction = -1;
  switch (part) {
    case kDfcsScrollUp: direction = 0; break;
    case kDfcsScrollDown: case kDfcsScrollComboBox: direction = 1; break;
    case kDfcsScrollLeft: direction = 2; break;
    case kDfcsScrollRight: direction = 3; break;
    default: return false;
  }
  const GdiBox inside = Face(dc, rect, state);
  Glyph(state, [&](int dx, int dy, ColorRef c) { Arrow(dc, rect, direction, dx, dy, c); });
  if (state & kDfcsAdjustRect) rect = inside;
  return true;
}

bool DrawPushButton(GdiDC& dc, GdiBox& rect, unsigned state) {
  GdiBox inside = rect;
  if (state & kDfcsMono) {
    Ring(dc, rect, Sys(kColorWindowFrame), Sys(kColorWindowFrame), kBfRect);
    inside = Shrink(rect, kBfRect, 1);
    Fill(dc, inside.left, inside.top, inside.right, inside.bottom, Sys(kColorBtnFace));
  } else if (state & kDfcsFlat) {
    Ring(dc, rect, Sys(kColorBtnShadow), Sys(kColorBtnShadow), kBfRect);
    inside = Shrink(rect, kBfRect, 1);
    Fill(dc, inside.left, inside.top, inside.right, inside.bottom, Sys(kColorBtnFace));
  } else if (state & (kDfcsPushed | kDfcsChecked)) {
    DrawEdge(dc, inside, kEdgeSunken, kBfRect | kBfAdjust);
    const ColorRef back = (state & kDfcsPushed) ? Sys(kColorBtnFace) : Sys(kColor3dLight);
    Fill(dc, inside.left, inside.top, inside.right, inside.bottom, back);
  } else {
    DrawEdge(dc, inside, kEdgeRaised, kBfRect | kBfMiddle | kBfAdjust);
  }
  if (state & kDfcsAdjustRect) rect = inside;
  return true;
}

bool DrawCaption(GdiDC& dc, GdiBox& rect, unsigned state) {
  const unsigned part = state & 0xFF;
  if (part > kDfcsCaptionHelp) return false;
  const GdiBox inside = Face(dc, rect, state);
  // The glyph's box: the inside less a margin of a sixth of its size.
  const int w = inside.right - inside.left, h = inside.bottom - inside.top;
  const int m = std::max(1, std::min(w, h) / 6);
  const GdiBox g{inside.left + m, inside.top + m, inside.right - m, inside.bottom - m};
  const int gw = g.right - g.left, gh = g.bottom - g.top;
  if (gw > 0 && gh > 0) {
    Glyph(state, [&](int dx, int dy, ColorRef c) {
      const int l = g.left + dx, t = g.top + dy, r = g.right + dx, b = g.bottom + dy;
      switch (part) {
        case kDfcsCaptionClose: {
          const int n = std::min(gw, gh);
          for (int i = 0; i < n; ++i) {
            Fill(dc, l + i, t + i, std::min(l + i + 2, l + n), t + i + 1, c);
            Fill(dc, l + n - 1 - i - (i + 1 < n ? 1 : 0), t + i, l + n - i, t + i + 1, c);
          }
          break;
        }
        case kDfcsCaptionMin:
          Fill(dc, l, b - 2, l + std::max(2, gw * 2 / 3), b, c);
          break;
        case kDfcsCaptionMax:
          Fill(dc, l, t, r, t + 2, c);
          Fill(dc, l, t, l + 1, b, c);
          Fill(dc, r - 1, t, r, b, c);
          Fill(dc, l, b - 1, r, b, c);
          break;
        case kDfcsCaptionRestore: {
          const int s = std::max(3, std::min(gw, gh) * 2 / 3);
          const GdiBox back{r - s, t, r, t + s}, front{l, b - s, l + s, b};
          for (const GdiBox& box : {back, front}) {
            Fill(dc, box.left, box.top, box.right, box.top + 2, c);
            Fill(dc, box.left, box.top, box.left + 1, box.bottom, c);
            Fill(dc, box.right - 1, box.top, box.right, box.bottom, c);
            Fill(dc, box.left, box.bottom - 1, box.right, box.bottom, c);
          }
          break;
        }
        default: {  // help: a question mark
          const int cx = l + gw / 2;
          Fill(dc, cx - gw / 4, t, cx + gw / 4 + 1, t + 1, c);
          Fill(dc, cx + gw / 4, t, cx + gw / 4 + 1, t + gh / 3 + 1, c);
          Fill(dc, cx, t + gh / 3, cx + gw / 4 + 1, t + gh / 3 + 1, c);
          Fill(dc, cx, t + gh / 3, cx + 1, b - 2, c);
          Fill(dc, cx, b - 1, cx + 1, b, c);
          break;
        }
      }
    });
  }
  if (state & kDfcsAdjustRect) rect = inside;
  return true;
}

bool DrawMenuMark(GdiDC& dc, GdiBox& rect, unsigned state) {
  const unsigned part = state & 0xFF;
  const ColorRef black = 0, white = MakeColorRef(255, 255, 255);
  Fill(dc, rect.left, rect.top, rect.right, rect.bottom, white);
  const GdiBox box = CentredSquare(rect);
  switch (part) {
    case kDfcsMenuCheck:
      DrawCheckMark(dc, box.left + (box.right - box.left - 7) / 2, box.top + (box.bottom - box.top - 7) / 2, black,
                    rect);
      return true;
    case kDfcsMenuBullet: {
      const int d = 6;
      const int x = box.left + (box.right - box.left - d) / 2, y = box.top + (box.bottom - box.top - d) / 2;
      ForEachDiscPixel(d, [&](int col, int row, int q, bool) {
        if (q <= 20) dc.SetPixel(x + col, y + row, black);
      });
      return true;
    }
    case kDfcsMenuArrow:
    case kDfcsMenuArrowRight:
      Arrow(dc, box, part == kDfcsMenuArrow ? 3 : 2, 0, 0, black);
      return true;
    default:
      return false;
  }
}

// The deepest window under `window` whose client area starts at `origin` (in the top-level
// window's client pixels) with the given size.
Window* FindCovering(Window* window, GdiPoint topOrigin, GdiPoint origin, GdiSize size) {
  for (Window* child : window->GetChildren()) {
    if (Window* found = FindCovering(child, topOrigin, origin, size)) return found;
  }
  const GdiPoint o = window->ClientToScreen({0, 0});
  const GdiBox c = window->GetClientRect();
  if (o.x - topOrigin.x == origin.x && o.y - topOrigin.y == origin.y && c.right == size.cx && c.bottom == size.cy)
    return window;
  return nullptr;
}

}  // namespace

bool DrawEdge(GdiDC& dc, GdiBox& rect, unsigned edge, unsigned flags) {
  const unsigned outer = edge & (kBdrRaisedOuter | kBdrSunkenOuter);
  const unsigned inner = edge & (kBdrRaisedInner | kBdrSunkenInner);
  if (!outer && !inner) return false;
  const unsigned sides = flags & kBfRect;
  const bool soft = flags & kBfSoft;
  GdiBox r = rect;
  const bool flat = flags & (kBfFlat | kBfMono);
  if (outer) {
    if (flat) {
      const ColorRef c = (flags & kBfMono) ? Sys(kColorWindowFrame) : Sys(kColorBtnShadow);
      Ring(dc, r, c, c, sides);
    } else {
      const RingColors c = OuterColors(outer, soft);
      Ring(dc, r, c.topLeft, c.bottomRight, sides);
    }
    r = Shrink(r, sides, 1);
  }
  if (inner) {
    if (flat) {
      const ColorRef c = (flags & kBfMono) ? Sys(kColorWindow) : Sys(kColorBtnFace);
      Ring(dc, r, c, c, sides);
    } else {
      const RingColors c = InnerColors(inner, soft);
      Ring(dc, r, c.topLeft, c.bottomRight, sides);
    }
    r = Shrink(r, sides, 1);
  }
  if (flags & kBfMiddle) {
    const ColorRef face = (flags & kBfMono) ? Sys(kColorWindow) : Sys(kColorBtnFace);
    Fill(dc, r.left, r.top, r.right, r.bottom, face);
  }
  if (flags & kBfAdjust) rect = r;
  return true;
}

bool DrawFrameControl(GdiDC& dc, GdiBox& rect, unsigned type, unsigned state) {
  switch (type) {
    case kDfcButton: {
      const unsigned part = state & 0xFF;
      if (part == kDfcsButtonPush) return DrawPushButton(dc, rect, state);
      if (part == kDfcsButtonCheck || part == kDfcsButton3State) return DrawCheckBox(dc, rect, state);
      if (part == kDfcsButtonRadio || part == kDfcsButtonRadioImage || part == kDfcsButtonRadioMask)
        return DrawRadio(dc, rect, state);
      return false;
    }
    case kDfcScroll: return DrawScroll(dc, rect, state);
    case kDfcCaption: return DrawCaption(dc, rect, state);
    case kDfcMenu: return DrawMenuMark(dc, rect, state);
    default: return false;
  }
}

void DrawFocusRect(GdiDC& dc, const GdiBox& r) {
  if (r.IsEmpty()) return;
  auto invert = [&](int x, int y) {
    if ((x + y) % 2 != 0) return;
    const ColorRef c = dc.GetPixel(x, y);
    if (c != 0xFFFFFFFF) dc.SetPixel(x, y, c ^ 0xFFFFFF);
  };
  for (int x = r.left; x < r.right; ++x) {
    invert(x, r.top);
    if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    invert(r.left, y);
    if (r.right - 1 > r.left) invert(r.right - 1, y);
  }
}

Window* WindowFromDC(const GdiDC& dc) {
  const GdiBitmap* store = dc.GetBitmap();
  if (!store) return nullptr;
  const GdiPoint origin = dc.GetStoreOrigin();
  const GdiSize size = dc.GetDeviceSize();
  for (Window* top : WindowSystem::Current().GetTopLevelWindows()) {
    if (top->GetImage() != store) continue;
    const GdiPoint topOrigin = top->ClientToScreen({0, 0});
    if (Window* found = FindCovering(top, topOrigin, origin, size)) return found;
  }
  return nullptr;
}

}  // namespace plat
