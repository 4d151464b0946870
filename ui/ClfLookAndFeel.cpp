/*
 * Draws and measures the widget parts a look can inherit, and supplies the colours, sizes and
 * bitmaps they use. Calls reach a look through one process-wide pointer, with a plain look
 * standing in while that pointer is null. A colour request asks the look's own colours first and
 * the system colour table second, while pictures come from a cache kept in each look. The drawing
 * methods pass work along through the state of the drawing object (pen, current point, text
 * colour, origin) and do not restore it. List items move the origin as they are drawn, so they
 * must be called in their left-to-right order.
 */
#include "ui/ClfLookAndFeel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/CtbString.h"
#include "platform/GdiResources.h"
#include "platform/Window.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbBitmapInfo.h"
#include "ui/CtbBitmapList.h"
#include "ui/CtwSliderInfo.h"

namespace {

// Not owned. SetCurrent only stores the pointer, so the look must outlive its time here; the base
// destructor clears the pointer if the current look is destroyed first.
ClfLookAndFeel* g_current = nullptr;
int g_sysColorChanges = 0;

// The look in force while no real one is chosen: the shared drawing, and nothing for the parts
// that only a real look draws.
class PlainLook : public ClfLookAndFeel {
 public:
  CtbRect DrawTreeGlyph(Ctb2DDraw&, int, int, int, int, bool) override { return CtbRect(); }
  void DrawTreeConnector(Ctb2DDraw&, int, int, int, int, bool) override {}
  void DrawGroupBox(Ctb2DDraw&, const CtbRect&, int, const CtbRect&, int) override {}
  void DrawButton(Ctb2DDraw&, const CtbRect&, const CtbString&, int, int, const CtbBitmapInfo*, int, int,
                  bool) override {}
  void DrawScrollBarBackground(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) override {}
  void DrawScrollArrow(Ctb2DDraw&, const CtbRect&, int, int) override {}
  void DrawScrollTrack(Ctb2DDraw&, const CtbRect&, const CtbRect&, int, const CtwSliderInfo&, bool) override {}
  void DrawScrollThumb(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) override {}
  void DrawSliderChannel(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) override {}
  void DrawSliderThumb(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) override {}
  void DrawTab(Ctb2DDraw&, const CtbRect&, int, const CtbString&, const CtbBitmapInfo*, int, int, int) override {}
  void DrawTabPane(Ctb2DDraw&, const CtbRect&, int, int, int, int) override {}
  void DrawTabPageBackground(Ctb2DDraw&, const CtbRect&) override {}
  int GetTabExtraSize() override { return 0; }
  void DrawDivider(Ctb2DDraw&, int, int, int, int, int) override {}
  void DrawComboButton(Ctb2DDraw&, const CtbRect&, const CtbBitmapInfo*, int) override {}
  void DrawComboBackground(Ctb2DDraw&, const CtbRect&, int, int) override {}
  void DrawListHook2(Ctb2DDraw&, int, int, int) override {}
  void DrawListHook3(Ctb2DDraw&, int, int, int) override {}
  void DrawListHook4(Ctb2DDraw&, int, int, int) override {}
  void GetListHookRect(CtbRect& rect, Ctb2DDraw&, int, int, int) override { rect = CtbRect(); }
  void GetListHookRect2(CtbRect& rect, Ctb2DDraw&, int, int, int) override { rect = CtbRect(); }
  void GetListHookRect3(CtbRect& rect, Ctb2DDraw&, int, int, int) override { rect = CtbRect(); }
  void DrawBevelLineColours(Ctb2DDraw&, int, int, int, int, const CtbColor&, const CtbColor&,
                            const CtbColor&) override {}
  void DrawFocusRect(Ctb2DDraw&, int, int, int, int) override {}
};

// The system colour each look index stands for; -1 for none.
int SystemColorOfIndex(int index) {
  // Several indices share one system colour and are told apart only later, in GetTableColor: 12
  // and 13 both give the button face here, and 13 is then lightened. The default must stay
  // negative, because 0 is a valid system colour number and the caller tests for less than zero.
  switch (index) {
    case 0: return plat::kColorWindow;
    case 1: return plat::kColorWindowFrame;
    case 2: return plat::kColorWindowText;
    case 3: return plat::kColorHighlight;
    case 4: return plat::kColorHighlightText;
    case 7: case 15: return plat::kColorGrayText;
    case 9: case 19: return plat::kColorBtnShadow;
    case 10: case 20: return plat::kColor3dDkShadow;
    case 11: case 18: return plat::kColorBtnHighlight;
    case 12: case 13: return plat::kColorBtnFace;
    case 14: return plat::kColorBtnText;
    case 17: case 25: case 26: return plat::kColor3dLight;
    case 21: case 22: case 23: case 24: return plat::kColorActiveCaption;
    default: return -1;
  }
}

// A one-pixel line from (x0, y0) to (x1, y1), its last point left out, in a colour.
void Line(Ctb2DDraw& draw, int x0, int y0, int x1, int y1, const CtbColor& color) {
  // The pen and the current point stay as set here. DrawProgressBar relies on that and carries on
  // from (x1, y1) with a plain LineTo.
  draw.SetPen(CtbPen(1, color));
  draw.MoveTo(x0, y0);
  draw.LineTo(x1, y1);
}

bool HasPicture(const CtbBitmapList* bitmap) {
  // The cache also holds empty lists for bitmaps that could not be made, so a non-null pointer
  // alone does not mean there is something to draw.
  return bitmap && (bitmap->GetHandle() || bitmap->GetImage()) && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0;
}

CtbString IntText(int value) { return CtbString(std::to_string(value)); }

// "%f" of the value, whatever the process locale.
CtbString RealText(double value) {
  // The longest finite double needs 317 characters in this form: a sign, 309 digits, the point and
  // six decimals. A smaller buffer would make to_chars fail on large values.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return CtbString("nan");
  // to_chars writes no terminating zero, so the string is built from the start and the end
  // pointer.
  return CtbString(std::string(buffer, result.ptr));
}

}  // namespace

