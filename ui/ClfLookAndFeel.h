#pragma once
// The look-and-feel of the widgets, as far as the drawing framework needs it: the current one
// of the process and its colours by index. The widget library derives the real looks from this;
// without one, colours come from the system colours.
#include "image/CtbPixelTypes.h"

class Ctb2DDraw;
class CtbRect;

class ClfLookAndFeel {
 public:
  ClfLookAndFeel() = default;
  ClfLookAndFeel(const ClfLookAndFeel&) = delete;
  ClfLookAndFeel& operator=(const ClfLookAndFeel&) = delete;
  virtual ~ClfLookAndFeel();

  // The current look-and-feel of the process, or null before one is chosen. Not owned.
  static ClfLookAndFeel* GetCurrent();
  static void SetCurrent(ClfLookAndFeel* look);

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
