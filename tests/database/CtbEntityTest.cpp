#include "database/CtbEntity.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "database/CtbLocator.h"

namespace {

// Counts its destructions, so a test can see who deletes a property.
class CountedProperty : public CtbIntProperty {
 public:
  CountedProperty(const CtbString& name_, int* destroyed) : CtbIntProperty(name_), destroyed_(destroyed) {}
  ~CountedProperty() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(Entity, NewEntityHasEveryFlagSetAndIsNotSelected) {
  CtbEntity entity;
  for (int bit = 0; bit < CtbEntity::kFlagCount; ++bit) EXPECT_TRUE(entity.TestFlag(bit));
  EXPECT_FALSE(entity.IsSelected());
  EXPECT_EQ(entity.Clone(), nullptr);
  entity.Changed(0);
}

TEST(Entity, FlagBitsOutsideTheThreeAreRefused) {
  CtbEntity entity;
  for (int bit : {3, -1, 31}) {
    EXPECT_THROW(entity.TestFlag(bit), std::out_of_range) << bit;
    EXPECT_THROW(entity.SetFlag(bit, false), std::out_of_range) << bit;
  }
  entity.SetFlag(CtbEntity::kFlagDeletedWithProject, false);
  EXPECT_FALSE(entity.TestFlag(0));
  EXPECT_TRUE(entity.TestFlag(1));
}

TEST(Entity, RegisteredPropertiesAreFoundByIdFromFifteenMillion) {
  CtbEntity entity;
  CtbDoubleProperty transform("Transform");
  CtbIntProperty second("Second");
  EXPECT_EQ(entity.GetPropertyById(CtbEntity::kFirstPropertyId), nullptr);
  entity.AddProperty(12345, &transform);  // the id given is not used
  entity.AddProperty(0, &second);
  struct Case {
    int id;
    CtbProperty* expected;
  };
  const Case cases[] = {{15000000, &transform}, {15000001, &second}, {14999999, nullptr},
                        {15000002, nullptr},    {-2147483647 - 1, nullptr}, {2147483647, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(entity.GetPropertyById(c.id), c.expected) << c.id;
}

TEST(Entity, UserPropertiesAreOwnedAndFoundByExactName) {
  int destroyed = 0;
  CtbIntProperty registered("Registered");
  {
    CtbEntity entity;
    entity.AddProperty(0, &registered);
    auto* first = new CountedProperty("Gain", &destroyed);
    auto* second = new CountedProperty("Gain", &destroyed);
    auto* other = new CountedProperty("gain", &destroyed);
    entity.AddOwned(first, 1);
    entity.AddOwned(second, 0x1FF);
    entity.AddOwned(other, 7);
    EXPECT_EQ(entity.FindUserProperty("Gain"), first);
    EXPECT_EQ(entity.FindUserProperty("gain"), other);
    EXPECT_EQ(entity.FindUserProperty("Offset"), nullptr);
    EXPECT_EQ(entity.IndexOfUserProperty("gain"), 2);
    EXPECT_EQ(entity.IndexOfUserProperty("Offset"), entity.GetUserPropertyCount());
    EXPECT_EQ(entity.GetUserProperty(1), second);
    EXPECT_EQ(entity.GetUserProperty(-1), nullptr);
    EXPECT_EQ(entity.GetUserProperty(3), nullptr);
    EXPECT_EQ(first->flag, 1);
    EXPECT_EQ(second->flag, 0xFF) << "only the low byte is set";
    EXPECT_EQ(other->flag, 7);
  }
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(registered.name, CtbString("Registered")) << "registered properties outlive the entity";
}

TEST(Entity, CopiesTakeIdNameSelectionAndFlagsButNotProperties) {
  CtbEntity source;
  source.id = MakeElementId(kElementKindEntity, 9);
  source.SetName("Mesh");
  source.SetSelected(true);
  source.SetFlag(1, false);
  source.AddOwned(new CtbBoolProperty("Visible"), 1);
  CtbEntity copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.id, source.id);
  EXPECT_EQ(copy.GetName(), CtbString("Mesh"));
  EXPECT_TRUE(copy.IsSelected());
  EXPECT_TRUE(copy.TestFlag(0));
  EXPECT_FALSE(copy.TestFlag(1));
  EXPECT_EQ(copy.GetUserPropertyCount(), 0);

  CtbEntity constructed(source);
  CtbEntity assigned;
  assigned.AddOwned(new CtbIntProperty("Kept"), 1);
  assigned = source;
  for (const CtbEntity* e : {&constructed, &assigned}) {
    EXPECT_EQ(e->id, source.id);
    EXPECT_EQ(e->GetName(), CtbString("Mesh"));
    EXPECT_FALSE(e->TestFlag(1));
  }
  EXPECT_EQ(constructed.GetUserPropertyCount(), 0) << "copies never share owned properties";
  EXPECT_EQ(assigned.GetUserPropertyCount(), 1);
}

TEST(Properties, StartWithTheirDefaults) {
  EXPECT_EQ(CtbIntProperty("i").value, 0);
  EXPECT_EQ(CtbDoubleProperty("d").value, 0.0);
  EXPECT_FALSE(CtbBoolProperty("b").value);
  EXPECT_TRUE(CtbStringProperty("s").value.IsEmpty());
  EXPECT_EQ(CtbStringProperty("s").name, CtbString("s"));
  EXPECT_EQ(CtbStringProperty("s").flag, 1);
}

TEST(Locator, StartsEmpty) {
  const CtbLocator locator;
  EXPECT_EQ(locator.type, CtbLocator::kTypeN);
  EXPECT_FALSE(locator.hasPosition);
  EXPECT_FALSE(locator.hasColour);
  EXPECT_EQ(locator.x + locator.y + locator.z, 0.0);
  EXPECT_EQ(locator.blue + locator.green + locator.red, 0);
}

}  // namespace
