/*
 * The tests pin down a growable list that carries its own cursor, an index that may also stand
 * outside the elements. Most of them fill a list, place the cursor, run one operation and then
 * check elements, cursor and capacity together, because many operations move the cursor as a side
 * effect. A table of cases covers the plain cursor moves, and separate tests cover growth,
 * copying, searching, removal and ownership. Storage grows by doubling, except that a copy or a
 * reservation gets exactly the size it needs.
 */
#include "core/CtbCollection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CtbVect2.h"

namespace {

// Appends one value at a time, so the capacity follows the doubling: five values leave a capacity
// of 8, which later tests count on. The cursor stays at 0.
CtbCollection<int> Filled(std::initializer_list<int> values) {
  CtbCollection<int> list;
  for (int v : values) list.Append(v);
  return list;
}

// Reads through begin and end rather than the cursor, so a test can look at the elements without
// disturbing the cursor it checks next.
std::vector<int> Elements(const CtbCollection<int>& list) { return std::vector<int>(list.begin(), list.end()); }

// The cursor starts at 0 even though no element is there, so IsValid has to be asked before
// Current is dereferenced.
TEST(Collection, NewCollectionIsEmptyWithoutStorage) {
  CtbCollection<int*> list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.GetCursor(), 0);
  EXPECT_FALSE(list.IsValid());
  EXPECT_EQ(list.GetAt(0), nullptr);
  EXPECT_EQ(list.Current(), nullptr);
}

TEST(Collection, GetAtAnswersNullOutsideTheElementsAndLeavesTheCursor) {
  int a = 1, b = 2;
  CtbCollection<int*> list;
  list.Append(&a);
  list.Append(&b);
  list.SetCursor(1);
  EXPECT_EQ(list.GetAt(0), &a);
  EXPECT_EQ(list.GetAt(1), &b);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(2), nullptr);
  EXPECT_EQ(list.GetCursor(), 1);
}

// Each case starts from a stored cursor value, runs one operation and checks the cursor it leaves.
struct CursorCase {
  // Also becomes part of the test's name, where GoogleTest accepts no spaces or punctuation and no
  // duplicates.
  std::string name;
  int count;
  // May lie outside the elements: SetCursor stores the value as given, without clamping it.
  int start;
  void (*operation)(CtbCollection<int>&);
  int expected;
  bool valid;
};

// GoogleTest finds this by argument lookup and prints the name when a case fails, instead of the
// bytes of the struct.
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class CollectionCursor : public testing::TestWithParam<CursorCase> {};

TEST_P(CollectionCursor, MovesAndStopsAsSpecified) {
  const CursorCase& c = GetParam();
  CtbCollection<int> list;
  // Each element is ten times its index, so the value under the cursor proves which element it
  // stands on.
  for (int i = 0; i < c.count; ++i) list.Append(10 * i);
  list.SetCursor(c.start);
  c.operation(list);
  EXPECT_EQ(list.GetCursor(), c.expected);
  EXPECT_EQ(list.IsValid(), c.valid);
  if (c.valid) {
    EXPECT_EQ(*list.Current(), 10 * c.expected);
  }
}

// These wrappers give the member calls one plain function type, which the table can store as a
// pointer.
void DoNext(CtbCollection<int>& l) { l.Next(); }
void DoPrevious(CtbCollection<int>& l) { l.Previous(); }
void DoRewind(CtbCollection<int>& l) { l.Rewind(); }
void DoLast(CtbCollection<int>& l) { l.Last(); }
void DoClear(CtbCollection<int>& l) { l.Clear(); }
void DoAppend(CtbCollection<int>& l) { l.Append(30); }  // the value the table expects at index 3
void DoGetAt(CtbCollection<int>& l) { (void)l.GetAt(0); }

// The cursor's resting places are -1 before the first element and the count after the last. Next
// from 2 in a list of three gives 3 and stops there, but a cursor already at 7 is not pulled back.
// Last sets the count minus one, hence -1 on an empty list. Appending to three elements with the
// cursor at 3 makes that cursor valid, since it now stands on the new element.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollectionCursor,
    testing::Values(CursorCase{"NextStopsOnePastTheLast", 3, 3, DoNext, 3, false},
                    CursorCase{"NextFromMinusOneGivesTheFirst", 3, -1, DoNext, 0, true},
                    CursorCase{"NextInsideAdvances", 3, 1, DoNext, 2, true},
                    CursorCase{"NextFarPastTheEndStaysThere", 3, 7, DoNext, 7, false},
                    CursorCase{"PreviousFromZeroGivesMinusOne", 3, 0, DoPrevious, -1, false},
                    CursorCase{"PreviousStopsAtMinusOne", 3, -1, DoPrevious, -1, false},
                    CursorCase{"PreviousFromOnePastTheLastGivesTheLast", 3, 3, DoPrevious, 2, true},
                    CursorCase{"RewindGoesToTheFirst", 3, 2, DoRewind, 0, true},
                    CursorCase{"LastGoesToTheLast", 3, 0, DoLast, 2, true},
                    CursorCase{"LastOnEmptyGivesMinusOne", 0, 0, DoLast, -1, false},
                    CursorCase{"NextOnEmptyStaysAtZero", 0, 0, DoNext, 0, false},
                    CursorCase{"ClearResetsTheCursor", 3, 2, DoClear, 0, false},
                    CursorCase{"AppendLeavesTheCursor", 3, 3, DoAppend, 3, true},
                    CursorCase{"GetAtLeavesTheCursor", 3, 2, DoGetAt, 2, true}),
    [](const testing::TestParamInfo<CursorCase>& info) { return info.param.name; });