ClfLookAndFeel::ClfLookAndFeel() = default;

ClfLookAndFeel::~ClfLookAndFeel() {
  // Without this, Get would go on handing out a destroyed look; with it, callers fall back to the
  // plain one. Destroying a look that is not current leaves the pointer alone.
  if (g_current == this) g_current = nullptr;
}

ClfLookAndFeel* ClfLookAndFeel::GetCurrent() { return g_current; }
void ClfLookAndFeel::SetCurrent(ClfLookAndFeel* look) { g_current = look; }

ClfLookAndFeel& ClfLookAndFeel::Get() {
  // Built at the first call and kept until the process ends, so references to it stay valid when a
  // real look is chosen later.
  static PlainLook plain;
  return g_current ? *g_current : plain;
}

// ---- Colours and sizes.

bool ClfLookAndFeel::GetTableColor(int index, CtbColor& color) {
  const int system = SystemColorOfIndex(index);
  if (system < 0) {
    color = CtbColor(0, 0, 0);
    return false;
  }
  color = GetSystemColor(system);
  // The shift is applied to the colour just read from the system, so it follows the user's scheme.
  // A button face of (240, 240, 240) gives (247, 247, 247) for index 13, as (240 + 255) / 2 is cut
  // to 247.
  if (index == 13 || index == 22 || index == 25 || index == 26) color = Lighten(color);
  else if (index == 24) color = Darken(color);
  return true;
}

bool ClfLookAndFeel::GetColorByIndex(int index, CtbColor& color) {
  // An own colour is returned untouched, even for the indices the table would lighten or darken.
  if (g_current && g_current->GetOwnColor(index, color)) return true;
  return GetTableColor(index, color);
}

CtbColor ClfLookAndFeel::ColorOfIndex(int index) {
  CtbColor color(0, 0, 0);
  GetColorByIndex(index, color);
  return color;
}

CtbColor ClfLookAndFeel::GetLookColor(int index) const {
  CtbColor color(0, 0, 0);
  // Asks this object rather than the current look, so a look draws in its own colours even while
  // another one is current.
  if (GetOwnColor(index, color)) return color;
  GetTableColor(index, color);
  return color;
}

CtbColor ClfLookAndFeel::GetSystemColor(int systemIndex) {
  const plat::ColorRef c = plat::GetSysColor(systemIndex);
  return CtbColor(plat::RedOf(c), plat::GreenOf(c), plat::BlueOf(c));
}

CtbColor ClfLookAndFeel::Lighten(const CtbColor& c) {
  // The sum is computed as int, so it cannot wrap at 255: 0 becomes 127 and 255 stays 255.
  auto half = [](uint8_t v) { return static_cast<uint8_t>((v + 255) / 2); };
  return CtbColor(half(c.red), half(c.green), half(c.blue));
}

CtbColor ClfLookAndFeel::Darken(const CtbColor& c) {
  return CtbColor(static_cast<uint8_t>(c.red / 2), static_cast<uint8_t>(c.green / 2),
                  static_cast<uint8_t>(c.blue / 2));
}

