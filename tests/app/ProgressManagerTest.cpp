// The progress manager: how a stop asked for by the user reaches a running computation, its
// heartbeat on the test clock, and quitting while a computation runs.
#include <gtest/gtest.h>

#include "app/pages/CbrevProgressMgr.h"
#include "kernel/CtbProgressKernel.h"
#include "tests/app/WizardTestSupport.h"

namespace {

using wizardtest::WizardDialogTest;

// A manager on its own: it counts its pumps.
class Manager : public CbrevProgressMgr {
 public:
  // Tick runs at each notice whatever its domain, so the heartbeat moves even for notices that
  // carry no stop question; only a progress notice of type 0 goes on to CheckStop, which writes
  // the answer into it.
  void Notify(CtbNotifier* notice) override {
    Tick();
    if (notice->domain == kProgressDomain && notice->type == 0) CheckStop(notice);
  }
  void PumpMessages() override { ++pumps; }
  int pumps = 0;
};

// The answer a progress notice carries back to the computation.
bool Continues(Manager&) {
  // The notice lives on the stack and its answer is read as soon as Publish returns, so a manager
  // has to decide, prompt included, inside Publish. The manager is reached by publishing, which is
  // why the parameter has no name.
  CtbProgressNotifier notice;
  CtbPublisher::Publish(&notice);
  return notice.m_continue;
}

class ProgressManager : public testing::Test {
 protected:
  ProgressManager() {
    stop = new CtwButton();
    stop->Create(&ui.Host(), CtbString("Cancel"), CtbRect(10, 10, 80, 33), 3000);
    manager.SetStopButton(stop);
  }
  std::vector<std::string> PromptTexts() const {
    std::vector<std::string> texts;
    for (const auto& p : prompter.Prompts()) texts.push_back(p.text);
    return texts;
  }
  // Members are destroyed in reverse order, so the manager, which was given the stop button, goes
  // before the widget driver whose host the button was created under.
  testsupport::WidgetDriver ui;
  testsupport::RecordingPrompter prompter;
  Manager manager;
  CtwButton* stop = nullptr;
};

TEST_F(ProgressManager, CancelThenNoGoesOnAndASecondCancelAsksAgain) {
  manager.BeginProcess();
  EXPECT_TRUE(Continues(manager));
  EXPECT_TRUE(prompter.Prompts().empty());
  // The request only disables the button; the question waits for the next notice. The answer must
  // therefore be queued before Continues, which opens the prompt and takes it.
  manager.RequestStop();
  EXPECT_FALSE(stop->IsWindowEnabled());
  prompter.QueueAnswer(plat::kPromptAnswerNo);
  EXPECT_TRUE(Continues(manager));
  EXPECT_TRUE(stop->IsWindowEnabled());
  EXPECT_FALSE(manager.IsStopRequested());
  EXPECT_TRUE(Continues(manager));  // no question without a request
  manager.RequestStop();
  prompter.QueueAnswer(plat::kPromptAnswerNo);
  EXPECT_TRUE(Continues(manager));
  // Two texts for four notices: only the notice that follows a request asks.
  EXPECT_EQ(PromptTexts(), std::vector<std::string>(2, "Are you sure you want to cancel the current process?"));
  EXPECT_EQ(prompter.Prompts()[0].icon, plat::kPromptIconInformation);
  EXPECT_EQ(prompter.Prompts()[0].buttons, plat::kPromptButtonsYesNo);
}

TEST_F(ProgressManager, CancelThenYesStopsAtThatNoticeAndAsksNoMore) {
  manager.BeginProcess();
  manager.RequestStop();
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  EXPECT_FALSE(Continues(manager));
  // No second answer is queued here: the Yes is remembered until BeginProcess clears it and
  // enables the button again.
  EXPECT_FALSE(Continues(manager));  // a further notice of the same computation, without a question
  EXPECT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_FALSE(stop->IsWindowEnabled());
  // The next computation asks again.
  manager.BeginProcess();
  EXPECT_TRUE(stop->IsWindowEnabled());
  EXPECT_TRUE(Continues(manager));
  manager.RequestStop();
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  EXPECT_FALSE(Continues(manager));
  EXPECT_EQ(prompter.Prompts().size(), 2u);
}

TEST_F(ProgressManager, AForcedStopEndsTheComputationWithoutAQuestion) {
  manager.BeginProcess();
  manager.ForceStop();
  EXPECT_FALSE(Continues(manager));
  EXPECT_FALSE(Continues(manager));
  EXPECT_TRUE(prompter.Prompts().empty());
  EXPECT_TRUE(stop->IsWindowEnabled());  // a forced stop leaves the button alone
}

TEST_F(ProgressManager, AStopAskedBetweenComputationsStopsNothing) {
  manager.RequestStop();
  // BeginProcess drops the request made before it, and EndProcess below drops the one made during
  // the computation. No answer is queued, as no prompt may open.
  manager.BeginProcess();
  EXPECT_TRUE(Continues(manager));
  manager.RequestStop();
  manager.EndProcess();
  EXPECT_TRUE(Continues(manager));
  EXPECT_TRUE(prompter.Prompts().empty());
}

TEST_F(ProgressManager, TheHeartbeatMovesPastEveryHalfSecondAtTheNoticeThatFollows) {
  manager.BeginProcess();
  std::vector<float> beats;
  for (int notice = 1; notice <= 7; ++notice) {
    ui.Clock().Advance(200.0);
    Continues(manager);
    beats.push_back(manager.GetHeartbeatTime());
  }
  // The notices come at 200, 400, 600 and so on up to 1400. At 400 only 400 ms have passed since
  // 0, at 600 more than 500 have, so the beat becomes 600, the time of the notice and not a
  // multiple of 500. The next is due after 1100 and falls on the notice at 1200.
  EXPECT_EQ(beats, (std::vector<float>{0, 0, 600, 600, 600, 1200, 1200}));
  EXPECT_EQ(manager.pumps, 7);
  // Exactly 500 ms after a beat is no beat.
  ui.Clock().Advance(100.0);  // 1500
  Continues(manager);
  EXPECT_EQ(manager.GetHeartbeatTime(), 1200.0f);
  ui.Clock().Advance(200.0);  // 1700: 500 after the beat
  Continues(manager);
  EXPECT_EQ(manager.GetHeartbeatTime(), 1200.0f);
  // 501 ms after the beat at 1200: the comparison is strict, so this is the first notice to move
  // it.
  ui.Clock().Advance(1.0);
  Continues(manager);
  EXPECT_EQ(manager.GetHeartbeatTime(), 1701.0f);
}

// ---- A computation in the wizard ----

// A page that runs a computation of the application kernel from its Run button: each step asks
// the kernel whether to go on, and the page follows the notices as the progress page does.
class ComputingPage : public CbrevPage, public CbrevProgressMgr {
 public:
  enum : int { kRun = 3001, kCancel = 3000 };
  ComputingPage(int w, int h) : CbrevPage(w, h) {}
  void Layout() override {
    CbrevPage::Layout();
    AddButton(kRun, 20003001, 2, -1);
    SetStopButton(AddButton(kCancel, 20003001, 1, -1));
  }
  void Notify(CtbNotifier* notice) override {
    Tick();
    if (notice->type == 0) CheckStop(notice);
  }
  // The manager's pump is forwarded to the page's own. The class name is needed, since an
  // unqualified call would call this override again without end.
  void PumpMessages() override { CbrevPage::PumpMessages(); }
  // The whole computation runs inside the handling of the Run click. A Cancel click can thus only
  // arrive through the pump of a notice, as a nested call of this method that records the request
  // and returns to the loop.
  int OnPageNotify(int childId, int code, int a, int b, void* c) override {
    if (code == kCtwNotifyClicked && childId == kRun) {
      ++runs;
      BeginProcess();
      // The counter is a member so that the tests can read where the loop ended: a stop at the
      // check of step 3 leaves 3, a full run leaves 100, and -1 means that no run has begun.
      for (steps = 0; steps < 100; ++steps) {
        // The hook comes before the check, so input queued in a step is served and acted on at the
        // check of that same step.
        if (duringStep) duringStep(steps);
        if (!g_pDocument->GetKernel().ContinueProcess()) break;
      }
      EndProcess();
    } else if (code == kCtwNotifyClicked && childId == kCancel) {
      RequestStop();
    }
    return CbrevPage::OnPageNotify(childId, code, a, b, c);
  }
  std::function<void(int)> duringStep;
  int runs = 0;
  int steps = -1;
};

class ComputingSet : public CbrevModalWidget {
 protected:
  CbrevPage* MakePage(int page, int w, int h) override {
    if (page == CbrevPage::kProgressPage) return new ComputingPage(w, h);
    return CbrevModalWidget::MakePage(page, w, h);
  }
};

class WizardComputation : public WizardDialogTest {
 protected:
  void SetUp() override {
    WizardDialogTest::SetUp();
    // The dialog made by the base set-up goes first, so that the one with the computing page
    // replaces it rather than standing beside it.
    dialog.reset();
    MakeDialog(new ComputingSet());
    Page(1).GoToPage(CbrevPage::kProgressPage);
    ui.Pump();
    // The cast gives null if the page set made its ordinary progress page, and the assertion then
    // ends the set-up before a test uses the pointer.
    page = dynamic_cast<ComputingPage*>(&Page(CbrevPage::kProgressPage));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(PageSet().GetProgressManager(), page);
  }
  // A click as the window system brings it, left for the computation's pump to serve.
  void QueueClick(CtwWidget& button) {
    const CtbPoint at = testsupport::WidgetDriver::ToScreen(button, testsupport::WidgetDriver::Middle(button));
    plat::WindowSystem& system = plat::WindowSystem::Current();
    system.InputMouseMove({at.x, at.y});
    system.InputButton(0, true, {at.x, at.y});
    system.InputButton(0, false, {at.x, at.y});
  }
  ComputingPage* page = nullptr;
};

TEST_F(WizardComputation, QuitConfirmedDuringAComputationStopsItAtItsNextProgressCheck) {
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  page->duringStep = [](int step) {
    if (step == 3) {
      plat::WindowSystem::Current().InputKey(plat::kVkEscape, true);
      plat::WindowSystem::Current().InputKey(plat::kVkEscape, false);
    }
  };
  ui.Focus(*page);
  // The click returns only when the computation is over, so the expectations below see its final
  // state.
  ui.Click(Child<CtwButton>(*page, ComputingPage::kRun));
  EXPECT_EQ(page->steps, 3);
  // The quit question is the only one: its Yes stops the computation without the cancel question.
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{"Are you sure you want to quit?"});
  EXPECT_FALSE(dialog->ContinueModal());
}

