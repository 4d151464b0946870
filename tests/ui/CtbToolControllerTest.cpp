/*
 * Drives a tool controller with made-up events and checks which tool gets them. Tools are filed by
 * type in three sets, event, override and selectable, beside one default tool; a tool accepts an
 * event when one of its descriptions matches. OnPrePress chooses the tool and sets the interaction
 * view, the button and drag calls then go to that tool, and the release ends the gesture, after
 * which the selected or default tool is active again unless a temporary one was pushed. The
 * logging tools write into the vector g_log points to, which shows the order of calls.
 */
#include "ui/CtbToolController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WindowMessages.h"
#include "tests/ui/FakeView.h"
#include "ui/CtbDragManager.h"
#include "ui/CtbEventDescription.h"
#include "ui/CtbToolEvent.h"

namespace {

using uitest::FakeView;
constexpr uint32_t kLeft = CtbToolEvent::kLeft;
constexpr uint32_t kRight = CtbToolEvent::kRight;
constexpr uint32_t kShift = CtbToolEvent::kShift;
constexpr uint32_t kCtrl = CtbToolEvent::kCtrl;

// Null outside a test that logs. Tools write nothing then, so a call that reaches them while a
// controller is torn down cannot touch a vector that is gone.
std::vector<std::string>* g_log = nullptr;

// A tool that logs what reaches it under its name and accepts the events its descriptions name.
class LoggingTool : public CtbTool {
 public:
  explicit LoggingTool(const char* name) : m_name(name) {}
  void OnButtonDown(CtbToolEvent&) override { Log("down"); }
  void OnMouseDrag(CtbToolEvent&) override {
    Log("drag");
    if (startsDrag) CtbDragManager::GetInstance().StartDrag(new CtbDragObject);
  }
  void OnButtonUp(CtbToolEvent&) override { Log("up"); }
  void OnMouseWheel(CtbToolEvent&) override { Log("wheel"); }
  void OnKeyDown(CtbToolEvent&) override { Log("key"); }
  void OnKeyRepeat(CtbToolEvent&) override { Log("repeat"); }
  void OnKeyUp(CtbToolEvent&) override { Log("keyup"); }
  void OnSelect() override { Log("select"); }
  void OnDeselect() override { Log("deselect"); }
  bool IsEnabled() override { return enabled; }
  int GetCursorId(CtbToolEvent&) override { return cursor; }
  bool enabled = true;
  bool startsDrag = false;
  int cursor = -1;

