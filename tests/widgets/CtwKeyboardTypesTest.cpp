// The widget types the framework tells apart at run time: which take their own keys, and the
// button whose check state command updates set.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/WindowMessages.h"
#include "ui/CtkCmdUI.h"
#include "ui/CtkDialog.h"
#include "ui/CtkMessageFilter.h"
#include "ui/CtxApplication.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwComboBox.h"
#include "widgets/CtwEdit.h"
#include "widgets/CtwListCtrl.h"
#include "widgets/CtwSlider.h"
#include "widgets/CtwTreeCtrl.h"

namespace {

struct TypeCase {
  const char* name;
  std::function<CtwWidget*()> make;
  bool dialogTakesEscape;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class WidgetKeys : public testing::TestWithParam<TypeCase> {};

TEST_P(WidgetKeys, EscapeAtTheWidgetClosesTheDialogOnlyForATree) {
  const TypeCase& c = GetParam();
  CtxApplication app;
  CtwWidget* widget = c.make();
  CtkDialog dialog(-1, widget, CtbRect(0, 0, 300, 200), 0, nullptr);
  ASSERT_EQ(dialog.Create(CtbString("keys")), 1);
  ASSERT_NE(widget->GetWindow(), nullptr);
  EXPECT_EQ(CtkPreTranslateMessage({widget->GetWindow(), plat::kWmKeyDown, plat::kVkEscape, 0}), c.dialogTakesEscape);
  EXPECT_EQ(dialog.ContinueModal(), !c.dialogTakesEscape);
  dialog.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    Types, WidgetKeys,
    testing::Values(TypeCase{"Edit", [] { return new CtwEditString; }, false},
                    TypeCase{"Button", [] { return new CtwButton; }, false},
                    TypeCase{"Slider", [] { return new CtwSlider; }, false},
                    TypeCase{"ListCtrl", [] { return new CtwListCtrl; }, false},
                    TypeCase{"ComboBox", [] { return new CtwComboBox; }, false},
                    TypeCase{"TreeCtrl", [] { return new CtwTreeCtrl; }, true}),
    [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

TEST(WidgetCommandUpdate, SetsTheButtonsCheckStateAndEnablesTheWidget) {
  CtwButton button;
  ASSERT_TRUE(button.Create(kCtwVisible, static_cast<plat::Window*>(nullptr), CtbString("b"), CtbRect(0, 0, 60, 20), 1));
  button.GetWindow()->Validate();
  CtkCmdUI ui(40001, &button);
  ui.SetCheck(1);
  EXPECT_EQ(button.GetCheckState(), 1);
  EXPECT_TRUE(button.GetWindow()->NeedsPaint());
  ui.Enable(false);
  EXPECT_FALSE(button.GetWindow()->IsEnabled());
  button.DestroyWindow();
}

}  // namespace
