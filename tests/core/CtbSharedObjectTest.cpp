/*
 * Follows reference-counted objects from creation to destruction. An object starts with a count of
 * zero, and the Release that leaves no reference calls Destroy, which a subclass may replace.
 * Destruction is observed through a counter that belongs to the test and so can still be read once
 * the object is gone.
 */
#include "core/CtbSharedObject.h"

#include <gtest/gtest.h>

namespace {

class Shared : public CtbSharedObject {
public:
  explicit Shared(int* destroyed) : m_destroyed(destroyed) {}
  ~Shared() override { ++*m_destroyed; }
  int* m_destroyed;
};

TEST(SharedObject, ReleaseOfAFreshObjectDestroysIt) {
  int destroyed = 0;
  Shared* object = new Shared(&destroyed);
  EXPECT_EQ(object->GetRefCount(), 0);
  EXPECT_EQ(object->Release(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST(SharedObject, LastReleaseDestroys) {
  int destroyed = 0;
  Shared* object = new Shared(&destroyed);
  object->AddRef();
  object->AddRef();
  EXPECT_EQ(object->Release(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->Release(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST(SharedObject, CopiesStartUnsharedAndAssignmentKeepsTheCount) {
  int destroyed = 0;
  Shared a(&destroyed);
  a.AddRef();
  a.AddRef();
  // The count belongs to the object and not to its value: the copy starts at 0 although a stands
  // at 2, and assigning b, which stands at 1, leaves a at 2.
  Shared b(a);
  EXPECT_EQ(b.GetRefCount(), 0);
  b.AddRef();
  a = b;
  EXPECT_EQ(a.GetRefCount(), 2);
}

class Pooled : public CtbSharedObject {
public:
  void Destroy() override { destroyed = true; }
  bool destroyed = false;
};

TEST(SharedObject, SubclassesMayOverrideDestroy) {
  // This object can live on the stack because its Destroy only sets a flag and frees nothing.
  Pooled object;
  object.AddRef();
  EXPECT_EQ(object.Release(), 0);
  EXPECT_TRUE(object.destroyed);
}

}  // namespace
