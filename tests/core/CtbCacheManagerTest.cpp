#include "core/CtbCacheManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// The memory of the objects deleted during a test, given back when the test ends.
std::vector<void*>& Graveyard() {
  static std::vector<void*> graveyard;
  return graveyard;
}

struct GraveyardKeeper {
  ~GraveyardKeeper() {
    for (void* memory : Graveyard()) ::operator delete(memory);
    Graveyard().clear();
  }
};

// A cached object of a chosen size that records its own deletion. Deletions are recorded by address,
// so the memory of a deleted object is kept until the test ends: no later object can be given the
// address of a deleted one and pass for it.
class SizedObject : public CtbCachedObject {
public:
  SizedObject(int64_t size, std::set<const void*>* deleted) : m_size(size), m_deleted(deleted) {}
  ~SizedObject() override { m_deleted->insert(this); }
  static void* operator new(size_t size) { return ::operator new(size); }
  static void operator delete(void* memory) { Graveyard().push_back(memory); }
  int64_t GetMemorySize() const override { return m_size; }
  int64_t m_size;

private:
  std::set<const void*>* m_deleted;
};

// A cache whose budget is given in bytes: 1 percent of 100 x budget.
class CacheTest : public testing::Test {
protected:
  void SetBudget(int64_t budget) { cache.SetMemoryPercent(1, static_cast<uint64_t>(budget) * 100); }
  SizedObject* Make(int64_t size) { return new SizedObject(size, &deleted); }
  bool IsDeleted(const void* object) const { return deleted.count(object) != 0; }

  GraveyardKeeper graveyard;  // outlives the cache, which deletes what it still holds
  std::set<const void*> deleted;
  CtbCacheManager cache;
};

TEST_F(CacheTest, BudgetIsPercentOfPhysicalMemoryTruncated) {
  cache.SetMemoryPercent(40, 512ull << 20);
  EXPECT_EQ(cache.GetBudget(), 214748364);
  EXPECT_EQ(cache.GetMemoryPercent(), 40);
  // Budgets beyond 2 GiB keep their value.
  cache.SetMemoryPercent(75, 3ull << 30);
  EXPECT_EQ(cache.GetBudget(), 2415919104);
}

TEST_F(CacheTest, AddingPastTheBudgetEvictsLeastRecentlyUsed) {
  SetBudget(100);
  SizedObject* a = Make(60);
  SizedObject* b = Make(50);
  const int idA = cache.Add(a);
  const int idB = cache.Add(b);
  EXPECT_TRUE(IsDeleted(a));
  EXPECT_EQ(cache.GetObject(idA), nullptr);
  EXPECT_EQ(cache.GetObject(idB), b);
  EXPECT_EQ(cache.GetTotal(), 50);
}

TEST_F(CacheTest, EvictionGoesOnWhileTotalIsAtOrAboveBudget) {
  SetBudget(100);
  SizedObject* a = Make(10);
  SizedObject* b = Make(90);
  SizedObject* c = Make(10);
  cache.Add(a);
  cache.Add(b);
  const int idC = cache.Add(c);
  EXPECT_TRUE(IsDeleted(a));
  EXPECT_TRUE(IsDeleted(b));
  EXPECT_EQ(cache.GetObject(idC), c);
  EXPECT_EQ(cache.GetTotal(), 10);
}

TEST_F(CacheTest, UseMovesAnObjectAwayFromEviction) {
  SetBudget(100);
  SizedObject* a = Make(40);
  SizedObject* b = Make(40);
  const int idA = cache.Add(a);
  cache.Add(b);
  EXPECT_EQ(cache.GetObject(idA), a);  // b is now the least recently used
  cache.Add(Make(40));
  EXPECT_FALSE(IsDeleted(a));
  EXPECT_TRUE(IsDeleted(b));
}

TEST_F(CacheTest, ZeroPercentKeepsOnlyTheNewestObject) {
  SetBudget(0);
  SizedObject* a = Make(10);
  const int idA = cache.Add(a);
  EXPECT_EQ(cache.GetObject(idA), a);  // survives its own insertion
  SizedObject* b = Make(10);
  cache.Add(b);
  EXPECT_TRUE(IsDeleted(a));
  EXPECT_FALSE(IsDeleted(b));
  cache.SetMemoryPercent(0, 1000);
  EXPECT_TRUE(IsDeleted(b));
  EXPECT_EQ(cache.GetCount(), 0u);
}

