/*
 * Turns each signed request into a new byte count, checked in unsigned arithmetic, and moves the
 * address only afterwards, so a refused request changes no member.
 */
#include "core/CtbMemPool.h"

CtbMemPool::CtbMemPool(void* base, uint64_t limit)
    : m_base(reinterpret_cast<uintptr_t>(base)), m_current(m_base), m_limit(limit) {}

CtbMemPool* CtbMemPool::Create(void* base, uint64_t limit) {
  return new (std::nothrow) CtbMemPool(base, limit);
}

char* CtbMemPool::MoreCore(int64_t increment) {
  const uintptr_t before = m_current;
  const uint64_t used = m_current - m_base;
  uint64_t newUsed;
  if (increment < 0) {
    // Negating INT64_MIN directly would overflow, so one is added first: -8 becomes 7, then 8.
    const uint64_t back = static_cast<uint64_t>(-(increment + 1)) + 1;
    if (back > used) throw CtbPoolExhausted();
    newUsed = used - back;
  } else {
    newUsed = used + static_cast<uint64_t>(increment);
    if (newUsed < used || (m_limit != 0 && newUsed > m_limit)) throw CtbPoolExhausted();
  }
  m_current = m_base + newUsed;
  if (newUsed > m_maximumUsed) m_maximumUsed = newUsed;
  return reinterpret_cast<char*>(before);
}
