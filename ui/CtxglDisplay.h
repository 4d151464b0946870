#pragma once
// The OpenGL port of a window: it makes a device context for the window, owns it while attached,
// and chooses pixel formats by its scoring rule.
//
// The rule: ask the library for a double-buffered RGBA format with 24 colour and 32 depth bits,
// then look at every format from the highest index down and take the first one that scores
// strictly above the best so far. A format scores 0 unless it supports OpenGL, draws to a window,
// is RGBA and has more than 8 depth bits; otherwise colour bits + depth bits, + 256 when
// double-buffered, + 1024 when it is not a generic (software) format. Among equal scores the
// highest index therefore wins, and when no format scores the library's choice stays.
#include <memory>

#include "ui/CtbglPort.h"

class CtxWnd;

class CtxglDisplay : public CtbglPort {
 public:
  CtxglDisplay();
  // Detaches.
  ~CtxglDisplay() override;

  // The score of one format (0 for formats the area cannot use).
  static int ScorePixelFormat(const plat::GlPixelFormat& format);
  // The format the rule picks on the device; 0 when the library has no choice either.
  int ChoosePixelFormat(plat::GlDevice* dc) override;

  // Makes a device context for the window and attaches the port to it; the context is deleted
  // again when the port refuses.
  bool Attach(CtxWnd* window, const CtbString* className);
  // With a device context of its own: the port lets go of its context, and the device context is
  // deleted.
  void Detach();

 private:
  std::unique_ptr<plat::GlDevice> m_ownDC;
};
