#include <gtest/gtest.h>

#include "kernel/CtbAction.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbPreferencesKernel.h"
#include "kernel/CtbSubKernel.h"

namespace {

// A component with a block of its own, as the shot and mosaic kernels are.
class ComponentKernel : public CtbSubKernel {
 public:
  void RegisterIds() override {
    RegisterIdRanges(4000000, 4000001, 4000002, 4000004, 4000005, 4000005);
  }
};

// The components bound as the application kernel binds them: the main kernel with itself as main
// kernel, every component with that main kernel, the one data server and the one preferences kernel.
class BoundComponents : public testing::Test {
 protected:
  BoundComponents() : kernel(false) {
    kernel.SetActionOwner(&kernel);
    kernel.Bind(&kernel, &server, &preferences);
    preferences.Bind(&kernel, &server, &preferences);
    component.Bind(&kernel, &server, &preferences);
  }

  CtbDataServer server;
  CtbKernel kernel;
  CtbPreferencesKernel preferences;
  ComponentKernel component;
};

TEST_F(BoundComponents, EveryComponentReachesTheLivePreferences) {
  CtbPreferences* live = &preferences.GetLivePreferences();
  EXPECT_EQ(component.GetPreferences(), live);
  EXPECT_EQ(kernel.GetPreferences(), live);
  EXPECT_EQ(preferences.CtbSubKernel::GetPreferences(), live);
  EXPECT_EQ(component.GetPreferencesKernel(), &preferences);

  // A change made through one component is the one every other reads.
  const bool before = live->GetClearUndoBufferOnSave();
  component.GetPreferences()->SetClearUndoBufferOnSave(!before);
  EXPECT_EQ(kernel.GetPreferences()->GetClearUndoBufferOnSave(), !before);
  EXPECT_EQ(preferences.GetLivePreferences().GetClearUndoBufferOnSave(), !before);
}

TEST_F(BoundComponents, EveryComponentReachesTheProjectAndItsHistory) {
  EXPECT_EQ(component.GetDatabase(), kernel.GetDatabase());
  EXPECT_EQ(component.GetMainKernel(), &kernel);
  component.SubmitAction(new CtbAction());
  EXPECT_EQ(kernel.CanUndo(), 1);
  EXPECT_EQ(kernel.GetActionManager().GetOwner(), &kernel);
}

TEST(UnboundComponent, HasNoPreferencesButThePreferencesKernelHasItsOwn) {
  ComponentKernel component;
  EXPECT_EQ(component.GetPreferences(), nullptr);
  CtbPreferencesKernel preferences;
  EXPECT_EQ(preferences.GetPreferences(), &preferences.GetLivePreferences());
  EXPECT_EQ(preferences.CtbSubKernel::GetPreferences(), nullptr);
}

}  // namespace