TEST_F(CacheTest, LockedObjectsAreNeverEvictedFlushedOrRemoved) {
  SetBudget(100);
  SizedObject* a = Make(80);
  const int idA = cache.Add(a);
  ASSERT_TRUE(cache.Lock(idA));
  SizedObject* b = Make(80);
  const int idB = cache.Add(b);
  EXPECT_FALSE(IsDeleted(a));
  EXPECT_EQ(cache.GetTotal(), 160);  // everything left is locked or new: above budget
  EXPECT_FALSE(cache.Remove(idA));   // locked: kept, and the caller is told so
  EXPECT_EQ(cache.GetObject(idA), a);
  EXPECT_TRUE(cache.Flush());
  EXPECT_FALSE(IsDeleted(a));
  EXPECT_TRUE(IsDeleted(b));
  EXPECT_EQ(cache.GetObject(idB), nullptr);
  EXPECT_EQ(cache.GetTotal(), 80);
}

TEST_F(CacheTest, LocksCountAndUnlockOfUnlockedChangesNothing) {
  SetBudget(100);
  SizedObject* a = Make(80);
  const int idA = cache.Add(a);
  cache.Unlock(a);  // not locked: nothing
  EXPECT_FALSE(cache.IsLocked(idA));
  cache.Lock(idA);
  cache.Lock(idA);
  cache.Unlock(a);
  EXPECT_FALSE(cache.Remove(idA));
  cache.Unlock(a);
  EXPECT_TRUE(cache.Remove(idA));
  EXPECT_TRUE(IsDeleted(a));
  EXPECT_FALSE(cache.Lock(idA));
  EXPECT_FALSE(cache.Lock(12345));
}

TEST_F(CacheTest, AddingTheSameObjectTwiceKeepsItsIdAndTotal) {
  SetBudget(100);
  SizedObject* a = Make(30);
  SizedObject* b = Make(30);
  const int idA = cache.Add(a);
  cache.Add(b);
  a->m_size = 60;  // not read again
  EXPECT_EQ(cache.Add(a), idA);
  EXPECT_EQ(cache.GetTotal(), 60);
  // a is now the most recent, so b goes first.
  cache.Add(Make(45));
  EXPECT_TRUE(IsDeleted(b));
  EXPECT_FALSE(IsDeleted(a));
}

TEST_F(CacheTest, IdsGrowAndAreNeverReused) {
  SetBudget(1000);
  const int first = cache.Add(Make(1));
  EXPECT_TRUE(cache.Remove(first));
  const int second = cache.Add(Make(1));
  EXPECT_GT(second, first);
  EXPECT_EQ(cache.Add(nullptr), -1);
}

TEST_F(CacheTest, RemoveAndFindAnswerForUnknownObjects) {
  SetBudget(1000);
  SizedObject outside(5, &deleted);
  EXPECT_EQ(cache.FindId(&outside), -1);
  EXPECT_FALSE(cache.RemoveObject(&outside));
  EXPECT_FALSE(cache.RemoveObject(nullptr));
  EXPECT_FALSE(cache.Remove(99));
  SizedObject* a = Make(5);
  const int id = cache.Add(a);
  EXPECT_EQ(cache.FindId(a), id);
  EXPECT_TRUE(cache.RemoveObject(a));
  EXPECT_EQ(cache.GetTotal(), 0);
}

TEST_F(CacheTest, RemovalSubtractsTheCurrentSize) {
  SetBudget(1000);
  SizedObject* a = Make(30);
  SizedObject* b = Make(30);
  const int idA = cache.Add(a);
  cache.Add(b);
  a->m_size = 10;
  cache.Remove(idA);
  EXPECT_EQ(cache.GetTotal(), 50);
}

TEST(CacheLifetime, DestructorDeletesEveryObjectLockedOrNot) {
  GraveyardKeeper graveyard;
  std::set<const void*> deleted;
  std::vector<SizedObject*> objects;
  {
    CtbCacheManager cache;
    cache.SetMemoryPercent(100, 1 << 20);
    for (int i = 0; i < 3; ++i) objects.push_back(new SizedObject(10, &deleted));
    for (SizedObject* o : objects) cache.Add(o);
    cache.Lock(cache.FindId(objects[1]));
  }
  for (SizedObject* o : objects) EXPECT_TRUE(deleted.count(o));
}

