#include "widgets/CtwEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/PlatClipboard.h"
#include "platform/WindowHeadless.h"
#include "platform/WindowMessages.h"
#include "tests/support/WidgetDriver.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtkCmdUI.h"
#include "ui/CtkMenu.h"
#include "ui/CtkResources.h"
#include "widgets/CtwEditButton.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using testsupport::WidgetDriver;

constexpr int kValueId = 5000001;

// One key with its modifiers held.
constexpr int kShift = 0x1000, kCtrl = 0x2000;
struct Key {
  int code;  // a virtual key, or'ed with kShift or kCtrl
};

std::string Utf8(const CtbString& s) { return s.ToStdString(); }

class EditFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.Data().Answer(kValueId, [this](CtbDataControl& c) {
      if (served.has_value()) c.SetString(CtbString(served->c_str()));
      if (readOnly) c.SetBool(true);
    });
    edit = new CtwEditString();
    ASSERT_TRUE(edit->Create(&ui.Host(), CtbRect(10, 10, 210, 32), 1));
    edit->Bind(kValueId);
    ui.Pump();
  }
  // The data server holds a text and says so.
  void Serve(const std::string& text) {
    served = text;
    ui.Data().Announce(kValueId);
    ui.Pump();
  }
  void Press(const std::vector<Key>& keys) {
    for (const Key& k : keys) {
      const int vk = k.code & 0xFFF;
      if (k.code & kShift) ui.KeyWith(plat::kVkShift, vk);
      else if (k.code & kCtrl) ui.KeyWith(plat::kVkControl, vk);
      else ui.Key(vk);
    }
  }
  std::vector<std::string> SentTexts() {
    std::vector<std::string> texts;
    for (const auto& s : ui.Data().GetSent()) texts.push_back(Utf8(s.text));
    return texts;
  }
  // Client x of the boundary before a character (the caret's column).
  int BoundaryX(int index) {
    Ctx2DDraw* draw = edit->BeginWindowDraw();
    const int x = edit->GetCaretX(*draw, index);
    edit->EndWindowDraw();
    return edit->GetFrameWidth() + x - edit->GetScrollPosition().x;
  }
  int PrefixWidth(const char* text) {
    Ctx2DDraw* draw = edit->BeginWindowDraw();
    edit->SelectFont(*draw);
    const int width = draw->GetTextExtent(text).cx;
    edit->EndWindowDraw();
    return width;
  }

  WidgetDriver ui;
  CtwEditString* edit = nullptr;
  std::optional<std::string> served;
  bool readOnly = false;
};

// ---- The key table ----

