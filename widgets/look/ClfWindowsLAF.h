#pragma once
// The look that follows the system's theme, the one the application selects. Every drawing slot
// asks, at each call, whether the application is themed: when it is, the part is drawn by the
// theme engine (opened for the window behind the drawing object and the part's class, closed
// again at once); else the classic way, with one-pixel lines in the system colours, frame
// controls and edges. No theme engine ships here, so the classic drawing is what shows.
//
// Sunken frames are the bevel (17, 18, 19, 20) of ClfLookAndFeel::DrawBevel, raised ones the
// bevel (19, 20, 17, 18).
#include "ui/ClfLookAndFeel.h"

namespace plat {
class GdiDC;
}

class ClfWindowsLAF : public ClfLookAndFeel {
 public:
  ClfWindowsLAF() = default;
  ~ClfWindowsLAF() override;

  int GetFrameWidth(int state) override;
  int DrawFrame(Ctb2DDraw& draw, int x, int y, int width, int height, int state) override;
  CtbRect DrawTreeGlyph(Ctb2DDraw& draw, int x, int y, int width, int height, bool collapsed) override;
  void DrawTreeConnector(Ctb2DDraw& draw, int x, int y, int width, int height, bool downThenRight) override;
  void DrawGroupBox(Ctb2DDraw& draw, const CtbRect& frame, int unused, const CtbRect& caption, int unused2) override;
  void DrawProgressBar(Ctb2DDraw& draw, const CtbRect& rect, int state, double position, double minimum,
                       double maximum, int orientation, int extra) override;
  void GetEditButtonRect(CtbRect& button, CtbRect& rect, int state) override;
  void DrawSeparator(Ctb2DDraw& draw, const CtbRect& rect, int state, bool horizontal) override;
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
  void GetComboButtonRect(CtbRect& button, const CtbRect& rect, int state) override;
  // A dotted rectangle in the dark shadow colour: dots on every second pixel of the edges of
  // (x, y) .. (x + width - 1, y + height - 1).
  void DrawFocusRect(Ctb2DDraw& draw, int x, int y, int width, int height) override;
  // The push-button face: raised, pressed, checked, or the default button's third bevel.
  virtual void DrawButtonFrame(Ctb2DDraw& draw, const CtbRect& rect, int state);

  // Theme states of a draw state.
  static int ButtonThemeState(int state);
  static int ToolbarThemeState(int state);
  static int TrackbarThumbThemeState(int state);
  static int CheckedStateOffset(int state);
  static int ArrowStateBase(int direction);

 private:
  void DrawCheckGlyph(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int state, int kind,
                      const CtbBitmapInfo* info, bool themed);
  void DrawFlatButtonFrame(Ctb2DDraw& draw, const CtbRect& rect, int state);
  void DrawTabOutline(Ctb2DDraw& draw, const CtbRect& rect, int state, int side);
};