 private:
  void Log(const char* what) {
    if (g_log) g_log->push_back(m_name + " " + what);
  }
  std::string m_name;
};

// Distinct types, so the controller files each under its own class name.
struct ZuluTool : LoggingTool { ZuluTool() : LoggingTool("zulu") {} };
struct AlphaTool : LoggingTool { AlphaTool() : LoggingTool("alpha") {} };
struct MikeTool : LoggingTool { MikeTool() : LoggingTool("mike") {} };
struct OscarTool : LoggingTool { OscarTool() : LoggingTool("oscar") {} };
struct SierraTool : LoggingTool { SierraTool() : LoggingTool("sierra") {} };
struct DeltaTool : LoggingTool { DeltaTool() : LoggingTool("delta") {} };

// Makes a tool that accepts exactly one state under command id 1: buttons 1 without modifiers
// meets a plain left press but not one with Shift, and buttons 2 refuses the left press.
// Registering hands the tool to the controller, so the tests do not delete it.
template <typename T>
T* Accepting(uint32_t buttons, uint32_t modifiers = 0) {
  T* tool = new T;
  tool->AddEventDescription(1, CtbEventDescription(buttons, modifiers));
  return tool;
}

// The mask is the state after the change, so the release of the last button is also made here,
// with a mask of 0.
CtbToolEvent Press(CtbView* view, uint32_t mask, CtbPoint at = {5, 5}) { return CtbToolEvent(view, mask, at); }
CtbToolEvent Key(CtbView* view, int key, uint32_t mask = 0) { return CtbToolEvent(view, mask, key, {}); }

// ---- event descriptions -----------------------------------------------------------------------

struct DescriptionCase {
  const char* name;
  CtbEventDescription description;
  uint32_t mask;
  int keyCode;
  bool matches;
};

class EventDescriptionMatching : public testing::TestWithParam<DescriptionCase> {};

TEST_P(EventDescriptionMatching, NeedsTheExactStateAndTheKey) {
  const DescriptionCase& c = GetParam();
  CtbToolEvent event(nullptr, c.mask, c.keyCode, {});
  EXPECT_EQ(c.description.Matches(event), c.matches);
}

// The argument types pick the kind of description: an unsigned number gives buttons, a char a
// character, an int with a bool a named key. Button bits in the modifier word are ignored, so
// kCtrl | kLeft still meets a wheel event with Ctrl alone. The bool lets name 10, Enter, meet
// kVkExecute too, although that key has the name 23 of its own. Name 30 is the digit 5, counted
// from 25 for 0, and takes both '5' and 0x65.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventDescriptionMatching,
    testing::Values(
        DescriptionCase{"PlainLeftMeetsLeft", CtbEventDescription(1u, 0u), kLeft, 0, true},
        DescriptionCase{"PlainLeftNotWithShift", CtbEventDescription(1u, 0u), kLeft | kShift, 0, false},
        DescriptionCase{"PlainLeftNotWithBothButtons", CtbEventDescription(1u, 0u), kLeft | kRight, 0, false},
        DescriptionCase{"ShiftLeftMeetsShiftLeft", CtbEventDescription(1u, kShift), kLeft | kShift, 0, true},
        DescriptionCase{"ModifierWordIgnoresButtonBits", CtbEventDescription(0x8u, kCtrl | kLeft),
                        CtbToolEvent::kWheel | kCtrl, 0, true},
        DescriptionCase{"EitherEnterMeetsEnter", CtbEventDescription(10, 0u, true), 0, plat::kVkReturn, true},
        DescriptionCase{"EitherEnterMeetsExecute", CtbEventDescription(10, 0u, true), 0, plat::kVkExecute, true},
        DescriptionCase{"EnterAloneNotExecute", CtbEventDescription(10, 0u, false), 0, plat::kVkExecute, false},
        DescriptionCase{"KeyNameWithCtrlNeedsCtrl", CtbEventDescription(18, kCtrl, false), 0, plat::kVkLeft,
                        false},
        DescriptionCase{"CharacterMeetsItsKey", CtbEventDescription('a', 0u), 0, 'A', true},
        DescriptionCase{"CharacterMeetsLowerCaseChar", CtbEventDescription('a', 0u), 0, 'a', true},
        DescriptionCase{"CharacterMeetsUpperCaseChar", CtbEventDescription('a', 0u), 0, 'A', true},
        DescriptionCase{"CharacterNotAnotherKey", CtbEventDescription('a', 0u), 0, 'B', false},
        DescriptionCase{"ShiftedCharacterNeedsItsShiftedScan", CtbEventDescription('*', 0u), 0, 0x138, true},
        DescriptionCase{"DigitKeyNameMeetsNumpad", CtbEventDescription(30, 0u, false), 0, 0x65, true},
        DescriptionCase{"DigitKeyNameMeetsTopRow", CtbEventDescription(30, 0u, false), 0, '5', true}),
    [](const testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.name); });