bool ClfLookAndFeel::GetMetric(int index, int& value) {
  // System sizes are asked for at each call and not stored, so a changed system setting shows at
  // the next layout. Within this class, 0 and 1 are the normal and small scroll arrow lengths, and
  // 19 and 20 the normal and small combo button widths.
  switch (index) {
    case 0: case 2: case 4: value = plat::GetSystemMetrics(plat::kSmCyHScroll); return true;
    case 1: value = 13; return true;
    case 3: case 7: value = plat::GetSystemMetrics(plat::kSmCxVScroll); return true;
    case 5: case 19: value = plat::GetSystemMetrics(plat::kSmCxHThumb); return true;
    case 6: case 8: value = plat::GetSystemMetrics(plat::kSmCyVThumb); return true;
    case 9: value = 14; return true;
    case 10: value = 16; return true;
    case 11: value = plat::GetSystemMetrics(plat::kSmCxScreen); return true;
    case 12: value = plat::GetSystemMetrics(plat::kSmCyScreen); return true;
    case 13: value = 16; return true;
    case 14: value = 13; return true;
    case 15: case 16: value = 0; return true;
    case 17: case 18: value = 6; return true;
    case 20: value = 13; return true;
    case 21: case 23: value = 10; return true;
    case 22: case 38: case 40: value = 20; return true;
    case 24: case 41: value = 18; return true;
    case 25: case 26: value = 13; return true;
    case 27: case 28: value = 11; return true;
    case 29: case 30: value = 13; return true;
    case 31: case 32: case 34: case 37: value = 10; return true;
    case 33: value = 4; return true;
    case 35: value = 23; return true;
    case 36: value = 75; return true;
    case 39: value = 60; return true;
    case 42: value = 2; return true;
    case 43: value = 24; return true;
    case 44: value = 20; return true;
    case 45: value = 20; return true;
    case 46: value = 18; return true;
    default: value = -1; return false;
  }
}

int ClfLookAndFeel::GetMetric(int index) {
  // An unknown index comes back as -1, which a caller must not use as a length.
  int value = -1;
  GetMetric(index, value);
  return value;
}

void ClfLookAndFeel::OnSysColorChange() {
  // Counted even while no look is current, so code that compares counts still notices the change.
  ++g_sysColorChanges;
  if (g_current) g_current->DropFileBitmaps();
}

int ClfLookAndFeel::GetSysColorChangeCount() { return g_sysColorChanges; }

// ---- Bitmap cache.

void ClfLookAndFeel::DropFileBitmaps() {
  // Erasing deletes the bitmap, so a pointer obtained from GetBitmap must not be kept across a
  // system colour change. erase returns the next entry, which is why the loop advances only in the
  // other branch.
  for (auto it = m_bitmaps.begin(); it != m_bitmaps.end();) {
    // Bitmaps read from files carry an image and no drawing-layer bitmap; resources keep theirs.
    const CtbBitmapList* list = it->second.get();
    if (list && list->GetImage() && !list->GetHandle()) it = m_bitmaps.erase(it);
    else ++it;
  }
}

CtbBitmapList* ClfLookAndFeel::GetBitmap(const CtbBitmapInfo* info) {
  if (!info) return nullptr;
  // Descriptions with equal keys share one bitmap, whichever description came first.
  const std::pair<int, int> key = info->GetCacheKey();
  auto found = m_bitmaps.find(key);
  if (found != m_bitmaps.end()) return found->second.get();
  // Made from a copy: making a file bitmap turns the description's cell count into a width.
  CtbBitmapInfo maker(*info);
  std::unique_ptr<CtbBitmap> made(maker.CreateBitmap());
  std::unique_ptr<CtbBitmapList> list;
  // A result that is already a list is taken over as it is. It is released only after the cast has
  // succeeded, so ownership is never lost; otherwise a list is built from the plain bitmap, which
  // is then deleted on return.
  if (auto* asList = dynamic_cast<CtbBitmapList*>(made.get())) {
    made.release();
    list.reset(asList);
  } else if (made) {
    list = std::make_unique<CtbBitmapList>(*made);
  } else {
    // The failure is cached too, as an empty list, so a bitmap that cannot be made is not tried
    // again at each paint.
    list = std::make_unique<CtbBitmapList>();
  }
  // Taken before the list is moved into the map. The move hands over ownership but leaves the
  // object at the same address.
  CtbBitmapList* result = list.get();
  m_bitmaps.emplace(key, std::move(list));
  return result;
}

