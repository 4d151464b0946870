// The current document through the main frame, and popups standing for their owners in focus
// messages.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Window.h"
#include "ui/CtbTool.h"
#include "ui/CtkFrameWnd.h"
#include "ui/CtxApplication.h"
#include "ui/CtxWnd.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

// Walks the fallback in order: no document at all, the named one, then a main frame without an
// active document, which must not hide the named one. Only an active document in the frame takes
// precedence.
TEST(CurrentDocument, TheMainFramesActiveDocumentElseTheNamedOne) {
  CtxApplication app;
  CtxDocument named, active;
  EXPECT_EQ(app.GetCurrentDocument(), nullptr);
  app.SetCurrentDocument(&named);
  EXPECT_EQ(app.GetCurrentDocument(), &named);
  CtkFrameWnd frame;
  ASSERT_TRUE(frame.Create(CtbString("main"), CtbRect(0, 0, 300, 200)));
  app.SetMainWindow(frame.GetWindow());
  EXPECT_EQ(app.GetCurrentDocument(), &named);
  frame.SetActiveDocument(&active);
  EXPECT_EQ(app.GetCurrentDocument(), &active);
  frame.DestroyWindow();
  EXPECT_EQ(app.GetCurrentDocument(), &named);
  app.SetMainWindow(nullptr);
}

class View : public CtxWnd {
 public:
  CtbTool* GetTool() override { return &tool; }
  void OnGotFocus(CtbPane* previous) override { gainedFrom.push_back(previous); }
  CtbTool tool;
  // One entry for each focus gain, in order, with nulls kept, since a null previous pane is itself
  // an expected result.
  std::vector<CtbPane*> gainedFrom;
};

class Popup : public CtxWnd, public CtkPopupWindow {
 public:
  CtbTool* GetTool() override { return &tool; }
  CtxWnd* GetPopupOwner() const override { return owner; }
  CtbTool tool;
  CtxWnd* owner = nullptr;
};

TEST(PopupFocus, APopupStandsForItsOwnersView) {
  View view, owner;
  Popup popup;
  ASSERT_TRUE(view.Create(plat::kWindowVisible, nullptr, CtbRect(0, 0, 100, 100), 0));
  ASSERT_TRUE(owner.Create(plat::kWindowVisible, nullptr, CtbRect(0, 0, 50, 50), 0));
  ASSERT_TRUE(popup.Create(plat::kWindowVisible, nullptr, CtbRect(0, 0, 20, 20), 0));
  // The first pass gives the popup an owner, so the view is told the focus came from that owner;
  // the second gives it none, so the view is told null. The direct move from the owner afterwards
  // adds the third expected entry.
  for (CtxWnd* ownedBy : {static_cast<CtxWnd*>(&owner), static_cast<CtxWnd*>(nullptr)}) {
    popup.owner = ownedBy;
    System().SetFocus(popup.GetWindow());
    System().SetFocus(view.GetWindow());
  }
  System().SetFocus(owner.GetWindow());
  System().SetFocus(view.GetWindow());
  EXPECT_EQ(view.gainedFrom, (std::vector<CtbPane*>{&owner, nullptr, &owner}));
  // Focus is dropped first so that none of the windows still holds it while being destroyed.
  System().SetFocus(nullptr);
  popup.DestroyWindow();
  owner.DestroyWindow();
  view.DestroyWindow();
}

}  // namespace
