#include "kernel/CtbDataControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(DataControl, FreshControlHoldsTheResetValues) {
  CtbDataControl control;
  EXPECT_EQ(control.GetFlags(), 0);
  EXPECT_EQ(control.GetRequest(), 0);
  EXPECT_TRUE(control.IsUnanswered());
  EXPECT_TRUE(control.IsEnabled());
  EXPECT_TRUE(control.IsVisible());
  EXPECT_EQ(control.GetId(), -1);
  EXPECT_EQ(control.GetIndex(), -1);
  EXPECT_EQ(control.GetData(), -1);
  EXPECT_EQ(control.GetExtra(), -1);
  EXPECT_TRUE(control.IsItemListEmpty());
}

TEST(DataControl, InitStoresIndexAndExtraOnlyWhenGiven) {
  CtbDataControl control;
  control.Init(42, -1, 7, -1);
  EXPECT_EQ(control.GetFlags(), CtbDataControl::kHasId | CtbDataControl::kHasCallerData);
  EXPECT_FALSE(control.HasIndex());
  EXPECT_EQ(control.GetData(), 7);
  control.Init(42, 0, 7, 5);
  EXPECT_EQ(control.GetFlags(), CtbDataControl::kHasId | CtbDataControl::kHasCallerData |
                                    CtbDataControl::kHasIndex | CtbDataControl::kHasExtra);
  EXPECT_EQ(control.GetIndex(), 0);
  EXPECT_EQ(control.GetExtra(), 5);
}

TEST(DataControl, InitForgetsThePreviousRequest) {
  CtbDataControl control;
  control.SetString(CtbString("old"));
  control.AddTextItem(1, CtbString("row"));
  control.AppendInt(3);
  control.SetRequest(0x20);
  control.Init(9);
  EXPECT_TRUE(control.IsUnanswered());
  EXPECT_FALSE(control.HasString());
  EXPECT_TRUE(control.GetString().IsEmpty());
  EXPECT_EQ(control.GetItemCount(), 0);
  EXPECT_TRUE(control.GetInts().empty());
  EXPECT_EQ(control.GetRequest(), 0);
}

// Each setter with the presence bits it must raise.
struct SetterCase {
  const char* name;
  std::function<void(CtbDataControl&)> set;
  int32_t bits;
};

void PrintTo(const SetterCase& c, std::ostream* out) { *out << c.name; }

class DataControlSetter : public testing::TestWithParam<SetterCase> {};

TEST_P(DataControlSetter, SetsItsPresenceBitAndAnswersTheRequest) {
  CtbDataControl control;
  GetParam().set(control);
  EXPECT_EQ(control.GetFlags(), GetParam().bits);
  EXPECT_FALSE(control.IsUnanswered());
}

