#pragma once
// A rendering context over the platform's OpenGL: its handle, the list space it shares with the
// contexts it was made to share with, and whether its pixel format is double-buffered.
#include <memory>

#include "ui/CtbglContext.h"

namespace plat {
class GlContext;
class GlDevice;
}  // namespace plat
class CtbglListSpace;

class CtxglContext : public CtbglContext {
 public:
  CtxglContext() = default;
  // Lets go of the list space; a current context stops being current before it is deleted.
  ~CtxglContext() override;

  // Creates the context for the device's pixel format, sharing the display lists (and the list
  // space) of `shareWith` or in a list space of its own. False when a handle or a list space
  // exists already, when the context cannot be made, or when the lists cannot be shared (the
  // handle then goes with the object).
  bool Create(plat::GlDevice* dc, CtbglContext* shareWith);
  // True at once when this context is current on this device already.
  bool MakeCurrent(plat::GlDevice* dc);
  // Double-buffered: the device's swap; single-buffered: the context made current and flushed.
  bool SwapBuffers(plat::GlDevice* dc);

  bool IsCurrent() const override;
  bool IsValid() const override;
  const CoglListSpace* GetListSpace() const override;
  CoglListSpace* GetListSpace() override;

  plat::GlContext* GetHandle() const { return m_handle.get(); }
  CtbglListSpace* GetGlListSpace() const { return m_listSpace; }
  bool IsDoubleBuffered() const { return m_doubleBuffered; }

 private:
  std::unique_ptr<plat::GlContext> m_handle;
  CtbglListSpace* m_listSpace = nullptr;
  bool m_doubleBuffered = false;
};
