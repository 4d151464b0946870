#include <gtest/gtest.h>

#include "scene/CglDrawer.h"

namespace {

class CountingDrawer : public CglDrawer {
 public:
  bool Build(CtbTopoMesh*, CglSubDrawer*) override { return false; }
  bool Flush() override { return false; }
  void AddFace(CtbFace*) override {}
};

TEST(DrawerBases, BaseSubDrawerAcceptsEveryFace) {
  CglSubDrawer filter;
  EXPECT_TRUE(filter.AcceptFace(nullptr));
}

TEST(DrawerBases, ValidFlagIsSetBySetValidAndDroppedByReset) {
  CountingDrawer drawer;
  EXPECT_FALSE(drawer.IsValid());
  drawer.SetValid();
  EXPECT_TRUE(drawer.IsValid());
  drawer.Reset();
  EXPECT_FALSE(drawer.IsValid());
}

}  // namespace
