#pragma once
// The look-and-feel: the one drawing back end of the custom-drawn widgets. A widget never keeps a
// look; each time it paints or measures it asks for the current one (GetCurrent, or Get, which
// never fails) and hands it its drawing object, rectangles in its own client coordinates and its
// draw state. The look decides every colour and every pixel of a standard part; the widget decides
// what to draw.
//
// This class holds what every look shares: the colour table (colours by look index, from the
// system colours unless the look has its own), the size table, the bitmap cache, and the drawing
// of texts, separators, progress bars, edit texts and list labels. The parts that only a real look
// can draw (buttons, glyphs, scroll-bar and slider parts, tabs, focus rectangles) are abstract; the
// widget library holds the looks (the classic theme look, the skin look, the branded look) and the
// handler that chooses among them.
//
// Colours are CtbColor (red, green, blue in memory as blue, green, red). Draw states are bit
// words; the bits the looks read are the kState constants below.
#include <map>
#include <memory>
#include <utility>

#include "core/CtbPoint.h"
#include "core/CtbRect.h"
#include "core/CtbSize.h"
#include "image/CtbPixelTypes.h"

class Ctb2DDraw;
class CtbBitmapInfo;
class CtbBitmapList;
class CtbString;
struct CtwSliderInfo;

class ClfLookAndFeel {
 public:
  // Bits of a draw state.
  enum : int {
    kStateFocused = 0x1,
    kStateEnabled = 0x2,
    kStateVisible = 0x4,
    kStateSelected = 0x8,
    kStateHot = 0x10,
    kStateSunken = 0x20,
    kStateRaised = 0x40,
    kStateFlat = 0x80,
    kStateFace = 0x400,
    kStatePressed = 0x800,
    kStateDefault = 0x1000,
    kStateChecked = 0x2000,
    kStateLabelFocus = 0x10000,
    kStateTabJoinStart = 0x100000,
    kStateTabJoinEnd = 0x200000,
    kStateSmall = 0x400000,
    kStateReadOnly = 0x800000,
  };
  // Kinds of DrawButton: check box and radio button; any other kind is a push button.
  enum : int { kButtonCheck = 4, kButtonRadio = 8 };
  // Scroll-arrow directions.
  enum : int { kArrowLeft = 0, kArrowUp = 1, kArrowRight = 2, kArrowDown = 3 };
  // Alignments of DrawImageAndText.
  enum : int { kAlignLeft = 0, kAlignTop = 1, kAlignRight = 2, kAlignBottom = 3, kAlignCentre = 4 };

  ClfLookAndFeel();
  ClfLookAndFeel(const ClfLookAndFeel&) = delete;
  ClfLookAndFeel& operator=(const ClfLookAndFeel&) = delete;
  // Deletes every cached bitmap.
  virtual ~ClfLookAndFeel();

  // ---- Process-wide services.

  // The current look (not owned here: the look handler owns it), or null while none is chosen.
  static ClfLookAndFeel* GetCurrent();
  // Makes a look current without handing it over; the handler and tests use it.
  static void SetCurrent(ClfLookAndFeel* look);
  // The current look, or a plain one while none is chosen: it has the system colours, draws the
  // shared parts and nothing of the parts a real look draws.
  static ClfLookAndFeel& Get();

  // The colour of a look index (0..26): the current look's own colour when it has one (as it is),
  // else the system colour the index stands for (lightened for 13, 22, 25 and 26, darkened for
  // 24). False and black for an index without a colour (5, 6, 8, 16, 27 and above, negative).
  static bool GetColorByIndex(int index, CtbColor& color);
  // GetColorByIndex through the current look, as a value.
  static CtbColor ColorOfIndex(int index);
  // The colour of an index through this look (its own colour first, then the table).
  CtbColor GetLookColor(int index) const;
  // The table's colour of an index, without any look's own colours; false and black when none.
  static bool GetTableColor(int index, CtbColor& color);
  // The system colour of a system colour number (0 scroll bar .. 24 tooltip background).
  static CtbColor GetSystemColor(int systemIndex);
  // Half way to white: (c + 255) / 2 per byte; half way to black: c / 2.
  static CtbColor Lighten(const CtbColor& color);
  static CtbColor Darken(const CtbColor& color);

  // Sizes by index (0..46), the same in every look; false and -1 for an unknown index.
  static bool GetMetric(int index, int& value);
  static int GetMetric(int index);

  // The system colours changed: the current look drops the bitmaps it read from image files, so
  // that they are built again with the new colours; bitmaps from resources stay.
  static void OnSysColorChange();
  // How often the system colours changed in this process.
  static int GetSysColorChangeCount();