TEST(KeyNames, ForwardMapTable) {
  // Several keys may share one name: '0' and 0x60 both give 25, '9' and 0x69 both give 34.
  // Letters, codes without a row and -1 give 0, which stands for no name.
  const std::vector<std::pair<int, int>> cases = {
      {plat::kVkBack, 1},  {plat::kVkDelete, 2}, {plat::kVkTab, 4},        {plat::kVkControl, 5},
      {plat::kVkReturn, 10}, {plat::kVkEscape, 12}, {plat::kVkSpace, 13},   {plat::kVkPrior, 14},
      {plat::kVkLeft, 18}, {plat::kVkDown, 21},   {plat::kVkExecute, 23},  {'0', 25},
      {'9', 34},           {0x60, 25},            {0x69, 34},              {plat::kVkMultiply, 35},
      {0x138, 35},         {0x1BB, 36},           {plat::kVkOemMinus, 37}, {plat::kVkOemPeriod, 38},
      {plat::kVkOemSlash, 39}, {plat::kVkOemPlus, 40}, {0x1BF, 41},        {plat::kVkF1, 42},
      {plat::kVkF12, 53},  {'A', 0},              {'Z', 0},                {0x07, 0},
      {plat::kVkShift, 7}, {plat::kVkCapital, 9}, {-1, 0},
  };
  for (const auto& [key, name] : cases) EXPECT_EQ(CtbKeyCodeFromChar(key), name) << "key " << key;
}

TEST(KeyNames, ReverseMapGivesTheFirstKeyOfTheRow) {
  // Going back is no true inverse. The key '0' has name 25, but 25 gives 0x60, the first key of
  // its row; kVkOemSlash has name 39, which leads to kVkDivide. Name 8, name 54 just past kVkF12,
  // and 0 give no key.
  const std::vector<std::pair<int, int>> cases = {
      {1, plat::kVkBack}, {4, plat::kVkTab},       {8, 0},           {25, 0x60}, {34, 0x69},
      {35, plat::kVkMultiply}, {39, plat::kVkDivide}, {40, 0xBB},   {41, 0x1BF}, {42, plat::kVkF1},
      {53, plat::kVkF12}, {54, 0},                  {0, 0},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(CtbCharFromKeyCode(name), key) << "name " << name;
}

TEST(ToolMatching, WithoutDescriptionsNothingMatches) {
  CtbTool tool;
  CtbToolEvent event = Press(nullptr, kLeft);
  EXPECT_FALSE(tool.MatchEvent(event));
  EXPECT_EQ(tool.GetMatchedCommand(), -1);
}

TEST(ToolMatching, LowestMatchingCommandIdWinsAndAFailedMatchResetsIt) {
  CtbTool tool;
  // The ids are added out of order, so the order of adding cannot decide. A plain left press meets
  // 9 and 7 and takes 7; the lower 4 needs Shift.
  tool.AddEventDescription(9, CtbEventDescription(1u, 0u));
  tool.AddEventDescription(4, CtbEventDescription(1u, kShift));
  tool.AddEventDescription(7, CtbEventDescription(1u, 0u));
  CtbToolEvent plain = Press(nullptr, kLeft);
  EXPECT_TRUE(tool.MatchEvent(plain));
  EXPECT_EQ(tool.GetMatchedCommand(), 7);
  CtbToolEvent shifted = Press(nullptr, kLeft | kShift);
  EXPECT_TRUE(tool.MatchEvent(shifted));
  EXPECT_EQ(tool.GetMatchedCommand(), 4);
  CtbToolEvent right = Press(nullptr, kRight);
  // Without the reset, the 4 of the previous event would still be read as the command of this one.
  EXPECT_FALSE(tool.MatchEvent(right));
  EXPECT_EQ(tool.GetMatchedCommand(), -1);
}

// ---- the controller ---------------------------------------------------------------------------

class ControllerTest : public testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  void TearDown() override {
    // The log is cut off before the drag is ended. The drag manager is one shared instance, so a
    // drag left running would still be there in the next test.
    g_log = nullptr;
    CtbDragManager::GetInstance().EndDrag();
  }
  std::string Active() {
    CtbTool* t = controller.GetActiveTool();
    if (t == nullptr) return "none";
    return typeid(*t).name();
  }
  // Members die in reverse order, so the controller goes first, while the view and the log still
  // exist.
  std::vector<std::string> log;
  FakeView view;
  CtbToolController controller;
};

