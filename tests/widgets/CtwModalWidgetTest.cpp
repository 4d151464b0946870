/*
 * Runs a modal widget inside a real dialog, then a set of pages inside that widget, against a
 * small data server that logs its group calls. The fixtures stack: the dialog is created first,
 * which opens data group 500, and the set fixture then adds three pages to the same modal widget.
 * Tests feed child notifications or value changes in and read the dialog's result, the log and the
 * visibility of the pages. On the way out the dialog goes before the application pointer is
 * cleared, and groups still open are ended last.
 */
#include "widgets/CtwModalWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/CtbDataServer.h"
#include "ui/CtkDialog.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/CtwWidgetSet.h"

namespace {

// Answers the set's value id with an object value (a child id) and may refuse groups.
class FakeDataServer : public CtbDataServer {
 public:
  void GetData(CtbDataControl& control, int) override {
    if (control.GetId() != kPageId) {
      control.SetUnanswered(true);
      return;
    }
    control.SetObject(page);
  }
  // Logged before the answer is given, so a refused OK still leaves "can 500" in the log, with no
  // "apply 500" after it.
  bool CanApplyGroup(CtbDataId id) override {
    log.push_back("can " + std::to_string(id));
    return acceptGroups;
  }
  void ApplyGroup(CtbDataId id) override { log.push_back("apply " + std::to_string(id)); }
  void LoadGroup(CtbDataId) override {}

  static constexpr int kPageId = 77;
  int page = 2;
  bool acceptGroups = true;
  std::vector<std::string> log;
};

class Modal : public CtwModalWidget {
 public:
  bool CanOk() override { return allowOk; }
  bool CanClose() override { return allowClose; }
  bool allowOk = true;
  bool allowClose = true;
};

class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server gets its data source and becomes the application before the dialog exists, so
    // both are in place while the window is created.
    server.SetDataServer(&data);
    CtxWidgetServer::SetApp(&server);
    modal = new Modal();
    dialog = std::make_unique<CtkDialog>(kGroup, modal, CtbRect(0, 0, 300, 200), 0, nullptr);
    ASSERT_EQ(dialog->Create(CtbString("test")), 1);
    ASSERT_NE(modal->GetWindow(), nullptr);
  }
  // The count of open groups belongs to the class and not to an object, so a group left open here
  // would still be open in the next test.
  void TearDown() override {
    dialog.reset();
    CtxWidgetServer::SetApp(nullptr);
    while (CtwWidgetGroup::GetOpenGroupCount() > 0) CtwWidgetGroup::EndGroup();
  }
  static constexpr int kGroup = 500;
  CtxWidgetServer server;
  FakeDataServer data;
  Modal* modal = nullptr;
  std::unique_ptr<CtkDialog> dialog;
};

TEST_F(ModalTest, TheDialogGivesItsGroupAndItOpensAsTheWindowIsMade) {
  EXPECT_EQ(modal->GetDataId(), kGroup);
  EXPECT_EQ(modal->GetDialog(), dialog.get());
  EXPECT_EQ(CtwWidgetGroup::GetOpenGroupId(), kGroup);
  EXPECT_EQ(modal->GetGroupIds().count(kGroup), 1u);
}

// The log is compared whole and in order. In OkRefusedByTheWidget it is empty, which shows that
// the widget is asked before the group; in OkRefusedByTheGroup it stops at "can 500".
struct EndCase {
  const char* name;
  bool allowOk, allowClose, acceptGroups;
  int clickedChild;
  int result;  // -1: the dialog stays open
  std::vector<std::string> log;
};

