/*
 * Builds text items and clones them for copied controls.
 */
#include "kernel/CtbData.h"

CtbStringData::CtbStringData(int number) { m_text.FormatInt(number); }

std::unique_ptr<CtbData> CtbStringData::Clone() const {
  return std::make_unique<CtbStringData>(m_text);
}