TEST_F(ControllerTest, OfTwoEventToolsTheOneWhoseNameSortsFirstWins) {
  // Registered first but sorted last: the order of the class names decides, not that of
  // registration.
  ASSERT_TRUE(controller.RegisterToolType(Accepting<ZuluTool>(1)));
  ASSERT_TRUE(controller.RegisterToolType(Accepting<AlphaTool>(1)));
  CtbToolEvent e = Press(&view, kLeft);
  EXPECT_FALSE(controller.IsEventUnambiguous(e));
  controller.OnPrePress(e);
  EXPECT_EQ(controller.GetActiveTool(), controller.FindTool(typeid(AlphaTool)));
  EXPECT_EQ(controller.GetInteractionView(), &view);
}

struct ChoiceCase {
  const char* name;
  bool eventTool, overrideTool, selected, defaultTool;
  bool selectedMatches, defaultMatches;
  const char* expected;  // the class chosen, or "none"
};

class ToolChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ToolChoice, PressPicksTheToolInOrder) {
  const ChoiceCase& c = GetParam();
  std::vector<std::string> log;
  g_log = &log;
  FakeView view;
  CtbToolController controller;
  if (c.eventTool) controller.RegisterToolType(Accepting<AlphaTool>(1));
  if (c.overrideTool) controller.RegisterOverrideTool(Accepting<OscarTool>(1));
  if (c.selected) {
    controller.RegisterSelectableTool(Accepting<SierraTool>(c.selectedMatches ? 1 : 2));
    controller.SelectTool(typeid(SierraTool));
  }
  if (c.defaultTool) controller.SetDefaultTool(Accepting<DeltaTool>(c.defaultMatches ? 1 : 2));
  CtbToolEvent press = Press(&view, kLeft);
  controller.OnPrePress(press);
  controller.OnButtonDown(press);
  CtbTool* active = controller.GetActiveTool();
  const std::string chosen = active == nullptr                           ? "none"
                             : dynamic_cast<AlphaTool*>(active) != nullptr ? "event"
                             : dynamic_cast<OscarTool*>(active) != nullptr ? "override"
                             : dynamic_cast<SierraTool*>(active) != nullptr ? "selected"
                                                                           : "default";
  EXPECT_EQ(chosen, c.expected);
  // With no tool chosen, the rest of the gesture must reach nobody. Selecting the Sierra tool
  // before the press has already logged one entry, so the log may hold that one and nothing else.
  if (active == nullptr) {
    EXPECT_EQ(controller.GetInteractionView(), nullptr);
    CtbToolEvent drag(&view, kLeft, {9, 9}, {5, 5}, {5, 5});
    controller.OnMouseDrag(drag);
    CtbToolEvent up = Press(&view, 0);
    controller.OnButtonUp(up);
    EXPECT_TRUE(log.empty() || log == std::vector<std::string>{"sierra select"});
  }
  g_log = nullptr;
}

