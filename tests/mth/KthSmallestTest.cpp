// The selection of the k-th smallest value against std::nth_element, over lists of every kind the
// fits and gap lists give: random, with many ties, ordered either way, all equal, short, and lists
// holding a value that is not a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "mth/KthSmallest.h"

namespace {

struct ListCase {
  std::string name;
  std::vector<double> values;
};

std::vector<ListCase> Lists() {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> uniform(0.0, 3.0);
  std::vector<ListCase> lists;
  for (size_t count : {1, 2, 3, 15, 16, 17, 40, 301, 1000, 4099}) {
    ListCase any{"random " + std::to_string(count), {}}, ties{"ties " + std::to_string(count), {}};
    for (size_t i = 0; i < count; ++i) {
      any.values.push_back(uniform(random));
      ties.values.push_back(double(random() % 5) * 0.25);
    }
    ListCase ascending{"ascending " + std::to_string(count), any.values};
    std::sort(ascending.values.begin(), ascending.values.end());
    ListCase descending{"descending " + std::to_string(count), ascending.values};
    std::reverse(descending.values.begin(), descending.values.end());
    lists.push_back(any);
    lists.push_back(ties);
    lists.push_back(ascending);
    lists.push_back(descending);
    lists.push_back({"equal " + std::to_string(count), std::vector<double>(count, 1.5)});
  }
  ListCase organ{"organ pipe", {}};
  for (int i = 0; i < 500; ++i) organ.values.push_back(double(std::min(i, 499 - i)));
  lists.push_back(organ);
  ListCase nan{"not a number", {}};
  for (int i = 0; i < 50; ++i) nan.values.push_back(i == 17 ? std::numeric_limits<double>::quiet_NaN() : double((i * 37) % 50));
  lists.push_back(nan);
  return lists;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(KthSmallest, GivesTheValueThatNthElementPutsAtEveryRank) {
  for (const ListCase& list : Lists()) {
    const size_t count = list.values.size();
    std::vector<size_t> ranks = {0, count / 2, count - 1};
    if (count > 4) ranks.insert(ranks.end(), {1, count / 3, count - 2});
    for (size_t k : ranks) {
      std::vector<double> expected = list.values, selected = list.values;
      std::nth_element(expected.begin(), expected.begin() + std::ptrdiff_t(k), expected.end());
      const double value = KthSmallest(selected.data(), count, k);
      EXPECT_TRUE(SameBits(value, expected[k])) << list.name << " rank " << k << ": " << value << " " << expected[k];
      // Only reordered: the same values remain.
      std::vector<double> before = list.values;
      std::sort(before.begin(), before.end());
      std::sort(selected.begin(), selected.end());
      if (list.name != "not a number") {
        EXPECT_EQ(selected, before) << list.name << " rank " << k;
      }
    }
  }
}

}  // namespace