TEST(Collection, WalkVisitsEveryElementInOrder) {
  CtbCollection<int> list = Filled({4, 8, 15, 16});
  std::vector<int> seen;
  for (list.Rewind(); list.IsValid(); list.Next()) seen.push_back(*list.Current());
  EXPECT_EQ(seen, (std::vector<int>{4, 8, 15, 16}));
  seen.clear();
  for (list.Last(); list.IsValid(); list.Previous()) seen.push_back(*list.Current());
  EXPECT_EQ(seen, (std::vector<int>{16, 15, 8, 4}));
}

// Storage is replaced at the first, second, third, fifth and ninth append, when the old capacity
// is full. Pointers into the list do not survive those steps.
TEST(Collection, GrowsByDoublingAndKeepsOrder) {
  CtbCollection<int> list;
  std::vector<int> capacities;
  for (int i = 0; i < 9; ++i) {
    list.Append(i);
    capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
  EXPECT_EQ(Elements(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Collection, ClearKeepsTheStorageForLaterAppends) {
  CtbCollection<int> list = Filled({1, 2, 3, 4, 5});
  // Five values left room for 8, so the eight appends after Clear fit in this same block, and only
  // the ninth makes it grow to 16.
  const int* storage = list.begin();
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 8);
  for (int i = 0; i < 8; ++i) list.Append(i);
  EXPECT_EQ(list.begin(), storage);
  list.Append(8);
  EXPECT_EQ(list.Capacity(), 16);
}

// The copy is sized by the five elements, not by the source's capacity of 8, so its next append
// has to grow at once, from 5 to 10.
TEST(Collection, CopyHasExactCapacityTheSameCursorAndDoublesOnGrowth) {
  CtbCollection<int> list = Filled({1, 2, 3, 4, 5});
  list.SetCursor(3);
  CtbCollection<int> copy(list);
  EXPECT_EQ(copy.Capacity(), 5);
  EXPECT_EQ(copy.GetCursor(), 3);
  EXPECT_EQ(Elements(copy), Elements(list));
  EXPECT_NE(copy.begin(), list.begin());
  copy.Append(6);
  EXPECT_EQ(copy.Capacity(), 10);
  EXPECT_EQ(list.Count(), 5);

  CtbCollection<int> assigned = Filled({9});
  assigned = list;
  EXPECT_EQ(Elements(assigned), Elements(list));
  EXPECT_EQ(assigned.GetCursor(), 3);

  const CtbCollection<int> empty;
  CtbCollection<int> emptyCopy(empty);
  EXPECT_EQ(emptyCopy.Capacity(), 0);
}

// A failed search leaves the cursor at the count, here 4, so IsValid is false afterwards. A caller
// that needs its old position must save it before searching.
TEST(Collection, IndexOfFindsTheFirstAndLeavesTheCursorOnIt) {
  CtbCollection<int> list = Filled({5, 7, 5, 9});
  EXPECT_EQ(list.IndexOf(5), 0);
  EXPECT_EQ(list.GetCursor(), 0);
  EXPECT_EQ(list.IndexOf(9), 3);
  EXPECT_EQ(list.GetCursor(), 3);
  EXPECT_EQ(list.IndexOf(42), -1);
  EXPECT_EQ(list.GetCursor(), 4);
}

TEST(Collection, FindAnswersWhetherPresentWithIndexOfsCursor) {
  CtbCollection<int> list = Filled({5, 7, 5, 9});
  EXPECT_TRUE(list.Find(7));
  EXPECT_EQ(list.GetCursor(), 1);
  EXPECT_FALSE(list.Find(8));
  EXPECT_EQ(list.GetCursor(), 4);
}

// The request is taken as it is, not rounded up to a power of two: capacity goes from 4 to 10. A
// smaller request changes nothing, even when the elements would fit in it.
TEST(Collection, ReserveGrowsToExactlyTheRequestAndNeverShrinks) {
  CtbCollection<int> list = Filled({1, 2, 3});
  list.SetCursor(2);
  list.Reserve(10);
  EXPECT_EQ(list.Capacity(), 10);
  EXPECT_EQ(Elements(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.GetCursor(), 2);
  list.Reserve(5);
  EXPECT_EQ(list.Capacity(), 10);
  CtbCollection<int> empty;
  empty.Reserve(0);
  EXPECT_EQ(empty.Capacity(), 0);
}

TEST(Collection, RemoveErasesOnlyTheFirstOccurrenceAndRewinds) {
  CtbCollection<int> list = Filled({5, 7, 5, 9});
  // Placed behind both fives to show that the search begins at the first element and not at the
  // cursor.
  list.SetCursor(3);
  EXPECT_TRUE(list.Remove(5));
  EXPECT_EQ(Elements(list), (std::vector<int>{7, 5, 9}));
  EXPECT_EQ(list.GetCursor(), 0);
  EXPECT_EQ(list.Capacity(), 4);

  EXPECT_FALSE(list.Remove(42));
  // Nothing was removed, so there is no rewind: the cursor stays where the failed search left it,
  // at the count of 3.
  EXPECT_EQ(list.GetCursor(), 3);
  EXPECT_EQ(Elements(list), (std::vector<int>{7, 5, 9}));
}

TEST(Collection, RemoveCurrentErasesUnderTheCursorAndRewinds) {
  CtbCollection<int> list = Filled({1, 2, 3, 4});
  list.SetCursor(2);
  list.RemoveCurrent();
  EXPECT_EQ(Elements(list), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(list.GetCursor(), 0);

  // An invalid cursor erases nothing.
  list.SetCursor(3);
  list.RemoveCurrent();
  EXPECT_EQ(Elements(list), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(list.GetCursor(), 0);

  // An empty list keeps its cursor, whereas the list above was rewound to 0 although its cursor
  // was invalid too.
  CtbCollection<int> empty;
  empty.SetCursor(5);
  empty.RemoveCurrent();
  EXPECT_EQ(empty.GetCursor(), 5);
}

// Removing rewinds to 0, Previous steps to -1 and Next returns to 0. Without the Previous, the
// walk would go on at index 1 and skip the first element. The price is that kept elements are
// visited again: six elements take twelve visits, so the loop's body must bear repetition.
TEST(Collection, RemovingDuringAWalkRestartsAtTheFirstElement) {
  CtbCollection<int> list = Filled({1, 2, 3, 4, 5, 6});
  std::vector<int> visited;
  for (list.Rewind(); list.IsValid(); list.Next()) {
    // A copy, because Current points into the storage, where Remove shifts the later elements
    // down.
    const int value = *list.Current();
    visited.push_back(value);
    if (value % 2 == 0) {
      list.Remove(value);
      list.Previous();  // the Next of the loop then lands on the first element again
    }
  }
  EXPECT_EQ(Elements(list), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 1, 3, 4, 1, 3, 5, 6, 1, 3, 5}));
}

TEST(Collection, NeverDeletesWhatItsPointersPointTo) {
  std::vector<std::unique_ptr<int>> owned;
  for (int i = 0; i < 4; ++i) owned.push_back(std::make_unique<int>(i));
  {
    auto list = std::make_unique<CtbCollection<int*>>();
    for (auto& p : owned) list->Append(p.get());
    list->Remove(owned[1].get());
    list->Rewind();
    list->RemoveCurrent();
    list->Clear();
    // Filled again so that the destructor, too, runs on a list that still holds pointers.
    for (auto& p : owned) list->Append(p.get());
  }  // destroyed here; the pointees must outlive it
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*owned[i], i);  // ASan reports any deletion
}

// Deleting a derived object through a base pointer is undefined unless the base's destructor is
// virtual.
TEST(Collection, DeletesThroughItsOwnVirtualDestructor) {
  struct Derived : CtbCollection<int> {};
  std::unique_ptr<CtbCollection<int>> list = std::make_unique<Derived>();
  list->Append(3);
  EXPECT_TRUE(std::has_virtual_destructor_v<CtbCollection<int>>);
}

TEST(Collection, HoldsPlainValuesAndPointersToConstant) {
  CtbCollection<CtbVect2<double>> points;
  points.Append({1.0, 2.0});
  points.Append({3.0, 4.0});
  EXPECT_EQ(points.IndexOf(CtbVect2<double>(3.0, 4.0)), 1);
  // Outside the elements GetAt answers a zero value of the element type, as it answers null for
  // pointers. For plain values this cannot be told from a stored zero, so the index has to be
  // checked against Count.
  EXPECT_EQ(points.GetAt(5), CtbVect2<double>(0.0, 0.0));

  const int value = 7;
  CtbCollection<const int*> constants;
  constants.Append(&value);
  EXPECT_TRUE(constants.Remove(&value));
  EXPECT_EQ(constants.Count(), 0);
}

// The cursor travels with the elements, and the source goes back to count 0 and cursor 0. The
// standard library promises less for most of its own moved-from types, so this state is the
// class's own rule.
TEST(Collection, MovingLeavesTheSourceEmpty) {
  CtbCollection<int> list = Filled({1, 2, 3});
  list.SetCursor(2);
  CtbCollection<int> moved(std::move(list));
  EXPECT_EQ(Elements(moved), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(moved.GetCursor(), 2);
  EXPECT_EQ(list.Count(), 0);  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_EQ(list.GetCursor(), 0);
}

}  // namespace
