/*
 * Checks three containers from the bottom up: a table of integers with its measuring geometry, a
 * map that owns such tables by key, and a sorted array of key and value pairs. The map tests hand
 * over raw tables from MakeTable and then check who deletes them, relying partly on a memory
 * checker to notice leaks and double deletions. The array tests cover lookup, growth, the
 * read-only state and failed allocation, and compare long random edits with std::map.
 */
#include "stitch/CtbIndexTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "stitch/CtbArray.h"

namespace {

// The second constructor argument chooses between entries equal to their index and entries of
// zero. Either way the geometry starts with -1 for length and reference size, which marks a table
// not measured yet.
TEST(CtbIndexTableTest, IdentityAndZeroTablesStartUnmeasured) {
  const CtbIndexTable identity(256, true);
  const CtbIndexTable zeros(256, false);
  ASSERT_EQ(identity.GetCount(), 256u);
  ASSERT_EQ(zeros.GetCount(), 256u);
  for (uint32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(identity[i], static_cast<int32_t>(i));
    EXPECT_EQ(zeros[i], 0);
  }
  for (const CtbIndexTable* t : {&identity, &zeros}) {
    EXPECT_EQ(t->length, -1.0);
    EXPECT_EQ(t->referenceWidth, -1);
    EXPECT_EQ(t->referenceHeight, -1);
    EXPECT_EQ(t->referencePoint, CtbVect2<double>(0, 0));
    EXPECT_EQ(t->direction, CtbVect2<double>(0, 0));
  }
}

TEST(CtbIndexTableTest, DumpWritesSizeThenAlignedEntries) {
  CtbIndexTable table(3, true);
  table[2] = 1000;
  testing::internal::CaptureStdout();
  table.Dump();
  // The index is padded to three places and the value to four, with no separator between them, so
  // entry 2 with value 1000 reads "  21000".
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Size: 3\n  0   0\n  1   1\n  21000\n");
}

// The caller owns the returned table until it passes it to Set, which takes it over. The marker
// goes into both entry 0 and the length, so a test can see that contents and fields were copied.
CtbIndexTable* MakeTable(int32_t marker) {
  auto* table = new CtbIndexTable(4, false);
  (*table)[0] = marker;
  table->length = marker;
  return table;
}

TEST(CtbIndexTableMapTest, CopyIsDeepAndOutlivesNothing) {
  CtbIndexTableMap source;
  source.Set(7, MakeTable(70));
  source.Set(3, MakeTable(30));
  // A null table is a real entry: it counts in Size(), and Find returns null for it just as for an
  // absent key.
  source.Set(5, nullptr);
  {
    // The copy lives on the heap so that it can be deleted before the source is checked. A shared
    // table would then show up as a changed value or a use after free.
    auto* copy = new CtbIndexTableMap(source);
    ASSERT_EQ(copy->Size(), 3u);
    EXPECT_NE(copy->Find(7), source.Find(7));
    EXPECT_EQ((*copy->Find(7))[0], 70);
    EXPECT_EQ(copy->Find(5), nullptr);
    (*copy->Find(3))[0] = -1;
    delete copy;
  }
  // The source's tables are untouched by the copy's changes and its deletion (ASan watches the rest).
  EXPECT_EQ((*source.Find(3))[0], 30);
  EXPECT_EQ(source.Find(7)->length, 70.0);

  CtbIndexTableMap assigned;
  // Assignment must drop what the target held before: key 1 is gone afterwards, not merged with
  // the source's keys.
  assigned.Set(1, MakeTable(1));
  assigned = source;
  EXPECT_EQ(assigned.Find(1), nullptr);
  EXPECT_EQ((*assigned.Find(3))[0], 30);
}

TEST(CtbIndexTableMapTest, IteratesInKeyOrder) {
  CtbIndexTableMap map;
  for (int32_t key : {9, -2, 4, 0}) map.Set(key, MakeTable(key));
  std::string order;
  for (const auto& [key, table] : map) order += std::to_string(key) + ":" + std::to_string((*table)[0]) + " ";
  EXPECT_EQ(order, "-2:-2 0:0 4:4 9:9 ");
}

TEST(CtbIndexTableMapTest, SetReplacesAndDeletesTheOldTable) {
  CtbIndexTableMap map;
  CtbIndexTable* first = MakeTable(1);
  map.Set(2, first);
  map.Set(2, first);  // the same table again: kept, not deleted
  EXPECT_EQ(map.Find(2), first);
  EXPECT_EQ((*map.Find(2))[0], 1);
  map.Set(2, MakeTable(2));  // the first one is deleted here; ASan reports a leak otherwise
  EXPECT_EQ((*map.Find(2))[0], 2);
  EXPECT_EQ(map.Size(), 1u);
  EXPECT_TRUE(map.Remove(2));
  EXPECT_FALSE(map.Remove(2));
  EXPECT_TRUE(map.Empty());
}

// The keys are stored sorted as 3, 7, 9. Key 7 is found at index 1, key 8 would go in at 2, before
// 9, and key 12 at 3, past the end.
TEST(CtbArrayTest, FindPositionAnswersIndexOrInsertionPlace) {
  CtbArray<int, bool> array(10, 10);
  for (int key : {9, 3, 7}) array.Set(key, true);
  struct Case {
    int key;
    int position;
    bool found;
  };
  for (const Case& c : {Case{7, 1, true}, Case{8, 2, false}, Case{1, 0, false}, Case{12, 3, false},
                        Case{3, 0, true}, Case{9, 2, true}}) {
    // Starting from the opposite of the expected answer proves that the call writes the flag in
    // both outcomes.
    bool found = !c.found;
    EXPECT_EQ(array.FindPosition(c.key, found), c.position) << "key " << c.key;
    EXPECT_EQ(found, c.found) << "key " << c.key;
  }
  CtbArray<int, bool> empty(10, 10);
  bool found = true;
  EXPECT_EQ(empty.FindPosition(5, found), 0);
  EXPECT_FALSE(found);
}

TEST(CtbArrayTest, GrowsByTheIncrement) {
  CtbArray<int, bool> array(10, 10);
  for (int key = 0; key < 10; ++key) array.Set(key * 2, key % 2 == 0);
  EXPECT_EQ(array.GetCapacity(), 10);
  // Ten keys fill the first block exactly, so the eleventh adds another 10 places. As the smallest
  // key, -1 also moves every entry up by one, which leaves 18 at index 10.
  array.Set(-1, true);
  EXPECT_EQ(array.GetCapacity(), 20);
  EXPECT_EQ(array.GetCount(), 11);
  EXPECT_EQ(array.KeyAt(0), -1);
  EXPECT_EQ(array.KeyAt(10), 18);
}

TEST(CtbArrayTest, RemoveOfAnAbsentKeyChangesNothing) {
  CtbArray<int, bool> array(10, 10);
  array.Set(4, true);
  array.Set(6, false);
  array.Remove(5);
  ASSERT_EQ(array.GetCount(), 2);
  EXPECT_EQ(array.KeyAt(0), 4);
  EXPECT_TRUE(array.ValueAt(0));
  EXPECT_EQ(array.KeyAt(1), 6);
  EXPECT_FALSE(array.ValueAt(1));
}

TEST(CtbArrayTest, ReadOnlyArrayRefusesNewKeys) {
  CtbArray<int, bool> array(10, 10);
  array.Set(1, true);
  array.SetReadOnly(true);
  // The reference returned for an absent key must still be writable, but the write must not reach
  // the array: the count stays 1.
  array.FindOrInsert(2) = true;
  EXPECT_EQ(array.GetCount(), 1);
  EXPECT_TRUE(array.FindOrInsert(1));
}

TEST(CtbArrayTest, PositionRecordsReferToEntries) {
  CtbArray<int, bool> array(10, 10);
  array.Set(5, false);
  array.Set(8, true);
  CtbArray<int, bool>::Position p(array, 1);
  ASSERT_TRUE(p.IsValid());
  EXPECT_EQ(p.Key(), 8);
  EXPECT_TRUE(p.Value());
  // A Position refers to the entry itself, so writing through it changes the array.
  p.Value() = false;
  EXPECT_FALSE(array.ValueAt(1));
  using Position = CtbArray<int, bool>::Position;
  EXPECT_FALSE(Position(array, 2).IsValid());
  EXPECT_FALSE(Position(array, -1).IsValid());
}

// Random inserts, flag changes and removals, checked after every step against std::map.
TEST(CtbArrayTest, AgreesWithAnOrderedMapUnderRandomEdits) {
  // The fixed seed makes a failing step repeatable.
  std::mt19937 random(12345);
  CtbArray<int, bool> array(10, 10);
  std::map<int, bool> reference;
  for (int step = 0; step < 4000; ++step) {
    // The cast comes before the subtraction because the remainder is unsigned and would wrap below
    // 100. Keys run from -100 to 99, few enough for 4000 steps to hit present keys often.
    const int key = static_cast<int>(random() % 200) - 100;
    const int action = static_cast<int>(random() % 4);
    if (action == 0) {
      array.Remove(key);
      reference.erase(key);
    } else if (action == 1) {
      array.FindOrInsert(key) = (step & 1) != 0;
      reference[key] = (step & 1) != 0;
    } else {
      // Set answers true both for a new key and for one whose value it replaces.
      EXPECT_TRUE(array.Set(key, action == 2));
      reference[key] = action == 2;
    }
    ASSERT_EQ(array.GetCount(), static_cast<int>(reference.size())) << "step " << step;
    int i = 0;
    for (const auto& [k, v] : reference) {
      ASSERT_EQ(array.KeyAt(i), k) << "step " << step;
      ASSERT_EQ(array.ValueAt(i), v) << "step " << step;
      ++i;
    }
    ASSERT_EQ(array.Contains(key), reference.count(key) == 1);
  }
  EXPECT_GE(array.GetCapacity(), array.GetCount());
  EXPECT_EQ(array.GetCapacity() % 10, 0);
}

TEST(CtbArrayTest, FailedGrowthThrowsBadAllocation) {
  // A heap without a pool cannot hand out anything, so even the first allocation fails.
  CtbMemHeap heap;
  try {
    // The exception leaves the constructor, so no array exists and its destructor does not run.
    CtbArray<int, bool> array(10, 10, &heap);
    FAIL() << "construction should have thrown";
  } catch (const std::bad_alloc& e) {
    EXPECT_EQ(std::string(e.what()), "bad allocation");
  }
}

}  // namespace