// The order is event, override, selected, default. Whether the selected tool matches matters when
// there is a default to fall back on; without one it gets the press even if it refuses. When the
// default refuses as well, no tool is active, although one is still selected.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolChoice,
    testing::Values(
        ChoiceCase{"EventToolFirst", true, true, true, true, true, true, "event"},
        ChoiceCase{"OverrideBeforeSelection", false, true, true, true, true, true, "override"},
        ChoiceCase{"SelectedWhenItMatches", false, false, true, true, true, true, "selected"},
        ChoiceCase{"DefaultWhenSelectedRefuses", false, false, true, true, false, true, "default"},
        ChoiceCase{"SelectedWithoutDefaultEvenIfItRefuses", false, false, true, false, false, false, "selected"},
        ChoiceCase{"DefaultAlone", false, false, false, true, false, true, "default"},
        ChoiceCase{"NoneWhenNothingAccepts", false, false, true, true, false, false, "none"},
        ChoiceCase{"NoneWithoutTools", false, false, false, false, false, false, "none"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, GestureEndsBackAtTheDefaultTool) {
  controller.RegisterToolType(Accepting<AlphaTool>(1));
  // The default needs Shift and would refuse this press, yet it is active at the end: falling back
  // to it after a gesture asks for no match.
  controller.SetDefaultTool(Accepting<DeltaTool>(1, kShift));
  CtbToolEvent press = Press(&view, kLeft);
  controller.OnPrePress(press);
  controller.OnButtonDown(press);
  EXPECT_EQ(controller.GetState(), CtbToolController::kStatePressed);
  CtbToolEvent drag(&view, kLeft, {9, 9}, {5, 5}, {5, 5});
  controller.OnMouseDrag(drag);
  CtbToolEvent up = Press(&view, 0);
  controller.OnButtonUp(up);
  EXPECT_EQ(log, (std::vector<std::string>{"alpha down", "alpha drag", "alpha up"}));
  EXPECT_EQ(controller.GetState(), CtbToolController::kStateRest);
  EXPECT_EQ(controller.GetActiveTool(), controller.GetDefaultTool());
  EXPECT_EQ(controller.GetInteractionView(), nullptr);
}

TEST_F(ControllerTest, KeyDuringAnEventToolDragIsIgnored) {
  controller.RegisterToolType(Accepting<AlphaTool>(1));
  controller.SetDefaultTool(new DeltaTool);
  CtbToolEvent press = Press(&view, kLeft);
  controller.OnPrePress(press);
  controller.OnButtonDown(press);
  CtbToolEvent key = Key(&view, plat::kVkLeft, kLeft);
  // The event tool holds the gesture, so the key neither reaches it nor becomes the held key. In
  // the next test the default tool holds the gesture, and there the key does count.
  controller.OnKeyDown(key);
  EXPECT_EQ(log, (std::vector<std::string>{"alpha down"}));
  EXPECT_EQ(controller.GetHeldKey(), 0);
}

TEST_F(ControllerTest, KeyDuringADefaultToolDragRerunsTheChoice) {
  AlphaTool* ctrlDrag = Accepting<AlphaTool>(1, kCtrl);
  controller.RegisterToolType(ctrlDrag);
  controller.SetDefaultTool(Accepting<DeltaTool>(1));
  CtbToolEvent press = Press(&view, kLeft);
  controller.OnPrePress(press);
  controller.OnButtonDown(press);
  ASSERT_EQ(controller.GetActiveTool(), controller.GetDefaultTool());
  // The left button stays in the mask because it is still held. With Ctrl added, the state now
  // meets the alpha tool, which takes over from the default. It gets the key but no button down of
  // its own, and the default gets no button up.
  CtbToolEvent key = Key(&view, plat::kVkControl, kLeft | kCtrl);
  controller.OnKeyDown(key);
  EXPECT_EQ(controller.GetActiveTool(), ctrlDrag);
  CtbToolEvent other = Key(&view, plat::kVkShift, kLeft | kCtrl);
  // Repeat and release count for the held key, kVkControl; those of kVkShift must neither reach
  // the tool nor end the hold.
  controller.OnKeyRepeat(other);
  controller.OnKeyUp(other);  // not the held key: ignored
  controller.OnKeyRepeat(key);
  controller.OnKeyUp(key);  // a button is still down: the gesture goes on
  EXPECT_EQ(log, (std::vector<std::string>{"delta down", "alpha key", "alpha repeat", "alpha keyup"}));
  EXPECT_EQ(controller.GetHeldKey(), 0);
  EXPECT_EQ(controller.GetState(), CtbToolController::kStatePressed);
}

TEST_F(ControllerTest, KeyPressSavesTheOverrideAndItsReleaseRestoresIt) {
  OscarTool* manual = new OscarTool;
  controller.RegisterOverrideTool(manual);
  controller.RegisterOverrideTool(Accepting<MikeTool>(0, kCtrl));
  // The manual override has no descriptions and was set by hand. The Ctrl press meets the Mike
  // tool, which becomes active until the key is released; the release must bring back the manual
  // override and not just clear it.
  controller.SetOverride(manual);
  CtbToolEvent key = Key(&view, plat::kVkControl, kCtrl);
  controller.OnKeyDown(key);
  EXPECT_EQ(controller.GetActiveTool(), controller.FindTool(typeid(MikeTool)));
  EXPECT_EQ(controller.GetState(), CtbToolController::kStateKey);
  CtbToolEvent up = Key(&view, plat::kVkControl, 0);
  controller.OnKeyUp(up);
  EXPECT_EQ(controller.GetOverride(), manual);
  EXPECT_EQ(controller.GetState(), CtbToolController::kStateRest);
}

TEST_F(ControllerTest, WheelChoosesForwardsAndEnds) {
  controller.RegisterToolType(Accepting<AlphaTool>(CtbEventDescription::kButtonWheel));
  CtbToolEvent wheel = CtbToolEvent::Wheel(&view, CtbToolEvent::kWheel, {1, 1}, 2);
  // A wheel turn has no press or release around it, so this one call chooses the tool, passes the
  // event on and ends the interaction. With no selected or default tool, nothing is active
  // afterwards.
  controller.OnMouseWheel(wheel);
  EXPECT_EQ(log, (std::vector<std::string>{"alpha wheel"}));
  EXPECT_EQ(controller.GetState(), CtbToolController::kStateRest);
  EXPECT_EQ(controller.GetActiveTool(), nullptr);
}

TEST_F(ControllerTest, RegistrationRefusesASecondToolOfAType) {
  AlphaTool* first = new AlphaTool;
  // A refused tool is not taken over: this one can be a local, and its owner stays null.
  AlphaTool second;
  EXPECT_TRUE(controller.RegisterSelectableTool(first));
  EXPECT_FALSE(controller.RegisterSelectableTool(&second));
  EXPECT_EQ(second.GetOwner(), nullptr);
  EXPECT_EQ(first->GetOwner(), &controller);
  EXPECT_TRUE(controller.RegisterToolType(new AlphaTool));  // another set takes the type
  EXPECT_TRUE(controller.HasSelectableTool(typeid(AlphaTool)));
  // The question is asked by type. This object was never registered, but the event set holds
  // another tool of its type.
  EXPECT_TRUE(controller.HasEventTool(&second));
  EXPECT_FALSE(controller.HasOverrideTool(typeid(AlphaTool)));
  EXPECT_EQ(controller.FindTool(typeid(AlphaTool)), first);  // selectable before event
}

TEST_F(ControllerTest, SelectionRules) {
  SierraTool* sierra = new SierraTool;
  MikeTool* mike = new MikeTool;
  controller.RegisterSelectableTool(sierra);
  controller.RegisterSelectableTool(mike);
  controller.SetDefaultTool(new DeltaTool);
  EXPECT_EQ(controller.GetActiveTool(), controller.GetDefaultTool());
  // Active was the (absent) previous selection? No: the default was active, so it stays.
  EXPECT_TRUE(controller.SelectTool(typeid(SierraTool)));
  EXPECT_EQ(controller.GetSelectedTool(), sierra);
  EXPECT_EQ(controller.GetActiveTool(), controller.GetDefaultTool());
  // The end of the interaction looks at the selection again and puts the selected tool before the
  // default.
  controller.EndInteraction();
  EXPECT_EQ(controller.GetActiveTool(), sierra);
  // The active selected tool hands activity to the next one selected.
  EXPECT_TRUE(controller.SelectTool(mike));
  EXPECT_EQ(controller.GetActiveTool(), mike);
  // A disabled selected tool cannot be deselected, so nothing else can be selected.
  mike->enabled = false;
  EXPECT_FALSE(controller.SelectTool(typeid(SierraTool)));
  EXPECT_EQ(controller.GetSelectedTool(), mike);
  mike->enabled = true;
  // A type that is not selectable clears the selection.
  EXPECT_FALSE(controller.SelectTool(typeid(AlphaTool)));
  EXPECT_EQ(controller.GetSelectedTool(), nullptr);
  // The last call dropped mike without a deselect, unlike sierra, which got one when mike was
  // selected in its place.
  EXPECT_EQ(log, (std::vector<std::string>{"sierra select", "sierra deselect", "mike select"}));
}

TEST_F(ControllerTest, RemovedToolIsNeverReferencedAgain) {
  SierraTool* sierra = new SierraTool;
  controller.RegisterSelectableTool(sierra);
  controller.SelectTool(sierra);
  ASSERT_EQ(controller.GetActiveTool(), sierra);
  // The tool is now selected, active and the override at once, so its removal has to clear all of
  // these pointers.
  controller.SetOverride(sierra);
  controller.SetActiveTool(sierra);
  EXPECT_TRUE(controller.RemoveSelectableTool(typeid(SierraTool)));
  EXPECT_FALSE(controller.RemoveSelectableTool(typeid(SierraTool)));
  EXPECT_EQ(controller.GetSelectedTool(), nullptr);
  EXPECT_EQ(controller.GetActiveTool(), nullptr);
  EXPECT_EQ(controller.GetOverride(), nullptr);
  EXPECT_EQ(controller.GetEffectiveTool(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"sierra select", "sierra deselect"}));
}

