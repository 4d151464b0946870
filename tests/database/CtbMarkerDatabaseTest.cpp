#include "database/CtbMarkerDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

using Keys = std::array<int, 4>;

CtbMarker MarkerWithRe(double re) { return CtbMarker(0.0, 0.0, 0.0, re); }

// Numbers walked by a slice.
std::vector<int> WalkNumbers(CtbMarkerDatabase::Slice slice) {
  std::vector<int> numbers;
  for (; slice.IsValid(); slice.Next()) numbers.push_back(slice.GetKey(CtbMarkerDatabase::kDimensionNumber));
  return numbers;
}

class ThreeMarkersOfShotSeven : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [keys, re] : std::vector<std::pair<Keys, double>>{
             {{4, 0, 7, 12}, 1.0}, {{0, 0, 7, 10}, 2.0}, {{4, 0, 7, 11}, 4.0}}) {
      ASSERT_TRUE(markers_.Append(MarkerWithRe(re), keys.data()));
    }
  }
  CtbMarkerDatabase markers_;
};

TEST_F(ThreeMarkersOfShotSeven, SlicesWalkOneSetOfOtherKeysInOrder) {
  const Keys ofShot{4, 0, 7, 0};
  EXPECT_EQ(WalkNumbers(markers_.GetSlice3(ofShot.data())), (std::vector<int>{11, 12}));
  EXPECT_TRUE(markers_.IsSorted()) << "the first search sorted the appended markers";

  const Keys ofNumber{4, 0, 0, 11};
  auto acrossShots = markers_.GetSlice2(ofNumber.data());
  ASSERT_TRUE(acrossShots.IsValid());
  EXPECT_EQ(acrossShots.GetKey(CtbMarkerDatabase::kDimensionShot), 7);
  EXPECT_EQ(acrossShots.GetCurrent()->re, 4.0);
  EXPECT_EQ(acrossShots.GetKey(4), 0) << "a dimension outside the array reads 0";
  acrossShots.Next();
  EXPECT_FALSE(acrossShots.IsValid());

  const Keys ofSet0{0, 0, 7, 0};
  EXPECT_EQ(WalkNumbers(markers_.GetSlice3(ofSet0.data())), (std::vector<int>{10}));
  const Keys ofOtherShot{4, 0, 8, 0};
  EXPECT_TRUE(WalkNumbers(markers_.GetSlice3(ofOtherShot.data())).empty());
}

