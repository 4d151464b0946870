#pragma once
// A grey pyramid held through the memory-budgeted cache. The automatic stitch keeps one pyramid per
// shot for the whole run, but uses each only now and then (a pair's registrations): between uses
// the cache may let it go, least recently used first, once the held total exceeds the budget, and
// the stitch makes it again from the shot's image when it is next needed (the same content, so the
// results do not depend on the budget).
//
// What the run reads between uses stays here outside the cache: the number of levels, their sizes
// and a copy of the coarsest level (a few hundredths of the pixels), which the pair scoring reads for
// every shot at once. The float copies that registrations make of the levels (four times their
// bytes) go when the last lock goes.
//
// A pyramid given with `keepFloatLevels` keeps its float copies as long as the cache holds it, and
// the cache counts them (five times the grey levels' bytes) from the start.
//
// A pyramid that outlives its cache (the cache's end deleted the pyramid with everything else it
// held) only goes: it is never held again, and its destructor has nothing to give back.
//
// Lock, Unlock, Restore and the destructor are for one thread (the one that runs the computation);
// workers read a locked pyramid through Get.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "image/CtbPyramid.h"

class CtbCacheManager;

class CqlCachedPyramid {
public:
  // A pyramid with the float copies of its levels takes this many times the bytes of its grey levels.
  static constexpr int64_t kBytesWithFloatLevels = 5;

  // No pyramid.
  CqlCachedPyramid() = default;
  // Hands `pyramid` (null: no pyramid) to `cache` (the global cache when null), unlocked.
  explicit CqlCachedPyramid(std::unique_ptr<CtbPyramid> pyramid, CtbCacheManager* cache = nullptr,
                            bool keepFloatLevels = false);
  // Takes the pyramid out of the cache.
  ~CqlCachedPyramid();
  CqlCachedPyramid(CqlCachedPyramid&& other) noexcept;
  CqlCachedPyramid& operator=(CqlCachedPyramid&& other) noexcept;
  CqlCachedPyramid& operator=(std::unique_ptr<CtbPyramid> pyramid);

  // A pyramid was given (whether or not the cache holds it now).
  explicit operator bool() const { return m_levelCount > 0 || m_id >= 0; }
  int GetLevelCount() const { return m_levelCount; }
  // Size of level `index`; 0 for an index out of range.
  int GetLevelWidth(int index) const;
  int GetLevelHeight(int index) const;
  // The copy of the coarsest level, or null; `index` must be the last level's.
  const CtbPyramid::Level* GetKeptLevel(int index) const;
  // Bytes of the grey levels, what the cache counts.
  int64_t GetLevelBytes() const { return m_levelBytes; }

  // Whether the cache holds the pyramid now.
  bool IsHeld() const;
  // Locks the pyramid against eviction (locks count) and answers it; null when the cache let it go
  // (Restore it then) or there is none.
  CtbPyramid* Lock();
  // Puts the pyramid made again in place of the one the cache let go, and locks it (one lock).
  // False, the pyramid deleted, when the old one is still held or the new one's levels differ in
  // number or size.
  bool Restore(std::unique_ptr<CtbPyramid> pyramid);
  // One lock less; with the last, the float copies go (unless kept) and the cache may evict the
  // pyramid (it trims at once when over budget).
  void Unlock();
  bool IsLocked() const { return m_locks > 0; }
  // The locked pyramid, or null when not locked. Any thread may call it while the lock lasts.
  CtbPyramid* Get() const { return m_locked; }

private:
  class Object;
  void Reset();
  void TakeShape(const CtbPyramid& pyramid);
  // The cache, or null once it has ended.
  CtbCacheManager* LiveCache() const;

  CtbCacheManager* m_cache = nullptr;
  std::weak_ptr<const void> m_cacheLifetime;
  int m_id = -1;  // the cache's id of the pyramid's object; the cache may have let it go
  int m_levelCount = 0;
  std::vector<std::pair<int, int>> m_sizes;  // width and height of every level
  std::unique_ptr<CtbPyramid::Level> m_coarsest;
  int64_t m_levelBytes = 0;
  bool m_keepFloatLevels = false;
  int m_locks = 0;
  Object* m_object = nullptr;     // while locked
  CtbPyramid* m_locked = nullptr; // while locked
};

// Pyramids locked for one piece of work, each unlocked once when the holder goes (or at UnlockAll).
class CqlLockedPyramids {
public:
  CqlLockedPyramids() = default;
  ~CqlLockedPyramids() { UnlockAll(); }
  CqlLockedPyramids(const CqlLockedPyramids&) = delete;
  CqlLockedPyramids& operator=(const CqlLockedPyramids&) = delete;

  // Takes over one lock of `pyramid`.
  void Add(CqlCachedPyramid* pyramid) { m_pyramids.push_back(pyramid); }
  void UnlockAll() {
    for (CqlCachedPyramid* pyramid : m_pyramids) pyramid->Unlock();
    m_pyramids.clear();
  }
  size_t Count() const { return m_pyramids.size(); }

private:
  std::vector<CqlCachedPyramid*> m_pyramids;
};
