#include "database/CtbNameServer.h"

#include <gtest/gtest.h>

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

}  // namespace
