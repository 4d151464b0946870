/*
 * Compares pixel formats by concrete class and then by index.
 */
#include "ui/CtxPixelFormat.h"

bool CtxPixelFormat::Differs(const CtbPixelFormat& other) const {
  const auto* same = dynamic_cast<const CtxPixelFormat*>(&other);
  return !same || same->m_index != m_index;
}
