#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <numbers>

#include "database/CtbDatabase.h"
#include "database/CtbLocator.h"
#include "database/CtbMarker.h"
#include "database/CtbMarkerDatabase.h"
#include "scene/CsgGroup.h"
#include "scene/CsgLocator.h"
#include "scene/CsgTransformed.h"
#include "scene/CsgWorldSpace.h"

namespace {

using V = CtbVect3<double>;

void ExpectNear(const V& a, const V& b, double tolerance = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(TransformedNode, RegistersItsTransformUnderTheFirstPropertyId) {
  CsgTransformed node;
  EXPECT_EQ(node.GetPropertyById(15000000), &node.GetTransform());
  EXPECT_EQ(node.GetTransform().name, "Transform");
  EXPECT_TRUE(node.IsRoot());
  EXPECT_TRUE(node.GetBoundingBox(true).IsEmpty());
  EXPECT_EQ(node.Clone(), nullptr);
}

TEST(GroupLinks, AddingMovesANodeBetweenGroups) {
  CsgGroup a, b;
  CsgTransformed n0, n1;
  EXPECT_EQ(a.AddChild(&n0), 0);
  EXPECT_EQ(a.AddChild(&n1), 1);
  EXPECT_EQ(n1.GetParent(), &a);
  // Moving n0 to b takes it out of a.
  EXPECT_EQ(b.AddChild(&n0), 0);
  EXPECT_EQ(a.GetChildCount(), 1);
  EXPECT_EQ(a.GetChild(0), &n1);
  EXPECT_EQ(n0.GetParent(), &b);
  // Adding again answers the same index without a second entry.
  EXPECT_EQ(b.AddChild(&n0), 0);
  EXPECT_EQ(b.GetChildCount(), 1);
  EXPECT_EQ(a.AddChild(nullptr), -1);
  EXPECT_EQ(a.AddChild(&a), -1);
}

TEST(GroupLinks, SetParentAndRemovalKeepBothSidesInStep) {
  CsgGroup g;
  CsgTransformed n0, n1, n2;
  EXPECT_EQ(n0.SetParent(&g), 0);
  EXPECT_EQ(n1.SetParent(&g), 1);
  EXPECT_EQ(n2.SetParent(&g), 2);
  EXPECT_EQ(n1.SetParent(&g), -1);  // unchanged parent

  EXPECT_EQ(g.RemoveChildAt(1), &n1);
  EXPECT_EQ(n1.GetParent(), nullptr);
  EXPECT_EQ(g.GetChild(1), &n2);
  EXPECT_EQ(g.RemoveChild(&n1), nullptr);
  EXPECT_EQ(g.RemoveChildAt(7), nullptr);

  // The node itself as parent detaches it.
  EXPECT_EQ(n2.SetParent(&n2), -1);
  EXPECT_EQ(n2.GetParent(), nullptr);
  EXPECT_EQ(g.GetChildCount(), 1);
  // A plain node cannot be a parent.
  EXPECT_EQ(n0.SetParent(&n1), -1);
  EXPECT_EQ(n0.GetParent(), nullptr);
  EXPECT_EQ(g.GetChildCount(), 0);
}

TEST(GroupLinks, DeletingNodesAndGroupsDetaches) {
  CsgGroup g;
  auto child = std::make_unique<CsgTransformed>();
  CsgTransformed kept;
  g.AddChild(child.get());
  g.AddChild(&kept);
  child.reset();
  EXPECT_EQ(g.GetChildCount(), 1);
  EXPECT_EQ(g.GetChild(0), &kept);

  auto group = std::make_unique<CsgGroup>();
  group->AddChild(&kept);
  EXPECT_EQ(g.GetChildCount(), 0);
  group.reset();
  EXPECT_EQ(kept.GetParent(), nullptr);
}

TEST(GroupLinks, AGroupCannotBecomeItsOwnAncestor) {
  CsgGroup top, middle, bottom;
  middle.SetParent(&top);
  bottom.SetParent(&middle);
  EXPECT_EQ(top.SetParent(&bottom), -1);
  EXPECT_EQ(bottom.AddChild(&top), -1);
  EXPECT_TRUE(top.IsRoot());
  EXPECT_EQ(bottom.GetChildCount(), 0);
  // The world matrix still terminates.
  EXPECT_EQ(bottom.GetWorldMatrix(), CtbMatrix44());
}

TEST(Visibility, OnlyHideableNodesHideAndGroupsHideTheirDescendants) {
  CsgTransformed plain;
  plain.SetVisible(false);
  EXPECT_TRUE(plain.IsVisible());

  CsgGroup outer, inner;
  CsgTransformed leaf;
  inner.SetParent(&outer);
  leaf.SetParent(&inner);
  outer.SetVisible(false);
  EXPECT_FALSE(outer.IsVisible());
  EXPECT_TRUE(leaf.IsVisible());
  EXPECT_FALSE(leaf.IsVisibleInHierarchy());
  outer.SetVisible(true);
  EXPECT_TRUE(leaf.IsVisibleInHierarchy());
}

TEST(HierarchyMatrices, WorldIsParentWorldTimesLocal) {
  CsgGroup parent;
  CsgTransformed child;
  child.SetParent(&parent);
  parent.GetTransform().SetTranslation(V(10, 0, 0));
  parent.GetTransform().SetRotation(V(0, 0, std::numbers::pi / 2));
  child.GetTransform().SetTranslation(V(1, 0, 0));

  ExpectNear(child.LocalToWorldPoint(V(0, 0, 0)), V(10, 1, 0));
  ExpectNear(child.LocalToParentPoint(V(0, 0, 0)), V(1, 0, 0));
  ExpectNear(child.ParentToWorldPoint(V(1, 0, 0)), V(10, 1, 0));
  ExpectNear(child.WorldToLocalPoint(V(10, 1, 0)), V(0, 0, 0));
  ExpectNear(child.LocalToWorldDirection(V(1, 0, 0)), V(0, 1, 0));
  const CtbVect4 w = child.WorldToLocalVector4(CtbVect4(10, 1, 0, 1));
  EXPECT_NEAR(w.x, 0, 1e-12);
  EXPECT_NEAR(w.w, 1, 1e-12);
  EXPECT_EQ(parent.GetParentMatrix(), CtbMatrix44());
  EXPECT_EQ(child.GetParentMatrix(), parent.GetWorldMatrix());
}

TEST(HierarchyMatrices, AssignmentCopiesTransformAndParentButNotTheChildEntry) {
  CsgGroup g;
  CsgTransformed a, b;
  a.SetParent(&g);
  a.id = 42;
  a.SetName(CtbString("A"));
  a.GetTransform().SetTranslation(V(1, 2, 3));
  b = a;
  EXPECT_EQ(b.id, 42);
  EXPECT_EQ(b.GetName(), "A");
  EXPECT_EQ(b.GetTransform(), a.GetTransform());
  EXPECT_EQ(b.GetParent(), &g);
  EXPECT_EQ(g.GetChildCount(), 1);
  b.SetParent(nullptr);  // leaves g without touching a's entry
  EXPECT_EQ(g.GetChildCount(), 1);
}

TEST(GroupBox, EmptyWithoutChildrenElseChildBoxesMappedByTheirMatrices) {
  CsgGroup g;
  EXPECT_TRUE(g.GetBoundingBox(true).IsEmpty());
  CsgTransformed a, b;
  a.SetBoundingBox(CtbBoundingBox(0, 0, 0, 2, 2, 2));
  a.GetTransform().SetTranslation(V(5, 0, 0));
  a.SetParent(&g);
  CtbBoundingBox box = g.GetBoundingBox(false);
  ExpectNear(box.centre, V(5, 0, 0));
  ExpectNear(box.size, V(2, 2, 2));
  b.SetBoundingBox(CtbBoundingBox(0, 0, 0, 2, 2, 2));
  b.GetTransform().SetScale(V(1, 3, 1));
  b.SetParent(&g);
  box = g.GetBoundingBox(false);
  ExpectNear(box.centre, V(2.5, 0, 0));
  ExpectNear(box.size, V(7, 6, 2));
}

TEST(WorldSpace, StartsHiddenNamedAndCanBeShown) {
  CsgWorldSpace w;
  EXPECT_EQ(w.GetName(), "3D World Space");
  EXPECT_TRUE(w.TestFlag(0));
  EXPECT_FALSE(w.TestFlag(1));
  EXPECT_FALSE(w.IsVisible());
  w.SetVisible(true);
  EXPECT_TRUE(w.IsVisible());
  EXPECT_DOUBLE_EQ(w.GetScaleLength(), 1.0);
  EXPECT_EQ(w.GetPoints()[4], &w.GetScalePointA());
}

struct ReferenceCase {
  const char* name;
  int origin, first, second, firstKind, secondKind, a, b;
  bool valid;
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class WorldSpaceReferences : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(WorldSpaceReferences, Validity) {
  const ReferenceCase& c = GetParam();
  CsgWorldSpace w;
  w.originLocatorId = c.origin;
  w.firstAxisLocatorId = c.first;
  w.secondAxisLocatorId = c.second;
  w.firstAxisKind = c.firstKind;
  w.secondAxisKind = c.secondKind;
  w.distanceLocatorIdA = c.a;
  w.distanceLocatorIdB = c.b;
  EXPECT_EQ(w.HasValidReferences(), c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldSpaceReferences,
    ::testing::Values(ReferenceCase{"Valid", 1, 2, 3, 1, 2, 4, 5, true},
                      ReferenceCase{"OriginMaySeeDistance", 1, 2, 3, 1, 3, 1, 2, true},
                      ReferenceCase{"OneUnset", 1, 2, 3, 1, 2, 4, -1, false},
                      ReferenceCase{"SameAxisLocators", 1, 2, 2, 1, 2, 4, 5, false},
                      ReferenceCase{"SameAxisKinds", 1, 2, 3, 2, 2, 4, 5, false},
                      ReferenceCase{"SameDistanceEnds", 1, 2, 3, 1, 2, 4, 4, false},
                      ReferenceCase{"OriginOnAxis", 2, 2, 3, 1, 2, 4, 5, false}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

TEST(WorldSpace, UsesReferenceComparesLocatorsOnlyAndResetClears) {
  CsgWorldSpace w;
  w.originLocatorId = 10;
  w.firstAxisLocatorId = 11;
  w.secondAxisLocatorId = 12;
  w.firstAxisKind = 1;
  w.secondAxisKind = 3;
  w.distanceLocatorIdA = 13;
  w.distanceLocatorIdB = 14;
  EXPECT_TRUE(w.UsesReference(14));
  EXPECT_FALSE(w.UsesReference(3));
  w.SetScale(-2);
  EXPECT_EQ(w.GetScale(), 1.0);
  w.SetScale(2.5);
  EXPECT_EQ(w.GetScale(), 2.5);
  w.GetTransform().SetTranslation(V(1, 1, 1));
  EXPECT_EQ(w.Reset(), -1);
  EXPECT_EQ(w.originLocatorId, -1);
  EXPECT_EQ(w.secondAxisKind, -1);
  EXPECT_EQ(w.GetTransform().GetTranslation(), V(0, 0, 0));
}

TEST(Locator, ReadsItsDatabaseLocator) {
  CtbDatabase database(false);
  auto* stored = new CtbLocator();
  stored->SetName(CtbString("Corner"));
  stored->type = CtbLocator::kTypeA;
  stored->hasPosition = false;
  const int id = database.AddLocator(stored, false);

  CsgLocator node(&database);
  EXPECT_EQ(node.CtbElementNamed::GetName(), "Locator");
  EXPECT_TRUE(node.IsHideable());
  EXPECT_TRUE(node.HasGeometry());
  EXPECT_EQ(node.GetName(), "NoName");
  V p(9, 9, 9);
  EXPECT_TRUE(node.GetLocalPoint(p));
  EXPECT_EQ(p, V(0, 0, 0));

  node.SetReferenceId(id);
  EXPECT_EQ(node.GetDatabaseLocator(), stored);
  EXPECT_EQ(node.GetName(), "Corner");
  EXPECT_TRUE(node.IsTypeOneOrThree());
  EXPECT_FALSE(node.GetLocalPoint(p));
  EXPECT_FALSE(node.HasMarkers());

  const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, 77, id};
  database.GetMarkerDatabase().Set(CtbMarker(10, 20), keys);
  EXPECT_TRUE(node.HasMarkers());
}

}  // namespace