struct KeyCase {
  const char* name;
  const char* text;
  std::vector<Key> keys;
  const char* typed;
  const char* expected;
  int caret, anchor, end;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class EditKeys : public EditFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditKeys, KeysMoveTheCaretAndEditTheText) {
  const KeyCase& c = GetParam();
  Serve(c.text);
  ui.Focus(*edit);
  Press(c.keys);
  ui.Type(c.typed);
  EXPECT_EQ(Utf8(edit->GetText()), c.expected);
  EXPECT_EQ(edit->GetCaret(), c.caret);
  EXPECT_EQ(edit->GetSelectionAnchor(), c.anchor);
  EXPECT_EQ(edit->GetSelectionEnd(), c.end);
  // None of these keys commits.
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

using namespace plat;
INSTANTIATE_TEST_SUITE_P(
    Cases, EditKeys,
    ::testing::Values(
        KeyCase{"ServedTextPutsTheCaretAtTheEnd", "hello", {}, "", "hello", 5, 0, 0},
        KeyCase{"HomeThenShiftEndSelectsAll", "hello", {{kVkHome}, {kShift | kVkEnd}}, "", "hello", 5, 0, 5},
        KeyCase{"ShiftLeftFromThreeSelectsToTwo", "hello",
                {{kVkHome}, {kVkRight}, {kVkRight}, {kVkRight}, {kShift | kVkLeft}}, "", "hello", 2, 3, 2},
        KeyCase{"ASecondShiftLeftExtendsToOne", "hello",
                {{kVkHome}, {kVkRight}, {kVkRight}, {kVkRight}, {kShift | kVkLeft}, {kShift | kVkUp}}, "", "hello",
                1, 3, 1},
        KeyCase{"ShiftHomeWithASelectionKeepsItsAnchor", "hello",
                {{kVkHome}, {kVkRight}, {kShift | kVkRight}, {kShift | kVkHome}}, "", "hello", 0, 1, 0},
        KeyCase{"ShiftRightStopsAtTheEnd", "ab", {{kShift | kVkRight}, {kShift | kVkDown}}, "", "ab", 2, 2, 2},
        KeyCase{"LeftCollapsesASelectionAndMovesOne", "hello",
                {{kVkHome}, {kVkRight}, {kVkRight}, {kShift | kVkRight}, {kShift | kVkRight}, {kShift | kVkRight},
                 {kVkLeft}},
                "", "hello", 4, 0, 0},
        KeyCase{"LeftAtZeroOnlyClearsTheSelection", "hello", {{kShift | kVkHome}, {kVkLeft}}, "", "hello", 0, 0, 0},
        KeyCase{"RightAtTheEndDoesNothing", "hello", {{kVkRight}}, "", "hello", 5, 0, 0},
        KeyCase{"BackspaceRemovesBeforeTheCaret", "hello", {{kVkLeft}, {kVkBack}}, "", "helo", 3, 0, 0},
        KeyCase{"BackspaceAtZeroChangesNothing", "hello", {{kVkHome}, {kVkBack}}, "", "hello", 0, 0, 0},
        KeyCase{"DeleteRemovesAfterTheCaret", "hello", {{kVkHome}, {kVkDelete}}, "", "ello", 0, 0, 0},
        KeyCase{"DeleteAtTheEndChangesNothing", "hello", {{kVkDelete}}, "", "hello", 5, 0, 0},
        KeyCase{"DeleteRemovesTheSelection", "hello", {{kVkHome}, {kShift | kVkRight}, {kShift | kVkRight}, {kVkDelete}},
                "", "llo", 0, 0, 0},
        KeyCase{"TypingReplacesTheSelectionByOneCharacter", "hello", {{kCtrl | 'A'}}, "x", "x", 1, 0, 0},
        KeyCase{"TypingInsertsAtTheCaret", "hello", {{kVkHome}, {kVkRight}}, "a b", "ha bello", 4, 0, 0},
        KeyCase{"ShiftDeleteCutsAndShiftInsertPastes", "hello",
                {{kVkHome}, {kShift | kVkRight}, {kShift | kVkRight}, {kShift | kVkDelete}, {kVkEnd},
                 {kShift | kVkInsert}},
                "", "llohe", 5, 0, 0},
        KeyCase{"CtrlCCopiesAndCtrlVPastes", "hello", {{kVkHome}, {kShift | kVkRight}, {kCtrl | 'C'}, {kVkEnd}, {kCtrl | 'V'}},
                "", "helloh", 6, 0, 0},
        KeyCase{"CtrlXCuts", "hello", {{kShift | kVkLeft}, {kShift | kVkLeft}, {kCtrl | 'X'}}, "", "hel", 3, 0, 0},
        KeyCase{"TabWithOnlyTheEditSelectsItsText", "hello", {{kVkTab}}, "", "hello", 5, 0, 5},
        // A character beyond 16 bits (U+1F600, two units) is one character to every key.
        KeyCase{"LeftStepsOverAPairWhole", "a\xF0\x9F\x98\x80" "b", {{kVkLeft}, {kVkLeft}}, "x",
                "ax\xF0\x9F\x98\x80" "b", 2, 0, 0},
        KeyCase{"RightStepsOverAPairWhole", "a\xF0\x9F\x98\x80" "b", {{kVkHome}, {kVkRight}, {kVkRight}}, "x",
                "a\xF0\x9F\x98\x80x" "b", 4, 0, 0},
        KeyCase{"BackspaceRemovesAPairWhole", "a\xF0\x9F\x98\x80" "b", {{kVkLeft}, {kVkBack}}, "", "ab", 1, 0, 0},
        KeyCase{"DeleteRemovesAPairWhole", "a\xF0\x9F\x98\x80" "b", {{kVkHome}, {kVkRight}, {kVkDelete}}, "", "ab",
                1, 0, 0},
        KeyCase{"ShiftLeftSelectsAPairWhole", "a\xF0\x9F\x98\x80", {{kShift | kVkLeft}}, "", "a\xF0\x9F\x98\x80",
                1, 3, 1},
        KeyCase{"ShiftRightSelectsAPairWhole", "\xF0\x9F\x98\x80" "b", {{kVkHome}, {kShift | kVkRight}}, "",
                "\xF0\x9F\x98\x80" "b", 2, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditFixture, ControlCharactersNeverEnterByTyping) {
  Serve("ab");
  ui.Focus(*edit);
  for (unsigned code : {9u, 10u, 13u, 27u, 0u, 31u, 127u}) ui.System().InputChar(code);
  ui.Pump();
  EXPECT_EQ(Utf8(edit->GetText()), "ab");
  ui.System().InputChar(0xE9);
  ui.Pump();
  EXPECT_EQ(edit->GetText(), CtbString(u"ab\u00e9"));
}

// A key may give a character beyond 16 bits: it goes in as its pair of units, and only where the
// length left holds both; what is no character does not go in.
TEST_F(EditFixture, ACharacterBeyondSixteenBitsGoesInAsItsPairOfUnits) {
  Serve("ab");
  ui.Focus(*edit);
  for (unsigned code : {0x1F600u, 0x43Fu, 0xD83Du, 0xDE00u, 0x110000u}) ui.System().InputChar(code);
  ui.Pump();
  EXPECT_EQ(edit->GetText(), CtbString(u"ab\U0001F600\u043F"));
  edit->SetMaxLength(6);
  ui.System().InputChar(0x1F600);
  ui.Pump();
  EXPECT_EQ(edit->GetText(), CtbString(u"ab\U0001F600\u043F"));
  ui.System().InputChar(0x3B1);
  ui.Pump();
  EXPECT_EQ(edit->GetText(), CtbString(u"ab\U0001F600\u043F\u03B1"));
}

TEST_F(EditFixture, ReadOnlyRefusesChangesButCopiesAndMoves) {
  readOnly = true;
  Serve("hello");
  // A full refresh asks for the read-only state too.
  edit->UpdateFromServer(0xFFFF, false, false);
  ASSERT_TRUE(edit->IsReadOnly());
  ui.Focus(*edit);
  plat::PutClipboardText("zz");
  Press({{kVkBack}, {kVkHome}, {kVkDelete}, {kShift | kVkRight}, {kCtrl | 'X'}, {kCtrl | 'V'}});
  ui.Type("q");
  EXPECT_EQ(Utf8(edit->GetText()), "hello");
  EXPECT_EQ(edit->GetSelectionEnd(), 1);
  Press({{kCtrl | 'C'}});
  std::string copied;
  ASSERT_TRUE(plat::TakeClipboardText(copied));
  EXPECT_EQ(copied, "h");
  // Read-only shows the button face behind the text.
  EXPECT_EQ(ui.Pixel(*edit, edit->GetClientSize().cx - 4, 4), ui.LookColor(12));
  // Nothing is sent from a read-only edit.
  Press({{kVkReturn}});
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

// ---- Hit testing and the mouse ----

TEST_F(EditFixture, AClickLandsOnTheNearerBoundaryAndATieGoesLeft) {
  Serve("WWWW");
  const int w1 = PrefixWidth("W"), w2 = PrefixWidth("WW");
  const int middle = (w1 + w2) / 2;
  // Client x of a text x: inside the frame, after the text inset.
  const int origin = edit->GetFrameWidth() + edit->GetTextInset();
  struct Case {
    int x;
    int caret;
  };
  for (const Case& c : {Case{origin + middle, 1}, Case{origin + middle + 1, 2}, Case{origin - 2, 0},
                        Case{origin + w1, 1}, Case{190, 4}}) {
    ui.Click(*edit, CtbPoint(c.x, 8));
    EXPECT_EQ(edit->GetCaret(), c.caret) << "x " << c.x;
    EXPECT_FALSE(edit->HasSelection());
  }
  Ctx2DDraw* draw = edit->BeginWindowDraw();
  EXPECT_EQ(edit->HitTest(*draw, origin + middle), 1);
  edit->EndWindowDraw();
}

TEST_F(EditFixture, AClickOnACharacterBeyondSixteenBitsLandsBeforeOrAfterItNeverBetweenItsUnits) {
  Serve("a\xF0\x9F\x98\x80" "b");
  const int before = BoundaryX(1), after = BoundaryX(3);
  ASSERT_GT(after - before, 3) << "the pair is drawn too narrow to click its halves";
  struct Case {
    int x;
    int caret;
  };
  for (const Case& c : {Case{before + 1, 1}, Case{after - 1, 3}, Case{after, 3}}) {
    ui.Click(*edit, CtbPoint(c.x, 8));
    EXPECT_EQ(edit->GetCaret(), c.caret) << "x " << c.x;
  }
  // A drag from the pair's left half to its right half selects it whole.
  ui.Press(*edit, CtbPoint(before + 1, 8));
  ui.MoveTo(*edit, CtbPoint(after - 1, 8));
  ui.Release(*edit, CtbPoint(after - 1, 8));
  EXPECT_EQ(edit->GetSelectionAnchor(), 1);
  EXPECT_EQ(edit->GetSelectionEnd(), 3);
}

TEST_F(EditFixture, TheTextShowsTheIBeam) {
  ui.MoveTo(*edit, CtbPoint(30, 10));
  EXPECT_EQ(edit->GetShownCursor(), CtxWnd::kCursorIBeam);
}

TEST_F(EditFixture, DraggingSelectsFromThePressAndADoubleClickSelectsAll) {
  Serve("hello world");
  ui.Press(*edit, CtbPoint(BoundaryX(1), 8));
  ui.MoveTo(*edit, CtbPoint(BoundaryX(4), 8));
  ui.Release(*edit, CtbPoint(BoundaryX(4), 8));
  EXPECT_EQ(edit->GetSelectionAnchor(), 1);
  EXPECT_EQ(edit->GetSelectionEnd(), 4);
  EXPECT_EQ(edit->GetCaret(), 4);
  ui.DoubleClick(*edit, CtbPoint(BoundaryX(2), 8));
  EXPECT_EQ(edit->GetSelectionAnchor(), 0);
  EXPECT_EQ(edit->GetSelectionEnd(), 11);
}

TEST_F(EditFixture, TheCaretStaysInViewOfALongText) {
  ui.Focus(*edit);
  ui.Type(std::string(60, 'm'));
  const int visible = edit->GetClientSize().cx - 2 * edit->GetFrameWidth();
  EXPECT_GT(edit->GetScrollPosition().x, 0);
  const int caret = BoundaryX(60);
  EXPECT_GE(caret, 0);
  EXPECT_LT(caret, visible + edit->GetFrameWidth());
  Press({{kVkHome}});
  EXPECT_EQ(edit->GetScrollPosition().x, 0);
  Press({{kVkEnd}});
  EXPECT_GT(edit->GetScrollPosition().x, 0);
}

// ---- The caret ----

TEST_F(EditFixture, TheCaretBlinksByExclusiveOrOnlyWhileFocused) {
  Serve("ab");
  ui.Focus(*edit);
  ui.Type("c");
  const int x = BoundaryX(3), y = edit->GetClientSize().cy / 2;
  const CtbColor white = ui.LookColor(0);
  const CtbColor black(0, 0, 0);
  // Drawn with the edit's own repaint, then erased and drawn again every 500 ms.
  EXPECT_EQ(ui.Pixel(*edit, x, y), black);
  EXPECT_EQ(ui.Pixel(*edit, x + 1, y), white);
  ui.Advance(500);
  EXPECT_EQ(ui.Pixel(*edit, x, y), white);
  ui.Advance(500);
  EXPECT_EQ(ui.Pixel(*edit, x, y), black);
  // Without the focus the caret does not blink.
  ui.Focus(ui.Host());
  ui.Advance(1000);
  EXPECT_EQ(ui.Pixel(*edit, x, y), white);
  ui.Advance(500);
  EXPECT_EQ(ui.Pixel(*edit, x, y), white);
}

TEST_F(EditFixture, TextIsDrawnOnTheWindowColourWithAClassicSunkenFrame) {
  Serve("Text");
  EXPECT_GT(ui.CountPixels(*edit, CtbRect(3, 3, 40, 18), ui.LookColor(2)), 5);
  EXPECT_EQ(ui.Pixel(*edit, 150, 10), ui.LookColor(0));
  // The sunken client edge: shadow outside at the top left, highlight at the bottom right.
  EXPECT_EQ(ui.Pixel(*edit, 0, 0), ui.LookColor(19));
  const CtbSize size = edit->GetClientSize();
  EXPECT_EQ(ui.Pixel(*edit, size.cx - 1, size.cy - 1), ui.LookColor(18));
}

// ---- The clipboard ----

TEST_F(EditFixture, CutCopyAndPasteGoThroughTheClipboard) {
  Serve("hello");
  ui.Focus(*edit);
  edit->SetSelection(1, 4);
  edit->Copy();
  std::string text;
  ASSERT_TRUE(plat::TakeClipboardText(text));
  EXPECT_EQ(text, "ell");
  edit->SetSelection(0, 2);
  edit->Cut();
  ASSERT_TRUE(plat::TakeClipboardText(text));
  EXPECT_EQ(text, "he");
  EXPECT_EQ(Utf8(edit->GetText()), "llo");
  ASSERT_TRUE(plat::PutClipboardText("XY"));
  edit->MoveEnd();
  edit->Paste();
  EXPECT_EQ(Utf8(edit->GetText()), "lloXY");
  EXPECT_EQ(edit->GetCaret(), 5);
  // An empty selection copies nothing.
  edit->Copy();
  ASSERT_TRUE(plat::TakeClipboardText(text));
  EXPECT_EQ(text, "XY");
}

// Another program's text holding U+1F600 (F0 9F 98 80 in UTF-8, two units), pasted with Ctrl+V
// between "A" and "B": the character goes in whole where the field's limit leaves room for both
// its units and not at all where it leaves one, and Enter sends what the field shows.
struct PairPasteCase {
  const char* name;
  int maxLength;
  const char* clipboard;
  const char* expected;
  int caret;
};

void PrintTo(const PairPasteCase& c, std::ostream* os) { *os << c.name; }

class EditPairPaste : public EditFixture, public ::testing::WithParamInterface<PairPasteCase> {};

TEST_P(EditPairPaste, ACharacterBeyondSixteenBitsIsPastedWholeOrNotAtAll) {
  const PairPasteCase& c = GetParam();
  edit->SetMaxLength(c.maxLength);
  Serve("AB");
  ui.Focus(*edit);
  Press({{kVkLeft}});
  ASSERT_TRUE(plat::PutClipboardText(c.clipboard));
  Press({{kCtrl | 'V'}});
  EXPECT_EQ(Utf8(edit->GetText()), c.expected);
  EXPECT_EQ(edit->GetCaret(), c.caret);
  Press({{kVkReturn}});
  const std::vector<std::string> sent =
      std::string(c.expected) == "AB" ? std::vector<std::string>{} : std::vector<std::string>{c.expected};
  EXPECT_EQ(SentTexts(), sent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditPairPaste,
    ::testing::Values(
        PairPasteCase{"BetweenTwoLetters", CtwEdit::kDefaultMaxLength, "\xF0\x9F\x98\x80", "A\xF0\x9F\x98\x80" "B", 3},
        PairPasteCase{"AmongOtherCharacters", CtwEdit::kDefaultMaxLength, "x\xF0\x9F\x98\x80y",
                      "Ax\xF0\x9F\x98\x80yB", 5},
        PairPasteCase{"IntoRoomForBothUnits", 4, "\xF0\x9F\x98\x80", "A\xF0\x9F\x98\x80" "B", 3},
        PairPasteCase{"IntoRoomForOneUnit", 3, "\xF0\x9F\x98\x80", "AB", 1},
        PairPasteCase{"CutBeforeAPairThatDoesNotFit", 5, "xy\xF0\x9F\x98\x80z", "AxyB", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A unit of a pair on its own in another program's UTF-16 text never reaches the field as half a
// character.
TEST_F(EditFixture, APastedUnitOfAPairOnItsOwnLeavesNoHalfCharacter) {
  for (const int lone : {0xD83D, 0xDE00}) {
    Serve("AB");
    ui.Focus(*edit);
    Press({{kVkLeft}});
    const uint8_t data[] = {'x', 0, static_cast<uint8_t>(lone & 0xFF), static_cast<uint8_t>(lone >> 8), 'y', 0, 0, 0};
    ASSERT_TRUE(plat::OpenClipboard(nullptr));
    plat::EmptyClipboard();
    ASSERT_TRUE(plat::SetClipboardData(plat::kClipboardUnicodeText, data, sizeof data));
    plat::CloseClipboard();
    Press({{kCtrl | 'V'}});
    const std::u16string& text = edit->GetText().Units();
    ASSERT_GE(text.size(), 4u) << std::hex << lone;
    EXPECT_EQ(text.substr(0, 2), u"Ax") << std::hex << lone;
    EXPECT_EQ(text.substr(text.size() - 2), u"yB") << std::hex << lone;
    for (char16_t u : text) EXPECT_FALSE(u >= 0xD800 && u < 0xE000) << std::hex << lone;
  }
}

TEST_F(EditFixture, APasteTurnsBreaksAndTabsIntoSpacesAndLeavesOutWhatTypingRefuses) {
  struct Case {
    const char* clipboard;
    const char16_t* expected;
  };
  for (const Case& c : {Case{"one\r\ntwo", u"[one two]"}, Case{"tab\there", u"[tab here]"},
                        Case{"\nlater", u"[ later]"}, Case{"a\rb\n\nc\r", u"[a b  c ]"},
                        Case{"caf\xc3\xa9", u"[caf\u00e9]"}, Case{"a\xf0\x9f\x98\x80z", u"[a\U0001F600z]"},
                        Case{"x\x7fy\x1b", u"[xy]"}}) {
    Serve("[]");
    edit->SetSelection(1, 1);
    ASSERT_TRUE(plat::PutClipboardText(c.clipboard));
    edit->Paste();
    EXPECT_EQ(edit->GetText(), CtbString(c.expected)) << c.clipboard;
  }
  // Clipboard data without a terminating zero is read to its end and no further.
  Serve("");
  const char raw[3] = {'a', 'b', 'c'};
  ASSERT_TRUE(plat::OpenClipboard(nullptr));
  plat::EmptyClipboard();
  ASSERT_TRUE(plat::SetClipboardData(plat::kClipboardText, raw, sizeof raw));
  plat::CloseClipboard();
  edit->Paste();
  EXPECT_EQ(Utf8(edit->GetText()), "abc");
  // A paste that keeps nothing leaves a selection where it was.
  Serve("abc");
  edit->SetSelection(0, 3);
  ASSERT_TRUE(plat::PutClipboardText("\x7f\x01"));
  edit->Paste();
  EXPECT_EQ(Utf8(edit->GetText()), "abc");
  EXPECT_EQ(edit->GetSelectionEnd(), 3);
}

struct FitCase {
  const char* name;
  std::u16string text;
  long long room;
  std::u16string kept;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class EditFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(EditFit, PastedTextKeepsItsWordsOnOneLineWithinTheRoomLeft) {
  EXPECT_EQ(CtwEdit::FitInsertion(GetParam().text, GetParam().room), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditFit,
    ::testing::Values(FitCase{"AllFits", u"abcd", 10, u"abcd"}, FitCase{"CutAtTheRoom", u"abcd", 2, u"ab"},
                      FitCase{"NoRoom", u"abcd", 0, u""}, FitCase{"NegativeRoom", u"abcd", -3, u""},
                      FitCase{"LineFeedIsASpace", u"ab\ncd", 10, u"ab cd"},
                      FitCase{"CarriageReturnLineFeedIsOneSpace", u"ab\r\ncd", 10, u"ab cd"},
                      FitCase{"LoneCarriageReturnsAndTabs", u"\ra\tb\r", 10, u" a b "},
                      FitCase{"EmptyLinesKeepTheirBreaks", u"a\n\n\nb", 10, u"a   b"},
                      FitCase{"ABreakCountsAsOneCharacterOfTheRoom", u"a\r\nbc", 3, u"a b"},
                      FitCase{"APairIsOneCharacterKeptWhole", u"a\U0001F600b", 10, u"a\U0001F600b"},
                      FitCase{"APairThatFillsTheRoomIsKept", u"a\U0001F600b", 3, u"a\U0001F600"},
                      FitCase{"APairOneUnitOverTheRoomEndsTheText", u"a\U0001F600b", 2, u"a"},
                      FitCase{"APairIntoOneUnitOfRoomKeepsNothing", u"\U0001F600b", 1, u""},
                      FitCase{"ALoneHighSurrogateIsLeftOut", u"a\xD83D" u"b", 10, u"ab"},
                      FitCase{"ALoneLowSurrogateIsLeftOut", u"a\xDE00" u"b", 10, u"ab"},
                      FitCase{"UnitsInTheWrongOrderAreTwoLoneOnes", u"a\xDE00\xD83D" u"b", 10, u"ab"},
                      FitCase{"AHighSurrogateAtTheEndIsLeftOut", u"ab\xD83D", 10, u"ab"},
                      FitCase{"OtherControlCharactersAreLeftOut", std::u16string(u"a\0b\x1b\x7f" u"c", 6), 10, u"abc"},
                      FitCase{"OthersStay", u"\u20ac1", 10, u"\u20ac1"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Length limits and long texts ----

TEST_F(EditFixture, TypingAndPastingStopAtTheFieldsLengthLimit) {
  EXPECT_EQ(edit->GetMaxLength(), CtwEdit::kDefaultMaxLength);
  CtwEditInteger number;
  EXPECT_EQ(number.GetMaxLength(), CtwEditInteger::kIntegerLength);
  edit->SetMaxLength(5);
  Serve("");
  ui.Focus(*edit);
  ui.Type("abcdefg");
  EXPECT_EQ(Utf8(edit->GetText()), "abcde");
  // Typing over a selection replaces it within the limit.
  edit->SetSelection(1, 3);
  ui.Type("XY");
  EXPECT_EQ(Utf8(edit->GetText()), "aXYde");
  ui.Type("Z");
  EXPECT_EQ(Utf8(edit->GetText()), "aXYde");
  // A paste keeps what fits where it goes.
  ASSERT_TRUE(plat::PutClipboardText("123\n456789"));
  edit->MoveEnd();
  edit->Paste();
  EXPECT_EQ(Utf8(edit->GetText()), "aXYde");
  edit->SetSelection(1, 4);
  edit->Paste();
  EXPECT_EQ(Utf8(edit->GetText()), "a123e");
  EXPECT_EQ(edit->GetCaret(), 4);
  edit->SelectAll();
  edit->Paste();
  EXPECT_EQ(Utf8(edit->GetText()), "123 4");
  // A text the data server gives is shown whole, beyond the limit; nothing more is typed into it.
  Serve("a served text longer than five");
  EXPECT_EQ(Utf8(edit->GetText()), "a served text longer than five");
  ui.Type("!");
  EXPECT_EQ(Utf8(edit->GetText()), "a served text longer than five");
}

TEST_F(EditFixture, AHugePasteFillsTheFieldToItsLimitWithItsLinesJoined) {
  // Eight megabytes of lines of 63 letters: far more than a field holds.
  std::string line(63, 'q');
  line[0] = 'L';
  std::string huge;
  while (huge.size() < (8u << 20)) huge += line + "\r\n";
  ASSERT_TRUE(plat::PutClipboardText(huge));
  Serve("");
  ui.Focus(*edit);
  edit->Paste();
  const std::u16string& text = edit->GetText().Units();
  ASSERT_EQ(text.size(), static_cast<size_t>(CtwEdit::kDefaultMaxLength));
  EXPECT_EQ(text.substr(0, 66), std::u16string(u"L") + std::u16string(62, u'q') + u" L" + u"q");
  for (size_t i = 63; i < text.size(); i += 64) EXPECT_EQ(text[i], u' ') << i;
  EXPECT_EQ(edit->GetCaret(), CtwEdit::kDefaultMaxLength);
  // The end is in view, drawn where the caret says.
  const int caret = BoundaryX(CtwEdit::kDefaultMaxLength);
  EXPECT_GT(edit->GetScrollPosition().x, 0);
  EXPECT_GE(caret, 0);
  EXPECT_LT(caret, edit->GetClientSize().cx);
}

// A clipboard that notes how much of its text each read asks for (in bytes of UTF-8, as the window
// system's back end is asked).
class AskedClipboard : public plat::HeadlessBackend {
 public:
  bool GetClipboardText(std::string& utf8, size_t maxBytes, bool& cut) override {
    asked.push_back(maxBytes);
    return HeadlessBackend::GetClipboardText(utf8, maxBytes, cut);
  }
  std::vector<size_t> asked;
};

class EditOnAskedClipboard : public EditFixture {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<AskedClipboard>();
    clipboard = backend.get();
    plat::WindowSystem::Current().SetBackend(std::move(backend));
    EditFixture::SetUp();
  }
  void TearDown() override { plat::WindowSystem::Current().SetBackend(nullptr); }
  // The bytes a read of `units` 16-bit units asks for: three of UTF-8 for each, and a character
  // of four at its end.
  static size_t BytesFor(size_t units) { return 3 * units + 4; }
  static std::vector<size_t> BytesFor(const std::vector<size_t>& reads) {
    std::vector<size_t> bytes;
    for (size_t units : reads) bytes.push_back(BytesFor(units));
    return bytes;
  }

  AskedClipboard* clipboard = nullptr;
};

constexpr size_t kLimit = plat::kClipboardTextLimit;

struct RoomCase {
  const char* name;
  int maxLength;
  const char* text;
  int anchor, end;
  std::string clipboard;
  const char* expected;
  // The units of the clipboard each read takes, in order.
  std::vector<size_t> reads;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class EditRoom : public EditOnAskedClipboard, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(EditRoom, APasteReadsTwiceTheRoomLeftAndKeepsWhatFits) {
  const RoomCase& c = GetParam();
  edit->SetMaxLength(c.maxLength);
  Serve(c.text);
  ui.Focus(*edit);
  edit->SetSelection(c.anchor, c.end);
  ASSERT_TRUE(plat::PutClipboardText(c.clipboard));
  edit->Paste();
  EXPECT_EQ(Utf8(edit->GetText()), c.expected);
  EXPECT_EQ(clipboard->asked, BytesFor(c.reads));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditRoom,
    ::testing::Values(
        // Room for 4: the limit, less the text, plus the selection the paste replaces.
        RoomCase{"ShortFieldWithASelection", 6, "abc", 1, 2, std::string(100000, '7'), "a7777c", {8}},
        RoomCase{"ShortFieldAtItsEnd", 8, "abc", 3, 3, "0123456789", "abc01234", {10}},
        RoomCase{"FullFieldReadsNothing", 3, "abc", 3, 3, "0123456789", "abc", {}},
        // Breaks of two units make one character: twice the room still fills the field.
        RoomCase{"LinesOfTwoUnitBreaks", 10, "", 0, 0, "ab\r\ncd\r\nef\r\ngh\r\nij\r\nkl", "ab cd ef g", {20}},
        // Characters left out leave room: one more read, as far as the limit, fills it.
        RoomCase{"LeftOutCharactersLeaveRoom", 4, "", 0, 0, "\x01\x02\x03\x04\x05\x06\x07\x08\x0b" "abcdef", "abcd",
                 {8, kLimit}},
        // A character of two units fills the room whole; one that does not fit ends the paste
        // there, with no read beyond the first.
        RoomCase{"PairsFillTheRoom", 6, "ab", 2, 2, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
                 "ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80", {8}},
        RoomCase{"APairOverTheRoomEndsThePaste", 4, "ab", 2, 2, "x\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "abx",
                 {4}},
        // The largest field reads no further than the clipboard's limit.
        RoomCase{"TheLargestFieldStopsAtTheClipboardsLimit", CtwEdit::kMaxLength, "", 0, 0, "abc", "abc", {kLimit}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditOnAskedClipboard, ATextLongerThanAnUnlimitedReadTakesStillFillsTheField) {
  // Another program's text, one unit over what a read that names no limit takes.
  const std::string huge(kLimit + 1, 'w');
  clipboard->SetClipboardText(&huge);
  Serve("");
  ui.Focus(*edit);
  edit->Paste();
  const std::string text = Utf8(edit->GetText());
  EXPECT_EQ(text.size(), static_cast<size_t>(CtwEdit::kDefaultMaxLength));
  EXPECT_EQ(text.find_first_not_of('w'), std::string::npos);
  EXPECT_EQ(clipboard->asked, BytesFor(std::vector<size_t>{2 * CtwEdit::kDefaultMaxLength}));
}

TEST_F(EditOnAskedClipboard, ATextThatLeavesOutEverythingIsReadThroughOnceAndPastesNothing) {
  // Another program's texts, each of far more units than the field's room, that a field keeps
  // nothing of: one read of twice the room shows that, one read as far as the clipboard's limit
  // decides, and nothing is read again. A zero ends a text where it stands.
  struct Case {
    const char* name;
    std::string text;
    std::vector<size_t> reads;
  };
  constexpr size_t kUnits = 100000;
  const size_t twiceTheRoom = 2 * CtwEdit::kDefaultMaxLength;
  for (const Case& c : {Case{"control characters", std::string(kUnits, '\x1b'), {twiceTheRoom, kLimit}},
                        Case{"a leading zero", std::string(1, '\0') + std::string(kUnits, 'w'), {twiceTheRoom}}}) {
    clipboard->SetClipboardText(&c.text);
    clipboard->asked.clear();
    Serve("kept");
    ui.Focus(*edit);
    edit->SelectAll();
    edit->Paste();
    EXPECT_EQ(Utf8(edit->GetText()), "kept") << c.name;
    EXPECT_EQ(clipboard->asked, BytesFor(c.reads)) << c.name;
  }
}

// The pixels of an edit's client area, row by row.
std::vector<CtbColor> Shot(WidgetDriver& ui, CtwEdit& edit) {
  std::vector<CtbColor> pixels;
  const CtbSize size = edit.GetClientSize();
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) pixels.push_back(ui.Pixel(edit, x, y));
  return pixels;
}

TEST_F(EditFixture, ALongTextShowsExactlyWhatAShortTextWithTheSameEndShows) {
  // Both texts run past the field; scrolled to their end, or showing a selection near it, or
  // scrolled back to their start, the field must look the same for both.
  const std::string tail = "Hello, World|";
  const std::string shortText = std::string(60, 'a') + tail;
  const std::string longText = std::string(200000, 'a') + tail;
  edit->SetMaxLength(CtwEdit::kMaxLength);
  auto views = [&](const std::string& text) {
    std::vector<std::vector<CtbColor>> shots;
    edit->SetText(CtbString(text.c_str()));
    ui.Focus(*edit);
    const int n = static_cast<int>(text.size());
    edit->MoveEnd();
    ui.Pump();
    shots.push_back(Shot(ui, *edit));
    edit->SetSelection(n - 9, n - 3);
    ui.Pump();
    shots.push_back(Shot(ui, *edit));
    ui.Type("xyz");
    ui.Key(plat::kVkBack);
    ui.Pump();
    shots.push_back(Shot(ui, *edit));
    edit->MoveHome();
    ui.Pump();
    shots.push_back(Shot(ui, *edit));
    ui.Focus(ui.Host());
    return shots;
  };
  const auto shortViews = views(shortText);
  const auto longViews = views(longText);
  ASSERT_EQ(shortViews.size(), longViews.size());
  for (size_t i = 0; i < shortViews.size(); ++i) EXPECT_TRUE(shortViews[i] == longViews[i]) << "view " << i;
  // The text is there to compare: the end view shows text colour.
  EXPECT_GT(std::count(longViews[0].begin(), longViews[0].end(), ui.LookColor(2)), 20);
}

// The classic look, writing down the longest text it is asked to draw or to measure.
class MeasuringLook : public ClfWindowsLAF {
 public:
  void DrawEditText(Ctb2DDraw& draw, const CtbRect& rect, const CtbString& text, int offset, int state,
                    int selectionStart, int selectionEnd, int alignment) override {
    longest = std::max(longest, text.GetLength());
    ClfWindowsLAF::DrawEditText(draw, rect, text, offset, state, selectionStart, selectionEnd, alignment);
  }
  void GetTextSize(CtbSize& size, Ctb2DDraw& draw, const CtbString& text) override {
    longest = std::max(longest, text.GetLength());
    ClfWindowsLAF::GetTextSize(size, draw, text);
  }
  int GetTextPosition(Ctb2DDraw& draw, const CtbString& text, int offset, int index) override {
    longest = std::max(longest, std::min(index, text.GetLength()));
    return ClfWindowsLAF::GetTextPosition(draw, text, offset, index);
  }
  int longest = 0;
};

TEST_F(EditFixture, PaintingAndEditingALongTextHandTheLookOnlyWhatIsInView) {
  MeasuringLook look;
  ClfLookAndFeel::SetCurrent(&look);
  edit->SetMaxLength(CtwEdit::kMaxLength);
  edit->SetText(CtbString(std::string(100000, 'm').c_str()));
  ui.Focus(*edit);
  edit->Invalidate();
  ui.Pump();
  edit->MoveEnd();
  ui.Type("abc");
  ui.Key(plat::kVkBack);
  ui.Key(plat::kVkLeft);
  edit->SetSelection(99990, 99995);
  ui.Advance(1000);  // the caret blinks
  ui.Click(*edit, CtbPoint(50, 10));
  edit->MoveHome();
  ui.Pump();
  const int longest = look.longest;
  ClfLookAndFeel::SetCurrent(&ui.Look());
  EXPECT_GT(longest, 0);
  // A field 200 pixels wide shows a few dozen characters.
  EXPECT_LT(longest, 200);
  EXPECT_EQ(edit->GetText().GetLength(), 100002);
}

TEST_F(EditFixture, ContextMenuAndItsCommands) {
  Serve("hello");
  ui.Focus(*edit);
  ui.Click(*edit, WidgetDriver::kRight);
  EXPECT_EQ(edit->GetLastContextMenu(), CtwEdit::kContextMenuId);
  // Update states: nothing selected yet.
  struct Case {
    int id;
    bool enabled;
  };
  edit->MoveEnd();
  ASSERT_TRUE(plat::PutClipboardText("p"));
  for (const Case& c : {Case{CtwEdit::kCmdCut, false}, Case{CtwEdit::kCmdCopy, false}, Case{CtwEdit::kCmdDelete, false},
                        Case{CtwEdit::kCmdPaste, true}, Case{CtwEdit::kCmdSelectAll, true}}) {
    CtkCmdUI state(c.id);
    EXPECT_TRUE(edit->OnCmdMsg(c.id, CtxCommandWidget::kUpdateCommandUI, &state, nullptr));
    EXPECT_EQ(state.IsEnabled(), c.enabled) << c.id;
  }
  // Shown by the edit's window, the menu's items follow the same updates.
  RegisterFrameworkResources();
  std::unique_ptr<CtkMenu> menu = CtkMenu::LoadMenu(CtwEdit::kContextMenuId);
  ASSERT_NE(menu, nullptr);
  CtkMenu& items = *menu->GetSubMenu(0);
  ui.System().SendMessage(edit->GetWindow(), plat::kWmInitMenu, reinterpret_cast<plat::WParam>(&items), 0);
  std::vector<bool> enabled;
  for (int i = 0; i < items.GetItemCount(); ++i) {
    if (items.GetCommandId(i) != CtkMenu::kSeparator) enabled.push_back(items.IsEnabled(i));
  }
  // Cut, Copy, Paste, Delete, Select All.
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, false, true}));
  // The chosen command reaches the edit as a window command.
  ui.System().PostMessage(edit->GetWindow(), plat::kWmCommand, CtwEdit::kCmdSelectAll, 0);
  ui.Pump();
  EXPECT_EQ(edit->GetSelectionEnd(), 5);
  CtkCmdUI cut(CtwEdit::kCmdCut);
  edit->OnCmdMsg(CtwEdit::kCmdCut, CtxCommandWidget::kUpdateCommandUI, &cut, nullptr);
  EXPECT_TRUE(cut.IsEnabled());
  ui.System().PostMessage(edit->GetWindow(), plat::kWmCommand, CtwEdit::kCmdDelete, 0);
  ui.Pump();
  EXPECT_EQ(Utf8(edit->GetText()), "");
}

// ---- Commit rules ----

TEST_F(EditFixture, EnterCommitsAChangedTextAndSelectsAll) {
  Serve("abc");
  ui.Focus(*edit);
  ui.Type("d");
  Press({{kVkReturn}});
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"abcd"});
  EXPECT_EQ(ui.Data().SentIds(), std::vector<int>{kValueId});
  EXPECT_EQ(edit->GetSelectionAnchor(), 0);
  EXPECT_EQ(edit->GetSelectionEnd(), 4);
  // Unchanged since: nothing is sent, the text is selected all the same.
  edit->MoveEnd();
  Press({{kVkReturn}});
  EXPECT_EQ(ui.Data().GetSent().size(), 1u);
  EXPECT_EQ(edit->GetSelectionEnd(), 4);
}

TEST_F(EditFixture, LosingTheFocusCommitsAndNothingElseDoesWithoutImmediateCommit) {
  Serve("abc");
  ui.Focus(*edit);
  ui.Type("xy");
  Press({{kVkBack}, {kVkLeft}, {kVkHome}});
  EXPECT_TRUE(ui.Data().GetSent().empty());
  ui.Focus(ui.Host());
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"abcx"});
}

TEST_F(EditFixture, ImmediateCommitSendsEveryChange) {
  Serve("abc");
  edit->SetImmediateCommit(true);
  ui.Focus(*edit);
  ui.Type("xy");
  Press({{kVkBack}, {kVkHome}, {kVkBack}});
  EXPECT_EQ(SentTexts(), (std::vector<std::string>{"abcx", "abcxy", "abcx"}));
}

TEST_F(EditFixture, UpAndDownInATextEditOnlyCommit) {
  Serve("abc");
  ui.Focus(*edit);
  ui.Type("!");
  Press({{kVkUp}, {kVkDown}});
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"abc!"});
  EXPECT_EQ(Utf8(edit->GetText()), "abc!");
  EXPECT_EQ(edit->GetSpinButton(), nullptr);
}

TEST_F(EditFixture, AnUnansweredIdDisablesTheEditAndDropsTheSelection) {
  Serve("hello");
  edit->SetSelection(0, 2);
  ui.Data().Forget(kValueId);
  ui.Data().Announce(kValueId);
  ui.Pump();
  EXPECT_FALSE(edit->IsWindowEnabled());
  EXPECT_EQ(Utf8(edit->GetText()), "llo");
}

TEST_F(EditFixture, TabSelectsTheWholeTextOfTheNextEditAndCommitsTheOneLeft) {
  auto* second = new CtwEditString();
  ASSERT_TRUE(second->Create(&ui.Host(), CtbRect(10, 40, 210, 62), 2));
  second->SetText(CtbString("second"));
  Serve("first");
  ui.Focus(*edit);
  ui.Type("!");
  Press({{kVkTab}});
  EXPECT_EQ(ui.System().GetFocus(), second->GetWindow());
  EXPECT_EQ(second->GetSelectionAnchor(), 0);
  EXPECT_EQ(second->GetSelectionEnd(), 6);
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"first!"});
}

// ---- The integer edit and its spin button ----

class IntegerEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The arrows' pictures, as the program's start-up registers them.
    RegisterFrameworkResources();
    ui.Data().Answer(kValueId, [this](CtbDataControl& c) {
      c.SetInt(served);
      if (rangeMax >= 0) c.SetIntRange(0, rangeMax);
    });
    edit = new CtwEditInteger();
    ASSERT_TRUE(edit->Create(&ui.Host(), CtbRect(10, 10, 110, 35), 1));
    edit->Bind(kValueId);
    Serve(0);
  }
  void Serve(int value) {
    served = value;
    ui.Data().Announce(kValueId);
    ui.Pump();
  }
  std::vector<int> SentInts() {
    std::vector<int> values;
    for (const auto& s : ui.Data().GetSent()) values.push_back(s.intValue);
    return values;
  }
  CtwEditButton& Spin() { return *edit->GetSpinButton(); }

  WidgetDriver ui;
  CtwEditInteger* edit = nullptr;
  int served = 0;
  int rangeMax = -1;
};

TEST_F(IntegerEdit, TextsCommitAsTheirLeadingDecimalNumber) {
  struct Case {
    const char* typed;
    int committed;
  };
  ui.Focus(*edit);
  for (const Case& c : {Case{"12ab", 12}, Case{"", 0}, Case{" -7", -7}, Case{"abc", 0}, Case{"+5x", 5},
                        Case{"99999999999", 2147483647}, Case{"25", 25}}) {
    Serve(1);
    ui.Data().ClearSent();
    edit->SelectAll();
    edit->DeleteSelection();
    ui.Type(c.typed);
    ui.Key(plat::kVkReturn);
    ASSERT_EQ(ui.Data().GetSent().size(), 1u) << c.typed;
    EXPECT_EQ(SentInts().back(), c.committed) << c.typed;
  }
}

TEST_F(IntegerEdit, NumericValuesAreClampedToTheRangeAndTruncated) {
  edit->SetNumericValue(-2.7);
  EXPECT_EQ(Utf8(edit->GetText()), "-2");
  edit->SetNumericValue(1e300);
  EXPECT_EQ(Utf8(edit->GetText()), "0");
  edit->SetRange(0, 10);
  edit->SetNumericValue(11.5);
  EXPECT_EQ(Utf8(edit->GetText()), "10");
  edit->SetNumericValue(-3);
  EXPECT_EQ(Utf8(edit->GetText()), "0");
}

TEST_F(IntegerEdit, PageKeysJumpToTheLimitsAndStepsClamp) {
  edit->SetRange(0, 10);
  ui.Focus(*edit);
  ui.Key(plat::kVkPrior);
  EXPECT_EQ(Utf8(edit->GetText()), "10");
  ui.Key(plat::kVkUp);
  ui.Key(plat::kVkNext);
  ui.Key(plat::kVkDown);
  EXPECT_EQ(Utf8(edit->GetText()), "0");
  // Up at the maximum and Down at the minimum change nothing, so send nothing.
  EXPECT_EQ(SentInts(), (std::vector<int>{10, 0}));
  // A typed value outside the range is committed as typed; a served one is shown unclamped.
  edit->SelectAll();
  ui.Type("25");
  ui.Key(plat::kVkReturn);
  EXPECT_EQ(SentInts().back(), 25);
  Serve(42);
  EXPECT_EQ(Utf8(edit->GetText()), "42");
}

TEST_F(IntegerEdit, PageKeysDoNothingWithoutARangeAndUpStepsByOne) {
  Serve(7);
  ui.Focus(*edit);
  ui.Key(plat::kVkPrior);
  EXPECT_EQ(Utf8(edit->GetText()), "7");
  ui.Key(plat::kVkUp);
  EXPECT_EQ(SentInts(), std::vector<int>{8});
}

TEST_F(IntegerEdit, TheRangeComesWithTheValue) {
  rangeMax = 5;
  Serve(3);
  EXPECT_TRUE(edit->HasRange());
  EXPECT_EQ(edit->GetMaximum(), 5.0);
  ui.Focus(*edit);
  ui.Key(plat::kVkPrior);
  EXPECT_EQ(SentInts(), std::vector<int>{5});
}

TEST_F(IntegerEdit, TheSpinButtonSitsAtTheRightEndAndHidesWhenReadOnly) {
  ASSERT_NE(edit->GetSpinButton(), nullptr);
  EXPECT_TRUE(Spin().IsWindowVisible());
  EXPECT_EQ(Spin().GetClientSize(), CtbSize(13, 21));
  // Placed inside the edit's frame.
  EXPECT_EQ(Spin().GetPosition(), CtbPoint(100 - 4 - 13, 0));
  CtbRect visible;
  edit->GetVisibleRect(visible);
  EXPECT_EQ(visible.right, 100 - 4 - 13);
  edit->SetReadOnly(true);
  EXPECT_FALSE(Spin().IsWindowVisible());
  edit->SetReadOnly(false);
  EXPECT_TRUE(Spin().IsWindowVisible());
}

TEST_F(IntegerEdit, APressStepsByTheHalfItLandsIn) {
  Serve(5);
  ui.Click(Spin(), CtbPoint(6, 11));
  EXPECT_EQ(Utf8(edit->GetText()), "4");
  ui.Click(Spin(), CtbPoint(6, 10));
  EXPECT_EQ(Utf8(edit->GetText()), "5");
  EXPECT_EQ(SentInts(), (std::vector<int>{4, 5}));
  // Clicking the spin button leaves the focus where it was.
  EXPECT_NE(ui.System().GetFocus(), Spin().GetWindow());
}

TEST_F(IntegerEdit, HoldingRepeatsTheStepAlsoOffTheButton) {
  Serve(0);
  ui.Press(Spin(), CtbPoint(6, 5));
  EXPECT_EQ(SentInts(), std::vector<int>{1});
  // The first repeat comes after the delay and one interval, then one every 80 ms.
  ui.Advance(270);
  EXPECT_EQ(SentInts().size(), 1u);
  ui.Advance(20);
  EXPECT_EQ(SentInts().size(), 2u);
  ui.Advance(80);
  EXPECT_EQ(SentInts().size(), 3u);
  // Off the button sideways (no drag: the pointer's height stays).
  ui.MoveTo(Spin(), CtbPoint(60, 5));
  ui.Advance(160);
  EXPECT_EQ(SentInts(), (std::vector<int>{1, 2, 3, 4, 5}));
  ui.Release(Spin(), CtbPoint(60, 5));
  ui.Advance(400);
  EXPECT_EQ(SentInts().size(), 5u);
}

TEST_F(IntegerEdit, ADragOfTwoPixelsOrMoreChangesTheValueByMovementOnly) {
  edit->SetRange(0, 100);
  Serve(50);
  ui.Press(Spin(), CtbPoint(6, 8));
  EXPECT_EQ(Utf8(edit->GetText()), "51");
  // One pixel keeps stepping.
  ui.MoveTo(Spin(), CtbPoint(6, 7));
  EXPECT_FALSE(Spin().IsDragging());
  ui.Advance(290);
  EXPECT_EQ(Utf8(edit->GetText()), "52");
  // Five pixels up from the press in one move: the drag value started at the value before the
  // press and the steps did not move it, so the value becomes 50 + 5.
  ui.MoveTo(Spin(), CtbPoint(6, 2));
  EXPECT_TRUE(Spin().IsDragging());
  EXPECT_EQ(Spin().GetZone(), CtwEditButton::kZoneBoth);
  EXPECT_EQ(Utf8(edit->GetText()), "55");
  CtbToolEvent probe(&Spin(), 0u, CtbPoint());
  EXPECT_EQ(Spin().GetCursorId(probe), CtwEditButton::kDragCursor);
  // Timer ticks change nothing once dragging.
  ui.Advance(400);
  EXPECT_EQ(Utf8(edit->GetText()), "55");
  ui.MoveTo(Spin(), CtbPoint(6, 12));
  EXPECT_EQ(Utf8(edit->GetText()), "45");
  ui.Release(Spin(), CtbPoint(6, 12));
  EXPECT_FALSE(Spin().IsDragging());
  EXPECT_EQ(SentInts(), (std::vector<int>{51, 52, 55, 45}));
}

TEST_F(IntegerEdit, ADragPastALimitMovesBackAsSoonAsThePointerDoes) {
  edit->SetRange(0, 10);
  Serve(8);
  ui.Press(Spin(), CtbPoint(6, 8));
  ui.MoveTo(Spin(), CtbPoint(6, -20));
  EXPECT_EQ(Utf8(edit->GetText()), "10");
  ui.MoveTo(Spin(), CtbPoint(6, -19));
  EXPECT_EQ(Utf8(edit->GetText()), "9");
  ui.Release(Spin(), CtbPoint(6, -19));
}

TEST_F(IntegerEdit, TheHoveredHalfShowsHotAndADoubleClickStepsTwice) {
  ui.MoveTo(Spin(), CtbPoint(6, 15));
  EXPECT_EQ(Spin().GetZone(), CtwEditButton::kZoneDown);
  ui.MoveTo(Spin(), CtbPoint(6, 4));
  EXPECT_EQ(Spin().GetZone(), CtwEditButton::kZoneUp);
  ui.MoveTo(ui.Host(), CtbPoint(400, 300));
  EXPECT_EQ(Spin().GetZone(), CtwEditButton::kZoneNone);
  Serve(3);
  ui.DoubleClick(Spin(), CtbPoint(6, 4));
  EXPECT_EQ(SentInts(), (std::vector<int>{4, 5}));
}

TEST_F(IntegerEdit, ADisabledEditShowsBothArrowsDisabled) {
  const CtbRect arrows(2, 2, 11, 19);
  const int enabledInk = ui.CountPixels(Spin(), arrows, CtbColor(0, 0, 0));
  EXPECT_GT(enabledInk, 0);
  edit->Enable(false);
  ui.Pump();
  EXPECT_EQ(ui.CountPixels(Spin(), arrows, CtbColor(0, 0, 0)), 0);
}

}  // namespace
