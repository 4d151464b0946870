#pragma once
// The program's bitmap resources and the system colours.
//
// Bitmaps that the original carried in its executable are registered here by integer id when the
// program starts (drawn by code or read from its data folder); loading one gives a copy. The mapped
// load replaces the four standard colours of button pictures (black, dark grey, light grey,
// white) by the current system colours of button text, shadow, face and highlight.
//
// System colours keep the classic values, by their usual indices; a test or a theme may change
// them.
#include <memory>

#include "platform/GdiBitmap.h"

namespace plat {

enum : int {
  kColorScrollbar = 0,
  kColorBackground = 1,
  kColorActiveCaption = 2,
  kColorInactiveCaption = 3,
  kColorMenu = 4,
  kColorWindow = 5,
  kColorWindowFrame = 6,
  kColorMenuText = 7,
  kColorWindowText = 8,
  kColorCaptionText = 9,
  kColorActiveBorder = 10,
  kColorInactiveBorder = 11,
  kColorAppWorkspace = 12,
  kColorHighlight = 13,
  kColorHighlightText = 14,
  kColorBtnFace = 15,
  kColorBtnShadow = 16,
  kColorGrayText = 17,
  kColorBtnText = 18,
  kColorInactiveCaptionText = 19,
  kColorBtnHighlight = 20,
  kColor3dDkShadow = 21,
  kColor3dLight = 22,
  kColorInfoText = 23,
  kColorInfoBk = 24,
  kSysColorCount = 25,
};

// Black for an index outside the table.
ColorRef GetSysColor(int index);
void SetSysColor(int index, ColorRef color);

// Registers (or replaces) the bitmap of a resource id; null removes it.
void RegisterBitmapResource(int id, std::unique_ptr<GdiBitmap> bitmap);
// A copy of the resource's bitmap, or null when the id has none.
std::unique_ptr<GdiBitmap> LoadBitmapResource(int id, bool mapped);

}  // namespace plat
