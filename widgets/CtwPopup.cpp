#include "widgets/CtwPopup.h"

#include "widgets/CtwWidget.h"

int CtwPopup::ResolveMode(int mode, CtwWidget* anchor) {
  if (mode == kByParent) {
    CtwWidget* parent = anchor ? anchor->GetParentWidget() : nullptr;
    if (!parent) return kBelow;
    const CtbSize size = parent->GetClientSize();
    return size.cy > size.cx ? kRight : kBelow;
  }
  if (mode < kBelow || mode > kByParent) return kBelow;
  return mode;
}

CtbPoint CtwPopup::Place(int mode, const CtbRect& a, const CtbSize& popup, const CtbSize& screen) {
  const int w = popup.cx, h = popup.cy;
  int x = a.left, y = a.bottom;
  int fallbackX = a.right - w, fallbackY = a.top - h;
  switch (mode) {
    case kRight:
      x = a.right, y = a.top;
      fallbackX = a.left - w, fallbackY = a.bottom - h;
      break;
    case kOver:
      x = a.left, y = a.top;
      fallbackX = a.right - w, fallbackY = a.bottom - h;
      break;
    case kCentred:
      x = a.left, y = (a.top + a.bottom - h) / 2;
      fallbackX = a.right - w, fallbackY = screen.cy - h - 4;
      break;
    default:
      break;
  }
  if (x + w > screen.cx) x = fallbackX;
  if (y + h > screen.cy) y = fallbackY;
  if (x + w > screen.cx) x = screen.cx - w;
  if (y + h > screen.cy) y = screen.cy - h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return CtbPoint(x, y);
}