void ClfLookAndFeel::DrawBitmapAt(Ctb2DDraw& draw, int x, int y, const CtbBitmapInfo* info, int hAlign, int vAlign) {
  CtbBitmapList* bitmap = GetBitmap(info);
  // Also covers a null info: GetBitmap then answers null, so info is not dereferenced below.
  if (!HasPicture(bitmap)) return;
  draw.MoveTo(x, y);
  draw.DrawBitmapInfo(*bitmap, *info, hAlign, vAlign);
}

void ClfLookAndFeel::DrawBevel(Ctb2DDraw& draw, int x, int y, int width, int height, int a, int b, int c, int d) {
  if (width <= 0 || height <= 0) return;
  // The ring is one continuous path, and each LineTo leaves out its end point. For a 10 by 10 box
  // at (0, 0), colour c covers the left column and the top row up to x = 8, and colour b starts at
  // the corner (9, 0).
  draw.SetPen(CtbPen(1, GetLookColor(c)));
  draw.MoveTo(x, y + height - 1);
  draw.LineTo(x, y);
  draw.LineTo(x + width - 1, y);
  draw.SetPen(CtbPen(1, GetLookColor(b)));
  draw.LineTo(x + width - 1, y + height - 1);
  // Runs to x - 1 so that the pixel at x is painted as well. The bottom-left corner, first drawn
  // in c, thus ends up in b.
  draw.LineTo(x - 1, y + height - 1);
  // The outer ring already fills a box this thin, so there is no room for an inner one.
  if (width <= 2 || height <= 2) return;
  draw.SetPen(CtbPen(1, GetLookColor(d)));
  draw.MoveTo(x + 1, y + height - 2);
  draw.LineTo(x + 1, y + 1);
  draw.LineTo(x + width - 2, y + 1);
  draw.SetPen(CtbPen(1, GetLookColor(a)));
  draw.LineTo(x + width - 2, y + height - 2);
  draw.LineTo(x, y + height - 2);
}

// ---- Slots.

bool ClfLookAndFeel::GetOwnColor(int, CtbColor&) const { return false; }

bool ClfLookAndFeel::UsesStandardButtons() const { return true; }

int ClfLookAndFeel::GetFrameWidth(int state) { return (state & kStateFlat) ? 1 : 2; }

int ClfLookAndFeel::DrawFrame(Ctb2DDraw& draw, int x, int y, int width, int height, int state) {
  if (!(state & kStateFlat)) return 0;
  draw.SetPen(CtbPen(1, CtbColor(0, 0, 0)));
  draw.FrameRect(CtbRect(x, y, x + width, y + height));
  return 1;
}

void ClfLookAndFeel::DrawStaticText(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int state,
                                    const CtbBitmapInfo* info, int alignment, const CtbColor& color) {
  // Must come before DrawImageAndText, which draws with whatever text colour is set.
  draw.SetTextColor((state & kStateEnabled) ? color : GetLookColor(15));
  DrawImageAndText(draw, alignment, rect.left, rect.top, rect.Width(), rect.Height(), 0, info, text);
}

void ClfLookAndFeel::DrawProgressBar(Ctb2DDraw& draw, const CtbRect& rect, int, double position, double minimum,
                                     double maximum, int orientation, int) {
  const CtbColor shadow = GetLookColor(19), highlight = GetLookColor(18);
  // The frame is drawn as one path from the bottom left, up, right, down and back, changing the
  // pen at the top-right corner.
  Line(draw, rect.left, rect.bottom - 1, rect.left, rect.top, shadow);
  draw.LineTo(rect.right - 1, rect.top);
  draw.SetPen(CtbPen(1, highlight));
  draw.LineTo(rect.right - 1, rect.bottom - 1);
  draw.LineTo(rect.left - 1, rect.bottom - 1);

  // The fill area inside the frame. A rectangle 105 wide starting at 0 gives a bar from 2 to 102,
  // which is 100 pixels.
  const CtbRect bar(rect.left + 2, rect.top + 2, rect.right - 3, rect.bottom - 2);
  // An empty or reversed range has nothing to show: the bar stays empty.
  if (!(maximum > minimum)) return;
  // With a 100 pixel bar, position 25 in a range of 0 to 100 gives 0.25, so 25 pixels are filled.
  float fraction = static_cast<float>((position - minimum) / (maximum - minimum));
  // Written as a negated test so that a NaN leaves here too; converting one to int further down
  // would be undefined.
  if (!(fraction > 0.0f)) return;
  fraction = std::min(fraction, 1.0f);  // past the maximum the fill stops at the bar's end
  auto round = [](float v) { return static_cast<int>(v + 0.5f); };
  if (orientation == 1) {
    const int end = std::min(bar.right, bar.left + round(fraction * static_cast<float>(bar.Width())));
    if (end > bar.left && bar.Height() > 0) draw.FillRectColor(CtbRect(bar.left, bar.top, end, bar.bottom), GetLookColor(3));
  } else {
    // Measured up from the bottom edge, so the fill grows upwards as the position rises.
    const int start = std::max(bar.top, bar.bottom - round(fraction * static_cast<float>(bar.Height())));
    if (start < bar.bottom && bar.Width() > 0) draw.FillRectColor(CtbRect(bar.left, start, bar.right, bar.bottom), GetLookColor(3));
  }
}

