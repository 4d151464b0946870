/*
 * Makes an OpenGL context for a device, with display lists of its own or shared with another
 * context, and presents what was drawn. Create comes first: without a handle MakeCurrent and
 * SwapBuffers return false. The double-buffering that Create reads from the pixel format decides
 * how SwapBuffers presents.
 */
#include "ui/CtxglContext.h"

#include <GL/gl.h>

#include "platform/PlatGl.h"
#include "ui/CtbglListSpace.h"

CtxglContext::~CtxglContext() {
  if (m_listSpace) m_listSpace->Release();
  m_listSpace = nullptr;
  if (m_handle && plat::GlGetCurrentContext() == m_handle.get()) plat::GlMakeCurrent(nullptr, nullptr);
  m_handle.reset();
}

bool CtxglContext::Create(plat::GlDevice* dc, CtbglContext* shareWith) {
  if (m_handle || m_listSpace || !dc) return false;
  // Index 0 means that the device has no pixel format set yet, and a context needs one.
  if (dc->GetPixelFormat() == 0) return false;
  m_handle = plat::GlContext::Create(*dc);
  if (!m_handle) return false;
  CtbglListSpace* space = nullptr;
  if (shareWith) {
    auto* shared = dynamic_cast<CtxglContext*>(shareWith);
    // A refusal here leaves the handle without a list space, so IsValid stays false and another
    // Create is turned away.
    if (!shared || !shared->m_handle || !m_handle->ShareListsFrom(*shared->m_handle)) return false;
    space = shared->m_listSpace;
    if (!space) return false;
  } else {
    space = new CtbglListSpace();
  }
  m_listSpace = space;
  // Each context holds its own reference, given back in its destructor.
  m_listSpace->AddRef();
  plat::GlPixelFormat descriptor;
  if (dc->DescribePixelFormat(dc->GetPixelFormat(), &descriptor) > 0) {
    m_doubleBuffered = (descriptor.flags & plat::kPfdDoubleBuffer) != 0;
  }
  return true;
}

bool CtxglContext::MakeCurrent(plat::GlDevice* dc) {
  if (!m_handle || !dc) return false;
  if (plat::GlGetCurrentContext() == m_handle.get() && plat::GlGetCurrentDevice() == dc) return true;
  return plat::GlMakeCurrent(dc, m_handle.get());
}

bool CtxglContext::SwapBuffers(plat::GlDevice* dc) {
  if (!MakeCurrent(dc)) return false;
  if (m_doubleBuffered) return dc->SwapBuffers();
  MakeCurrent(dc);
  glFlush();
  return true;
}

bool CtxglContext::IsCurrent() const { return m_handle && plat::GlGetCurrentContext() == m_handle.get(); }

bool CtxglContext::IsValid() const { return m_handle && m_listSpace; }

const CoglListSpace* CtxglContext::GetListSpace() const { return m_listSpace; }

CoglListSpace* CtxglContext::GetListSpace() { return m_listSpace; }
