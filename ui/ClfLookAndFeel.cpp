#include "ui/ClfLookAndFeel.h"

#include <algorithm>

#include "platform/GdiResources.h"
#include "platform/Window.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtwSliderInfo.h"

namespace {
ClfLookAndFeel* g_current = nullptr;
}

ClfLookAndFeel::~ClfLookAndFeel() {
  if (g_current == this) g_current = nullptr;
}

ClfLookAndFeel* ClfLookAndFeel::GetCurrent() { return g_current; }
void ClfLookAndFeel::SetCurrent(ClfLookAndFeel* look) { g_current = look; }

ClfLookAndFeel& ClfLookAndFeel::Get() {
  static ClfLookAndFeel plain;
  return g_current ? *g_current : plain;
}

CtbColor ClfLookAndFeel::GetLookColor(int index) const {
  CtbColor color(0, 0, 0);
  if (OwnColor(index, color)) return color;
  int system = -1;
  switch (index) {
    case 0: system = plat::kColorWindow; break;
    case 1: system = plat::kColorWindowFrame; break;
    case 2: system = plat::kColorWindowText; break;
    case 3: system = plat::kColorHighlight; break;
    case 4: system = plat::kColorHighlightText; break;
    case 7: case 15: system = plat::kColorGrayText; break;
    case 9: case 19: system = plat::kColorBtnShadow; break;
    case 10: case 20: system = plat::kColor3dDkShadow; break;
    case 11: case 18: system = plat::kColorBtnHighlight; break;
    case 12: case 13: system = plat::kColorBtnFace; break;
    case 14: system = plat::kColorBtnText; break;
    case 17: case 25: case 26: system = plat::kColor3dLight; break;
    case 21: case 22: case 23: case 24: system = plat::kColorActiveCaption; break;
    default: return CtbColor(0, 0, 0);
  }
  color = GetSystemColor(system);
  auto lighten = [](uint8_t c) { return static_cast<uint8_t>((c + 255) / 2); };
  if (index == 13 || index == 22 || index == 25 || index == 26) {
    color = CtbColor(lighten(color.red), lighten(color.green), lighten(color.blue));
  } else if (index == 24) {
    color = CtbColor(color.red / 2, color.green / 2, color.blue / 2);
  }
  return color;
}

bool ClfLookAndFeel::GetMetric(int index, int& value) {
  const int horizontalBar = plat::GetSystemMetrics(plat::kSmCyHScroll);
  switch (index) {
    case 0: case 2: case 4: value = horizontalBar; return true;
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
  int value = -1;
  GetMetric(index, value);
  return value;
}

int ClfLookAndFeel::GetFrameWidth(int state) { return (state & kStateFlat) ? 1 : 2; }

int ClfLookAndFeel::DrawFrame(Ctb2DDraw& draw, int x, int y, int width, int height, int state) {
  if (!(state & kStateFlat)) return 0;
  const CtbPen saved = draw.GetPen();
  draw.SetPen(CtbPen(1, CtbColor(0, 0, 0)));
  draw.FrameRect(CtbRect(x, y, x + width, y + height));
  draw.SetPen(saved);
  return 1;
}

void ClfLookAndFeel::DrawScrollArrow(Ctb2DDraw&, const CtbRect&, int, int) {}
void ClfLookAndFeel::DrawScrollTrack(Ctb2DDraw&, const CtbRect&, const CtbRect&, int, const CtwSliderInfo&, bool) {}
void ClfLookAndFeel::DrawScrollThumb(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) {}

void ClfLookAndFeel::DrawScrollCorner(Ctb2DDraw& draw, const CtbRect& client, int size) {
  const CtbColor face = GetLookColor(12);
  draw.FillRectColor(CtbRect(client.right, client.bottom, client.right + size, client.bottom + size), face);
}

void ClfLookAndFeel::GetScrollThumbRect(CtbRect& thumb, int x, int y, int width, int height, const CtwSliderInfo& bar,
                                        const CtbRect& track) {
  const bool horizontal = bar.orientation == 1;
  const int length = horizontal ? track.Width() : track.Height();
  const double span = bar.maximum - bar.minimum + bar.pageStep;
  int thumbLength = span > 0.0 ? static_cast<int>(length * bar.pageStep / span) : length;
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

bool ClfLookAndFeel::OwnColor(int, CtbColor&) const { return false; }

void ClfLookAndFeel::GetColorByIndex(int index, CtbColor& color) const {
  if (!OwnColor(index, color)) color = GetSystemColor(index);
}

CtbColor ClfLookAndFeel::GetSystemColor(int index) {
  const plat::ColorRef c = plat::GetSysColor(index);
  return CtbColor(plat::RedOf(c), plat::GreenOf(c), plat::BlueOf(c));
}

CtbColor ClfLookAndFeel::ColorOfIndex(int index) {
  CtbColor color{0, 0, 0};
  if (g_current) g_current->GetColorByIndex(index, color);
  else color = GetSystemColor(index);
  return color;
}

namespace {
int g_sysColorChanges = 0;
}  // namespace

void ClfLookAndFeel::OnSysColorChange() {
  ++g_sysColorChanges;
  if (g_current) g_current->SysColorsChanged();
}

int ClfLookAndFeel::GetSysColorChangeCount() { return g_sysColorChanges; }