void ClfLookAndFeel::DrawEditText(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int offset, int state,
                                  int selectionStart, int selectionEnd, int alignment) {
  const bool enabled = (state & kStateEnabled) != 0;
  draw.SetTextColor(GetLookColor(enabled ? 2 : 7));
  // The whole text is drawn first in the normal colour; the selected part is then painted over it
  // below.
  DrawImageAndText(draw, alignment, rect.left + offset, rect.top, rect.Width(), rect.Height(), 0, nullptr, text);
  if (!enabled || !(state & kStateFocused) || selectionStart == selectionEnd) return;
  int start = std::min(selectionStart, selectionEnd), end = std::max(selectionStart, selectionEnd);
  // Clamped after ordering, so a stale selection beyond the end of the text collapses to start ==
  // end and returns below. For a text of 5 characters, 8 to 12 becomes 5 to 5.
  start = std::clamp(start, 0, text.GetLength());
  end = std::clamp(end, 0, text.GetLength());
  if (start == end) return;
  // At offset 0, with 30 pixels of text before the selection and 50 up to its end, the box runs
  // from rect.left + 31 to rect.left + 52. The selected text is then drawn one pixel left of the
  // box, at rect.left + 30, where a left-aligned first pass put it.
  const int left = rect.left + GetTextPosition(draw, text, offset, start);
  const int right = rect.left + GetTextPosition(draw, text, offset, end) + 1;
  const CtbRect selection(left, rect.top + 1, right, rect.bottom - 1);
  draw.FillRectColor(selection, GetLookColor(3));
  draw.SetTextColor(GetLookColor(4));
  DrawImageAndText(draw, alignment, selection.left + offset - 1, rect.top, selection.Width(), rect.Height(), 0,
                   nullptr, text.Mid(start, end - start));
}

void ClfLookAndFeel::GetEditButtonRect(CtbRect& button, CtbRect& rect, int) {
  button = rect;
  button.left = rect.right - 13;
}

int ClfLookAndFeel::GetTextPosition(Ctb2DDraw& draw, const CtbString& text, int, int index) {
  if (index <= 0) return 1;
  // The text up to the index is measured as one string, and an index past the end counts as the
  // end.
  const CtbString head = text.Left(std::min(index, text.GetLength()));
  return draw.GetTextExtent(head.ToMultiByte()).cx + 1;
}

void ClfLookAndFeel::GetSpinArrowPoints(const CtbRect& rect, CtbPoint& up, CtbPoint& down, int) {
  const int w = rect.Width(), h = rect.Height();
  // Both points are relative to the rectangle's own corner, since left and top are not added. A 13
  // by 20 rectangle gives up (7, 4) and down (7, 9).
  up = CtbPoint(w / 2 + 1, (h + 3) / 2 - 7);
  down = CtbPoint(w / 2 + 1, h / 2 - 1);
}

void ClfLookAndFeel::DrawSeparator(Ctb2DDraw& draw, const CtbRect& rect, int, bool horizontal) {
  const CtbColor shadow = GetLookColor(19), highlight = GetLookColor(18);
  if (horizontal) {
    const int length = rect.Width() - 4;
    if (length <= 0) return;
    // The two rows straddle the middle: in a height of 10 the shadow takes row 4 and the highlight
    // row 5. The line stops two pixels short of each end.
    const int y = rect.top + (rect.Height() - 1) / 2;
    draw.FillRectColor(CtbRect(rect.left + 2, y, rect.left + 2 + length, y + 1), shadow);
    draw.FillRectColor(CtbRect(rect.left + 2, y + 1, rect.left + 2 + length, y + 2), highlight);
  } else {
    const int length = rect.Height() - 4;
    if (length <= 0) return;
    const int x = rect.left + (rect.Width() - 1) / 2;
    draw.FillRectColor(CtbRect(x, rect.top + 2, x + 1, rect.top + 2 + length), shadow);
    draw.FillRectColor(CtbRect(x + 1, rect.top + 2, x + 2, rect.top + 2 + length), highlight);
  }
}

