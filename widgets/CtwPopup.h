#pragma once
// Where a popup shows a widget next to an anchor widget: below it, to its right, over it or centred
// on it, and kept on the screen. A mode's position that would leave the screen at the right or the
// bottom is replaced by that mode's fallback on that axis (the popup then opens to the other side
// of the anchor); what still does not fit is pushed back inside, and nothing starts left of or
// above the screen, so a popup larger than the screen sits at its top-left corner.
#include "core/CtbPoint.h"
#include "core/CtbRect.h"
#include "core/CtbSize.h"

class CtwWidget;

class CtwPopup {
 public:
  // Placement modes; modes above kByParent place as kBelow.
  enum Mode : int { kBelow = 0, kRight = 1, kOver = 2, kCentred = 3, kByParent = 4 };

  // The top-left corner of a popup of the size for an anchor (screen coordinates) on a screen of
  // the size, by a resolved mode (0 to 3).
  static CtbPoint Place(int mode, const CtbRect& anchor, const CtbSize& popup, const CtbSize& screen);
  // kByParent: to the right when the anchor's parent widget is taller than wide, else below; modes
  // above it: below.
  static int ResolveMode(int mode, CtwWidget* anchor);
};
