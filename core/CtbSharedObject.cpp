/*
 * Counts references down and has the object destroyed on the last.
 */
#include "core/CtbSharedObject.h"

CtbSharedObject::~CtbSharedObject() = default;

void CtbSharedObject::Destroy() { delete this; }

int CtbSharedObject::Release() {
  if (--m_refCount > 0) return m_refCount;
  Destroy();
  return 0;
}