void ClfLookAndFeel::GetTextSize(CtbSize& size, Ctb2DDraw& draw, const CtbString& text) {
  size = draw.GetTextExtent(text.ToMultiByte());
}

void ClfLookAndFeel::DrawScrollCorner(Ctb2DDraw& draw, const CtbRect& client, int size) {
  draw.FillRectColor(CtbRect(client.right, client.bottom, client.right + size, client.bottom + size), GetLookColor(12));
}

void ClfLookAndFeel::DrawListHook(Ctb2DDraw&, int, int, int) {}

void ClfLookAndFeel::DrawListLabel(Ctb2DDraw& draw, const CtbString& text, int flags, int height) {
  const bool enabled = (flags & kStateEnabled) != 0;
  const bool marked = (flags & (kStateSelected | kStateLabelFocus | kStateFocused)) != 0;
  if (!enabled) draw.SetTextColor(GetLookColor(15));
  const CtbSize extent = draw.GetTextExtent(text.ToMultiByte());
  if (enabled && marked) {
    // Three pixels of padding on each side of the text. A 40 pixel label has a box from 0 to 46,
    // its text starts at 3, and the origin moves on by the same 46.
    const CtbRect box(0, 0, extent.cx + 6, height);
    const bool selected = (flags & kStateSelected) != 0, focused = (flags & kStateFocused) != 0;
    // The box is filled for a selected item in a focused list or for one with the label focus. A
    // selected item without focus gets only an outline, and focus without selection gets no box.
    if ((selected && focused) || (flags & kStateLabelFocus)) {
      draw.FillRectColor(box, GetLookColor(3));
      draw.SetTextColor(GetLookColor(4));
    } else if (selected) {
      draw.SetPen(CtbPen(1, GetLookColor(3)));
      draw.FrameRect(box);
    }
    if (flags & kStateLabelFocus) DrawFocusRect(draw, box.left, box.top, box.Width(), box.Height());
  }
  draw.MoveTo(3, 1);
  draw.DrawText(text.ToMultiByte(), 0, 0);
  draw.OffsetOrigin(extent.cx + 6, 0);
  // The colours set above would otherwise carry over to the next item in the row. A plain enabled
  // label leaves the caller's text colour as it was.
  if (marked || !enabled) draw.SetTextColor(GetLookColor(1));
}

void ClfLookAndFeel::DrawListLabelInt(Ctb2DDraw& draw, int value, int flags, int height) {
  DrawListLabel(draw, IntText(value), flags, height);
}

void ClfLookAndFeel::DrawListLabelReal(Ctb2DDraw& draw, double value, int flags, int height) {
  DrawListLabel(draw, RealText(value), flags, height);
}

void ClfLookAndFeel::DrawListBitmap(Ctb2DDraw& draw, const CtbBitmapInfo* info, int, int height) {
  CtbBitmapList* bitmap = GetBitmap(info);
  // Without a picture the origin stays put, so the next item takes this place.
  if (!HasPicture(bitmap)) return;
  // Centred, with an odd leftover pixel placed above: a 15 pixel picture in a height of 20 starts
  // at 3. A picture taller than the row starts at 0 rather than above it.
  draw.MoveTo(1, std::max(0, (height - bitmap->GetHeight() + 1) / 2));
  draw.DrawBitmapInfo(*bitmap, *info, 0, 0);
  draw.OffsetOrigin(bitmap->GetWidth() + 2, 0);
}

void ClfLookAndFeel::GetListLabelRect(CtbRect& rect, Ctb2DDraw& draw, const CtbString& text, int, int height) {
  const int width = draw.GetTextExtent(text.ToMultiByte()).cx;
  rect = CtbRect(0, 0, width + 6, height);
  draw.OffsetOrigin(width + 2, 0);
}

void ClfLookAndFeel::GetListLabelRectInt(CtbRect& rect, Ctb2DDraw& draw, int value, int unused, int height) {
  GetListLabelRect(rect, draw, IntText(value), unused, height);
}

void ClfLookAndFeel::GetListLabelRectReal(CtbRect& rect, Ctb2DDraw& draw, double value, int unused, int height) {
  GetListLabelRect(rect, draw, RealText(value), unused, height);
}

