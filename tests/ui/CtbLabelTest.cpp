/*
 * Checks how command texts are cut into label, accelerator, status text and tooltip, and how menu
 * captions are rebuilt from them. The label and accelerator share the first line, parted by a tab
 * or by the two characters backslash and t; the status is the second line and the tooltip the
 * rest. Texts go into one message server shared by the tests, so the parsing cases and the menu
 * test use different ids.
 */
#include "ui/CtbLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/CtbMessageServer.h"
#include "ui/CtkMenu.h"

namespace {

// Message ids of this file's texts, far from the built-in ones.
constexpr int kFirst = 990100;

std::string Str(const CtbString& s) { return static_cast<const char*>(s); }

struct LabelCase {
  const char* name;
  int id;
  const char* text;  // null: the id has no text
  bool hasLabel;
  const char* label;
  bool hasAccelerator;
  const char* accelerator;
  bool hasStatus;
  const char* status;
  const char* tooltip;
};

class CommandTextParsing : public testing::TestWithParam<LabelCase> {};

TEST_P(CommandTextParsing, CutsLabelAcceleratorStatusAndTooltip) {
  const LabelCase& c = GetParam();
  const int id = c.id;
  CtbMessageServer& server = CtbMessageServer::GetInstance();
  if (c.text) server.SetMessage(id, CtbString(c.text));
  CtbString label("untouched"), accelerator("untouched"), status("untouched");
  // The return value tells whether the id has such a part. The strings are compared below just
  // where it is true, so a false case says nothing about what they hold.
  EXPECT_EQ(CtbLabel::GetLabel(id, label), c.hasLabel);
  EXPECT_EQ(CtbLabel::GetAccelerator(id, accelerator), c.hasAccelerator);
  EXPECT_EQ(CtbLabel::GetStatusText(id, status), c.hasStatus);
  if (c.hasLabel) {
    EXPECT_EQ(Str(label), c.label);
  }
  if (c.hasAccelerator) {
    EXPECT_EQ(Str(accelerator), c.accelerator);
  }
  if (c.hasStatus) {
    EXPECT_EQ(Str(status), c.status);
  }
  EXPECT_EQ(Str(CtbLabel::GetToolTipText(id)), c.tooltip);
  EXPECT_EQ(Str(CtbLabel::GetLabel(id)), c.hasLabel ? c.label : "");
}

// The backslash pair goes before a real tab: in PairBeforeTab the label keeps its tab between A
// and B, and the accelerator is C. A text without a new line still has a status, which is empty;
// NoText differs in that the call itself answers false.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTextParsing,
    testing::Values(
        LabelCase{"BackslashTPair", kFirst + 21, "&Undo \\tCtrl+Z\nUndo the last action\nUndo", true, "&Undo ", true, "Ctrl+Z",
                  true, "Undo the last action", "Undo"},
        LabelCase{"TabCharacter", kFirst + 22, "&Undo \tCtrl+Z\nUndo the last action\nUndo", true, "&Undo ", true, "Ctrl+Z",
                  true, "Undo the last action", "Undo"},
        LabelCase{"PairBeforeTab", kFirst + 23, "A\tB\\tC\nS", true, "A\tB", true, "C", true, "S", ""},
        LabelCase{"NoNewLine", kFirst + 24, "&Copy", true, "&Copy", false, "", true, "", ""},
        LabelCase{"NumberSignLabel", kFirst + 25, "#\nOpen this document", true, "#", false, "", true, "Open this document", ""},
        LabelCase{"TooltipKeepsLaterLines", kFirst + 26, "L\nS\nT1\nT2", true, "L", false, "", true, "S", "T1\nT2"},
        LabelCase{"NoText", kFirst + 27, nullptr, false, "", false, "", false, "", ""}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(CommandText, IdMinusOneHasNothing) {
  CtbString text;
  EXPECT_FALSE(CtbLabel::GetLabel(-1, text));
  EXPECT_FALSE(CtbLabel::GetAccelerator(-1, text));
  EXPECT_FALSE(CtbLabel::GetStatusText(-1, text));
  EXPECT_EQ(Str(CtbLabel::GetToolTipText(-1)), "");
}

TEST(StripMnemonic, Table) {
  // A doubled ampersand becomes one and a single one vanishes, read from the left: in a&&&b the
  // first two give & and the third is dropped before b. An ampersand at the very end has nothing
  // to mark and stays.
  const std::pair<const char*, const char*> cases[] = {
      {"Cu&t", "Cut"}, {"&&Save", "&Save"}, {"Fish && &Chips", "Fish & Chips"}, {"End&", "End&"},
      {"&", "&"},      {"", ""},            {"a&&&b", "a&b"},
  };
  for (const auto& [in, out] : cases) {
    CtbString text(in);
    CtbLabel::StripMnemonic(text);
    EXPECT_EQ(Str(text), out) << in;
  }
}

TEST(CommandMessages, StandardTableMapsLibraryCommands) {
  // The table is static, so the test empties it at both ends. An id without an entry comes back
  // unchanged, and a later Register replaces the standard entry.
  CtbCommandMessages::Clear();
  EXPECT_EQ(CtbCommandMessages::Find(57617), 57617);
  CtbCommandMessages::RegisterStandard();
  EXPECT_EQ(CtbCommandMessages::Find(57617), 100014);
  EXPECT_EQ(CtbCommandMessages::Find(57631), 100028);
  EXPECT_EQ(CtbCommandMessages::Find(57634), 100029);
  EXPECT_EQ(CtbCommandMessages::Find(815), 100007);
  EXPECT_EQ(CtbCommandMessages::Find(57665), 100037);
  EXPECT_EQ(CtbCommandMessages::Find(12345), 12345);
  CtbCommandMessages::Register(57617, 7);
  EXPECT_EQ(CtbCommandMessages::Find(57617), 7);
  CtbCommandMessages::Clear();
}

TEST(MenuTexts, CaptionsComeFromTheCommandTexts) {
  CtbMessageServer& server = CtbMessageServer::GetInstance();
  server.SetMessage(kFirst + 1, CtbString("&Paste\nInsert the Clipboard"));      // no accelerator
  server.SetMessage(kFirst + 2, CtbString("&Copy\\tCtrl+C\nCopy it\nCopy"));     // its own accelerator
  server.SetMessage(kFirst + 3, CtbString("&Edit"));                             // a submenu title
  server.SetMessage(kFirst + 4, CtbString("Cu&t\nCut it"));
  CtkMenu menu;
  auto edit = std::make_unique<CtkMenu>();
  edit->AppendItem(kFirst + 1, CtbString("old paste\tCtrl+V"));
  edit->AppendSeparator();
  edit->AppendItem(kFirst + 2, CtbString("old copy\tCtrl+Insert"));
  edit->AppendItem(kFirst + 4, CtbString("old cut"));
  edit->AppendItem(kFirst + 9, CtbString("no text\tF5"));
  // A submenu's caption may carry a message id as digits: 990103 is kFirst + 3 and becomes &Edit.
  // Tools is no number and 990199 has no text, so both captions stay.
  menu.AppendSubMenu(CtbString("990103"), std::move(edit));
  menu.AppendSubMenu(CtbString("Tools"), std::make_unique<CtkMenu>());
  menu.AppendSubMenu(CtbString("990199"), std::make_unique<CtkMenu>());
  EXPECT_TRUE(CtbMenuTexts::Apply(menu));
  EXPECT_EQ(Str(menu.GetCaption(0)), "&Edit");
  EXPECT_EQ(Str(menu.GetCaption(1)), "Tools");
  EXPECT_EQ(Str(menu.GetCaption(2)), "990199");
  const CtkMenu* sub = menu.GetSubMenu(0);
  ASSERT_NE(sub, nullptr);
  // Paste's text has no accelerator, so Ctrl+V is kept from the old caption, while Copy's own
  // Ctrl+C replaces Ctrl+Insert. Cut has none on either side, and its caption ends in a bare tab.
  EXPECT_EQ(Str(sub->GetCaption(0)), "&Paste\tCtrl+V");
  EXPECT_EQ(sub->GetCommandId(1), CtkMenu::kSeparator);
  EXPECT_EQ(Str(sub->GetCaption(2)), "&Copy\tCtrl+C");
  EXPECT_EQ(Str(sub->GetCaption(3)), "Cu&t\t");
  EXPECT_EQ(Str(sub->GetCaption(4)), "no text\tF5");
  EXPECT_EQ(sub->GetCommandId(2), kFirst + 2);
}

}  // namespace
