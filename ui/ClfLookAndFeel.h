#pragma once
// The look-and-feel of the widgets, as far as the drawing framework needs it: the current one
// of the process and its colours by index. The widget library derives the real looks from this;
// without one, colours come from the system colours.
#include "image/CtbPixelTypes.h"

class Ctb2DDraw;
class CtbRect;
struct CtwSliderInfo;

class ClfLookAndFeel {
 public:
  ClfLookAndFeel() = default;
  ClfLookAndFeel(const ClfLookAndFeel&) = delete;
  ClfLookAndFeel& operator=(const ClfLookAndFeel&) = delete;
  virtual ~ClfLookAndFeel();

  // The current look-and-feel of the process, or null before one is chosen. Not owned.
  static ClfLookAndFeel* GetCurrent();
  static void SetCurrent(ClfLookAndFeel* look);
  // The current look, or a plain one (the base drawing) while none is chosen.
  static ClfLookAndFeel& Get();
  // The widgets' colour of a look index (0..26: 12 face, 14 button text, 15 grey text, 17 light,
  // 18 highlight, 19 shadow, 20 dark shadow, 25 light track ...): the look's own colour of the
  // index when it has one, else the system colour the index stands for, lightened or darkened for
  // some indices; black for an index without a colour.
  CtbColor GetLookColor(int index) const;

  // Sizes by index, the same in every look: false and -1 for an unknown index.
  static bool GetMetric(int index, int& value);
  static int GetMetric(int index);

  // Draw states the looks read.
  enum : int { kStateFocused = 0x1, kStateEnabled = 0x2, kStateHot = 0x10, kStateSunken = 0x20,
               kStateRaised = 0x40, kStateFlat = 0x80, kStateFace = 0x400, kStatePressed = 0x800,
               kStateSmall = 0x400000 };

  // Whether composite widgets (scroll bars) erase behind their standard parts themselves.
  virtual bool UsesStandardButtons() const { return true; }
  // Frames: 1 pixel for the flat style, else 2; the base draws the flat frame only and answers the
  // width drawn.
  virtual int GetFrameWidth(int state);
  virtual int DrawFrame(Ctb2DDraw& draw, int x, int y, int width, int height, int state);
  // Scroll-bar parts. Directions of arrows: 0 left, 1 up, 2 right, 3 down. The base draws none of
  // them: a look does.
  virtual void DrawScrollArrow(Ctb2DDraw& draw, const CtbRect& rect, int direction, int state);
  virtual void DrawScrollTrack(Ctb2DDraw& draw, const CtbRect& first, const CtbRect& second, int state,
                               const CtwSliderInfo& bar, bool secondPressed);
  virtual void DrawScrollThumb(Ctb2DDraw& draw, int x, int y, int width, int height, int state,
                               const CtwSliderInfo& bar);
  // The corner left between two scroll bars below and right of the client rectangle.
  virtual void DrawScrollCorner(Ctb2DDraw& draw, const CtbRect& client, int size);
  // The thumb from the bar's range and page over the track: at least 8 pixels, none (0) when the
  // track is shorter.
  virtual void GetScrollThumbRect(CtbRect& thumb, int x, int y, int width, int height, const CtwSliderInfo& bar,
                                  const CtbRect& track);
  // The two arrows and the track of a bar's rectangle.
  virtual void GetScrollBarLayout(CtbRect& first, CtbRect& second, CtbRect& track, const CtbRect& rect,
                                  int orientation, bool small);

  // The colour of an index: the look's own when it defines one, else the system colour of the
  // index (its own colours first, through OwnColor).
  void GetColorByIndex(int index, CtbColor& color) const;
  // The system colour of an index, as the drawing layer keeps it.
  static CtbColor GetSystemColor(int index);
  // The colour of an index through the current look, or the system colour without one.
  static CtbColor ColorOfIndex(int index);
  // Tells the current look that the system colours changed.
  static void OnSysColorChange();
  // How often the system colours changed in this process.
  static int GetSysColorChangeCount();

 protected:
  // A look that defines its own colour of the index writes it and answers true.
  virtual bool OwnColor(int index, CtbColor& color) const;
  // The system colours changed: a look that keeps colours derived from them renews them here.
  virtual void SysColorsChanged() {}
};