void ClfLookAndFeel::GetListBitmapRect(CtbRect& rect, Ctb2DDraw& draw, const CtbBitmapInfo* info) {
  CtbBitmapList* bitmap = GetBitmap(info);
  if (!HasPicture(bitmap)) {
    // Set to empty rather than left alone, so the caller does not go on with an old rectangle.
    rect = CtbRect();
    return;
  }
  rect = CtbRect(1, 0, bitmap->GetWidth() + 1, bitmap->GetHeight() + 1);
  draw.OffsetOrigin(bitmap->GetWidth(), 0);
}

void ClfLookAndFeel::DrawHook(Ctb2DDraw&, int, int) {}

void ClfLookAndFeel::DrawBevelLine(Ctb2DDraw& draw, int x, int y, int length, int orientation,
                                   const CtbColor& color) {
  DrawBevelLineColours(draw, x, y, length, orientation, color, Darken(color), Lighten(color));
}

void ClfLookAndFeel::DrawDottedLine(Ctb2DDraw& draw, int x, int y, int length, int orientation) {
  // The phase depends on the absolute position. A vertical line from (5, 7) has dots at y = 7, 9,
  // 11, while one from (4, 7) has them at 8, 10, 12.
  const int start = ((x % 2 == 0) || (y % 2 == 0)) ? 1 : 0;
  // The dots are filled squares, but their colour comes from the current pen, so the caller must
  // set that pen first.
  const CtbColor color = draw.GetPen().GetColor();
  // The end is included, unlike with LineTo: from (5, 7) with length 4, the dot at y = 11 is
  // drawn.
  for (int k = start; k <= length; k += 2) {
    const int px = orientation == 0 ? x : x + k, py = orientation == 0 ? y + k : y;
    draw.FillRectColor(CtbRect(px, py, px + 1, py + 1), color);
  }
}

void ClfLookAndFeel::DrawHook2(Ctb2DDraw&, int, int, int) {}

void ClfLookAndFeel::DrawImageAndText(Ctb2DDraw& draw, int alignment, int x, int y, int width, int height,
                                      int margin, const CtbBitmapInfo* info, const CtbString& text) {
  CtbBitmapList* bitmap = GetBitmap(info);
  const bool image = HasPicture(bitmap);
  const int iw = image ? bitmap->GetWidth() : 0, ih = image ? bitmap->GetHeight() : 0;
  const int cx = x + width / 2, cy = y + height / 2;
  const bool hasText = !text.IsEmpty();
  enum { kLeft = 0, kRight = 1, kCentre = 2 };
  enum { kTop = 0, kBottom = 1, kMiddle = 2 };
  CtbPoint imagePoint, textPoint;
  // These name the edge of the picture or text that rests on its point. Each side alignment
  // changes one of them and leaves the other direction centred.
  int h = kCentre, v = kMiddle;
  switch (alignment) {
    case kAlignLeft:
      // With x = 0, a margin of 4 and a 16 pixel picture, the picture starts at 4 and the text
      // directly after it at 20. Without a picture iw is 0 and the text starts at the margin.
      imagePoint = CtbPoint(x + margin, cy);
      textPoint = CtbPoint(x + margin + iw, cy);
      h = kLeft;
      break;
    case kAlignTop:
      imagePoint = CtbPoint(cx, y + margin);
      textPoint = CtbPoint(cx, y + margin + ih);
      v = kTop;
      break;
    case kAlignRight:
      // Both points are right edges here. In a width of 100 with a margin of 4 and a 16 pixel
      // picture, the picture ends at 96 and the text at 80, so the text stands to its left.
      imagePoint = CtbPoint(x + width - margin, cy);
      textPoint = CtbPoint(x + width - margin - iw, cy);
      h = kRight;
      break;
    case kAlignBottom:
      imagePoint = CtbPoint(cx, y + height - margin);
      textPoint = CtbPoint(cx, y + height - margin - ih);
      v = kBottom;
      break;
    default:
      // Centred, as for any unlisted alignment. Picture and text together are stacked from the top
      // margin with one pixel between them and centred only sideways; one alone is centred both
      // ways, ignoring the margin.
      if (image && hasText) {
        imagePoint = CtbPoint(cx, y + margin);
        textPoint = CtbPoint(cx, y + margin + ih + 1);
        v = kTop;
      } else {
        imagePoint = textPoint = CtbPoint(cx, cy);
      }
      break;
  }
  if (hasText) {
    draw.MoveTo(textPoint.x, textPoint.y);
    draw.DrawText(text.ToMultiByte(), h, v);
  }
  if (image) {
    draw.MoveTo(imagePoint.x, imagePoint.y);
    draw.DrawBitmapInfo(*bitmap, *info, h, v);
  }
}