  // The cached bitmap of a description, made at first use (an empty list when it cannot be read);
  // null for a null description. The look owns it.
  CtbBitmapList* GetBitmap(const CtbBitmapInfo* info);
  // Draws the cached bitmap of a description at (x, y) with the anchors; nothing without one.
  void DrawBitmapAt(Ctb2DDraw& draw, int x, int y, const CtbBitmapInfo* info, int hAlign, int vAlign);
  // Two one-pixel rings of look colours, written bevel (a, b, c, d): outer left and top in c, outer
  // right and bottom in b, inner left and top in d, inner right and bottom in a. Bevel
  // (17, 18, 19, 20) is the sunken client edge, bevel (19, 20, 17, 18) the raised one.
  void DrawBevel(Ctb2DDraw& draw, int x, int y, int width, int height, int a, int b, int c, int d);
  // Number of bitmaps in the cache.
  int GetCachedBitmapCount() const { return static_cast<int>(m_bitmaps.size()); }

  // ---- Slots, in the order of the interface.

  // This look's own colour of an index; the base has none.
  virtual bool GetOwnColor(int index, CtbColor& color) const;
  // Whether composite widgets (scroll bars, sliders, combo boxes) erase their background
  // themselves while their standard sub-buttons keep the default erase rule.
  virtual bool UsesStandardButtons() const;
  // 1 for the flat frame (0x80), else 2.
  virtual int GetFrameWidth(int state);
  // Draws the widget's frame and answers its width; the base draws the flat one-pixel black frame
  // only (answering 1) and nothing else (answering 0).
  virtual int DrawFrame(Ctb2DDraw& draw, int x, int y, int width, int height, int state);
  virtual CtbRect DrawTreeGlyph(Ctb2DDraw& draw, int x, int y, int width, int height, bool collapsed) = 0;
  virtual void DrawTreeConnector(Ctb2DDraw& draw, int x, int y, int width, int height, bool downThenRight) = 0;
  // Text (and picture) in the colour given, grey (15) when disabled.
  virtual void DrawStaticText(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int state,
                              const CtbBitmapInfo* info, int alignment, const CtbColor& color);
  virtual void DrawGroupBox(Ctb2DDraw& draw, const CtbRect& frame, int unused, const CtbRect& caption,
                            int unused2) = 0;
  // A sunken one-pixel frame and the part from minimum to position filled with colour 3.
  // Orientation 1 fills from the left, others from the bottom. An empty or reversed range fills
  // nothing.
  virtual void DrawProgressBar(Ctb2DDraw& draw, const CtbRect& rect, int state, double position, double minimum,
                               double maximum, int orientation, int extra);
  // The edit field's text at the scroll offset, and the selection (start and end in either
  // order) highlighted while the field is enabled and focused.
  virtual void DrawEditText(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int offset, int state,
                            int selectionStart, int selectionEnd, int alignment);
  // The spin button's place at the right end of an edit field's rectangle (the rectangle may be
  // adjusted too).
  virtual void GetEditButtonRect(CtbRect& button, CtbRect& rect, int state);
  // The x of the boundary before character `index`: the width of the text before it, plus 1.
  virtual int GetTextPosition(Ctb2DDraw& draw, const CtbString& text, int offset, int index);
  // Where the up and down arrows of a spin button go, for its rectangle.
  virtual void GetSpinArrowPoints(const CtbRect& rect, CtbPoint& up, CtbPoint& down, int state);
  // An etched line across the middle of the rectangle.
  virtual void DrawSeparator(Ctb2DDraw& draw, const CtbRect& rect, int state, bool horizontal);
  // Check box (kind 4) and radio button (8): the glyph, the focus rectangle and the text after it.
  // Other kinds: the push-button face, the focus rectangle, and picture and text.
  virtual void DrawButton(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int state, int kind,
                          const CtbBitmapInfo* info, int alignment, int margin, bool flat) = 0;
  virtual void GetTextSize(CtbSize& size, Ctb2DDraw& draw, const CtbString& text);
  // A scroll bar that does not use standard buttons draws itself here in one call (the slider's
  // position, the bar's visible size, its draw state and slider record).
  virtual void DrawScrollBarBackground(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                                       const CtwSliderInfo& bar) = 0;
  virtual void DrawScrollArrow(Ctb2DDraw& draw, const CtbRect& rect, int direction, int state) = 0;
  // The track on the two sides of the thumb; the second side may be shown pressed.
  virtual void DrawScrollTrack(Ctb2DDraw& draw, const CtbRect& first, const CtbRect& second, int state,
                               const CtwSliderInfo& bar, bool secondPressed) = 0;
  virtual void DrawScrollThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                               const CtwSliderInfo& bar) = 0;
  // The corner left between two scroll bars below and right of the client rectangle.
  virtual void DrawScrollCorner(Ctb2DDraw& draw, const CtbRect& client, int size);
  virtual void DrawSliderChannel(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                                 const CtwSliderInfo& slider) = 0;
  virtual void DrawSliderThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                               const CtwSliderInfo& slider) = 0;
  virtual void DrawTab(Ctb2DDraw& draw, const CtbRect& rect, int state, const CtbString& text,
                       const CtbBitmapInfo* info, int alignment, int margin, int side) = 0;
  virtual void DrawTabPane(Ctb2DDraw& draw, const CtbRect& rect, int state, int side, int tabPosition,
                           int tabSize) = 0;
  virtual void DrawTabPageBackground(Ctb2DDraw& draw, const CtbRect& rect) = 0;
  virtual int GetTabExtraSize() = 0;
  // Orientation 0 a vertical divider, 1 a horizontal one.
  virtual void DrawDivider(Ctb2DDraw& draw, int x, int y, int width, int height, int orientation) = 0;
  virtual void DrawComboButton(Ctb2DDraw& draw, const CtbRect& rect, const CtbBitmapInfo* picture, int state) = 0;
  virtual void DrawComboBackground(Ctb2DDraw& draw, const CtbRect& rect, int part, int state) = 0;
  virtual void DrawListHook(Ctb2DDraw& draw, int a, int b, int c);
  // A list label at the draw's origin; the origin then moves right past it. Flags are the item's
  // draw state: 0x2 enabled, 0x8 selected, 0x1 focused, 0x10000 focus rectangle.
  virtual void DrawListLabel(Ctb2DDraw& draw, const CtbString& text, int flags, int height);
  virtual void DrawListLabelInt(Ctb2DDraw& draw, int value, int flags, int height);
  virtual void DrawListLabelReal(Ctb2DDraw& draw, double value, int flags, int height);
  virtual void DrawListBitmap(Ctb2DDraw& draw, const CtbBitmapInfo* info, int unused, int height);
  virtual void DrawListHook2(Ctb2DDraw& draw, int a, int b, int c) = 0;
  virtual void DrawListHook3(Ctb2DDraw& draw, int a, int b, int c) = 0;
  virtual void DrawListHook4(Ctb2DDraw& draw, int a, int b, int c) = 0;
  virtual void GetListLabelRect(CtbRect& rect, Ctb2DDraw& draw, const CtbString& text, int unused, int height);
  virtual void GetListLabelRectInt(CtbRect& rect, Ctb2DDraw& draw, int value, int unused, int height);
  virtual void GetListLabelRectReal(CtbRect& rect, Ctb2DDraw& draw, double value, int unused, int height);
  virtual void GetListBitmapRect(CtbRect& rect, Ctb2DDraw& draw, const CtbBitmapInfo* info);
  virtual void GetListHookRect(CtbRect& rect, Ctb2DDraw& draw, int a, int b, int c) = 0;
  virtual void GetListHookRect2(CtbRect& rect, Ctb2DDraw& draw, int a, int b, int c) = 0;
  virtual void GetListHookRect3(CtbRect& rect, Ctb2DDraw& draw, int a, int b, int c) = 0;
  virtual void DrawHook(Ctb2DDraw& draw, int a, int b);
  // A bevelled line in a colour, its darkened and its lightened form.
  virtual void DrawBevelLine(Ctb2DDraw& draw, int x, int y, int length, int orientation, const CtbColor& color);
  virtual void DrawBevelLineColours(Ctb2DDraw& draw, int x, int y, int length, int orientation,
                                    const CtbColor& face, const CtbColor& dark, const CtbColor& light) = 0;
  // One-pixel dots on every second pixel; orientation 0 vertical, 1 horizontal.
  virtual void DrawDottedLine(Ctb2DDraw& draw, int x, int y, int length, int orientation);
  virtual void DrawHook2(Ctb2DDraw& draw, int a, int b, int c);
  // Picture and text in a box inset by the margin, arranged by the alignment (0 left, 1 top,
  // 2 right, 3 bottom, 4 centred), the text in the draw's current text colour.
  virtual void DrawImageAndText(Ctb2DDraw& draw, int alignment, int x, int y, int width, int height, int margin,
                                const CtbBitmapInfo* info, const CtbString& text);
  virtual void GetSliderThumbRect(CtbRect& thumb, int unused, int unused2, int x, int y, int width, int height,
                                  CtwSliderInfo& slider);
  // The thumb from the bar's range and page over the track: at least 8 pixels, none (0) when the
  // track is shorter; the whole track when the range and page are empty.
  virtual void GetScrollThumbRect(CtbRect& thumb, int x, int y, int width, int height, const CtwSliderInfo& bar,
                                  const CtbRect& track);
  // The two arrows and the track of a bar's rectangle (orientation 1 horizontal).
  virtual void GetScrollBarLayout(CtbRect& first, CtbRect& second, CtbRect& track, const CtbRect& rect,
                                  int orientation, bool small);
  virtual void GetComboButtonRect(CtbRect& button, const CtbRect& rect, int state);
  // Sides: 0 left, 1 top, 2 right, 3 bottom.
  virtual void GetTabLayout(CtbRect& strip, CtbRect& page, int side, const CtbRect& rect, bool small);
  virtual void DrawFocusRect(Ctb2DDraw& draw, int x, int y, int width, int height) = 0;

 private:
  // Bitmap cache keyed by (bitmap id, colour code).
  std::map<std::pair<int, int>, std::unique_ptr<CtbBitmapList>> m_bitmaps;
  void DropFileBitmaps();
};
