/*
 * Drives a progress kernel and compares the counts, percentages, change notices, forecasts and
 * stop requests that come out. The first half turns scripts into calls and checks seven getters at
 * the end; the second binds the kernel to a data server and a test clock. Change ids travel from
 * the kernel over the data server to a recorder, while progress and status notices reach a
 * subscriber. Time moves just where a test advances the clock, so forecasts are exact figures
 * worked out from elapsed time and the share done.
 */
#include "kernel/CtbProgressKernel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kernel/CtbDataServer.h"
#include "kernel/CtbWidgetServer.h"
#include "tests/support/TestClock.h"

namespace {

// Empty text gives an empty list, since getline finds no item; that is how the bare step P reaches
// StartPhases with no phases. std::stoi throws on an item that does not begin with a number.
std::vector<int32_t> Numbers(const std::string& text) {
  std::vector<int32_t> numbers;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) numbers.push_back(std::stoi(item));
  return numbers;
}

// Runs blank-separated steps on a progress kernel:
//   S<phase>,<total>  Start in percent mode      P<size>,<size>,...  StartPhases in percent mode
//   B<n>  BeginPhase   A<n>  AddProgress   U  UpdatePercent   nocap  cap at 99 off
void Drive(CtbProgressKernel& progress, const std::string& script) {
  std::istringstream steps(script);
  std::string step;
  while (steps >> step) {
    const std::string rest = step.substr(1);
    if (step == "nocap") {
      progress.SetCapAt99(false);
    } else if (step[0] == 'S') {
      const std::vector<int32_t> n = Numbers(rest);
      progress.Start(n.at(0), n.at(1), true);
    } else if (step[0] == 'P') {
      progress.StartPhases(Numbers(rest), true);
    } else if (step[0] == 'B') {
      progress.BeginPhase(std::stoi(rest));
    } else if (step[0] == 'A') {
      progress.AddProgress(std::stoi(rest));
    } else if (step == "U") {
      progress.UpdatePercent();
    } else {
      // FAIL returns from Drive, which is why Drive is void. The calling test still goes on to
      // compare the counts, so a mistyped step can show up as two failures.
      FAIL() << "unknown step " << step;
    }
  }
}

struct Sequence {
  // Becomes the last part of the test's name, so it must be made of letters and digits and differ
  // from the other rows.
  const char* name;
  const char* script;
  // phase size, phase done, phase percent, total, total done, total percent, phase end mark
  std::vector<int32_t> state;
};

void PrintTo(const Sequence& s, std::ostream* out) { *out << s.name; }

class ProgressSequence : public testing::TestWithParam<Sequence> {};

TEST_P(ProgressSequence, EndsInTheExpectedCounts) {
  CtbProgressKernel progress;
  Drive(progress, GetParam().script);
  const std::vector<int32_t> state{progress.GetPhaseSize(),   progress.GetPhaseDone(),
                                   progress.GetPhasePercent(), progress.GetTotal(),
                                   progress.GetTotalDone(),   progress.GetTotalPercent(),
                                   progress.GetPhaseEndMark()};
  EXPECT_EQ(state, GetParam().state);
}

