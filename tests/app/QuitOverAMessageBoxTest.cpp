// The wizard's close box while a page's message box or question is open, then Yes to the quit
// question: the box goes as its close box would answer it (Cancel, else No, else OK), the dialogs
// beneath it go cancelled, and the wizard ends at once; nothing more is written, rendered or
// started again. The boxes are the window layer's own, driven through the headless window system.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/CbrevPrefsDlg.h"
#include "app/pages/CbrevPageLoad.h"
#include "app/pages/CbrevPagePublish.h"
#include "app/pages/CbrevPageSave.h"
#include "app/pages/CbrevProgressMgr.h"
#include "database/CtbShot.h"
#include "platform/WindowHeadless.h"
#include "platform/WindowPrompter.h"
#include "tests/app/WizardTestSupport.h"
#include "tests/support/WindowPump.h"
#include "widgets/CtwEdit.h"

namespace {

namespace fs = std::filesystem;
using testsupport::WidgetDriver;

// The window layer's message boxes, as the program shows them, with the texts they showed.
class ShownPrompter : public plat::WindowPrompter {
 public:
  ShownPrompter() : m_previous(plat::InstallMessagePrompter(this)) {}
  ~ShownPrompter() override { plat::InstallMessagePrompter(m_previous); }
  ShownPrompter(const ShownPrompter&) = delete;
  ShownPrompter& operator=(const ShownPrompter&) = delete;

  int Prompt(const char* text, int icon, int buttons, int defaultButton, int helpContext) override {
    texts.push_back(text ? text : "");
    return WindowPrompter::Prompt(text, icon, buttons, defaultButton, helpContext);
  }

  std::vector<std::string> texts;

 private:
  plat::MessagePrompter* m_previous;
};

enum class OpenBox { kRefusedPreference, kSaved, kPrintRenderQuestion, kCancelQuestion, kRestartQuestion };

// Clicks the button that stops the render (Save, now Cancel) at its first progress notice: the
// click waits in the window system until the page drains its messages during the render.
class CancelDuringRender : public CtbSubscriber {
 public:
  explicit CancelDuringRender(CbrevPageSave& page) : m_page(page) { Subscribe(CbrevProgressMgr::kProgressDomain); }
  ~CancelDuringRender() override { UnsubscribeAll(); }
  void Notify(CtbNotifier* notice) override {
    if (notice->type != 0 || m_clicked || !m_page.IsRendering()) return;
    m_clicked = true;
    auto* stop = dynamic_cast<CtwWidget*>(m_page.GetChild(CbrevPageSave::kSaveButton));
    const CtbPoint s = WidgetDriver::ToScreen(*stop, WidgetDriver::Middle(*stop));
    plat::WindowSystem& system = plat::WindowSystem::Current();
    system.InputMouseMove({s.x, s.y});
    system.InputButton(WidgetDriver::kLeft, true, {s.x, s.y});
    system.InputButton(WidgetDriver::kLeft, false, {s.x, s.y});
  }

 private:
  CbrevPageSave& m_page;
  bool m_clicked = false;
};

struct QuitCase {
  const char* name;
  OpenBox box;
  const char* text;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class QuitOverAMessageBox : public wizardtest::WizardDialogTest, public testing::WithParamInterface<QuitCase> {
 protected:
  void SetUp() override {
    m_previousChooser = SetUpForRenders(&chooser);
    out = folder.File("out");
    fs::create_directories(out);
  }
  void TearDown() override {
    static_cast<plat::HeadlessBackend*>(plat::WindowSystem::Current().GetBackend())->SetWaitScript(nullptr);
    CbrevPageLoad::SetPreferencesRunner(nullptr);
    plat::InstallFileChooser(m_previousChooser);
    cancel.reset();
    dialog.reset();
    ui.Pump();
    ui.Server().SetDataServer(nullptr);
    WizardDialogTest::TearDown();
  }

  void Show(int page) {
    PageSet().GetPageSet()->SelectChild(page);
    ui.Pump();
  }
  // Photos loaded and placed in the selected stitch, as a stitch leaves them.
  void PlacePhotos(int count) {
    CqlkKernel& kernel = doc->GetKernel();
    std::list<CtbString> paths;
    for (int i = 0; i < count; ++i) paths.emplace_back(Photo("p" + std::to_string(i) + ".ppm", 160, 120).c_str());
    kernel.LoadImages(paths, 0, false);
    for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next()) {
      it.Current()->SetGroup(1);
      kernel.AddShotToStitch(kernel.GetSelectedStitch(), it.Current(), it.GetKey());
    }
  }
  // The shots, and how many of them are in a stitch.
  std::pair<int, int> Shots() {
    std::pair<int, int> n{0, 0};
    for (CtbMapIterator<CtbShot*> it = doc->GetKernel().GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next()) {
      ++n.first;
      n.second += it.Current()->GetGroup() != 0;
    }
    return n;
  }
  std::set<std::string> Written() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.insert(entry.path().filename().string());
    return names;
  }
  std::string Settings() const {
    return CbrevPrefsDlg::FormatNumber(doc->defaultFocal) + " " + std::to_string(doc->renderHeight) + " " +
           std::to_string(doc->jpegQuality) + " " + std::to_string(doc->flip);
  }

  // A click as the user makes it, left for the loop that waits to take.
  static void Click(CtxWnd& w) {
    const CtbPoint s = WidgetDriver::ToScreen(w, WidgetDriver::Middle(w));
    plat::WindowSystem& system = plat::WindowSystem::Current();
    system.InputMouseMove({s.x, s.y});
    system.InputButton(WidgetDriver::kLeft, true, {s.x, s.y});
    system.InputButton(WidgetDriver::kLeft, false, {s.x, s.y});
  }
  static void Key(int key) {
    plat::WindowSystem::Current().InputKey(key, true);
    plat::WindowSystem::Current().InputKey(key, false);
  }