class ModalEnd : public ModalTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ModalEnd, StandardButtonsEndTheDialogUnlessRefused) {
  const EndCase& c = GetParam();
  modal->allowOk = c.allowOk;
  modal->allowClose = c.allowClose;
  data.acceptGroups = c.acceptGroups;
  // The click is delivered as a notification with the child's id, so no real OK or Cancel button
  // has to exist.
  modal->OnChildNotify(c.clickedChild, kCtwNotifyClicked, 0, 0, nullptr);
  EXPECT_EQ(dialog->GetModalResult(), c.result);
  EXPECT_EQ(data.log, c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModalEnd,
    ::testing::Values(
        EndCase{"OkAppliesAndEnds", true, true, true, CtwModalWidget::kOkId, CtkDialog::kIdOk, {"can 500", "apply 500"}},
        EndCase{"OkRefusedByTheWidget", false, true, true, CtwModalWidget::kOkId, -1, {}},
        EndCase{"OkRefusedByTheGroup", true, true, false, CtwModalWidget::kOkId, -1, {"can 500"}},
        EndCase{"CancelEnds", true, true, true, CtwModalWidget::kCancelId, 0, {}},
        EndCase{"CancelRefused", true, false, true, CtwModalWidget::kCancelId, -1, {}},
        EndCase{"ApplyStaysOpen", true, true, true, CtwModalWidget::kApplyId, -1, {"can 500", "apply 500"}},
        EndCase{"OtherChildIgnored", true, true, true, 12, -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModalTest, WithoutADataServerOkEndsTheDialog) {
  // Takes away the data server that SetUp installed: with no group to ask or apply, OK goes
  // straight to ending the dialog.
  server.SetDataServer(nullptr);
  modal->OnOk();
  EXPECT_EQ(dialog->GetModalResult(), CtkDialog::kIdOk);
}

// ---- Widget sets ----

class Page : public CtwWidget {
 public:
  void OnActivate() override { log->push_back("activate " + std::to_string(GetId())); }
  void OnDeactivate() override { log->push_back("deactivate " + std::to_string(GetId())); }
  std::vector<std::string>* log = nullptr;
};

class SetTest : public ModalTest {
 protected:
  void SetUp() override {
    ModalTest::SetUp();
    set = new CtwWidgetSet();
    ASSERT_TRUE(set->Create(modal, CtbRect(0, 0, 200, 150), 1));
    // Ids run from 1 and the vector from 0, so the page with id 2 is pages[1].
    for (int id = 1; id <= 3; ++id) {
      auto* page = new Page();
      page->log = &log;
      ASSERT_TRUE(set->PlaceInPage(page, id));
      pages.push_back(page);
    }
  }
  CtwWidgetSet* set = nullptr;
  std::vector<Page*> pages;
  std::vector<std::string> log;
};

TEST_F(SetTest, PagesStartHiddenAndOneIsShownAtATime) {
  for (Page* p : pages) EXPECT_FALSE(p->IsWindowVisible());
  EXPECT_EQ(set->GetCurrentChildId(), -1);
  EXPECT_TRUE(set->SelectChild(2));
  EXPECT_TRUE(pages[1]->IsWindowVisible());
  EXPECT_TRUE(set->SelectChild(3));
  EXPECT_FALSE(pages[1]->IsWindowVisible());
  EXPECT_TRUE(pages[2]->IsWindowVisible());
  // The old page is deactivated before the new one is activated. The first selection has no page
  // to leave, so it logs a single entry.
  EXPECT_EQ(log, (std::vector<std::string>{"activate 2", "deactivate 2", "activate 3"}));
  log.clear();
  EXPECT_FALSE(set->SelectChild(3));   // the current one
  EXPECT_FALSE(set->SelectChild(9));   // no such child
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(set->GetCurrentChildId(), 3);
}

TEST_F(SetTest, AShownPageTakesTheSizeOfTheSet) {
  set->SetSize(240, 180, false);
  // A hidden page keeps the 200 by 150 it was placed with and catches up only when it is selected.
  // That is why pages[1], never selected, still has the old size at the end.
  EXPECT_EQ(pages[0]->GetClientSize(), CtbSize(200, 150));
  set->SelectChild(1);
  EXPECT_EQ(pages[0]->GetClientSize(), CtbSize(240, 180));
  set->SetSize(260, 190, false);  // the current page follows
  EXPECT_EQ(pages[0]->GetClientSize(), CtbSize(260, 190));
  EXPECT_EQ(pages[1]->GetClientSize(), CtbSize(200, 150));
}

TEST_F(SetTest, ABoundSetFollowsItsDataValue) {
  set->Bind(FakeDataServer::kPageId);
  modal->UpdateFromServer(CtbWidget::kRefreshAll, true, false);  // the set is in the modal widget's group
  EXPECT_EQ(set->GetCurrentChildId(), 2);
  data.page = 3;
  // Changing the field alone tells nobody; the set moves from 2 to 3 because the server announces
  // the id and the set reads it again.
  server.OnDataChanged(FakeDataServer::kPageId, CtbWidget::kRefreshAll);
  EXPECT_EQ(set->GetCurrentChildId(), 3);
  EXPECT_TRUE(pages[2]->IsWindowVisible());
}

}  // namespace
