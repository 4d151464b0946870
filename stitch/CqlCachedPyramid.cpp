/*
 * Keeps a grey pyramid in the shared cache and tracks it by id, while its shape and coarsest level
 * stay in the owner. Construction records the shape, then hands the pyramid over. Lock pins the
 * entry and exposes its pyramid until the matching Unlock; when Lock finds the entry evicted,
 * Restore checks a rebuilt pyramid against the recorded shape and registers it under a new id.
 * Cache access after construction goes through LiveCache, so a handle that outlives its cache
 * never dereferences it there.
 */
#include "stitch/CqlCachedPyramid.h"

#include "core/CtbCacheManager.h"

// The pyramid as the cache holds it.
class CqlCachedPyramid::Object final : public CtbCachedObject {
public:
  Object(std::unique_ptr<CtbPyramid> pyramid, bool withFloatLevels) : pyramid(std::move(pyramid)) {
    // Reads the member through `this->`, since the parameter of the same name has been moved from.
    // Grey levels of 1000 bytes count as 5000 with float copies, plus the object itself.
    bytes = int64_t(sizeof(*this)) + this->pyramid->GetLevelBytes() * (withFloatLevels ? kBytesWithFloatLevels : 1);
  }
  // The grey levels, and their float copies when they are kept; otherwise those exist only while
  // the pyramid is locked.
  int64_t GetMemorySize() const override { return bytes; }

  std::unique_ptr<CtbPyramid> pyramid;
  int64_t bytes = 0;
};

CqlCachedPyramid::CqlCachedPyramid(std::unique_ptr<CtbPyramid> pyramid, CtbCacheManager* cache, bool keepFloatLevels)
    : m_cache(cache ? cache : &CtbCacheManager::Global()), m_keepFloatLevels(keepFloatLevels) {
  m_cacheLifetime = m_cache->Lifetime();
  if (!pyramid) return;
  // Must come before the move into Object, which leaves `pyramid` null.
  TakeShape(*pyramid);
  // Added locked, then let go: over budget the cache trims at once, the newcomer included.
  auto* object = new Object(std::move(pyramid), m_keepFloatLevels);
  m_id = m_cache->AddLocked(object);
  m_cache->Unlock(object);
  m_cache->Trim();
}

CqlCachedPyramid::~CqlCachedPyramid() { Reset(); }

CqlCachedPyramid::CqlCachedPyramid(CqlCachedPyramid&& other) noexcept { *this = std::move(other); }

CqlCachedPyramid& CqlCachedPyramid::operator=(CqlCachedPyramid&& other) noexcept {
  if (this == &other) return *this;
  // Gives back this handle's own entry and locks before the fields that identify them are
  // overwritten.
  Reset();
  m_cache = std::exchange(other.m_cache, nullptr);
  m_cacheLifetime = std::move(other.m_cacheLifetime);
  other.m_cacheLifetime.reset();
  // With -1 left behind, the source's destructor does not remove the entry that now belongs here.
  m_id = std::exchange(other.m_id, -1);
  m_levelCount = std::exchange(other.m_levelCount, 0);
  m_sizes = std::move(other.m_sizes);
  other.m_sizes.clear();
  m_coarsest = std::move(other.m_coarsest);
  m_levelBytes = std::exchange(other.m_levelBytes, 0);
  m_keepFloatLevels = std::exchange(other.m_keepFloatLevels, false);
  m_locks = std::exchange(other.m_locks, 0);
  m_object = std::exchange(other.m_object, nullptr);
  m_locked = std::exchange(other.m_locked, nullptr);
  return *this;
}

CqlCachedPyramid& CqlCachedPyramid::operator=(std::unique_ptr<CtbPyramid> pyramid) {
  // The new pyramid enters the cache before the move assignment's Reset removes the old one, so
  // both can be held briefly.
  return *this = CqlCachedPyramid(std::move(pyramid), m_cache, m_keepFloatLevels);
}

