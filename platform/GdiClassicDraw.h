#pragma once
// The classic three-dimensional drawing of standard controls, over a device context, in the
// system colours of the moment: edges (raised, sunken, etched, bump), frame controls (push
// buttons, check boxes and radio buttons, scroll arrows, caption buttons, menu marks), the dotted
// focus rectangle, and the window behind a device context.
//
// Coordinates are logical, as for every drawing call of the context; rectangles hold the pixels
// left <= x < right, top <= y < bottom. The context's pen, brush and colours are left as they were.
//
// Edge rings: the top-left colour takes the top row (all but its last pixel) and the left column
// (all but its last pixel); the bottom-right colour takes the right column and the bottom row
// whole. When a side is left out, the side beside it runs to the end. Colours of the rings:
//
//   raised outer: light / dark shadow      raised inner: highlight / shadow
//   sunken outer: shadow / highlight       sunken inner: dark shadow / light
//
// The soft variant swaps the two light colours of raised edges and the two dark ones of sunken
// edges on the top-left; flat edges are one ring of shadow, mono edges one ring of the window
// frame colour.
#include "platform/GdiDC.h"

namespace plat {

class Window;

// Edge kinds (rings may be combined: outer in bits 0-1, inner in bits 2-3).
enum : unsigned {
  kBdrRaisedOuter = 0x0001,
  kBdrSunkenOuter = 0x0002,
  kBdrRaisedInner = 0x0004,
  kBdrSunkenInner = 0x0008,
  kEdgeRaised = kBdrRaisedOuter | kBdrRaisedInner,
  kEdgeSunken = kBdrSunkenOuter | kBdrSunkenInner,
  kEdgeEtched = kBdrSunkenOuter | kBdrRaisedInner,
  kEdgeBump = kBdrRaisedOuter | kBdrSunkenInner,
};

// Which sides of an edge are drawn, and how.
enum : unsigned {
  kBfLeft = 0x0001,
  kBfTop = 0x0002,
  kBfRight = 0x0004,
  kBfBottom = 0x0008,
  kBfRect = 0x000F,
  kBfMiddle = 0x0800,  // fill the inside with the face colour
  kBfSoft = 0x1000,
  kBfAdjust = 0x2000,  // shrink the rectangle by what was drawn
  kBfFlat = 0x4000,
  kBfMono = 0x8000,
};

// Draws an edge on the sides asked for; with kBfAdjust the rectangle becomes what lies inside.
// False for an edge of no ring.
bool DrawEdge(GdiDC& dc, GdiBox& rect, unsigned edge, unsigned flags);

// Frame-control types and states.
enum : unsigned { kDfcCaption = 1, kDfcMenu = 2, kDfcScroll = 3, kDfcButton = 4 };
enum : unsigned {
  // Caption buttons.
  kDfcsCaptionClose = 0x0000,
  kDfcsCaptionMin = 0x0001,
  kDfcsCaptionMax = 0x0002,
  kDfcsCaptionRestore = 0x0003,
  kDfcsCaptionHelp = 0x0004,
  // Menu marks.
  kDfcsMenuArrow = 0x0000,
  kDfcsMenuCheck = 0x0001,
  kDfcsMenuBullet = 0x0002,
  kDfcsMenuArrowRight = 0x0004,
  // Scroll-bar parts.
  kDfcsScrollUp = 0x0000,
  kDfcsScrollDown = 0x0001,
  kDfcsScrollLeft = 0x0002,
  kDfcsScrollRight = 0x0003,
  kDfcsScrollComboBox = 0x0005,
  kDfcsScrollSizeGrip = 0x0008,
  // Buttons.
  kDfcsButtonCheck = 0x0000,
  kDfcsButtonRadioImage = 0x0001,
  kDfcsButtonRadioMask = 0x0002,
  kDfcsButtonRadio = 0x0004,
  kDfcsButton3State = 0x0008,
  kDfcsButtonPush = 0x0010,
  // States.
  kDfcsInactive = 0x0100,
  kDfcsPushed = 0x0200,
  kDfcsChecked = 0x0400,
  kDfcsTransparent = 0x0800,
  kDfcsHot = 0x1000,
  kDfcsAdjustRect = 0x2000,
  kDfcsFlat = 0x4000,
  kDfcsMono = 0x8000,
};

// Draws a standard control part of the type in the state; with kDfcsAdjustRect the rectangle
// becomes the part's inside. False for a type or part it does not know (nothing is drawn).
//
// Check boxes and radio buttons take the largest square of the rectangle, centred; a check box is
// a sunken box filled with the window colour (the face colour when pushed or inactive) holding a
// seven-pixel check mark in the window text colour (shadow when inactive); a radio button is a
// round sunken ring with a four-pixel dot. Push buttons, scroll arrows and caption buttons stand
// on raised faces; pushed, they are sunken (push buttons) or flat with the glyph one pixel down
// and right (arrows, caption buttons); kDfcsFlat gives the flat face without moving the glyph.
// Inactive glyphs are embossed: highlight one pixel down and right under a shadow glyph.
bool DrawFrameControl(GdiDC& dc, GdiBox& rect, unsigned type, unsigned state);

// Inverts every second pixel of the rectangle's one-pixel border (pixels whose x + y is even), so
// that drawing it twice restores what was there.
void DrawFocusRect(GdiDC& dc, const GdiBox& rect);

// The window whose area a context covers (the deepest one of that exact area in the top-level
// window whose image the context draws on); null for a memory context.
Window* WindowFromDC(const GdiDC& dc);

}  // namespace plat