TEST_F(ThreeMarkersOfShotSeven, RemovalsByKeyRange) {
  struct Case {
    std::string name;
    bool ranged;
    Keys keys;
    int last;
    int removed;
    std::vector<int> left;  // numbers of shot 7, any set, in order 2
  };
  const Case cases[] = {
      {"RemoveAllDropsTheSetFourMarkersOfTheShot", false, {4, 0, 7, 0}, 0, 2, {10}},
      {"RemoveAllFromANumberOn", false, {4, 0, 7, 12}, 0, 1, {10, 11}},
      {"RemoveRangeToAnOpenEnd", true, {4, 0, 7, 12}, 0x7FFFFFFF, 1, {10, 11}},
      {"RemoveRangeWithAClosedEnd", true, {4, 0, 7, 0}, 11, 1, {10, 12}},
      {"NothingMatches", false, {4, 1, 7, 0}, 0, 0, {10, 11, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtbMarkerDatabase markers(markers_);
    const int removed = c.ranged ? markers.RemoveRange(3, c.keys.data(), c.last) : markers.RemoveAll(3, c.keys.data());
    EXPECT_EQ(removed, c.removed);
    std::vector<int> left;
    Keys k{};
    for (int p = 0; p < markers.GetSize(); ++p) {
      markers.GetKeysAt(2, p, k.data());
      left.push_back(k[3]);
    }
    EXPECT_EQ(left, c.left);
  }
}

TEST(MarkerDatabase, DuplicateAppendsAreKeptAndFound) {
  CtbMarkerDatabase markers;
  const Keys keys{4, 0, 3, 5};
  EXPECT_TRUE(markers.Append(MarkerWithRe(1.0), keys.data()));
  EXPECT_TRUE(markers.Append(MarkerWithRe(2.0), keys.data()));
  EXPECT_EQ(markers.GetSize(), 2);
  EXPECT_TRUE(markers.Contains(keys.data()));
  EXPECT_FALSE(markers.Insert(MarkerWithRe(3.0), keys.data()));
  EXPECT_TRUE(markers.Remove(keys.data()));
  EXPECT_TRUE(markers.Contains(keys.data()));
  EXPECT_TRUE(markers.Remove(keys.data()));
  EXPECT_FALSE(markers.Remove(keys.data()));
}

TEST(MarkerDatabase, SetInsertAndGetOrInsertPlaceAtTheSortedPosition) {
  CtbMarkerDatabase markers;
  const Keys a{0, 1, 5, 2}, b{0, 0, 5, 9}, c{4, 1, 5, 1};
  EXPECT_TRUE(markers.Set(MarkerWithRe(1.0), a.data()));
  EXPECT_TRUE(markers.Insert(MarkerWithRe(2.0), b.data()));
  CtbMarker* made = markers.GetOrInsert(c.data());
  ASSERT_NE(made, nullptr);
  made->re = 3.0;
  EXPECT_TRUE(markers.IsSorted());
  EXPECT_EQ(markers.GetOrInsert(c.data())->re, 3.0);
  EXPECT_TRUE(markers.Set(MarkerWithRe(5.0), a.data()));
  EXPECT_EQ(markers.GetSize(), 3);
  // Order 0 sorts by face, shot, number, set.
  std::vector<double> values;
  for (int p = 0; p < markers.GetSize(); ++p) values.push_back(markers.GetAt(p).re);
  EXPECT_EQ(values, (std::vector<double>{2.0, 3.0, 5.0}));

  const Keys below{0, 1, 0, 0}, above{9, 9, 9, 9};
  ASSERT_NE(markers.GetLowerBound(below.data()), nullptr);
  EXPECT_EQ(markers.GetLowerBound(below.data())->re, 3.0);
  EXPECT_EQ(markers.GetLowerBound(above.data()), nullptr);
}

TEST(MarkerDatabase, CapacityGrowsAndShrinksByWholeIncrements) {
  CtbMarkerDatabase markers;
  EXPECT_EQ(markers.GetCapacity(), 300);
  for (int n = 1; n <= 301; ++n) {
    const Keys keys{4, 0, 1, n};
    ASSERT_TRUE(markers.Append(MarkerWithRe(n), keys.data()));
  }
  EXPECT_EQ(markers.GetCapacity(), 500);
  for (int n = 302; n <= 501; ++n) {
    const Keys keys{4, 0, 1, n};
    ASSERT_TRUE(markers.Append(MarkerWithRe(n), keys.data())) << "appends never run past the arrays";
  }
  EXPECT_EQ(markers.GetCapacity(), 700);
  const Keys all{4, 0, 1, 0};
  EXPECT_EQ(markers.RemoveAll(3, all.data()), 501);
  EXPECT_EQ(markers.GetCapacity(), 100);
  EXPECT_FALSE(markers.Reserve(0));
  EXPECT_TRUE(markers.Reserve(1));
  EXPECT_EQ(markers.GetCapacity(), 1);
}

TEST(MarkerDatabase, ReserveNeverDropsHeldMarkers) {
  CtbMarkerDatabase markers;
  for (int n = 0; n < 10; ++n) {
    const Keys keys{0, 0, 1, n};
    markers.Append(MarkerWithRe(n), keys.data());
  }
  EXPECT_FALSE(markers.Reserve(9));
  EXPECT_EQ(markers.GetCapacity(), 300);
  EXPECT_TRUE(markers.Reserve(10));
  EXPECT_EQ(markers.GetCapacity(), 10);
  EXPECT_EQ(markers.GetSize(), 10);
}

TEST(MarkerDatabase, PairsAreKeptPerShot) {
  CtbMarkerDatabase markers;
  int first = -1, second = -1;
  EXPECT_FALSE(markers.GetPair(7, first, second));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  markers.SetPair(7, 3, 9);
  markers.SetPair2(7, 20, 25);
  markers.SetPair(7, 4, 10);
  EXPECT_TRUE(markers.GetPair(7, first, second));
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 10);
  markers.ErasePair(7);
  EXPECT_FALSE(markers.GetPair(7, first, second));
  EXPECT_TRUE(markers.GetPair2(7, first, second));
  EXPECT_EQ(first, 20);
  EXPECT_EQ(second, 25);
  markers.ErasePair2(7);
  EXPECT_FALSE(markers.GetPair2(7, first, second));
}

TEST(MarkerDatabase, ClearEmptiesMarkersAndPairsButKeepsTheCapacity) {
  CtbMarkerDatabase markers;
  for (int n = 0; n < 400; ++n) {
    const Keys keys{0, 0, 1, n};
    markers.Append(MarkerWithRe(n), keys.data());
  }
  markers.SetPair(1, 0, 399);
  CtbMultiDimArray<CtbMarker>& asArray = markers;
  asArray.Clear();  // the marker database's own Clear, through the array
  EXPECT_EQ(markers.GetSize(), 0);
  EXPECT_EQ(markers.GetCapacity(), 500);
  int first, second;
  EXPECT_FALSE(markers.GetPair(1, first, second));
}

TEST(MarkerDatabase, CopyAssignmentCopiesMarkersAndPairs) {
  CtbMarkerDatabase source;
  const Keys keys{4, 2, 9, 1};
  source.Append(CtbMarker(1.5, 2.5, 3.5, 4.5), keys.data());
  source.SetPair2(9, 1, 1);
  CtbMarkerDatabase target;
  target.SetPair(5, 1, 2);
  const Keys other{0, 0, 0, 0};
  target.Append(MarkerWithRe(9.0), other.data());
  target = source;
  EXPECT_EQ(target.GetSize(), 1);
  EXPECT_FALSE(target.Contains(other.data()));
  ASSERT_NE(target.GetLowerBound(keys.data()), nullptr);
  EXPECT_EQ(*target.GetLowerBound(keys.data()), CtbMarker(1.5, 2.5, 3.5, 4.5));
  int first, second;
  EXPECT_FALSE(target.GetPair(5, first, second));
  EXPECT_TRUE(target.GetPair2(9, first, second));
  source.Clear();
  EXPECT_EQ(target.GetSize(), 1);
}

TEST(MarkerDatabase, AveragesOfReValues) {
  CtbMarkerDatabase markers;
  EXPECT_EQ(markers.Average(4, 0, 7), 0.0f);
  for (const auto& [keys, re] : std::vector<std::pair<Keys, double>>{{{4, 0, 7, 1}, 1.0},
                                                                      {{4, 0, 7, 2}, 2.0},
                                                                      {{4, 1, 7, 3}, 10.0},
                                                                      {{4, 0, 8, 1}, 6.0},
                                                                      {{0, 0, 7, 1}, 20.0}}) {
    markers.Append(MarkerWithRe(re), keys.data());
  }
  EXPECT_FLOAT_EQ(markers.Average(4, 0, 7), 1.5f);
  EXPECT_FLOAT_EQ(markers.AverageAcrossShots(4, 0, 1), 3.5f);
  EXPECT_EQ(markers.AverageAcrossShots(4, 0, 9), 0.0f);
}

// An allocator over the C heap whose calls can be made to fail from a given call on.
class FailingAllocator : public CtbMultiDimArrayAllocator {
 public:
  void* Allocate(size_t bytes) override { return Fails() ? nullptr : std::malloc(bytes); }
  void Free(void* block) override { std::free(block); }
  void* Reallocate(void* block, size_t bytes) override { return Fails() ? nullptr : std::realloc(block, bytes); }

  // Calls from the n-th one on (counting from 1 at this point) fail; -1: none fails.
  void FailFrom(int n) {
    calls_ = 0;
    failFrom_ = n;
  }

 private:
  bool Fails() { return failFrom_ >= 0 && ++calls_ >= failFrom_; }
  int calls_ = 0;
  int failFrom_ = -1;
};

TEST(MultiDimArray, AFailedGrowthLeavesTheCapacityAtTheShortestArray) {
  // Element storage, then keys 0..3, then links 0..3: nine reallocations per reserve.
  for (int failing = 1; failing <= 9; ++failing) {
    SCOPED_TRACE("reallocation " + std::to_string(failing) + " fails");
    FailingAllocator allocator;
    CtbMultiDimArray<CtbMarker> array(4, 3, 2, &allocator);
    for (int n = 0; n < 3; ++n) {
      const Keys keys{0, 0, 0, n};
      ASSERT_TRUE(array.Append(MarkerWithRe(n), keys.data()));
    }
    allocator.FailFrom(failing);
    const Keys fourth{0, 0, 0, 3};
    EXPECT_FALSE(array.Append(MarkerWithRe(3), fourth.data()));
    EXPECT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array.GetCapacity(), 3);
    EXPECT_THROW(array.Insert(MarkerWithRe(3), fourth.data()), std::bad_alloc);
    try {
      array.Set(MarkerWithRe(3), fourth.data());
      ADD_FAILURE() << "growth inside Set must throw";
    } catch (const std::bad_alloc& e) {
      EXPECT_STREQ(e.what(), "bad allocation");
    }
    EXPECT_EQ(array.GetSize(), 3);

    allocator.FailFrom(-1);
    for (int n = 3; n < 8; ++n) {
      const Keys keys{0, 0, 0, n};
      ASSERT_TRUE(array.Append(MarkerWithRe(n), keys.data()));  // ASan watches the writes
    }
    const Keys from{0, 0, 0, 0};
    EXPECT_EQ(WalkNumbers(array.GetSlice3(from.data())), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  }
}

TEST(MultiDimArray, AFailedShrinkLeavesTheCapacityAtTheShortestArray) {
  for (int failing = 1; failing <= 9; ++failing) {
    SCOPED_TRACE("reallocation " + std::to_string(failing) + " fails");
    FailingAllocator allocator;
    CtbMultiDimArray<CtbMarker> array(4, 10, 4, &allocator);
    const Keys keys{1, 2, 3, 4};
    array.Append(MarkerWithRe(1), keys.data());
    allocator.FailFrom(failing);
    EXPECT_FALSE(array.Reserve(2));
    EXPECT_EQ(array.GetCapacity(), failing == 1 ? 10 : 2);
    allocator.FailFrom(-1);
    for (int n = 0; n < 12; ++n) {
      const Keys more{0, 0, 0, n};
      ASSERT_TRUE(array.Append(MarkerWithRe(n), more.data()));
    }
    EXPECT_EQ(array.GetSize(), 13);
    EXPECT_GE(array.GetCapacity(), 13);
  }
}

// Counts the allocator's calls; nothing fails.
class CountingAllocator : public CtbMultiDimArrayAllocator {
 public:
  void* Allocate(size_t bytes) override {
    ++calls;
    return std::malloc(bytes);
  }
  void Free(void* block) override { std::free(block); }
  void* Reallocate(void* block, size_t bytes) override {
    ++calls;
    return std::realloc(block, bytes);
  }
  int calls = 0;
};

TEST(MultiDimArray, ManyAppendsReallocateTheStorageAFewTimesOnly) {
  CountingAllocator allocator;
  CtbMultiDimArray<CtbMarker> array(4, 300, 200, &allocator);
  const int atStart = allocator.calls;
  for (int n = 0; n < 20000; ++n) {
    const Keys keys{n % 2, 0, n / 100, n};
    ASSERT_TRUE(array.Append(MarkerWithRe(n), keys.data()));
  }
  // The capacity still moves by whole increments ...
  EXPECT_EQ(array.GetCapacity(), 20100);
  // ... but the storage did not move on each of the 99 growths: nine arrays, about ten times each.
  EXPECT_LE(allocator.calls - atStart, 9 * 12);
  const Keys first{0, 0, 0, 0};
  EXPECT_EQ(WalkNumbers(array.GetSlice3(first.data())).size(), 50u);
}

TEST(MultiDimArray, RemovingARunKeepsEveryOrderWalkable) {
  // Shots 1..30 of 100 markers each, in both sets, appended out of order; then a whole shot and part
  // of another go, by RemoveAll and RemoveRange, and every order is walked against what is left.
  CtbMarkerDatabase markers;
  std::map<Keys, double> expected;
  for (int i = 0; i < 6000; ++i) {
    const int j = (i * 4099) % 6000;
    const Keys keys{(j % 2) * 4, j % 3, j / 200 + 1, (j / 2) % 100};
    ASSERT_TRUE(markers.Append(MarkerWithRe(j), keys.data()));
    expected[keys] = j;
  }
  const Keys shot7{4, 1, 7, 0};
  int inShot7 = 0;
  for (auto it = expected.begin(); it != expected.end();) {
    const bool goes = it->first[0] == 4 && it->first[1] == 1 && it->first[2] == 7;
    inShot7 += goes;
    it = goes ? expected.erase(it) : std::next(it);
  }
  EXPECT_EQ(markers.RemoveAll(3, shot7.data()), inShot7);
  const Keys shot9{0, 2, 9, 20};
  int inRange = 0;
  for (auto it = expected.begin(); it != expected.end();) {
    const Keys& k = it->first;
    const bool goes = k[0] == 0 && k[1] == 2 && k[2] == 9 && k[3] >= 20 && k[3] <= 60;
    inRange += goes;
    it = goes ? expected.erase(it) : std::next(it);
  }
  ASSERT_GT(inRange, 1);
  EXPECT_EQ(markers.RemoveRange(3, shot9.data(), 60), inRange);
  ASSERT_EQ(markers.GetSize(), static_cast<int>(expected.size()));
  for (int d = 0; d < 4; ++d) {
    // Walk order d from its start: every element once, in order d's key sequence, with its value.
    std::map<Keys, double> walked;
    std::vector<Keys> sequence;  // keys d+1, d+2, ..., d: the order's comparison
    for (int p = 0; p < markers.GetSize(); ++p) {
      Keys keys;
      markers.GetKeysAt(d, p, keys.data());
      walked[keys] = markers.GetAt(markers.GetElementPosition(d, p)).re;
      Keys rotated;
      for (int step = 0; step < 4; ++step) rotated[step] = keys[(d + 1 + step) % 4];
      sequence.push_back(rotated);
    }
    EXPECT_EQ(walked, expected) << "order " << d;
    EXPECT_TRUE(std::is_sorted(sequence.begin(), sequence.end())) << "order " << d;
  }
  for (const auto& [keys, value] : expected) {
    ASSERT_TRUE(markers.Contains(keys.data()));
    ASSERT_EQ(markers.GetLowerBound(keys.data())->re, value);
  }
}

TEST(MultiDimArray, ConstructionThatCannotAllocateThrows) {
  FailingAllocator allocator;
  allocator.FailFrom(3);
  EXPECT_THROW(CtbMultiDimArray<CtbMarker>(4, 10, 4, &allocator), std::bad_alloc);
  EXPECT_THROW(CtbMultiDimArray<CtbMarker>(0, 10, 4), std::invalid_argument);
  EXPECT_THROW(CtbMultiDimArray<CtbMarker>(4, 10, 0), std::invalid_argument);
}

// The reference model: per key tuple, the values filed under it in the order they came; the
// array's exact-key operations reach the first of them.
class ReferenceModel {
 public:
  void Append(const Keys& k, int value) { entries_[k].push_back(value); }
  bool Insert(const Keys& k, int value) {
    if (Contains(k)) return false;
    entries_[k].push_back(value);
    return true;
  }
  void Set(const Keys& k, int value) {
    auto& values = entries_[k];
    if (values.empty())
      values.push_back(value);
    else
      values.front() = value;
  }
  bool Remove(const Keys& k) {
    auto it = entries_.find(k);
    if (it == entries_.end()) return false;
    it->second.pop_front();
    if (it->second.empty()) entries_.erase(it);
    return true;
  }
  int RemoveRange(int d, const Keys& k, int last) {
    int removed = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
      bool matches = it->first[d] >= k[d] && it->first[d] <= last;
      for (int e = 0; e < 4; ++e)
        if (e != d && it->first[e] != k[e]) matches = false;
      if (matches) {
        removed += static_cast<int>(it->second.size());
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    return removed;
  }
  bool Contains(const Keys& k) const { return entries_.count(k) != 0; }
  int Size() const {
    int size = 0;
    for (const auto& entry : entries_) size += static_cast<int>(entry.second.size());
    return size;
  }
  // Every (keys, value) in the sequence of order d: key tuples by that order's comparison, values under
  // one tuple in their filing order.
  std::vector<std::pair<Keys, int>> InOrder(int d) const {
    std::vector<std::pair<Keys, int>> all;
    for (const auto& [keys, values] : entries_)
      for (int v : values) all.push_back({keys, v});
    std::stable_sort(all.begin(), all.end(), [d](const auto& a, const auto& b) {
      for (int step = 1; step <= 4; ++step) {
        const int e = (d + step) % 4;
        if (a.first[e] != b.first[e]) return a.first[e] < b.first[e];
      }
      return false;
    });
    return all;
  }
  // The values of one slice of dimension d.
  std::vector<int> Slice(int d, const Keys& k) const {
    std::vector<int> values;
    for (const auto& [keys, v] : InOrder(d)) {
      bool matches = keys[d] >= k[d];
      for (int e = 0; e < 4; ++e)
        if (e != d && keys[e] != k[e]) matches = false;
      if (matches) values.push_back(v);
    }
    return values;
  }

 private:
  std::map<Keys, std::deque<int>> entries_;
};

// Checks every order of the array against the model, element by element.
void ExpectSameAsModel(CtbMarkerDatabase& markers, const ReferenceModel& model) {
  ASSERT_EQ(markers.GetSize(), model.Size());
  const Keys probe{0, 0, 0, 0};
  markers.Contains(probe.data());  // sorts what appends left unsorted
  ASSERT_TRUE(markers.IsSorted());
  for (int d = 0; d < 4; ++d) {
    std::vector<std::pair<Keys, int>> actual;
    for (int p = 0; p < markers.GetSize(); ++p) {
      Keys keys{};
      markers.GetKeysAt(d, p, keys.data());
      actual.push_back({keys, static_cast<int>(markers.GetAt(markers.GetElementPosition(d, p)).re)});
    }
    ASSERT_TRUE(actual == model.InOrder(d)) << "order " << d;
  }
}

TEST(MarkerDatabase, SurvivesRandomEditsAgainstAReferenceModel) {
  CtbMarkerDatabase markers;
  ReferenceModel model;
  uint32_t state = 12345;
  auto random = [&state](int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
  };
  // Small key ranges so that tuples meet, duplicates arise and slices hold several markers.
  auto randomKeys = [&]() { return Keys{random(2) * 4, random(3), random(4) + 1, random(12) - 1}; };
  int nextValue = 0;
  int maximumSize = 0;
  for (int step = 0; step < 10000; ++step) {
    SCOPED_TRACE(step);
    const Keys keys = randomKeys();
    const int value = nextValue++;
    const int operation = random(100);
    if (operation < 35) {
      ASSERT_TRUE(markers.Append(MarkerWithRe(value), keys.data()));
      model.Append(keys, value);
    } else if (operation < 50) {
      ASSERT_TRUE(markers.Set(MarkerWithRe(value), keys.data()));
      model.Set(keys, value);
    } else if (operation < 65) {
      ASSERT_EQ(markers.Insert(MarkerWithRe(value), keys.data()), model.Insert(keys, value));
    } else if (operation < 70) {
      CtbMarker* marker = markers.GetOrInsert(keys.data());
      if (!model.Contains(keys)) {
        marker->re = value;
        model.Insert(keys, value);
      }
    } else if (operation < 88) {
      ASSERT_EQ(markers.Remove(keys.data()), model.Remove(keys));
    } else if (operation < 93) {
      const int d = random(4);
      ASSERT_EQ(markers.RemoveAll(d, keys.data()), model.RemoveRange(d, keys, 0x7FFFFFFF));
    } else if (operation < 97) {
      const int d = random(4);
      const int last = keys[d] + random(4);
      ASSERT_EQ(markers.RemoveRange(d, keys.data(), last), model.RemoveRange(d, keys, last));
    } else if (operation < 99) {
      ASSERT_EQ(markers.Contains(keys.data()), model.Contains(keys));
      const int d = random(4);
      std::vector<int> walked;
      for (auto slice = markers.GetSlice(d, keys.data()); slice.IsValid(); slice.Next())
        walked.push_back(static_cast<int>(slice.GetCurrent()->re));
      ASSERT_EQ(walked, model.Slice(d, keys));
    } else {
      const int target = std::max(markers.GetSize(), 1) + random(50);
      ASSERT_TRUE(markers.Reserve(target));
      ASSERT_EQ(markers.GetCapacity(), target);
    }
    ASSERT_GE(markers.GetCapacity(), markers.GetSize());
    maximumSize = std::max(maximumSize, markers.GetSize());
    if (step % 50 == 0) ExpectSameAsModel(markers, model);
  }
  ExpectSameAsModel(markers, model);
  EXPECT_GT(maximumSize, 300) << "the run grew the array past its first capacity";
}

}  // namespace