void CqlCachedPyramid::Reset() {
  if (m_locks > 0) {
    // Collapses nested locks so that one Unlock releases the entry fully: 3 becomes 1, then 0.
    m_locks = 1;
    Unlock();
  }
  if (CtbCacheManager* cache = LiveCache(); cache && m_id >= 0) cache->Remove(m_id);
  m_id = -1;
  m_levelCount = 0;
  m_sizes.clear();
  m_coarsest.reset();
  m_levelBytes = 0;
}

void CqlCachedPyramid::TakeShape(const CtbPyramid& pyramid) {
  m_levelCount = pyramid.GetLevelCount();
  m_sizes.clear();
  for (int i = 0; i < m_levelCount; ++i)
    m_sizes.emplace_back(pyramid.GetLevel(i)->GetWidth(), pyramid.GetLevel(i)->GetHeight());
  m_coarsest.reset();
  if (m_levelCount > 0) m_coarsest = std::make_unique<CtbPyramid::Level>(*pyramid.GetLevel(m_levelCount - 1));
  m_levelBytes = pyramid.GetLevelBytes();
}

int CqlCachedPyramid::GetLevelWidth(int index) const {
  return index >= 0 && index < m_levelCount ? m_sizes[size_t(index)].first : 0;
}

int CqlCachedPyramid::GetLevelHeight(int index) const {
  return index >= 0 && index < m_levelCount ? m_sizes[size_t(index)].second : 0;
}

const CtbPyramid::Level* CqlCachedPyramid::GetKeptLevel(int index) const {
  // With no levels, index -1 matches but the copy is null, so the answer is still null.
  return index == m_levelCount - 1 ? m_coarsest.get() : nullptr;
}

CtbCacheManager* CqlCachedPyramid::LiveCache() const { return m_cacheLifetime.expired() ? nullptr : m_cache; }

bool CqlCachedPyramid::IsHeld() const {
  CtbCacheManager* cache = LiveCache();
  return cache && m_id >= 0 && cache->Holds(m_id);
}

CtbPyramid* CqlCachedPyramid::Lock() {
  if (m_locks > 0) {
    // Nested locks are counted here alone; the cache sees a single lock.
    ++m_locks;
    return m_locked;
  }
  CtbCacheManager* cache = LiveCache();
  // A failed lock leaves the id and the recorded sizes in place, and Restore needs those sizes.
  if (!cache || m_id < 0 || !cache->Lock(m_id)) return nullptr;
  m_object = static_cast<Object*>(cache->GetObject(m_id));
  m_locked = m_object->pyramid.get();
  m_locks = 1;
  return m_locked;
}

bool CqlCachedPyramid::Restore(std::unique_ptr<CtbPyramid> pyramid) {
  CtbCacheManager* cache = LiveCache();
  if (!pyramid || !cache || m_locks > 0 || IsHeld() || pyramid->GetLevelCount() != m_levelCount) return false;
  for (int i = 0; i < m_levelCount; ++i)
    if (pyramid->GetLevel(i)->GetWidth() != m_sizes[size_t(i)].first ||
        pyramid->GetLevel(i)->GetHeight() != m_sizes[size_t(i)].second)
      return false;
  m_object = new Object(std::move(pyramid), m_keepFloatLevels);
  m_locked = m_object->pyramid.get();
  m_id = cache->AddLocked(m_object);
  m_locks = 1;
  return true;
}

void CqlCachedPyramid::Unlock() {
  // The first test stops before the decrement, so a surplus call cannot take the count below zero.
  if (m_locks <= 0 || --m_locks > 0) return;
  // After the cache's end the pyramid went with it.
  CtbCacheManager* cache = LiveCache();
  if (cache) {
    // Done while the entry is still locked, because after the cache's Unlock it may be evicted.
    if (!m_keepFloatLevels) m_locked->DropFloatLevels();
    cache->Unlock(m_object);
  }
  // Cleared before Trim, which may delete the object these point to.
  m_object = nullptr;
  m_locked = nullptr;
  // Over budget, what is no longer in use goes now rather than at the next addition.
  if (cache) cache->Trim();
}
