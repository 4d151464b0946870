/*
 * Owns the added objects and keeps several tables in step: m_objects and m_ids map id and pointer
 * both ways, m_recency orders the ids by use, and m_total carries the summed sizes. Adding a new
 * object or setting the budget trims from the old end of m_recency. m_locks has an entry for an id
 * just while its count is above zero, so presence there means locked. The mutex is recursive
 * because public calls use one another while they hold it.
 */
#include "core/CtbCacheManager.h"

#include <algorithm>
#include <vector>

#include "platform/PlatEnvironment.h"

CtbCacheManager::CtbCacheManager(int percent) { SetMemoryPercent(percent); }

CtbCacheManager::~CtbCacheManager() {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // Holders learn first that what they hold here is gone, in case a deleted object's own end reaches them.
  m_alive.reset();
  for (auto& [id, object] : m_objects) delete object;
}

CtbCacheManager& CtbCacheManager::Global() {
  static CtbCacheManager cache(40);
  return cache;
}

namespace {
// Builds the global cache during static initialisation: statics made later (a benchmark's prepared
// rows, a program's documents) end before it, and with them everything they hold in it.
[[maybe_unused]] const CtbCacheManager& g_globalCacheAtStart = CtbCacheManager::Global();
}  // namespace

int CtbCacheManager::Add(CtbCachedObject* object) { return AddHeld(object, false); }

int CtbCacheManager::AddLocked(CtbCachedObject* object) { return AddHeld(object, true); }

int CtbCacheManager::AddHeld(CtbCachedObject* object, bool keepLocked) {
  if (!object) return -1;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  auto known = m_ids.find(object);
  // A second add of the same pointer must not store it again, or its size would count twice and it
  // would be deleted twice. The total is unchanged, so no trim is needed.
  if (known != m_ids.end()) {
    MoveToFront(known->second);
    if (keepLocked) ++m_locks[known->second];
    return known->second;
  }
  const int id = m_nextId++;
  m_total += object->GetMemorySize();
  m_objects[id] = object;
  m_ids[object] = id;
  m_recency.push_front(id);
  // Hold the newcomer for the trim so that it is never its own victim.
  ++m_locks[id];
  TrimHeld();
  if (!keepLocked) {
    // Takes back the trim's own hold. Erasing the entry at zero matters, since IsLocked tests
    // presence and not the count.
    auto lock = m_locks.find(id);
    if (--lock->second <= 0) m_locks.erase(lock);
  }
  return id;
}

CtbCachedObject* CtbCacheManager::GetObject(int id) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  auto it = m_objects.find(id);
  if (it == m_objects.end()) return nullptr;
  MoveToFront(id);
  return it->second;
}

int CtbCacheManager::FindId(const CtbCachedObject* object) const {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  auto it = m_ids.find(object);
  return it == m_ids.end() ? -1 : it->second;
}

bool CtbCacheManager::Lock(int id) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  if (m_objects.find(id) == m_objects.end()) return false;
  ++m_locks[id];
  return true;
}

void CtbCacheManager::Unlock(const CtbCachedObject* object) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  const int id = FindId(object);
  if (id < 0) return;
  auto lock = m_locks.find(id);
  // An unlock without a matching lock is ignored, so the count cannot go negative and cancel a
  // later Lock.
  if (lock == m_locks.end() || lock->second <= 0) return;
  if (--lock->second == 0) m_locks.erase(lock);
}

bool CtbCacheManager::IsLocked(int id) const {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  return m_locks.find(id) != m_locks.end();
}

bool CtbCacheManager::Holds(int id) const {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  return m_objects.find(id) != m_objects.end();
}

int CtbCacheManager::GetMemoryPercent() const {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  return m_percent;
}

int64_t CtbCacheManager::GetBudget() const {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  return m_budget;
}

int64_t CtbCacheManager::GetTotal() const {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  return m_total;
}

int64_t CtbCacheManager::GetLockedTotal() const {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  int64_t locked = 0;
  // at() relies on every locked id being held, which follows from Remove, Flush and the trim all
  // passing over locked ids. Sizes are read afresh here, so they can differ from what m_total
  // recorded.
  for (const auto& [id, count] : m_locks) locked += m_objects.at(id)->GetMemorySize();
  return locked;
}

size_t CtbCacheManager::GetCount() const {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  return m_objects.size();
}

bool CtbCacheManager::Remove(int id) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  if (m_objects.find(id) == m_objects.end()) return false;
  // A locked object is in someone's hands: it stays, and the caller learns that it was not removed.
  if (IsLocked(id)) return false;
  m_recency.remove(id);
  DeleteHeld(id);
  return true;
}

bool CtbCacheManager::RemoveObject(const CtbCachedObject* object) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  const int id = FindId(object);
  return id >= 0 && Remove(id);
}

bool CtbCacheManager::Flush() {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  for (auto it = m_recency.begin(); it != m_recency.end();) {
    if (IsLocked(*it)) {
      ++it;
      continue;
    }
    // DeleteHeld leaves the list node in place, so the iterator stays usable until erase returns
    // the next one.
    DeleteHeld(*it);
    it = m_recency.erase(it);
  }
  return true;
}

bool CtbCacheManager::SetMemoryPercent(int percent) {
  return SetMemoryPercent(percent, plat::QueryMemoryStatus().totalPhysical);
}

bool CtbCacheManager::SetMemoryPercent(int percent, uint64_t physicalBytes) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  m_percent = percent;
  // Worked in double and then truncated: 50 percent of 1001 bytes is 500.5 and gives a budget of
  // 500.
  m_budget = static_cast<int64_t>(percent * 0.01 * static_cast<double>(physicalBytes));
  TrimHeld();
  return true;
}

void CtbCacheManager::Trim() {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  TrimHeld();
}

void CtbCacheManager::TrimHeld() {
  // A total equal to the budget starts no trim, but a trim once begun goes on until the total is
  // below it. With a budget of 100 and a total of 130, evicting the oldest object of 30 leaves
  // 100, so the next unlocked one goes too. If the rest are locked, the total stays over the
  // budget.
  if (m_total <= m_budget) return;
  std::vector<int> evicted;
  for (auto it = m_recency.rbegin(); it != m_recency.rend(); ++it) {
    if (IsLocked(*it)) continue;
    DeleteHeld(*it);
    evicted.push_back(*it);
    if (m_total < m_budget) break;
  }
  // The ids leave the list after the walk, because erasing nodes during it would invalidate the
  // reverse iterator.
  for (int id : evicted) m_recency.remove(id);
}

void CtbCacheManager::MoveToFront(int id) {
  // A linear search, then a splice that relinks the node without allocating. An id not in the list
  // changes nothing.
  auto it = std::find(m_recency.begin(), m_recency.end(), id);
  if (it != m_recency.end()) m_recency.splice(m_recency.begin(), m_recency, it);
}

// Drops `id` from the tables and deletes its object; the recency list is the caller's affair.
void CtbCacheManager::DeleteHeld(int id) {
  // The id must be held and unlocked; callers check both. The size is read while the object still
  // exists, and the tables forget it before the delete, so a destructor that calls back no longer
  // finds it.
  auto it = m_objects.find(id);
  CtbCachedObject* object = it->second;
  m_total -= object->GetMemorySize();
  m_ids.erase(object);
  m_objects.erase(it);
  delete object;
}