TEST_F(ControllerTest, TemporaryToolOutlivesGesturesOneShotToolDoesNot) {
  controller.RegisterSelectableTool(Accepting<SierraTool>(1));
  controller.RegisterToolType(Accepting<AlphaTool>(1));
  // The Oscar tool has no descriptions and would match no press. Pushing it by type gives it the
  // gesture without a match.
  controller.RegisterOverrideTool(new OscarTool);
  controller.SelectTool(typeid(SierraTool));
  EXPECT_FALSE(controller.PushTemporaryTool(typeid(ZuluTool)));
  ASSERT_TRUE(controller.PushTemporaryTool(typeid(OscarTool)));
  CtbToolEvent press = Press(&view, kLeft);
  controller.OnPrePress(press);  // the event tool matches, but the temporary tool stays
  controller.OnButtonDown(press);
  CtbToolEvent up = Press(&view, 0);
  controller.OnButtonUp(up);
  EXPECT_EQ(log, (std::vector<std::string>{"sierra select", "oscar down", "oscar up"}));
  EXPECT_EQ(controller.GetState(), CtbToolController::kStateTemporary);
  controller.PopTemporaryTool();
  EXPECT_EQ(controller.GetActiveTool(), controller.GetSelectedTool());

  ASSERT_TRUE(controller.PushOneShotTool(typeid(OscarTool)));
  controller.OnPrePress(press);
  controller.OnButtonDown(press);
  // A drag without the left button does not reach a one-shot tool.
  CtbToolEvent rightDrag(&view, kRight, {9, 9}, {5, 5}, {5, 5});
  controller.OnMouseDrag(rightDrag);
  controller.OnButtonUp(up);
  // The same kind of release that left the temporary tool in place ends the one-shot tool, and
  // activity returns to the selected tool without a pop.
  EXPECT_EQ(controller.GetState(), CtbToolController::kStateRest);
  EXPECT_EQ(controller.GetActiveTool(), controller.GetSelectedTool());
  EXPECT_EQ(log.back(), "oscar up");
}