  // What the user does, each step once the loop of the moment waits for input, until the box of
  // the case shows.
  std::vector<std::function<void()>> StepsToTheBox(OpenBox box) {
    switch (box) {
      case OpenBox::kRefusedPreference:
        Show(CbrevPage::kLoadOneRowPage);
        ui.Focus(Page(CbrevPage::kLoadOneRowPage));
        CbrevPageLoad::SetPreferencesRunner([this] {
          CbrevPrefsDlg shown;
          shownPreferences = &shown;
          shown.DoModal();
          shownPreferences = nullptr;
        });
        return {[] {
                  // The hidden sequence, Shift held.
                  plat::WindowSystem::Current().InputKey(plat::kVkShift, true);
                  for (int key : {'V', 'O', 'R', 'N'}) Key(key);
                  plat::WindowSystem::Current().InputKey(plat::kVkShift, false);
                },
                [this] {
                  ASSERT_NE(shownPreferences, nullptr) << "the preferences did not open";
                  auto* focal = dynamic_cast<CtwEdit*>(shownPreferences->GetPanel()->GetChild(CbrevPrefsDlg::kFocalEdit));
                  ASSERT_NE(focal, nullptr);
                  focal->SetText(CtbString("4mm"));
                  plat::WindowSystem::Current().SetFocus(focal->GetWindow());
                  Key(plat::kVkReturn);
                }};
      case OpenBox::kSaved:
      case OpenBox::kPrintRenderQuestion:
      case OpenBox::kCancelQuestion:
        if (box == OpenBox::kPrintRenderQuestion) doc->renderResolution = CbrevDoc::kPrintResolution;
        PlacePhotos(1);
        Show(CbrevPage::kSavePage);
        chooser.Confirm({out + "/panorama.jpg"});
        if (box == OpenBox::kCancelQuestion)
          cancel = std::make_unique<CancelDuringRender>(dynamic_cast<CbrevPageSave&>(Page(CbrevPage::kSavePage)));
        return {[this] { Click(Child<CtwButton>(Page(CbrevPage::kSavePage), CbrevPageSave::kSaveButton)); }};
      case OpenBox::kRestartQuestion:
        PlacePhotos(2);
        Show(CbrevPage::kPublishPage);
        return {[this] { Click(Child<CtwButton>(Page(CbrevPage::kPublishPage), CbrevPagePublish::kNewButton)); }};
    }
    return {};
  }

  plat::ScriptedFileChooser chooser;
  std::string out;
  CbrevPrefsDlg* shownPreferences = nullptr;
  std::unique_ptr<CancelDuringRender> cancel;

 private:
  plat::FileChooser* m_previousChooser = nullptr;
};

TEST_P(QuitOverAMessageBox, EndsTheBoxCancelledAndTheWizardWithNothingMoreWritten) {
  const QuitCase& c = GetParam();
  ShownPrompter boxes;
  std::vector<std::function<void()>> steps = StepsToTheBox(c.box);
  const std::string settings = Settings();
  const std::pair<int, int> shots = Shots();
  std::set<std::string> writtenBeforeTheQuit;
  bool stayed = false;
  plat::WindowSystem& system = plat::WindowSystem::Current();
  steps.insert(steps.end(),
               {// The window manager's close box of the wizard, over the box.
                [&] {
                  writtenBeforeTheQuit = Written();
                  system.PostMessage(dialog->GetWindow(), plat::kWmClose, 0, 0);
                },
                // Yes to the quit question, its default button.
                [&] { Key(plat::kVkReturn); },
                // A loop still waits: the box, answered as its default button answers.
                [&] {
                  stayed = true;
                  Key(plat::kVkReturn);
                }});
  auto& backend = *static_cast<plat::HeadlessBackend*>(system.GetBackend());
  const size_t taken = testsupport::RunWithSteps(backend, steps, [&] { dialog->DoModal(); });

  EXPECT_EQ(boxes.texts, (std::vector<std::string>{c.text, Text(CbrevModalWidget::kQuitQuestion)}));
  EXPECT_FALSE(stayed) << "the box stayed open after the quit";
  EXPECT_EQ(taken, steps.size() - 1);
  EXPECT_EQ(dialog->GetModalResult(), CtwModalWidget::kResultClosed);
  EXPECT_EQ(Written(), writtenBeforeTheQuit);
  EXPECT_EQ(Written(), c.box == OpenBox::kSaved ? std::set<std::string>{"panorama.jpg"} : std::set<std::string>{});
  EXPECT_EQ(Settings(), settings);
  EXPECT_EQ(Shots(), shots);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, QuitOverAMessageBox,
    testing::Values(QuitCase{"RefusedPreference", OpenBox::kRefusedPreference, "Please enter a number."},
                    QuitCase{"Saved", OpenBox::kSaved, "File saved successfully."},
                    QuitCase{"PrintRenderQuestion", OpenBox::kPrintRenderQuestion,
                             "Rendering in high quality may take several minutes depending on your computer and the "
                             "panorama. Do you want to continue?"},
                    QuitCase{"CancelQuestionDuringTheRender", OpenBox::kCancelQuestion,
                             "Are you sure you want to cancel the current process?"},
                    QuitCase{"RestartQuestion", OpenBox::kRestartQuestion,
                             "Do you want to keep the same images and restart the process?"}),
    [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

}  // namespace