void ClfLookAndFeel::GetSliderThumbRect(CtbRect& thumb, int, int, int x, int y, int width, int height,
                                        CtwSliderInfo& slider) {
  const int m = slider.margin;
  if (slider.orientation == 1) {
    // Half the height inside the margins, capped at 12, becomes the thumb's width. A height of 20
    // with margin 2 leaves 16, so the thumb is 8 wide and 16 high.
    const int f = (height - 2 * m) / 2;
    thumb = CtbRect(x, y + m, x + std::min(f, 12), y + m + height - 2 * m);
  } else {
    const int f = (width - 2 * m) / 2;
    thumb = CtbRect(x + m, y, x + m + width - 2 * m, y + std::min(f, 12));
  }
}

void ClfLookAndFeel::GetScrollThumbRect(CtbRect& thumb, int x, int y, int width, int height, const CtwSliderInfo& bar,
                                        const CtbRect& track) {
  const bool horizontal = bar.orientation == 1;
  const int length = horizontal ? track.Width() : track.Height();
  // The page is added because the range covers only the positions the bar can take, not the last
  // page beyond them. A range of 0 to 90 with page 10 on a 200 pixel track gives 200 * 10 / 100 =
  // 20 pixels.
  const double span = bar.maximum - bar.minimum + bar.pageStep;
  // Nothing to scroll (an empty range and page): the thumb fills the track.
  int thumbLength = length;
  if (span > 0.0) {
    const double exact = static_cast<double>(length) * bar.pageStep / span;
    // Clamped while still a double, because converting a value outside the range of int, or one
    // that is not finite, is undefined.
    thumbLength = std::isfinite(exact) ? static_cast<int>(std::clamp(exact, 0.0, static_cast<double>(length))) : length;
  }
  // The order matters: first the minimum is applied, then a thumb that no longer fits is dropped.
  // On a 6 pixel track the length becomes 8 and then 0.
  thumbLength = std::max(thumbLength, 8);
  if (length < thumbLength) thumbLength = 0;
  if (horizontal) thumb.SetRect(x, y, x + thumbLength, y + height);
  else thumb.SetRect(x, y, x + width, y + thumbLength);
}

void ClfLookAndFeel::GetScrollBarLayout(CtbRect& first, CtbRect& second, CtbRect& track, const CtbRect& rect,
                                        int orientation, bool small) {
  int arrow = GetMetric(small ? 1 : 0);
  const bool horizontal = orientation == 1;
  const int length = horizontal ? rect.Width() : rect.Height();
  // A bar too short for two full arrows is shared between them. With arrows of 17, a length of 21
  // gives two of 10 and a track of 1, so they never overlap.
  if (length < 2 * arrow) arrow = length / 2;
  if (horizontal) {
    first.SetRect(rect.left, rect.top, rect.left + arrow, rect.bottom);
    second.SetRect(rect.right - arrow, rect.top, rect.right, rect.bottom);
    track.SetRect(rect.left + arrow, rect.top, rect.right - arrow, rect.bottom);
  } else {
    first.SetRect(rect.left, rect.top, rect.right, rect.top + arrow);
    second.SetRect(rect.left, rect.bottom - arrow, rect.right, rect.bottom);
    track.SetRect(rect.left, rect.top + arrow, rect.right, rect.bottom - arrow);
  }
}

void ClfLookAndFeel::GetComboButtonRect(CtbRect& button, const CtbRect& rect, int state) {
  button = rect;
  // Only the left edge moves, so the button keeps the full height and the right edge of the box.
  button.left = rect.right - GetMetric((state & kStateSmall) ? 20 : 19);
}

void ClfLookAndFeel::GetTabLayout(CtbRect& strip, CtbRect& page, int side, const CtbRect& rect, bool small) {
  // The strip's thickness, with the look's extra added on both sides: an extra of 2 makes a normal
  // strip 16 + 4 = 20 pixels.
  const int t = (small ? 13 : 16) + 2 * GetTabExtraSize();
  strip = page = rect;
  switch (side) {
    case 0: strip.right = rect.left + t; page.left = strip.right; break;
    case 2: strip.left = rect.right - t; page.right = strip.left; break;
    case 3: strip.top = rect.bottom - t; page.bottom = strip.top; break;
    // Top, and also the fallback for an unknown side. As in the other cases, the page starts
    // exactly where the strip ends, so the two fill the rectangle without overlapping.
    default: strip.bottom = rect.top + t; page.top = strip.bottom; break;
  }
}
