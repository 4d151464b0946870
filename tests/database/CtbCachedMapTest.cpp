#include "database/CtbCachedMap.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "database/CtbMapIterator.h"

namespace {

struct Item {
  int tag;
};

class CachedMapOfItems : public testing::Test {
 protected:
  void SetUp() override {
    for (Item& item : items_) map_.File(item.tag, &item);
  }
  Item items_[3] = {{30}, {10}, {20}};
  CtbCachedMap<Item*> map_;
};

TEST(CachedMap, SeekTable) {
  struct Case {
    std::string name;
    std::vector<int> keys;
    int seek;
    bool found;
    int cachedOn;  // key the cache sits on afterwards, or -2 for none
  };
  const Case cases[] = {
      {"MinusOneOnEmptyMap", {}, -1, false, -2},
      {"MinusOneIsTheLowestKey", {7, 3, 9}, -1, true, 3},
      {"PresentKey", {7, 3, 9}, 9, true, 9},
      {"AbsentKeyLeavesTheCache", {7, 3, 9}, 4, false, 9},  // 9: where filing the last key left it
      {"NegativeKeysAreOrdinaryKeys", {-5, 2}, -5, true, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtbCachedMap<int> map;
    for (int key : c.keys) map.File(key, key * 10);
    EXPECT_EQ(map.Seek(c.seek), c.found);
    if (c.cachedOn == -2) {
      for (int key : c.keys) EXPECT_FALSE(map.IsCachedOn(key));
    } else {
      EXPECT_TRUE(map.IsCachedOn(c.cachedOn));
    }
  }
}

TEST(CachedMap, FilingReplacesAndCachesErasingUncaches) {
  CtbCachedMap<int> map;
  map.File(5, 50);
  map.File(2, 20);
  EXPECT_TRUE(map.IsCachedOn(2));
  map.File(5, 55);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_TRUE(map.IsCachedOn(5));
  EXPECT_EQ(*map.Lookup(5), 55);
  EXPECT_EQ(*map.Lookup(-1), 20);
  EXPECT_EQ(map.Lookup(3), nullptr);
  EXPECT_EQ(map.LowestKey(), 2);

  ASSERT_TRUE(map.Seek(5));
  EXPECT_TRUE(map.Erase(5));
  EXPECT_FALSE(map.IsCachedOn(5));
  EXPECT_FALSE(map.Erase(5));
  EXPECT_EQ(map.Lookup(5), nullptr);
  EXPECT_EQ(*map.Lookup(2), 20);

  map.EraseAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.LowestKey(), -1);
  EXPECT_EQ(map.Lookup(-1), nullptr);
}

TEST(CachedMap, ErasingAnotherKeyKeepsTheCache) {
  CtbCachedMap<int> map;
  map.File(1, 1);
  map.File(2, 2);
  ASSERT_TRUE(map.Seek(2));
  map.Erase(1);
  EXPECT_TRUE(map.IsCachedOn(2));
}

TEST(CachedMap, CopyHasItsOwnCache) {
  CtbCachedMap<int> map;
  map.File(1, 1);
  CtbCachedMap<int> copy(map);
  EXPECT_FALSE(copy.IsCachedOn(1));
  EXPECT_EQ(*copy.Lookup(1), 1);
  map.EraseAll();
  EXPECT_TRUE(copy.IsCachedOn(1));
  EXPECT_EQ(copy.Count(), 1);
}

TEST_F(CachedMapOfItems, IteratorWalksInKeyOrderAndKeepsTheCacheOnItsEntry) {
  CtbMapIterator<Item*> it(&map_);
  EXPECT_EQ(it.Count(), 3);
  std::vector<int> keys;
  for (it.First(); !it.IsDone(); it.Next()) {
    keys.push_back(it.GetKey());
    EXPECT_EQ(it.Current()->tag, it.GetKey());
    EXPECT_TRUE(map_.IsCachedOn(it.GetKey()));
  }
  EXPECT_EQ(keys, (std::vector<int>{10, 20, 30}));
  it.Next();
  EXPECT_TRUE(it.IsDone());
}

TEST_F(CachedMapOfItems, IteratorMovesAsTabled) {
  struct Case {
    std::string name;
    void (*move)(CtbMapIterator<Item*>&);
    int expectedKey;  // -1: done
  };
  const Case cases[] = {
      {"ConstructedOnTheLowest", [](CtbMapIterator<Item*>&) {}, 10},
      {"PreviousFromTheFirstIsDone", [](CtbMapIterator<Item*>& it) { it.Previous(); }, -1},
      {"PreviousFromDoneIsTheLast",
       [](CtbMapIterator<Item*>& it) {
         it.Previous();
         it.Previous();
       },
       30},
      {"PreviousStepsBack",
       [](CtbMapIterator<Item*>& it) {
         it.Find(30);
         it.Previous();
       },
       20},
      {"FindOfAbsentKeyIsDone", [](CtbMapIterator<Item*>& it) { EXPECT_FALSE(it.Find(15)); }, -1},
      {"FindOfPresentKey", [](CtbMapIterator<Item*>& it) { EXPECT_TRUE(it.Find(20)); }, 20},
      {"FirstComesBack",
       [](CtbMapIterator<Item*>& it) {
         it.Find(30);
         it.First();
       },
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtbMapIterator<Item*> it(&map_);
    c.move(it);
    if (c.expectedKey == -1) {
      EXPECT_TRUE(it.IsDone());
    } else {
      ASSERT_FALSE(it.IsDone());
      EXPECT_EQ(it.GetKey(), c.expectedKey);
      EXPECT_TRUE(map_.IsCachedOn(c.expectedKey)) << "a lookup of the iterator's id costs one comparison";
    }
  }
}

TEST_F(CachedMapOfItems, FindValueSearchesFromTheStartAndKeepsThePositionOnAMiss) {
  CtbMapIterator<Item*> it(&map_);
  it.Find(30);
  Item* middle = &items_[2];
  EXPECT_TRUE(it.FindValue(middle));
  EXPECT_EQ(it.GetKey(), 20);
  EXPECT_TRUE(map_.IsCachedOn(20));
  Item stranger{99};
  Item* strangerPointer = &stranger;
  EXPECT_FALSE(it.FindValue(strangerPointer));
  EXPECT_EQ(it.GetKey(), 20);
}

TEST_F(CachedMapOfItems, ARemovalAfterFindMeetsTheCacheOnTheEntry) {
  CtbMapIterator<Item*> it(&map_);
  ASSERT_TRUE(it.Find(20));
  ASSERT_TRUE(map_.IsCachedOn(20));
  EXPECT_TRUE(map_.Erase(20));
  EXPECT_FALSE(map_.IsCachedOn(20));
  EXPECT_EQ(map_.Lookup(20), nullptr);
  EXPECT_EQ((*map_.Lookup(-1))->tag, 10);
}

TEST(MapIterator, OverEmptyAndNullMapsIsDoneAtOnce) {
  CtbCachedMap<Item*> empty;
  CtbMapIterator<Item*> overEmpty(&empty);
  EXPECT_TRUE(overEmpty.IsDone());
  EXPECT_EQ(overEmpty.Count(), 0);

  CtbMapIterator<Item*> overNothing(nullptr);
  EXPECT_TRUE(overNothing.IsDone());
  EXPECT_EQ(overNothing.Count(), 0);
  overNothing.Next();
  overNothing.Previous();
  EXPECT_FALSE(overNothing.Find(1));
  EXPECT_TRUE(overNothing.IsDone());

  const std::map<int, Item*>* noPlainMap = nullptr;
  CtbMapIterator<Item*> overNoPlainMap(noPlainMap);
  EXPECT_TRUE(overNoPlainMap.IsDone());
}

TEST(MapIterator, WalksAPlainMapAndCopiesItsPosition) {
  Item a{1}, b{2};
  std::map<int, Item*> members{{8, &b}, {4, &a}};
  CtbMapIterator<Item*> it(&members);
  EXPECT_EQ(it.Count(), 2);
  EXPECT_EQ(it.GetKey(), 4);
  it.Next();
  CtbMapIterator<Item*> copy(it);
  EXPECT_EQ(copy.Current(), &b);
  it.Next();
  EXPECT_TRUE(it.IsDone());
  EXPECT_FALSE(copy.IsDone());
}

TEST(DequeIterator, WalksAndFindsFromTheFirstId) {
  const std::deque<int> selection{7, 3, 5};
  CtbDequeIterator<int> it(selection);
  EXPECT_EQ(it.Count(), 3);
  std::vector<int> ids;
  for (; !it.IsDone(); it.Next()) ids.push_back(it.Current());
  EXPECT_EQ(ids, (std::vector<int>{7, 3, 5}));

  it.First();
  it.Next();
  it.Next();
  EXPECT_TRUE(it.Find(7)) << "the search starts at the first id, behind the position";
  EXPECT_EQ(it.Current(), 7);
  it.Next();
  EXPECT_FALSE(it.Find(4));
  EXPECT_EQ(it.Current(), 3) << "a miss leaves the position";

  const std::deque<int> empty;
  CtbDequeIterator<int> overEmpty(empty);
  EXPECT_TRUE(overEmpty.IsDone());
  EXPECT_EQ(overEmpty.Count(), 0);
}

}  // namespace
