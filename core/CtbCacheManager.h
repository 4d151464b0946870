#pragma once
// The memory-budgeted cache. Large objects that can be rebuilt (loaded images, rendered previews,
// sequence frames) are handed to the one global cache, which owns them, names them by an integer id
// and deletes the least recently used ones once their total size exceeds a budget set as a
// percentage of the machine's physical memory. Holders keep the id and ask again when they need the
// object; an object in use is locked against eviction.
//
// Sizes, the budget and the total are 64-bit counts, so budgets of several GiB keep their meaning.
//
// The global cache is built before main and so ends after every static made while the program runs.
// A holder that may still outlive its cache (a static made before the global cache, or a holder of
// a cache of its own) keeps the cache's lifetime token and calls the cache only while the token has
// not expired; the cache's end has deleted what it held, so such a holder has nothing to give back.
//
// Every call may come from any thread: one lock guards the tables. A pointer from GetObject stays
// valid only while the object is locked (another thread's addition may evict an unlocked one), so a
// holder that works on an object locks it first (or adds it locked) and unlocks it when done.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>

// Everything the cache can hold.
class CtbCachedObject {
public:
  virtual ~CtbCachedObject() = default;
  // Bytes the object occupies, the cache's unit.
  virtual int64_t GetMemorySize() const = 0;
};

class CtbCacheManager {
public:
  // Starts with the budget set to `percent` of physical memory.
  explicit CtbCacheManager(int percent = 40);
  // Deletes every held object, locked or not.
  virtual ~CtbCacheManager();
  CtbCacheManager(const CtbCacheManager&) = delete;
  CtbCacheManager& operator=(const CtbCacheManager&) = delete;

  // The process-wide cache, built with 40 percent before main (or at first use, when a static
  // initialiser asks for it earlier) and destroyed at exit.
  static CtbCacheManager& Global();

  // A token that expires when the cache ends (see above). Checking it must not race with the
  // cache's destruction: a cache ends only once no other thread uses it.
  std::weak_ptr<const void> Lifetime() const { return m_alive; }

  // Takes ownership and returns the object's id (-1 for null). An object already held keeps its id
  // and only becomes the most recently used; a new one survives its own insertion even when it
  // alone exceeds the budget.
  int Add(CtbCachedObject* object);
  // Add, the object locked at once (one lock), so that no one evicts it before its holder is done;
  // the trim evicts others only.
  int AddLocked(CtbCachedObject* object);
  // The held object of `id` (which becomes the most recently used), or null.
  CtbCachedObject* GetObject(int id);
  // The id of a held object, or -1.
  int FindId(const CtbCachedObject* object) const;

  // A locked object is never evicted, flushed or removed. Locks count: two Lock calls need two
  // Unlock calls.
  bool Lock(int id);
  void Unlock(const CtbCachedObject* object);
  bool IsLocked(int id) const;
  // Whether `id` is held (not yet evicted or removed), without making it the most recently used.
  bool Holds(int id) const;

  // Deletes an unlocked held object and returns true; false for an id that is not held, and false
  // for a locked id, whose object stays held (callers take false as "still in use").
  bool Remove(int id);
  bool RemoveObject(const CtbCachedObject* object);
  // Deletes every unlocked object.
  bool Flush();

  // Budget = percent of the physical memory, truncated; then trims.
  bool SetMemoryPercent(int percent);
  // The same with the physical memory given, for callers that know it (and for tests).
  bool SetMemoryPercent(int percent, uint64_t physicalBytes);
  // Evicts least recently used unlocked objects while the total exceeds the budget.
  void Trim();

  int GetMemoryPercent() const;
  int64_t GetBudget() const;
  int64_t GetTotal() const;
  // The sizes of the locked objects added up: what the total may exceed the budget by.
  int64_t GetLockedTotal() const;
  size_t GetCount() const;

private:
  int AddHeld(CtbCachedObject* object, bool keepLocked);
  void TrimHeld();
  void MoveToFront(int id);
  void DeleteHeld(int id);

  // Held by the cache alone: its holders' tokens expire when it goes.
  std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
  // Guards everything below; recursive so that an object's destructor may call back.
  mutable std::recursive_mutex m_mutex;

  int m_percent = 0;
  int64_t m_budget = 0;
  // Sum of the sizes of the held objects, as read when each was added and corrected by the
  // current size when one leaves.
  int64_t m_total = 0;
  int m_nextId = 0;
  // Ids of the held objects, most recently added or used first.
  std::list<int> m_recency;
  std::map<int, int> m_locks;
  std::map<int, CtbCachedObject*> m_objects;
  std::map<const CtbCachedObject*, int> m_ids;
};