TEST(CacheLifetime, GlobalCacheStartsAtFortyPercent) {
  EXPECT_EQ(CtbCacheManager::Global().GetMemoryPercent(), 40);
}

}  // namespace

namespace {

TEST_F(CacheTest, AnObjectAddedLockedStaysUntilUnlockedAndCountsAsLocked) {
  SetBudget(100);
  SizedObject* a = Make(60);
  SizedObject* b = Make(70);
  const int idA = cache.Add(a);
  const int idB = cache.AddLocked(b);  // a, the least recently used, goes; b stays
  EXPECT_TRUE(IsDeleted(a));
  EXPECT_FALSE(cache.Holds(idA));
  EXPECT_TRUE(cache.Holds(idB));
  EXPECT_TRUE(cache.IsLocked(idB));
  EXPECT_EQ(cache.GetLockedTotal(), 70);
  SizedObject* c = Make(50);
  cache.Add(c);  // over budget, and b is locked: only the newcomer's own insertion keeps it
  EXPECT_FALSE(IsDeleted(b));
  EXPECT_EQ(cache.GetTotal(), 120);
  EXPECT_LE(cache.GetTotal(), cache.GetBudget() + cache.GetLockedTotal() + 50);
  cache.Unlock(b);
  EXPECT_EQ(cache.GetLockedTotal(), 0);
  cache.Trim();  // b is now the least recently used
  EXPECT_TRUE(IsDeleted(b));
  EXPECT_FALSE(IsDeleted(c));
  EXPECT_EQ(cache.GetTotal(), 50);
}

// Holders on several threads add, lock, use and unlock their objects while the budget evicts: an
// object is never deleted while locked, and the total ends as the sum of what is held.
TEST_F(CacheTest, HoldersOnSeveralThreadsNeverLoseALockedObject) {
  SetBudget(1000);
  // Deletions are counted, not recorded by address: a freed address is soon given out again.
  std::atomic<int> gone{0};
  class Watched : public CtbCachedObject {
  public:
    explicit Watched(std::atomic<int>& gone) : gone_(gone) {}
    ~Watched() override { ++gone_; }
    int64_t GetMemorySize() const override { return 300; }
    int value = 7;

  private:
    std::atomic<int>& gone_;
  };
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto* object = new Watched(gone);
        const int id = cache.AddLocked(object);
        if (static_cast<Watched*>(cache.GetObject(id))->value != 7) ++failures;
        cache.Unlock(object);
        if (cache.Lock(id)) {
          if (static_cast<Watched*>(cache.GetObject(id))->value != 7) ++failures;
          cache.Unlock(static_cast<Watched*>(cache.GetObject(id)));
        }
        cache.Trim();
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(cache.GetTotal(), cache.GetBudget());
  EXPECT_EQ(cache.GetTotal(), 300 * int64_t(cache.GetCount()));
  EXPECT_EQ(size_t(gone.load()), 800u - cache.GetCount());
  cache.Flush();  // while the record of deletions still exists
}

// An object whose own end reaches back to the holder that keeps it: the token has expired by then.
class TokenCheckingObject : public CtbCachedObject {
public:
  explicit TokenCheckingObject(std::weak_ptr<const void>* token, int* expiredAtEnd) : m_token(token), m_expiredAtEnd(expiredAtEnd) {}
  ~TokenCheckingObject() override { *m_expiredAtEnd = m_token->expired() ? 1 : 0; }
  int64_t GetMemorySize() const override { return 10; }

private:
  std::weak_ptr<const void>* m_token;
  int* m_expiredAtEnd;
};

TEST(CacheLifetime, TheTokenLastsAsLongAsTheCacheAndExpiresBeforeItsObjectsGo) {
  std::weak_ptr<const void> token;
  int expiredAtEnd = -1;
  {
    CtbCacheManager cache;
    token = cache.Lifetime();
    EXPECT_FALSE(token.expired());
    cache.AddLocked(new TokenCheckingObject(&token, &expiredAtEnd));
    EXPECT_FALSE(cache.Lifetime().expired());
  }
  EXPECT_TRUE(token.expired());
  EXPECT_EQ(expiredAtEnd, 1);
  EXPECT_FALSE(CtbCacheManager::Global().Lifetime().expired());
}

}  // namespace
