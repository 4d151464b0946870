#include "database/CtbNameServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// A run of MakeUnique and Release calls and the names they give.
struct Step {
  enum Kind { kMake, kRelease } kind;
  const char* name;
  const char* expected;  // the unique name, or "true"/"false" for a release
};

struct NameCase {
  std::string title;
  std::vector<Step> steps;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.title; }

class NameServerRuns : public testing::TestWithParam<NameCase> {};

TEST_P(NameServerRuns, GiveTheExpectedNames) {
  CtbNameServer server;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    if (step.kind == Step::kMake) {
      EXPECT_EQ(server.MakeUnique(step.name), CtbString(step.expected));
    } else {
      EXPECT_EQ(server.Release(step.name), std::string(step.expected) == "true");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameServerRuns,
    testing::Values(
        NameCase{"RepeatedNamesCountUpFromTwo",
                 {{Step::kMake, "A", "A"}, {Step::kMake, "A", "A_2"}, {Step::kMake, "A", "A_3"}}},
        NameCase{"TheSmallestFreeSuffixIsTaken",
                 {{Step::kMake, "A", "A"}, {Step::kMake, "A_2", "A_2"}, {Step::kMake, "A", "A_3"}}},
        NameCase{"TheWholeNameIsTheBase", {{Step::kMake, "A_2", "A_2"}, {Step::kMake, "A_2", "A_2_2"}}},
        NameCase{"AReleasedNameIsFreeAgain",
                 {{Step::kMake, "A", "A"},
                  {Step::kMake, "A", "A_2"},
                  {Step::kRelease, "A", "true"},
                  {Step::kMake, "A", "A"},
                  {Step::kMake, "A", "A_3"}}},
        NameCase{"AReleasedNumberIsTakenAgainFirst",
                 {{Step::kMake, "A", "A"},
                  {Step::kMake, "A", "A_2"},
                  {Step::kMake, "A", "A_3"},
                  {Step::kMake, "A", "A_4"},
                  {Step::kRelease, "A_3", "true"},
                  {Step::kRelease, "A_2", "true"},
                  {Step::kMake, "A", "A_2"},
                  {Step::kMake, "A", "A_3"},
                  {Step::kMake, "A", "A_5"}}},
        NameCase{"NumbersTakenByOtherNamesAreSkipped",
                 {{Step::kMake, "A", "A"},
                  {Step::kMake, "A", "A_2"},
                  {Step::kMake, "A_3", "A_3"},
                  {Step::kMake, "A", "A_4"},
                  {Step::kRelease, "A_03", "false"},
                  {Step::kRelease, "A_3", "true"},
                  {Step::kMake, "A", "A_3"}}},
        NameCase{"ReleasingAnUnknownNameChangesNothing",
                 {{Step::kMake, "A", "A"}, {Step::kRelease, "B", "false"}, {Step::kMake, "A", "A_2"}}},
        NameCase{"CaseMatters", {{Step::kMake, "A", "A"}, {Step::kMake, "a", "a"}}},
        NameCase{"TheEmptyNameIsAName", {{Step::kMake, "", ""}, {Step::kMake, "", "_2"}}},
        NameCase{"OneServerForEveryKind", {{Step::kMake, "Pano", "Pano"}, {Step::kMake, "Pano", "Pano_2"}}}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.title; });

TEST(NameServer, NextFreeNameRecordsNothing) {
  CtbNameServer server;
  server.MakeUnique("B");
  server.MakeUnique("B_5");
  EXPECT_EQ(server.NextFreeName("B", 5), CtbString("B_6"));
  EXPECT_EQ(server.NextFreeName("B", 5), CtbString("B_6"));
  EXPECT_FALSE(server.IsUsed("B_6"));
  EXPECT_EQ(server.Count(), 2);
}

TEST(NameServer, NamesBeyondTheSmallUnitsCompareExactly) {
  CtbNameServer server;
  const CtbString name(u"Pano\u00e9");
  EXPECT_EQ(server.MakeUnique(name), name);
  EXPECT_EQ(server.MakeUnique(name), CtbString(u"Pano\u00e9_2"));
  EXPECT_FALSE(server.IsUsed(CtbString(u"PANO\u00c9")));
  server.Clear();
  EXPECT_EQ(server.Count(), 0);
}

// The smallest free number found by counting from 2 every time, against the server, over a long
// random run of makes and releases of a few bases and their numbered names.
TEST(NameServer, AgreesWithCountingFromTwoEveryTime) {
  CtbNameServer server;
  std::set<std::string> model;
  uint32_t state = 12345;
  const auto random = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  const char* const bases[] = {"A", "B", "A_2", "C_x"};
  std::vector<std::string> made;
  for (int step = 0; step < 4000; ++step) {
    const std::string base = bases[random(4)];
    if (random(3) != 0 || made.empty()) {
      std::string expected = base;
      for (long long n = 2; model.count(expected) != 0; ++n) expected = base + "_" + std::to_string(n);
      model.insert(expected);
      made.push_back(expected);
      ASSERT_EQ(server.MakeUnique(base.c_str()), CtbString(expected)) << "step " << step;
    } else {
      const std::string name = made[random(static_cast<uint32_t>(made.size()))];
      ASSERT_EQ(server.Release(name.c_str()), model.erase(name) != 0) << "step " << step;
    }
  }
  EXPECT_EQ(server.Count(), static_cast<int>(model.size()));
}

}  // namespace
