#pragma once
// The branded look: the shared drawing of texts, separators, progress bars, edit texts and list
// labels, and nothing at all for the parts the other looks draw as standard controls (buttons and
// their texts, check glyphs, scroll-bar and slider parts, tabs, group boxes, tree glyphs, focus
// rectangles). Widgets that paint their own bitmaps show only those under it. Frames are flat
// ones only: a sunken or raised frame draws nothing, although its width is still 2.
#include "ui/ClfLookAndFeel.h"

class ClfTamblorLAF : public ClfLookAndFeel {
 public:
  ClfTamblorLAF() = default;
  ~ClfTamblorLAF() override = default;

  CtbRect DrawTreeGlyph(Ctb2DDraw& draw, int x, int y, int width, int height, bool collapsed) override;
  void DrawTreeConnector(Ctb2DDraw& draw, int x, int y, int width, int height, bool downThenRight) override;
  void DrawGroupBox(Ctb2DDraw& draw, const CtbRect& frame, int unused, const CtbRect& caption, int unused2) override;
  void DrawButton(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int state, int kind,
                  const CtbBitmapInfo* info, int alignment, int margin, bool flat) override;
  void DrawScrollBarBackground(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                               const CtwSliderInfo& bar) override;
  void DrawScrollArrow(Ctb2DDraw& draw, const CtbRect& rect, int direction, int state) override;
  void DrawScrollTrack(Ctb2DDraw& draw, const CtbRect& first, const CtbRect& second, int state,
                       const CtwSliderInfo& bar, bool secondPressed) override;
  void DrawScrollThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                       const CtwSliderInfo& bar) override;
  void DrawSliderChannel(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                         const CtwSliderInfo& slider) override;
  void DrawSliderThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                       const CtwSliderInfo& slider) override;
  void DrawTab(Ctb2DDraw& draw, const CtbRect& rect, int state, const CtbString& text, const CtbBitmapInfo* info,
               int alignment, int margin, int side) override;
  void DrawTabPane(Ctb2DDraw& draw, const CtbRect& rect, int state, int side, int tabPosition, int tabSize) override;
  void DrawTabPageBackground(Ctb2DDraw& draw, const CtbRect& rect) override;
  int GetTabExtraSize() override;
  void DrawDivider(Ctb2DDraw& draw, int x, int y, int width, int height, int orientation) override;
  void DrawComboButton(Ctb2DDraw& draw, const CtbRect& rect, const CtbBitmapInfo* picture, int state) override;
  void DrawComboBackground(Ctb2DDraw& draw, const CtbRect& rect, int part, int state) override;
  void DrawListHook2(Ctb2DDraw& draw, int a, int b, int c) override;
  void DrawListHook3(Ctb2DDraw& draw, int a, int b, int c) override;
  void DrawListHook4(Ctb2DDraw& draw, int a, int b, int c) override;
  void GetListHookRect(CtbRect& rect, Ctb2DDraw& draw, int a, int b, int c) override;
  void GetListHookRect2(CtbRect& rect, Ctb2DDraw& draw, int a, int b, int c) override;
  void GetListHookRect3(CtbRect& rect, Ctb2DDraw& draw, int a, int b, int c) override;
  void DrawBevelLineColours(Ctb2DDraw& draw, int x, int y, int length, int orientation, const CtbColor& face,
                            const CtbColor& dark, const CtbColor& light) override;
  // Leaves the caller's rectangle as the caller built it.
  void GetComboButtonRect(CtbRect& button, const CtbRect& rect, int state) override;
  void DrawFocusRect(Ctb2DDraw& draw, int x, int y, int width, int height) override;
};
