#pragma once
// An off-screen buffer for one rectangle of a target device context, for painting without
// flicker: drawing code uses the target's logical coordinates unchanged (the buffer's window
// origin is the rectangle's top-left), and destroying the buffer copies it onto the target at the
// rectangle. A printing target is drawn on directly.
#include <memory>

#include "core/CtbRect.h"
#include "platform/GdiDC.h"

class CtbMemDC : public plat::GdiDC {
 public:
  CtbMemDC(plat::GdiDC* target, const CtbRect& rect);
  ~CtbMemDC() override;

  // False when no buffer could be made (the rectangle is empty or memory ran out).
  bool IsValid() const { return m_bitmap != nullptr; }
  bool IsBuffered() const { return m_buffered; }
  plat::GdiDC* GetTarget() const { return m_target; }
  const CtbRect& GetRect() const { return m_rect; }

 private:
  std::unique_ptr<plat::GdiBitmap> m_bitmap;
  plat::GdiBitmap* m_previous = nullptr;
  plat::GdiDC* m_target;
  CtbRect m_rect;
  bool m_buffered;
};