// Steps are whole numbers: 250 / 100 truncates to 2, so 30 done show as 15 percent, not the exact
// 12, and 200 done already reach 100. At 50 units a step would be 0, so 1 of 50 is worked out
// exactly as 2. In a phase list the end mark adds up sizes, 100, 400, 700; after a plain Start it
// is number times size, 3 x 100 = 300. UpdatePercent lifts the total to that mark: 40 of 400
// becomes 100 of 400, 25 percent.
INSTANTIATE_TEST_SUITE_P(
    Percentages, ProgressSequence,
    testing::Values(
        Sequence{"StepsOfAHundredth", "S250,1000 A10 A10 A10", {250, 30, 15, 1000, 30, 3, 0}},
        Sequence{"TruncatedStepReachesAHundredEarlyShownAs99", "S250,1000 A200",
                 {250, 200, 99, 1000, 200, 20, 0}},
        Sequence{"WithoutTheCapAHundredStays", "nocap S250,1000 A200",
                 {250, 200, 100, 1000, 200, 20, 0}},
        Sequence{"StepsNeverPassAHundred", "nocap S250,1000 A249",
                 {250, 249, 100, 1000, 249, 24, 0}},
        Sequence{"SmallPhaseUsesTheExactFraction", "S50,50 A1", {50, 1, 2, 50, 1, 2, 0}},
        Sequence{"SmallPhaseCompleteShownAs99", "S50,50 A1 A49", {50, 50, 99, 50, 50, 99, 0}},
        Sequence{"NothingAddedOnceThePhaseIsDone", "S50,100 A50 A7",
                 {50, 50, 99, 100, 50, 50, 0}},
        Sequence{"NothingAddedBeforeTheFirstPhase", "P100,300 A10", {0, 0, 0, 400, 0, 0, 0}},
        Sequence{"PhasesTakeTheirSizesInTurn", "P100,300 B1", {100, 0, 0, 400, 0, 0, 100}},
        Sequence{"SecondPhaseMovesTheEndMark", "P100,300 B1 A100 B2",
                 {300, 0, 0, 400, 100, 25, 400}},
        Sequence{"PastTheLastPhaseItsSizeCountsAgain", "P100,300 B1 B2 B3",
                 {300, 0, 0, 400, 0, 0, 700}},
        Sequence{"UpdatePercentCountsAShortPhaseWhole", "P100,300 B1 A40 U",
                 {100, 40, 40, 400, 100, 25, 100}},
        Sequence{"EqualPhasesNumberTheirEnd", "S100,300 A100 B2 A30 B3 U",
                 {100, 0, 0, 300, 300, 100, 300}},
        Sequence{"OnePhaseListIsAPlainStart", "P80 A20", {80, 20, 25, 80, 20, 25, 0}},
        Sequence{"EmptyListStartsNothing", "S10,10 A5 P", {0, 0, 0, 0, 0, 0, 0}},
        Sequence{"NothingToDoIsZeroPercent", "S0,0 A5 B1 U", {0, 0, 0, 0, 0, 0, 0}},
        Sequence{"EmptyPhasesAreZeroPercent", "P0,0 B1 B2 U", {0, 0, 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

// Records the ids the kernel announces.
class AnnouncedIds : public CtbWidgetServer {
 public:
  void OnDataChanged(CtbDataId id, int32_t flags) override {
    ids.push_back(id);
    EXPECT_EQ(flags, 31);
  }
  void UpdateWidgets(CtbDataId, int32_t) override { ADD_FAILURE() << "no groups here"; }
  std::vector<CtbDataId> ids;
};

class BoundProgress : public testing::Test {
 protected:
  // Both links must exist before a test drives the kernel, as the ids pass from the kernel through
  // the data server to the recorder.
  BoundProgress() {
    widgets.SetDataServer(&server);
    progress.Bind(nullptr, &server, nullptr);
  }
  double Value(CtbDataId id) { return server.QueryData(id).GetDouble(); }
  int32_t IntValue(CtbDataId id) { return server.QueryData(id).GetInt(); }

  testsupport::TestClock clock;
  CtbDataServer server;
  AnnouncedIds widgets;
  // Declared last, so it is destroyed first, while the server it is bound to and the clock still
  // exist.
  CtbProgressKernel progress;
};

TEST_F(BoundProgress, AnnouncesEveryChangeInOrder) {
  progress.Start(250, 1000, true);
  EXPECT_EQ(widgets.ids, (std::vector<CtbDataId>{3000003, 3000006, 3000005, 3000008}));
  widgets.ids.clear();
  progress.AddProgress(1);  // below one step of either percentage: nothing to announce
  // The earlier unit is kept: 1 + 9 = 10 is the first whole step of the total (1000 / 100) and
  // five steps of 2 for the phase, so both percentages are announced.
  progress.AddProgress(9);
  EXPECT_EQ(widgets.ids, (std::vector<CtbDataId>{3000005, 3000008}));
  widgets.ids.clear();
  // The setter returns the previous setting, which was off; that is why the done counts 3000004
  // and 3000007 were absent above and appear from here on.
  EXPECT_FALSE(progress.SetReportCounts(true));
  progress.AddProgress(1);
  progress.BeginPhase(2);
  progress.UpdatePercent();
  progress.SetPhaseSize(500);
  // By last digit and call: AddProgress gives 4 and 7, BeginPhase 3, 5 and 4, UpdatePercent 8 and
  // 7, SetPhaseSize 3, 5 and 4. The unit added moves no percentage, while UpdatePercent lifts the
  // 11 done to the second phase's end at 500, from 1 to 50 percent.
  EXPECT_EQ(widgets.ids, (std::vector<CtbDataId>{3000004, 3000007, 3000003, 3000005, 3000004,
                                                 3000008, 3000007, 3000003, 3000005, 3000004}));
  widgets.ids.clear();
  progress.StartPhases({10, 20}, false);
  EXPECT_EQ(widgets.ids,
            (std::vector<CtbDataId>{3000003, 3000006, 3000005, 3000008, 3000004, 3000007}));
}

TEST_F(BoundProgress, AnswersItsValuesByDataId) {
  progress.RestartClock();
  progress.Start(250, 1000, true);
  progress.AddProgress(30);
  clock.Advance(400);
  progress.BeginPhase(2);
  clock.Advance(100);
  // BeginPhase cleared the phase's own count and percentage but left the total at 30, as nothing
  // called UpdatePercent. Elapsed time is 400 + 100 = 500, and 3000011 keeps the 400 at which the
  // second phase began.
  EXPECT_EQ(IntValue(3000003), 250);
  EXPECT_EQ(IntValue(3000004), 0);
  EXPECT_EQ(IntValue(3000005), 0);
  EXPECT_EQ(IntValue(3000006), 1000);
  EXPECT_EQ(IntValue(3000007), 30);
  EXPECT_EQ(IntValue(3000008), 3);
  EXPECT_DOUBLE_EQ(Value(3000009), 500.0);
  EXPECT_DOUBLE_EQ(Value(3000011), 400.0);
  // 30 of 1000 done in 500 ms, fewer than two phases' worth: stretched by 1.2.
  EXPECT_DOUBLE_EQ(Value(3000010), 500.0 * (1000.0 / 30.0 - 1.0) * static_cast<double>(1.2f));
  // Nothing to set.
  CtbDataControl control;
  control.Init(3000006);
  control.SetInt(5);
  server.SetData(control);
  EXPECT_EQ(progress.GetTotal(), 1000);
}

TEST_F(BoundProgress, ForecastNeedsTwoUnitsAndThenOnlyFalls) {
  progress.RestartClock();
  progress.Start(5, 100, true);
  progress.AddProgress(1);
  clock.Advance(1000);
  // -1 stands for no forecast yet: one unit of 100 is too little to extrapolate from.
  EXPECT_EQ(progress.ForecastRemaining(), -1.0);
  progress.AddProgress(4);
  progress.BeginPhase(2);
  progress.AddProgress(5);
  // 10 of 100 after 1000 ms, with at least two phases' worth done: 1000 x (100 / 10 - 1).
  EXPECT_DOUBLE_EQ(progress.ForecastRemaining(), 9000.0);
  clock.Advance(1000);  // slower now: 2000 x 9 = 18000, but a forecast under 10 s never rises
  EXPECT_DOUBLE_EQ(progress.ForecastRemaining(), 9000.0);
  clock.Advance(-1500);  // faster: 500 x 9 = 4500
  EXPECT_DOUBLE_EQ(progress.ForecastRemaining(), 4500.0);
}

TEST_F(BoundProgress, ForecastAboveTenSecondsJumpsUpByMoreThanHalf) {
  progress.RestartClock();
  progress.Start(5, 100, true);
  progress.AddProgress(5);
  progress.BeginPhase(2);
  progress.AddProgress(5);
  clock.Advance(2000);
  EXPECT_DOUBLE_EQ(progress.ForecastRemaining(), 18000.0);
  clock.Advance(500);  // 22500: up by a quarter only, the best stays
  EXPECT_DOUBLE_EQ(progress.ForecastRemaining(), 18000.0);
  clock.Advance(1000);  // 31500: up by more than half
  EXPECT_DOUBLE_EQ(progress.ForecastRemaining(), 31500.0);
  progress.RestartClock();  // a new run forgets the best forecast
  clock.Advance(3000);
  EXPECT_DOUBLE_EQ(progress.ForecastRemaining(), 27000.0);
}

TEST_F(BoundProgress, ForecastCanWaitForTheFirstPhase) {
  progress.RestartClock();
  EXPECT_FALSE(progress.SetWaitForFirstPhase(true));
  progress.Start(50, 100, true);
  progress.AddProgress(10);
  clock.Advance(1000);
  // 10 of 100 done would be enough for a forecast, but the first phase of 50 is not complete.
  EXPECT_EQ(progress.ForecastRemaining(), -1.0);
  progress.AddProgress(40);
  // 1000 x (100 / 50 - 1) = 1000, stretched because 50 done is less than two phases of 50. The
  // factor is a float widened to double; a plain 1.2 would miss the comparison.
  EXPECT_DOUBLE_EQ(progress.ForecastRemaining(), 1000.0 * 1.0 * static_cast<double>(1.2f));
  EXPECT_TRUE(progress.SetWaitForFirstPhase(false));
}

// A subscriber that asks to stop at its n-th progress notice.
class CancelButton : public CtbSubscriber {
 public:
  // Notices count from 1, so a stopAt of -1 makes a listener that never asks to stop.
  explicit CancelButton(int stopAt) : m_stopAt(stopAt) { Subscribe(kCtbProgressDomain); }
  void Notify(CtbNotifier* notifier) override {
    // Progress and status notices arrive in one domain, so the type of the object tells them
    // apart.
    if (auto* progress = dynamic_cast<CtbProgressNotifier*>(notifier)) {
      EXPECT_TRUE(progress->m_continue);
      if (++notices == m_stopAt) progress->m_continue = false;
    } else if (auto* status = dynamic_cast<CtbStatusNotifier*>(notifier)) {
      statuses.push_back(status->m_textSet ? status->m_text.ToStdString() : "(none)");
      cancellable = !status->m_noCancel;
    }
  }
  int notices = 0;
  std::vector<std::string> statuses;
  bool cancellable = true;

 private:
  int m_stopAt;
};

TEST_F(BoundProgress, SubscriberClearsTheContinueFlagUntilItIsReset) {
  CancelButton button(2);
  EXPECT_TRUE(progress.ContinueProcess());
  EXPECT_FALSE(progress.ContinueProcess());
  EXPECT_FALSE(progress.ContinueProcess());  // no further notice once stopped
  EXPECT_EQ(button.notices, 2);
  progress.ResetContinue();
  EXPECT_TRUE(progress.ContinueProcess());
  EXPECT_EQ(button.notices, 3);
  // A new run starts with the flag up.
  CancelButton second(1);
  EXPECT_FALSE(progress.ContinueProcess());
  progress.Start(10, 10, true);
  EXPECT_TRUE(progress.GetContinue());
}

TEST_F(BoundProgress, StatusTextsTravelWithTheirFlags) {
  CancelButton display(-1);
  CtbStatusNotifier initializing;
  initializing.SetText(CtbString("Initializing"));
  CtbPublisher::Publish(&initializing);
  CtbStatusNotifier rendering;
  rendering.SetText(CtbString("Rendering"));
  // Clearing counts as setting: the second text ends up marked as set and empty, which differs
  // from the untouched third text, whose flag stays off.
  rendering.ClearText2();
  rendering.SetNoCancel(true);
  CtbPublisher::Publish(&rendering);
  CtbStatusNotifier secondOnly;
  secondOnly.SetText2(CtbString("detail"));
  CtbPublisher::Publish(&secondOnly);
  EXPECT_EQ(display.statuses, (std::vector<std::string>{"Initializing", "Rendering", "(none)"}));
  // The last notice came without the no-cancel flag, so cancelling is possible again although the
  // one before it had switched it off.
  EXPECT_TRUE(display.cancellable);
  EXPECT_TRUE(rendering.m_text2Set);
  EXPECT_TRUE(rendering.m_text2.IsEmpty());
  EXPECT_FALSE(rendering.m_text3Set);
  EXPECT_EQ(rendering.domain, 1000005);
  EXPECT_EQ(rendering.type, 1);
}

// A computation sees the kernel only through the engine's progress interface.
TEST_F(BoundProgress, IsTheProgressSinkOfComputations) {
  CancelButton button(3);
  CtbComputationProgress_Itf& sink = progress;
  progress.StartPhases({100, 300}, true);
  sink.BeginPhase(1);
  sink.AddProgress(40);
  EXPECT_TRUE(sink.ContinueProcess());
  EXPECT_EQ(progress.GetPhasePercent(), 40);
  EXPECT_EQ(progress.GetTotalPercent(), 10);
  // The short phase counts whole: the total moves from 10 % to 25 %, which is shown.
  EXPECT_TRUE(sink.UpdatePercent());
  EXPECT_EQ(progress.GetTotalPercent(), 25);
  EXPECT_FALSE(sink.UpdatePercent());  // nothing new to show
  sink.BeginPhase(2);
  EXPECT_EQ(progress.GetPhaseSize(), 300);
  EXPECT_TRUE(sink.ContinueProcess());
  EXPECT_FALSE(sink.ContinueProcess());  // the user pressed Cancel
  EXPECT_EQ(button.notices, 3);
  // Outside percent mode the total is never brought up.
  progress.Start(10, 10, false);
  EXPECT_FALSE(sink.UpdatePercent());
}

// Done can pass the total (a phase counted whole, a last phase begun again): nothing is left then,
// and the forecast says so instead of going below zero.
TEST_F(BoundProgress, ForecastIsZeroOnceTheTotalIsPassed) {
  progress.RestartClock();
  progress.StartPhases({10, 10}, true);
  progress.BeginPhase(1);
  progress.AddProgress(10);
  progress.UpdatePercent();
  progress.BeginPhase(2);
  progress.AddProgress(10);
  progress.UpdatePercent();
  clock.Advance(2000);
  EXPECT_DOUBLE_EQ(progress.ForecastRemaining(), 0.0);
  progress.BeginPhase(3);  // past the list: the last phase size is counted again
  progress.UpdatePercent();
  ASSERT_EQ(progress.GetTotalDone(), 30);
  // 30 of 20 would give 2000 x (20 / 30 - 1), about -667; the result is held at zero, and the data
  // id reports the same.
  EXPECT_DOUBLE_EQ(progress.ForecastRemaining(), 0.0);
  EXPECT_DOUBLE_EQ(Value(3000010), 0.0);
}

}  // namespace