INSTANTIATE_TEST_SUITE_P(
    Values, DataControlSetter,
    testing::Values(
        SetterCase{"Bool", [](CtbDataControl& c) { c.SetBool(true); }, 0x10},
        SetterCase{"String", [](CtbDataControl& c) { c.SetString(CtbString("x")); }, 0x80},
        SetterCase{"IntZero", [](CtbDataControl& c) { c.SetInt(0); }, 0x100},
        SetterCase{"Double", [](CtbDataControl& c) { c.SetDouble(0.5); }, 0x200},
        SetterCase{"Color", [](CtbDataControl& c) { c.SetColor({1, 2, 3}); }, 0x400},
        SetterCase{"Char", [](CtbDataControl& c) { c.SetChar(1); }, 0x800},
        SetterCase{"Check", [](CtbDataControl& c) { c.SetCheck(1); }, 0x2000},
        SetterCase{"Object", [](CtbDataControl& c) { c.SetObject(4); }, 0x1000 | 0x100000},
        SetterCase{"UInt", [](CtbDataControl& c) { c.SetUInt(4u); }, 0x100000},
        SetterCase{"IntRange", [](CtbDataControl& c) { c.SetIntRange(0, 9); }, 0x20000},
        SetterCase{"RealRange", [](CtbDataControl& c) { c.SetRealRange(0, 1); }, 0x8000},
        SetterCase{"Ints", [](CtbDataControl& c) { c.AppendInt(1); }, 0x200000},
        SetterCase{"Item", [](CtbDataControl& c) { c.AddIntItem(0, 12); }, 0x40000},
        SetterCase{"ItemsEmpty", [](CtbDataControl& c) { c.SetItemsEmpty(); }, 0x40000}),
    [](const testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

TEST(DataControl, StateFlagsShareOneBitAndLeaveTheRequestUnanswered) {
  CtbDataControl control;
  control.SetEnabled(false);
  EXPECT_TRUE(control.IsUnanswered());
  EXPECT_TRUE(control.HasState());
  EXPECT_FALSE(control.IsEnabled());
  control.SetVisible(false);
  EXPECT_EQ(control.GetFlags(), CtbDataControl::kHasState);
  EXPECT_FALSE(control.IsVisible());
  control.SetRequest(0x40);
  EXPECT_TRUE(control.WantsLimits());
  EXPECT_TRUE(control.IsUnanswered());
}

TEST(DataControl, SharedWordKeepsTheLastValueWithEachBit) {
  CtbDataControl control;
  control.SetObject(7);
  EXPECT_TRUE(control.HasUIntBit12());
  EXPECT_TRUE(control.HasUInt());
  EXPECT_EQ(control.GetObject(), 7);
  control.SetInt(-3);
  EXPECT_EQ(control.GetInt(), -3);
  EXPECT_EQ(control.GetObject(), -3);
  EXPECT_TRUE(control.HasInt());
  int32_t low = 0, high = 0;
  control.SetIntRange(-5, 5);
  EXPECT_TRUE(control.GetIntRange(low, high));
  EXPECT_EQ(low, -5);
  EXPECT_EQ(high, 5);
  EXPECT_TRUE(control.HasRange());
}

TEST(DataControl, ItemsAreReplacedAtTheirIndexAndClearedWithoutTheirBit) {
  CtbDataControl control;
  control.AddTextItem(2, CtbString("first"));
  control.AddTextItem(2, CtbString("second"));
  control.AddIntItem(1, 42);
  EXPECT_EQ(control.GetItemCount(), 2);
  EXPECT_EQ(control.GetTextItem(2), "second");
  EXPECT_EQ(control.GetTextItem(1), "42");
  EXPECT_EQ(control.GetItem(3), nullptr);
  EXPECT_EQ(control.GetItems().begin()->first, 1);  // lowest index first
  control.ClearItems();
  EXPECT_TRUE(control.IsItemListEmpty());
  EXPECT_NE(control.GetFlags() & CtbDataControl::kHasItems, 0);
  control.AppendInt(1);
  control.ClearInts();
  EXPECT_FALSE(control.HasInts());
}

TEST(DataControl, CopyOwnsItsOwnItems) {
  CtbDataControl original;
  original.Init(5, 2, 3);
  original.AddTextItem(1, CtbString("row"));
  original.SetDouble(2.5);
  CtbDataControl copy(original);
  original.AddTextItem(1, CtbString("changed"));
  original.Reset();
  EXPECT_EQ(copy.GetTextItem(1), "row");
  EXPECT_EQ(copy.GetId(), 5);
  EXPECT_EQ(copy.GetIndex(), 2);
  EXPECT_EQ(copy.GetDouble(), 2.5);
  EXPECT_EQ(copy.GetFlags(), CtbDataControl::kHasId | CtbDataControl::kHasIndex |
                                 CtbDataControl::kHasCallerData | CtbDataControl::kHasItems |
                                 CtbDataControl::kHasDouble);
  CtbDataControl assigned;
  assigned = copy;
  EXPECT_EQ(assigned.GetTextItem(1), "row");
  EXPECT_NE(assigned.GetItem(1), copy.GetItem(1));
}

}  // namespace