TEST_F(ControllerTest, CursorPreviewShowsWhatALeftClickWouldDo) {
  AlphaTool* alpha = Accepting<AlphaTool>(1);
  alpha->cursor = 42;
  controller.RegisterToolType(alpha);
  DeltaTool* delta = new DeltaTool;
  delta->cursor = 7;
  controller.SetDefaultTool(delta);
  // The event holds no button, so no event tool accepts it and the cursor of the default tool is
  // shown.
  CtbToolEvent hover = Press(&view, kShift);
  EXPECT_EQ(controller.GetCursorId(hover), 7);
  controller.SetCursorPreview(true);
  EXPECT_EQ(controller.GetCursorId(hover), 7);  // a Shift click would find no event tool
  CtbToolEvent plain = Press(&view, 0);
  // The preview asks which tool would take the event with the left button added, here the alpha
  // tool. It must leave no trace: the event's modifiers, the active tool and the controller's
  // state are as before.
  EXPECT_EQ(controller.GetCursorId(plain), 42);
  EXPECT_EQ(plain.GetModifiers(), 0u);
  EXPECT_EQ(controller.GetActiveTool(), delta);
  EXPECT_EQ(controller.GetState(), CtbToolController::kStateRest);
}

TEST_F(ControllerTest, EmptyControllerAnswersNothing) {
  CtbToolEvent e = Press(&view, kLeft);
  EXPECT_FALSE(controller.MatchEvent(e));
  EXPECT_EQ(controller.GetCursorId(e), -1);
  EXPECT_EQ(controller.GetContextMenuId(e), -1);
  EXPECT_FALSE(controller.IsCapturing());
  EXPECT_EQ(controller.GetRepeatDelay(), 200);
  // A whole press and release with no tool registered must pass without a call to anyone.
  controller.OnPrePress(e);
  controller.OnButtonDown(e);
  controller.OnButtonUp(e);
  EXPECT_EQ(controller.OnActivateApp(&view), 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(ControllerTest, DrawingToolsFollowTheInteractionView) {
  FakeView other;
  // The selected tool needs Shift, so the plain press goes to alpha. Two tools are then tied to
  // the view of the press: the one that handles the gesture and the one selected.
  SierraTool* sierra = Accepting<SierraTool>(1, kShift);
  sierra->SetFlag4(true);
  controller.RegisterSelectableTool(sierra);
  controller.SelectTool(sierra);
  AlphaTool* alpha = Accepting<AlphaTool>(1);
  controller.RegisterToolType(alpha);
  CtbToolEvent press = Press(&view, kLeft);
  controller.OnPrePress(press);
  EXPECT_EQ(controller.GetHandlingTool(&view), alpha);
  EXPECT_EQ(controller.GetHandlingTool(&other), nullptr);
  EXPECT_EQ(controller.GetSelectedViewTool(&view), sierra);
  EXPECT_EQ(controller.GetSelectedViewTool(&other), nullptr);
  // Until now alpha was given for the view of the press and not for the other one; with this flag
  // it is given for the other view too.
  alpha->SetFlag2(true);
  EXPECT_EQ(controller.GetHandlingTool(&other), alpha);
}

TEST_F(ControllerTest, ToolThatStartsADragEndsTheInteraction) {
  AlphaTool* alpha = Accepting<AlphaTool>(1);
  alpha->startsDrag = true;
  controller.RegisterToolType(alpha);
  CtbToolEvent press = Press(&view, kLeft);
  controller.OnPrePress(press);
  controller.OnButtonDown(press);
  CtbToolEvent drag(&view, kLeft, {9, 9}, {5, 5}, {5, 5});
  // No release follows. The tool starts the drag inside this call, and the controller has to end
  // the interaction by itself; with no selected or default tool, nothing becomes active.
  controller.OnMouseDrag(drag);
  EXPECT_TRUE(CtbDragManager::IsDragging());
  EXPECT_EQ(controller.GetState(), CtbToolController::kStateRest);
  EXPECT_EQ(controller.GetActiveTool(), nullptr);
}

}  // namespace