TEST_F(WizardComputation, QuitRefusedDuringAComputationLetsItFinish) {
  prompter.QueueAnswer(plat::kPromptAnswerNo);
  page->duringStep = [](int step) {
    if (step == 3) plat::WindowSystem::Current().InputKey(plat::kVkEscape, true);
  };
  ui.Focus(*page);
  ui.Click(Child<CtwButton>(*page, ComputingPage::kRun));
  EXPECT_EQ(page->steps, 100);
  EXPECT_TRUE(dialog->ContinueModal());
}

TEST_F(WizardComputation, CancelDuringTheComputationAsksThenStops) {
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  page->duringStep = [&](int step) {
    // The click is queued rather than made with the driver, so that it is the computation's own
    // pump that serves it.
    if (step == 5) QueueClick(Child<CtwButton>(*page, ComputingPage::kCancel));
  };
  ui.Click(Child<CtwButton>(*page, ComputingPage::kRun));
  EXPECT_EQ(page->steps, 5);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{"Are you sure you want to cancel the current process?"});
}

TEST_F(WizardComputation, AClickOnTheRunningButtonIsNotHandledAgainInsideItsOwnComputation) {
  page->duringStep = [&](int step) {
    if (step == 2 || step == 4) QueueClick(Child<CtwButton>(*page, ComputingPage::kRun));
  };
  ui.Click(Child<CtwButton>(*page, ComputingPage::kRun));
  EXPECT_EQ(page->runs, 1);
  EXPECT_EQ(page->steps, 100);
  // Once it is over, a click starts the next one.
  page->duringStep = nullptr;
  ui.Click(Child<CtwButton>(*page, ComputingPage::kRun));
  // Two and not more: the clicks queued during the first run were not kept for later. The hook was
  // cleared so that the second run queues none.
  EXPECT_EQ(page->runs, 2);
}

}  // namespace
