#include "database/CtbElement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ElementId, LayoutPutsTheKindInTheTopByte) {
  struct Case {
    std::string name;
    int32_t kind;
    int32_t serial;
    CtbElementId id;
  };
  const Case cases[] = {
      {"FirstShot", kElementKindShot, 1, 0x01000001},
      {"FirstContour", kElementKindContour, 1, 0x07000001},
      {"LocatorTwo", kElementKindLocator, 2, 0x05000002},
      {"LargestSerial", kElementKindEntity, 0xFFFFFF, 0x04FFFFFF},
      {"SerialIsMasked", kElementKindStitch, 0x1000005, 0x02000005},
      {"BareMarkerNumber", 0, 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MakeElementId(c.kind, c.serial), c.id);
    EXPECT_EQ(ElementKindOf(c.id), c.kind);
    EXPECT_EQ(ElementSerialOf(c.id), c.serial & 0xFFFFFF);
  }
  EXPECT_EQ(kElementSerialMask, 0xFFFFFF);
  EXPECT_EQ(ElementKindOf(kNoElementId), -1);
}

TEST(ElementIdCounter, IssuesFromOneAndRaisesToFiledSerials) {
  CtbElementIdCounter shots;
  EXPECT_EQ(shots.IssueId(kElementKindShot), MakeElementId(kElementKindShot, 1));
  shots.IssueId(kElementKindShot);
  shots.IssueId(kElementKindShot);
  ASSERT_EQ(shots.Value(), 3);

  shots.RaiseTo(MakeElementId(kElementKindShot, 16));
  EXPECT_EQ(shots.Value(), 16);
  EXPECT_EQ(shots.IssueId(kElementKindShot), MakeElementId(kElementKindShot, 17));

  shots.RaiseTo(MakeElementId(kElementKindShot, 2));
  EXPECT_EQ(shots.Value(), 17) << "a lower serial never lowers the counter";

  shots.Reset();
  EXPECT_EQ(shots.IssueId(kElementKindShot), MakeElementId(kElementKindShot, 1));
}

TEST(ElementIdCounter, MarkerNumbersWithAndWithoutKindRaiseAlike) {
  CtbElementIdCounter locators;
  EXPECT_EQ(locators.IssueSerial(), 1) << "a marker added first gets number 1";
  EXPECT_EQ(locators.IssueId(kElementKindLocator), MakeElementId(kElementKindLocator, 2));
  locators.RaiseTo(MakeElementId(kElementKindLocator, 40));  // number read from a file
  EXPECT_EQ(locators.Value(), 40);
  locators.RaiseTo(41);  // bare number issued while editing
  EXPECT_EQ(locators.Value(), 41);
}

TEST(ElementIdCounter, RefusesToWrapOntoIdsInUse) {
  CtbElementIdCounter entities;
  entities.RaiseTo(MakeElementId(kElementKindEntity, kElementMaxSerial - 1));
  EXPECT_EQ(entities.IssueId(kElementKindEntity), MakeElementId(kElementKindEntity, kElementMaxSerial));
  EXPECT_TRUE(entities.IsExhausted());
  EXPECT_EQ(entities.IssueId(kElementKindEntity), kNoElementId);
  EXPECT_EQ(entities.IssueSerial(), -1);
  EXPECT_EQ(entities.Value(), kElementMaxSerial) << "a refused issue leaves the counter";

  CtbElementIdCounter inserted;
  inserted.RaiseTo(MakeElementId(kElementKindShot, kElementMaxSerial));
  EXPECT_EQ(inserted.IssueId(kElementKindShot), kNoElementId)
      << "after an insertion under the largest serial, adding would wrap to serial 0";
}

TEST(ElementNamed, KeepsNameAsGivenAndReadsSerialFromId) {
  CtbElementNamed element;
  element.SetName("Shot");
  element.id = MakeElementId(kElementKindShot, 42);
  EXPECT_EQ(element.GetName(), CtbString("Shot"));
  EXPECT_EQ(element.GetSerial(), 42);
  element.SetName("");
  EXPECT_TRUE(element.GetName().IsEmpty());

  CtbElement* asElement = new CtbElementNamed(element);
  delete asElement;  // deleted through the base; ASan checks the name goes with it
}

}  // namespace
