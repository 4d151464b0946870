// The save page as the user meets it: the resolution buttons, the quality edit, preset box and
// slider kept in step, the forecasts measured once the quality has rested for 200 ms, the render
// with its progress and Cancel, and the files written through the file dialog (read back with
// ImageMagick, ffprobe and xmllint), never at the cost of the file they replace.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevRenderReceiver.h"
#include "app/CbrevSaveJob.h"
#include "app/CbrevResources.h"
#include "app/pages/CbrevPageSave.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/io/CtbImageSequence.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "platform/GdiDC.h"
#include "platform/PlatClipboard.h"
#include "platform/PlatFileChooser.h"
#include "platform/WindowHeadless.h"
#include "tests/support/MoviePanRange.h"
#include "tests/app/WizardTestSupport.h"
#include "ui/Ctx2DDraw.h"
#include "ui/CtxToolTip.h"
#include "widgets/CtwBitmapButton.h"
#include "widgets/CtwBitmapRadioButton.h"
#include "widgets/CtwCheckBox.h"
#include "widgets/CtwComboBox.h"
#include "widgets/CtwEdit.h"
#include "widgets/CtwExtendedStatic.h"
#include "widgets/CtwFileChooser.h"
#include "widgets/CtwProgressCtrl.h"
#include "widgets/CtwSlider.h"
#include "widgets/CtwStatic.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WindowPump.h"

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Folder rights do not bind the superuser: while it lives, the process acts as nobody.
class ActingAsNobody {
 public:
  ActingAsNobody() {
    if (geteuid() == 0) m_switched = setegid(65534) == 0 && seteuid(65534) == 0;
  }
  ~ActingAsNobody() {
    if (m_switched) {
      EXPECT_EQ(seteuid(0), 0);
      EXPECT_EQ(setegid(0), 0);
    }
  }

 private:
  bool m_switched = false;
};

using testsupport::FileSizeLimit;

// Clicks a widget from inside a progress notice: the input waits in the window system until the
// page drains its messages during the render, as a user's click does.
class ClickDuringRender : public CtbSubscriber {
 public:
  ClickDuringRender(CbrevPageSave& page, CtwWidget& target) : m_page(page), m_target(target) {
    Subscribe(CbrevProgressMgr::kProgressDomain);
  }
  ~ClickDuringRender() override { UnsubscribeAll(); }
  void Notify(CtbNotifier* notice) override {
    if (notice->type != 0 || m_clicked || !m_page.IsRendering()) return;
    m_clicked = true;
    labelDuringRender = m_target.GetName().ToStdString();
    auto* exportButton = dynamic_cast<CtwWidget*>(m_page.GetChild(CbrevPageSave::kExportButton));
    exportEnabledDuringRender = exportButton && exportButton->IsWindowEnabled();
    auto* bar = dynamic_cast<CtwWidget*>(m_page.GetChild(CbrevPageSave::kProgressBar));
    barShownDuringRender = bar && bar->IsWindowVisible();
    const CtbPoint s = testsupport::WidgetDriver::ToScreen(m_target, testsupport::WidgetDriver::Middle(m_target));
    plat::WindowSystem& system = plat::WindowSystem::Current();
    system.InputMouseMove({s.x, s.y});
    system.InputButton(testsupport::WidgetDriver::kLeft, true, {s.x, s.y});
    system.InputButton(testsupport::WidgetDriver::kLeft, false, {s.x, s.y});
  }
  std::string labelDuringRender;
  bool exportEnabledDuringRender = true;
  bool barShownDuringRender = false;

 private:
  CbrevPageSave& m_page;
  CtwWidget& m_target;
  bool m_clicked = false;
};

// Presses a key from inside a progress notice of the render, as ClickDuringRender clicks.
class KeyDuringRender : public CtbSubscriber {
 public:
  KeyDuringRender(CbrevPageSave& page, int key) : m_page(page), m_key(key) {
    Subscribe(CbrevProgressMgr::kProgressDomain);
  }
  ~KeyDuringRender() override { UnsubscribeAll(); }
  void Notify(CtbNotifier* notice) override {
    if (notice->type != 0 || pressed || !m_page.IsRendering()) return;
    pressed = true;
    plat::WindowSystem::Current().InputKey(m_key, true);
    plat::WindowSystem::Current().InputKey(m_key, false);
  }
  bool pressed = false;

 private:
  CbrevPageSave& m_page;
  int m_key;
};

// Moves the test clock on at every progress check of the render, as a render whose checks come that
// far apart would, and has the page's "Rendering" label ask for a repaint after each; counts the
// checks, the repaints the window system presented during the render and the longest stretch of the
// render's time without one.
class PacedRender : public CtbSubscriber {
 public:
  PacedRender(CbrevPageSave& page, testsupport::TestClock& clock, double msPerCheck)
      : m_page(page), m_clock(clock), m_step(msPerCheck) {
    m_backend = dynamic_cast<plat::HeadlessBackend*>(plat::WindowSystem::Current().GetBackend());
    if (m_backend) m_presents = m_backend->GetPresentCount();
    Subscribe(CbrevProgressMgr::kProgressDomain);
  }
  ~PacedRender() override { UnsubscribeAll(); }
  void Notify(CtbNotifier* notice) override {
    if (!m_backend || !m_page.IsRendering()) return;
    // The page has had its turn at this notice: it served the window system, or not.
    if (m_backend->GetPresentCount() != m_presents) {
      m_presents = m_backend->GetPresentCount();
      ++repaints;
      longestUnpainted = std::max(longestUnpainted, m_time - m_lastRepaint);
      m_lastRepaint = m_time;
    }
    if (notice->type != 0) return;
    ++checks;
    m_clock.Advance(m_step);
    m_time += m_step;
    if (auto* label = dynamic_cast<CtwWidget*>(m_page.GetChild(CbrevPageSave::kRenderingText))) label->Invalidate();
  }
  // The render's time since the last repaint, at its end.
  double SinceLastRepaint() const { return m_time - m_lastRepaint; }
  double RenderTime() const { return m_time; }

  int checks = 0;
  int repaints = 0;
  double longestUnpainted = 0;

 private:
  CbrevPageSave& m_page;
  testsupport::TestClock& m_clock;
  double m_step;
  plat::HeadlessBackend* m_backend = nullptr;
  int m_presents = 0;
  double m_time = 0;
  double m_lastRepaint = 0;
};

class SavePageTest : public wizardtest::WizardDialogTest {
 protected:
  void SetUp() override {
    m_previousChooser = SetUpForRenders(&chooser);
    doc->jpegQuality = 50;
    PageSet().GetPageSet()->SelectChild(CbrevPage::kSavePage);
    ui.Pump();
  }
  void TearDown() override {
    plat::InstallFileChooser(m_previousChooser);
    g_renderDestination = CbrevRenderReceiver::kNoDestination;
    dialog.reset();
    ui.Pump();
    ui.Server().SetDataServer(nullptr);
    WizardDialogTest::TearDown();
  }

  CbrevPageSave& Save() { return dynamic_cast<CbrevPageSave&>(Page(CbrevPage::kSavePage)); }
  template <class T>
  T& Control(int id) {
    return Child<T>(Save(), id);
  }
  std::string TextOf(CtwWidget& w) { return w.GetName().ToStdString(); }

  // One photograph loaded as the load page loads it, placed in the selected stitch looking ahead: a
  // render covers part of the circle, so automatic cropping takes columns off.
  void PlaceShot() {
    CqlkKernel& kernel = doc->GetKernel();
    kernel.LoadImages({CtbString(Photo("p.ppm", 160, 120))}, 0, false);
    CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator();
    CtbShot& shot = *it.Current();
    shot.SetGroup(1);
    kernel.AddShotToStitch(kernel.GetSelectedStitch(), &shot, it.GetKey());
  }
  void ClickSave() { ui.Click(Control<CtwButton>(CbrevPageSave::kSaveButton)); }
  // The dialog will confirm `path`.
  void Choose(const std::string& path) { chooser.Confirm({path}); }

  static std::string Run(const std::string& command, int* status = nullptr) {
    return testsupport::RunCommand(command + " 2>&1", status);
  }
  std::vector<std::string> Entries(const std::string& path) {
    return testsupport::OutputLines(testsupport::RunCommand("ls -A " + Quoted(path)));
  }

  plat::ScriptedFileChooser chooser;

 private:
  plat::FileChooser* m_previousChooser = nullptr;
};

// ---- The choices ----

TEST_F(SavePageTest, TheResolutionButtonsChooseWebOrPrintAndTheControlsFollow) {
  auto& low = Control<CtwBitmapRadioButton>(CbrevPageSave::kLowButton);
  auto& high = Control<CtwBitmapRadioButton>(CbrevPageSave::kHighButton);
  auto& movie = Control<CtwCheckBox>(CbrevPageSave::kMovieCheck);
  auto& scale = Control<CtwComboBox>(CbrevPageSave::kScaleBox);
  auto& edit = Control<CtwEditInteger>(CbrevPageSave::kQualityEdit);
  auto& slider = Control<CtwSlider>(CbrevPageSave::kQualitySlider);
  // The two buttons stand centred on a quarter and three quarters of the content width.
  const int q = CbrevPage::GetGeometry().contentWidth / 4;
  EXPECT_EQ(low.GetPosition().x + low.GetClientSize().cx / 2, q);
  EXPECT_EQ(high.GetPosition().x + high.GetClientSize().cx / 2, 3 * q);
  EXPECT_EQ(low.GetState(), 1);
  EXPECT_EQ(high.GetState(), 0);
  EXPECT_TRUE(movie.IsWindowEnabled());
  EXPECT_FALSE(scale.IsWindowEnabled());
  const CtbColor lowFace = ui.Pixel(low, 2, 2);

  ui.Click(high);
  EXPECT_EQ(doc->renderResolution, CbrevDoc::kPrintResolution);
  EXPECT_EQ(low.GetState(), 0);
  EXPECT_EQ(high.GetState(), 1);
  // Print: the scale is the user's, the quality the maximum, and no movie.
  EXPECT_TRUE(scale.IsWindowEnabled());
  EXPECT_FALSE(movie.IsWindowEnabled());
  EXPECT_FALSE(edit.IsWindowEnabled());
  EXPECT_EQ(TextOf(edit), "10");
  EXPECT_EQ(slider.GetPosition(), 100);
  // The chosen button is painted as chosen, the other as not.
  EXPECT_EQ(ui.Pixel(high, 2, 2), lowFace);
  EXPECT_NE(ui.Pixel(low, 2, 2), lowFace);

  ui.Click(low);
  EXPECT_EQ(doc->renderResolution, CbrevDoc::kWebResolution);
  EXPECT_EQ(TextOf(edit), "5");
  EXPECT_EQ(slider.GetPosition(), 50);
  EXPECT_TRUE(movie.IsWindowEnabled());
  EXPECT_FALSE(scale.IsWindowEnabled());

  // The movie switch shows what the document holds, on and off again.
  ui.Click(movie);
  EXPECT_TRUE(doc->movieOutput);
  EXPECT_EQ(movie.GetState(), 1);
  ui.Click(movie);
  EXPECT_FALSE(doc->movieOutput);
  EXPECT_EQ(movie.GetState(), 0);
}

// The labels are laid out while the page is still hidden and fitted to their text then: each
// shows its whole text, painted from its left edge across the width the text takes in the page's
// font, and the movie switch shows its whole sentence beside its box.
TEST_F(SavePageTest, TheLabelsAndTheMovieSwitchShowTheirWholeText) {
  // The text's width in the standard font, measured off screen.
  const auto textWidth = [](const CtbString& text) {
    plat::GdiDC dc;
    Ctx2DDraw draw;
    draw.SetTarget(&dc);
    draw.SetStandardFont(0);
    const int width = draw.GetTextExtent(text.ToMultiByte()).cx;
    draw.SetTarget(nullptr);
    return width;
  };
  const CtbColor back = ui.Pixel(Save(), 1, 250);
  // The first and last columns of the widget's client area where something other than the page's
  // background is painted (-1, -1 for none).
  const auto inkColumns = [&](CtwWidget& w, int fromX) {
    const CtbSize size = w.GetClientSize();
    int first = -1, last = -1;
    for (int x = fromX; x < size.cx; ++x)
      for (int y = 0; y < size.cy; ++y)
        if (ui.Pixel(w, x, y) != back) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return std::pair{first, last};
  };
  std::map<std::string, CtwStatic*> labels;
  for (CtwWidget* child : Save().GetChildren())
    if (auto* label = dynamic_cast<CtwStatic*>(child)) labels[TextOf(*label)] = label;
  int checked = 0;
  for (int id : {CbrevPageSave::kQualityLabel, CbrevPageSave::kSmallFileLabel, CbrevPageSave::kLargeFileLabel,
                 CbrevPageSave::kFileSizeLabel, CbrevPageSave::kDownloadLabel, CbrevPageSave::kAtLabel}) {
    const CtbString text = CtbMessageServer::GetInstance().GetMessage(id);
    SCOPED_TRACE(text.ToStdString());
    ASSERT_TRUE(labels.count(text.ToStdString()));
    CtwStatic& label = *labels[text.ToStdString()];
    const int width = textWidth(text);
    ASSERT_GT(width, 8);
    EXPECT_GE(label.GetClientSize().cx, width);
    EXPECT_GT(label.GetClientSize().cy, 10);
    const auto [first, last] = inkColumns(label, 0);
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 3);
    EXPECT_GE(last, width - 3);
    ++checked;
  }
  EXPECT_EQ(checked, 6);

  auto& movie = Control<CtwCheckBox>(CbrevPageSave::kMovieCheck);
  const int sentence = textWidth(movie.GetName());
  ASSERT_GT(sentence, 100);
  EXPECT_GE(movie.GetClientSize().cx, sentence + 13);
  // Right of the box (13 pixels and its gap), the sentence reaches the widget's far side.
  const auto [first, last] = inkColumns(movie, 16);
  EXPECT_GE(first, 16);
  EXPECT_LE(first, 22);
  EXPECT_GE(last, movie.GetClientSize().cx - 4);
  EXPECT_GE(last - first, sentence - 4);
}

// A print larger than a JPEG can be is scaled down to fit, and its size says so: the whole text,
// the note included, is painted beside the scale box, on the page.
TEST_F(SavePageTest, ThePrintSizeShowsItsWholeTextWhenThePrintIsScaledDownToFit) {
  doc->outputWidth = 69050;
  doc->outputHeight = 1046;
  ui.Click(Control<CtwBitmapRadioButton>(CbrevPageSave::kHighButton));
  ASSERT_EQ(doc->renderResolution, CbrevDoc::kPrintResolution);
  ui.Pump();
  CtwExtendedStatic* size = nullptr;
  for (CtwWidget* child : Save().GetChildren())
    if (auto* label = dynamic_cast<CtwExtendedStatic*>(child); label && TextOf(*label).find("pixels") != std::string::npos)
      size = label;
  ASSERT_NE(size, nullptr);
  const std::string text = TextOf(*size);
  EXPECT_NE(text.find(", scaled down to fit)"), std::string::npos) << text;
  // Its lines, as the label breaks them, each within its width, all within its height.
  plat::GdiDC dc;
  Ctx2DDraw draw;
  draw.SetTarget(&dc);
  draw.SetStandardFont(0);
  const auto measure = [&draw](const CtbString& piece) { return draw.GetTextExtent(piece.ToMultiByte()).cx; };
  const int width = size->GetClientSize().cx - 2 * size->GetMargin();
  const std::vector<CtbString> lines = CtwExtendedStatic::WrapLines(size->GetName(), width, measure);
  draw.SetTarget(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  for (const CtbString& line : lines) EXPECT_LE(measure(line), width) << line.ToStdString();
  ASSERT_GT(size->GetLineHeight(), 8);
  EXPECT_LE(2 * size->GetLineHeight() + size->GetLineGap() + 2 * size->GetMargin(), size->GetClientSize().cy);
  EXPECT_LE(size->GetPosition().x + size->GetClientSize().cx, Save().GetClientSize().cx);
  // Both lines are painted.
  const CtbColor back = ui.Pixel(Save(), 1, 250);
  const auto inkRows = [&](int top, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < size->GetClientSize().cx; ++x)
        if (ui.Pixel(*size, x, y) != back) {
          ++rows;
          break;
        }
    return rows;
  };
  const int half = size->GetMargin() + size->GetLineHeight();
  EXPECT_GT(inkRows(0, half), 4);
  EXPECT_GT(inkRows(half, size->GetClientSize().cy), 4);
}

TEST_F(SavePageTest, AScannedDocumentNeverOffersAMovie) {
  doc->projectType = CbrevDoc::kDocument;
  doc->gridColumns = doc->gridRows = 1;
  doc->movieOutput = true;
  PageSet().GetPageSet()->SelectChild(CbrevPage::kWelcomePage);
  PageSet().GetPageSet()->SelectChild(CbrevPage::kSavePage);
  ui.Pump();
  Save().UpdateFromServer(CtbWidget::kRefreshAll, true, false);
  EXPECT_FALSE(Control<CtwCheckBox>(CbrevPageSave::kMovieCheck).IsWindowVisible());
  PlaceShot();
  Choose(folder.File("scan.jpg"));
  ClickSave();
  ASSERT_EQ(chooser.Requests().size(), 1u);
  EXPECT_EQ(chooser.Requests()[0].defaultExtension, ".jpg");
  EXPECT_EQ(Run("identify -format '%m' " + Quoted(folder.File("scan.jpg"))), "JPEG");
}

TEST_F(SavePageTest, TheQualityEditPresetBoxAndSliderStayInStep) {
  auto& edit = Control<CtwEditInteger>(CbrevPageSave::kQualityEdit);
  auto& box = Control<CtwComboBox>(CbrevPageSave::kQualityBox);
  auto& slider = Control<CtwSlider>(CbrevPageSave::kQualitySlider);
  const auto preset = [&] { return dynamic_cast<CtwListItem*>(box.GetSelectedItem()) ? dynamic_cast<CtwListItem*>(box.GetSelectedItem())->GetText().ToStdString() : ""; };
  EXPECT_EQ(preset(), "Medium");

  // Typing in the edit: tenths.
  ui.Focus(edit);
  ui.KeyWith(plat::kVkControl, 'A');
  ui.Type("8");
  EXPECT_EQ(doc->jpegQuality, 80);
  EXPECT_EQ(slider.GetPosition(), 80);
  EXPECT_EQ(preset(), "High");

  // The slider's End key: the maximum.
  ui.Focus(slider);
  ui.Key(plat::kVkEnd);
  EXPECT_EQ(doc->jpegQuality, 100);
  EXPECT_EQ(TextOf(edit), "10");
  EXPECT_EQ(preset(), "Maximum");

  // The preset box's Home key: its first preset.
  ui.Focus(box);
  ui.Key(plat::kVkHome);
  EXPECT_EQ(doc->jpegQuality, 20);
  EXPECT_EQ(slider.GetPosition(), 20);
  EXPECT_EQ(TextOf(edit), "2");
  EXPECT_EQ(preset(), "Low");
}

// A paste replaces the quality only with a whole number from 0 to 10: anything else is refused with
// what the field takes, in Preferences' words for a range, and the quality and its text stay as they
// were. A number past the range (in tenths) went in as ten times itself (55 pasted gave the quality
// 550); 5.5 was refused as no number at all.
TEST_F(SavePageTest, APasteThatIsNoNumberInRangeIsRefusedAndTheQualityKept) {
  auto& edit = Control<CtwEditInteger>(CbrevPageSave::kQualityEdit);
  auto& slider = Control<CtwSlider>(CbrevPageSave::kQualitySlider);
  const char* const range = "Please enter an integer between 0 and 10.";
  struct Case {
    const char* pasted;
    int quality;
    const char* refusal;
  } cases[] = {{"Πανοραμική", 50, range}, {"high", 50, range},   {"9x", 50, range},    {"5.5", 50, range},
               {"5,5", 50, range},        {"55", 50, range},     {"11", 50, range},    {"-1", 50, range},
               {"10", 100, nullptr},      {"0", 0, nullptr},     {"+99", 0, range},    {"7", 70, nullptr},
               {"1e1", 70, range},        {" 3 ", 30, nullptr}};
  std::vector<std::string> refusals;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    const std::string before = TextOf(edit);
    ASSERT_TRUE(plat::PutClipboardText(c.pasted));
    ui.Focus(edit);
    ui.KeyWith(plat::kVkControl, 'A');
    ui.KeyWith(plat::kVkControl, 'V');
    if (c.refusal) refusals.push_back(c.refusal);
    EXPECT_EQ(PromptTexts(), refusals);
    EXPECT_EQ(doc->jpegQuality, c.quality);
    EXPECT_EQ(slider.GetPosition(), c.quality);
    if (c.refusal) {
      EXPECT_EQ(TextOf(edit), before);
    }
    // Leaving the field commits nothing more.
    ui.Focus(slider);
    EXPECT_EQ(doc->jpegQuality, c.quality);
  }
  // Emptied, the field keeps the quality until a number is typed, and shows it again once left.
  ui.Focus(edit);
  ui.KeyWith(plat::kVkControl, 'A');
  ui.Key(plat::kVkBack);
  EXPECT_EQ(TextOf(edit), "");
  EXPECT_EQ(doc->jpegQuality, 30);
  ui.Focus(slider);
  EXPECT_EQ(TextOf(edit), "3");
  EXPECT_EQ(doc->jpegQuality, 30);
  EXPECT_EQ(PromptTexts(), refusals);
}

TEST_F(SavePageTest, UnderTheProgramsApplicationEscapeInTheQualityFieldAsksToQuit) {
  CtxWidgetServer* driverServer = CtxWidgetServer::GetApp();
  {
    CbrevApp app;
    app.SetDataServer(&doc->GetKernel());
    auto& edit = Control<CtwEditInteger>(CbrevPageSave::kQualityEdit);
    ASSERT_TRUE(edit.IsWindowEnabled());
    ui.Focus(edit);
    prompter.QueueAnswer(plat::kPromptAnswerNo);
    ui.Key(plat::kVkEscape);
    EXPECT_TRUE(dialog->ContinueModal());
    EXPECT_EQ(PromptTexts(), std::vector<std::string>{"Are you sure you want to quit?"});
    // The field keeps its keys: typing replaces the quality.
    ui.KeyWith(plat::kVkControl, 'A');
    ui.Type("8");
    EXPECT_EQ(doc->jpegQuality, 80);
    prompter.QueueAnswer(plat::kPromptAnswerYes);
    ui.Key(plat::kVkEscape);
    EXPECT_FALSE(dialog->ContinueModal());
    EXPECT_EQ(PromptTexts(), std::vector<std::string>(2, "Are you sure you want to quit?"));
  }
  CtxWidgetServer::SetApp(driverServer);
}

TEST_F(SavePageTest, NewKeepsTheImagesOnYesStartsAfreshOnNoAndStaysOnCancel) {
  PlaceShot();
  CqlkKernel& kernel = doc->GetKernel();
  CtbStitch* stitch = kernel.GetSelectedStitch();
  auto& button = Control<CtwButton>(CbrevPageSave::kNewButton);
  prompter.QueueAnswer(plat::kPromptAnswerCancel);
  ui.Click(button);
  EXPECT_EQ(ShownPage(), CbrevPage::kSavePage);
  EXPECT_EQ(kernel.GetSelectedStitch(), stitch);

  prompter.QueueAnswer(plat::kPromptAnswerYes);
  ui.Click(button);
  EXPECT_EQ(ShownPage(), CbrevPage::kLoadOneRowPage);
  EXPECT_FALSE(kernel.GetDatabase()->GetShotIterator().IsDone());
  EXPECT_EQ(kernel.GetSelectedStitch()->GetShotCount(), 0);

  PageSet().GetPageSet()->SelectChild(CbrevPage::kSavePage);
  ui.Pump();
  prompter.QueueAnswer(plat::kPromptAnswerNo);
  ui.Click(button);
  EXPECT_EQ(ShownPage(), CbrevPage::kWelcomePage);
  EXPECT_TRUE(kernel.GetDatabase()->GetShotIterator().IsDone());
  EXPECT_EQ(PromptTexts(), std::vector<std::string>(3, Text(CbrevPageSave::kKeepImagesQuestion)));
}

// ---- The forecasts ----

TEST_F(SavePageTest, TheFirstRefreshAsksBeforeRenderingAndNoLeavesTheEstimate) {
  PlaceShot();
  prompter.QueueAnswer(plat::kPromptAnswerNo);
  ui.Click(Control<CtwBitmapButton>(CbrevPageSave::kRefreshButton));
  ASSERT_EQ(PromptTexts(), std::vector<std::string>{Text(CbrevPageSave::kFirstEstimateQuestion)});
  EXPECT_EQ(Save().GetWebImage(), nullptr);
  EXPECT_EQ(doc->GetResultImage(), nullptr);

  prompter.QueueAnswer(plat::kPromptAnswerYes);
  ui.Click(Control<CtwBitmapButton>(CbrevPageSave::kRefreshButton));
  ASSERT_NE(Save().GetWebImage(), nullptr);
  EXPECT_EQ(doc->GetResultImage(), Save().GetWebImage());
  EXPECT_GT(doc->measuredSize, 0);
  // The estimate is shown and the refresh button has done its work.
  EXPECT_FALSE(Control<CtwBitmapButton>(CbrevPageSave::kRefreshButton).IsWindowVisible());
}

TEST_F(SavePageTest, MovingTheQualityQuicklyMeasuresTheFileOnce200MsAfterTheLastMove) {
  PlaceShot();
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  ui.Click(Control<CtwBitmapButton>(CbrevPageSave::kRefreshButton));
  ASSERT_NE(doc->GetResultImage(), nullptr);
  const int measured = doc->measuredSize;
  auto& slider = Control<CtwSlider>(CbrevPageSave::kQualitySlider);
  ui.Focus(slider);
  doc->measuredSize = -1;
  // Five steps 100 ms apart: never 200 ms of rest between them.
  for (int i = 0; i < 5; ++i) {
    ui.Key(plat::kVkRight);
    ui.Advance(100);
  }
  EXPECT_EQ(doc->jpegQuality, 55);
  EXPECT_EQ(doc->measuredSize, -1);
  ui.Advance(90);
  EXPECT_EQ(doc->measuredSize, -1);
  ui.Advance(20);
  EXPECT_GE(doc->measuredSize, measured);
  // Once only.
  doc->measuredSize = -1;
  ui.Advance(1000);
  EXPECT_EQ(doc->measuredSize, -1);
}

// ---- Writing ----

TEST_F(SavePageTest, WebJpegAtTheChosenQualityAndPrintJpegAtQuality100) {
  PlaceShot();
  doc->jpegQuality = 30;
  Choose(folder.File("web.jpg"));
  ClickSave();
  ASSERT_EQ(PromptTexts(), std::vector<std::string>{Text(CbrevPageSave::kSavedMessage)});
  ASSERT_NE(Save().GetWebImage(), nullptr);
  const std::string web = std::to_string(Save().GetWebImage()->GetWidth()) + " " +
                          std::to_string(Save().GetWebImage()->GetHeight());
  EXPECT_EQ(Run("identify -format '%m %w %h %Q' " + Quoted(folder.File("web.jpg"))), "JPEG " + web + " 30");
  // The dialog offered JPEG files.
  ASSERT_EQ(chooser.Requests().size(), 1u);
  EXPECT_FALSE(chooser.Requests()[0].open);
  EXPECT_EQ(chooser.Requests()[0].defaultExtension, ".jpg");
  ASSERT_EQ(chooser.Requests()[0].filters.size(), 1u);
  EXPECT_EQ(chooser.Requests()[0].filters[0].patterns, "*.jpg; *.jpeg");

  ui.Click(Control<CtwBitmapRadioButton>(CbrevPageSave::kHighButton));
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  Choose(folder.File("print.jpg"));
  ClickSave();
  ASSERT_EQ(PromptTexts().size(), 3u);
  EXPECT_EQ(PromptTexts()[1], Text(CbrevPageSave::kPrintRenderQuestion));
  EXPECT_EQ(PromptTexts()[2], Text(CbrevPageSave::kSavedMessage));
  ASSERT_NE(Save().GetPrintImage(), nullptr);
  EXPECT_EQ(doc->jpegQuality, 30);
  const std::string print = std::to_string(Save().GetPrintImage()->GetWidth()) + " " +
                            std::to_string(Save().GetPrintImage()->GetHeight());
  EXPECT_EQ(Run("identify -format '%m %w %h %Q' " + Quoted(folder.File("print.jpg"))), "JPEG " + print + " 100");
}

TEST_F(SavePageTest, LoweringTheScaleAfterAPrintRenderOnlyResamples) {
  PlaceShot();
  ui.Click(Control<CtwBitmapRadioButton>(CbrevPageSave::kHighButton));
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  Choose(folder.File("full.jpg"));
  ClickSave();
  ASSERT_NE(Save().GetPrintImage(), nullptr);
  const int width = Save().GetPrintImage()->GetWidth();
  const int height = Save().GetPrintImage()->GetHeight();
  doc->outputScaleIndex = 2;  // 50%
  Choose(folder.File("half.jpg"));
  ClickSave();
  // No second question: the image was resampled, not rendered again.
  EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(CbrevPageSave::kPrintRenderQuestion), Text(CbrevPageSave::kSavedMessage),
                                                     Text(CbrevPageSave::kSavedMessage)}));
  EXPECT_EQ(Run("identify -format '%w %h' " + Quoted(folder.File("half.jpg"))),
            std::to_string(width / 2) + " " + std::to_string(height / 2));
  EXPECT_DOUBLE_EQ(Save().GetPrintScale(), 0.5);
}

TEST_F(SavePageTest, ACroppedPanoramasMovieTurnsOnlyOverWhatThePictureCovers) {
  PlaceShot();
  ui.Click(Control<CtwCheckBox>(CbrevPageSave::kMovieCheck));
  ASSERT_TRUE(doc->movieOutput);
  Choose(folder.File("pano.mov"));
  ClickSave();
  ASSERT_EQ(PromptTexts(), std::vector<std::string>{Text(CbrevPageSave::kSavedMessage)});
  ASSERT_EQ(chooser.Requests().size(), 1u);
  EXPECT_EQ(chooser.Requests()[0].defaultExtension, ".mov");
  ASSERT_NE(Save().GetWebImage(), nullptr);
  const int width = Save().GetWebImage()->GetWidth();
  const int margin = doc->movieMargin;
  // One photograph covers a small part of the circle: most of the render was cropped away.
  ASSERT_GT(margin, width);
  const double expected = 360.0 * (width / 2) / ((width + margin) / 2);
  const double range = testsupport::MoviePanRange(folder.File("pano.mov"));
  EXPECT_NEAR(range, expected, 2.0);
  EXPECT_GT(range, 10.0);
  EXPECT_LT(range, 180.0);
  const std::string decoded = Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=codec_name,nb_read_frames -of default=noprint_wrappers=1 " +
                                  Quoted(folder.File("pano.mov")));
  EXPECT_TRUE(testsupport::HasLine(decoded, "codec_name=mjpeg")) << decoded;
  EXPECT_EQ(decoded.find("nb_read_frames=0"), std::string::npos) << decoded;
}

TEST_F(SavePageTest, AnExistingFileIsReplacedWithOneQuestionTheDialogs) {
  PlaceShot();
  const std::string path = folder.File("pano.jpg");
  folder.Write("pano.jpg", "the user's earlier file");
  Choose(path);
  ClickSave();
  ASSERT_EQ(chooser.Requests().size(), 1u);
  EXPECT_TRUE(chooser.Requests()[0].overwritePrompt);
  // Nothing after the dialog asks again.
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{Text(CbrevPageSave::kSavedMessage)});
  EXPECT_EQ(Run("identify -format '%m' " + Quoted(path)), "JPEG");
  // Nothing is left beside it.
  for (const std::string& name : Entries(folder.Path())) EXPECT_EQ(name.rfind("pano.jpg.", 0), std::string::npos);
}

// What is saved: the JPEG image, the movie or the project.
enum class Output { kJpeg, kMovie, kProject };

struct FailedSave {
  const char* name;
  Output output;
  bool fullDisk;  // else a folder that refuses new files
  const char* reason;
};

class SavePageFailures : public SavePageTest, public testing::WithParamInterface<FailedSave> {};

TEST_P(SavePageFailures, KeepTheEarlierFileAndSayWhy) {
  const Output output = GetParam().output;
  PlaceShot();
  const std::string out = folder.File("out");
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  const char* name = output == Output::kJpeg ? "pano.jpg" : output == Output::kMovie ? "pano.mov" : "trip.tbs";
  const std::string path = out + "/" + name;
  const std::string earlier = "the user's earlier file";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(earlier.data(), 1, earlier.size(), f);
    std::fclose(f);
  }
  if (output == Output::kMovie) ui.Click(Control<CtwCheckBox>(CbrevPageSave::kMovieCheck));
  // The web image is rendered first, as the estimate does.
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  ui.Click(Control<CtwBitmapButton>(CbrevPageSave::kRefreshButton));
  ASSERT_NE(Save().GetWebImage(), nullptr);
  const size_t asked = PromptTexts().size();
  Choose(path);
  CtwButton& button = Control<CtwButton>(output == Output::kProject ? CbrevPageSave::kExportButton
                                                                    : CbrevPageSave::kSaveButton);
  if (GetParam().fullDisk) {
    FileSizeLimit limit(512);
    ui.Click(button);
  } else {
    chmod(out.c_str(), 0555);
    ActingAsNobody nobody;
    ui.Click(button);
  }
  chmod(out.c_str(), 0755);
  // One message, the page's, naming the file and saying why on its second line.
  std::string all;
  for (size_t i = asked; i < PromptTexts().size(); ++i) all += PromptTexts()[i] + "\n";
  ASSERT_EQ(PromptTexts().size(), asked + 1) << all;
  const std::string said = PromptTexts().back();
  EXPECT_EQ(said.rfind(Text(CbrevPageSave::kSaveErrorMessage) + "\n", 0), 0u) << said;
  EXPECT_NE(said.find(path), std::string::npos) << said;
  EXPECT_NE(said.find(GetParam().reason), std::string::npos) << said;
  EXPECT_EQ(testsupport::ReadFileBytes(path), earlier);
  EXPECT_EQ(Entries(out), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(
    SavePage, SavePageFailures,
    testing::Values(FailedSave{"JpegInAFolderRefusingNewFiles", Output::kJpeg, false, "Permission denied"},
                    FailedSave{"JpegOnAFullDisk", Output::kJpeg, true, "File too large"},
                    FailedSave{"MovieInAFolderRefusingNewFiles", Output::kMovie, false, "Permission denied"},
                    // Every disk is full here: the movie cannot even be made.
                    FailedSave{"MovieOnAFullDisk", Output::kMovie, true, "the movie could not be made"},
                    FailedSave{"ProjectInAFolderRefusingNewFiles", Output::kProject, false, "Permission denied"},
                    FailedSave{"ProjectOnAFullDisk", Output::kProject, true, "File too large"}),
    [](const testing::TestParamInfo<FailedSave>& info) { return std::string(info.param.name); });

// ---- The render ----

TEST_F(SavePageTest, CancelDuringTheRenderStopsItAndWritesNothing) {
  PlaceShot();
  const std::vector<std::string> before = Entries(folder.Path());
  auto& save = Control<CtwButton>(CbrevPageSave::kSaveButton);
  ClickDuringRender cancel(Save(), save);
  prompter.QueueAnswer(plat::kPromptAnswerYes);  // yes, cancel
  ClickSave();
  EXPECT_EQ(cancel.labelDuringRender, "Cancel");
  EXPECT_FALSE(cancel.exportEnabledDuringRender);
  EXPECT_TRUE(cancel.barShownDuringRender);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{Text(CbrevProgressMgr::kCancelQuestion)});
  EXPECT_TRUE(chooser.Requests().empty());
  EXPECT_EQ(Save().GetWebImage(), nullptr);
  // The page is as it was before: Save, enabled, no progress bar.
  EXPECT_EQ(TextOf(save), "Save");
  EXPECT_TRUE(save.IsWindowEnabled());
  EXPECT_TRUE(Control<CtwButton>(CbrevPageSave::kExportButton).IsWindowEnabled());
  EXPECT_FALSE(Control<CtwProgressCtrl>(CbrevPageSave::kProgressBar).IsWindowVisible());
  EXPECT_EQ(Entries(folder.Path()), before);

  // The next Save renders afresh and writes.
  Choose(folder.File("after.jpg"));
  ClickSave();
  EXPECT_EQ(PromptTexts().back(), Text(CbrevPageSave::kSavedMessage));
  EXPECT_EQ(Run("identify -format '%m' " + Quoted(folder.File("after.jpg"))), "JPEG");
}

// The render asks whether to go on at every column it finishes, hundreds of thousands of times for
// a print: the page serves the window system (input, repaints) every few milliseconds of the render,
// not at every question, which kept the render's thread from keeping up with its workers.
TEST_F(SavePageTest, TheRenderServesTheWindowEveryFewMillisecondsNotAtEveryProgressCheck) {
  PlaceShot();
  const double interval = CbrevPageSave::kPumpIntervalMs;
  for (const double msPerCheck : {0.05, 1.0}) {
    SCOPED_TRACE(msPerCheck);
    PacedRender paced(Save(), ui.Clock(), msPerCheck);
    Save().RenderFinal(CbrevPageSave::kWebMode);
    ASSERT_NE(Save().GetWebImage(), nullptr);
    ASSERT_GT(paced.checks, 500);
    // Served at the render's first notice, then once every interval of its time.
    EXPECT_LE(paced.repaints, int(paced.RenderTime() / interval) + 2);
    EXPECT_GE(paced.repaints, int(paced.RenderTime() / (interval + msPerCheck)) - 1);
    EXPECT_LE(paced.longestUnpainted, interval + msPerCheck);
    EXPECT_LE(paced.SinceLastRepaint(), interval + msPerCheck);
  }
}

TEST_F(SavePageTest, QuittingDuringTheRenderStopsItWithoutAFurtherQuestionAndWritesNothing) {
  PlaceShot();
  const std::vector<std::string> before = Entries(folder.Path());
  ui.Focus(Control<CtwButton>(CbrevPageSave::kSaveButton));
  KeyDuringRender escape(Save(), plat::kVkEscape);
  prompter.QueueAnswer(plat::kPromptAnswerYes);  // yes, quit
  ClickSave();
  EXPECT_TRUE(escape.pressed);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{Text(CbrevModalWidget::kQuitQuestion)});
  EXPECT_TRUE(chooser.Requests().empty());
  EXPECT_EQ(Save().GetWebImage(), nullptr);
  EXPECT_EQ(dialog->GetModalResult(), CtwModalWidget::kResultClosed);
  EXPECT_EQ(Entries(folder.Path()), before);
}

// The wizard's close box while Save As is open, a name typed in it, then Yes to the quit question:
// Save As goes, cancelled, before the Return that would have confirmed it, nothing is written or
// said, and the wizard ends, as a quit during the render does.
TEST_F(SavePageTest, QuittingWhileSaveAsIsOpenEndsItAndTheWizardAndWritesNothing) {
  PlaceShot();
  const std::vector<std::string> before = Entries(folder.Path());
  CtwFileChooser saveAs;
  plat::InstallFileChooser(&saveAs);
  plat::Window* saveAsWindow = nullptr;
  saveAs.SetShownHook([&](CtwFileChooser& shown) {
    saveAsWindow = shown.GetHostDialog()->GetWindow();
    shown.GetDialogWidget()->GetNameEdit()->SetText(CtbString("quit.jpg"));
  });
  prompter.QueueAnswer(plat::kPromptAnswerYes);  // yes, quit
  plat::WindowSystem& system = plat::WindowSystem::Current();
  const CtbPoint save = testsupport::WidgetDriver::ToScreen(Control<CtwButton>(CbrevPageSave::kSaveButton),
                                                            testsupport::WidgetDriver::Middle(
                                                                Control<CtwButton>(CbrevPageSave::kSaveButton)));
  // Each step comes when the loop of the moment waits for the user.
  std::vector<std::function<void()>> steps = {
      [&] {
        system.InputMouseMove({save.x, save.y});
        system.InputButton(testsupport::WidgetDriver::kLeft, true, {save.x, save.y});
        system.InputButton(testsupport::WidgetDriver::kLeft, false, {save.x, save.y});
      },
      // The window manager's close box of the wizard.
      [&] { system.PostMessage(dialog->GetWindow(), plat::kWmClose, 0, 0); },
      [&] {
        system.InputKey(plat::kVkReturn, true);
        system.InputKey(plat::kVkReturn, false);
      }};
  auto& backend = *static_cast<plat::HeadlessBackend*>(system.GetBackend());
  const size_t taken = testsupport::RunWithSteps(backend, steps, [&] { dialog->DoModal(); });
  plat::InstallFileChooser(&chooser);

  ASSERT_NE(saveAsWindow, nullptr) << "Save did not open Save As";
  EXPECT_EQ(taken, 2u) << "Save As stayed open after the quit";
  EXPECT_FALSE(system.IsWindow(saveAsWindow));
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{Text(CbrevModalWidget::kQuitQuestion)});
  EXPECT_EQ(dialog->GetModalResult(), CtwModalWidget::kResultClosed);
  EXPECT_EQ(Entries(folder.Path()), before);
}

TEST_F(SavePageTest, RaisingTheScaleAfterAPrintRenderRendersAgain) {
  PlaceShot();
  ui.Click(Control<CtwBitmapRadioButton>(CbrevPageSave::kHighButton));
  doc->outputScaleIndex = 2;  // 50%
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  Choose(folder.File("half.jpg"));
  ClickSave();
  ASSERT_NE(Save().GetPrintImage(), nullptr);
  const int halfWidth = Save().GetPrintImage()->GetWidth();
  doc->outputScaleIndex = 0;  // 100%
  Choose(folder.File("full.jpg"));
  ClickSave();
  // Rendered again without asking: the question is for the first print render only.
  EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(CbrevPageSave::kPrintRenderQuestion),
                                                     Text(CbrevPageSave::kSavedMessage),
                                                     Text(CbrevPageSave::kSavedMessage)}));
  EXPECT_DOUBLE_EQ(Save().GetPrintScale(), 1.0);
  EXPECT_NEAR(Save().GetPrintImage()->GetWidth(), 2 * halfWidth, 4);
  EXPECT_EQ(Run("identify -format '%w' " + Quoted(folder.File("full.jpg"))),
            std::to_string(Save().GetPrintImage()->GetWidth()));
}

// Whether the photo is held in memory at each progress check after the render's image arrives: the
// checks of the crop's copy.
class PhotoAtTheCrop : public CtbSubscriber {
 public:
  explicit PhotoAtTheCrop(CtbShot& shot) : m_shot(shot) {
    // Subscribed before the page's receiver: the image reaches this first.
    Subscribe(kCmosRenderedDomain, 1);
    Subscribe(CbrevProgressMgr::kProgressDomain, 0);
  }
  ~PhotoAtTheCrop() override { UnsubscribeAll(); }
  void Notify(CtbNotifier* notice) override {
    if (notice->domain == kCmosRenderedDomain) {
      rendered = g_renderDestination == CbrevRenderReceiver::kFinal;
      return;
    }
    if (!rendered) return;
    ++checks;
    CtbImageSequence* sequence = m_shot.GetImageSequence();
    if (sequence && sequence->IsImageCached(sequence->GetFirstFrame())) ++held;
  }
  bool rendered = false;
  int checks = 0;
  int held = 0;

 private:
  CtbShot& m_shot;
};

// A print's crop is a copy as large as the print: the page lets the photos go before it, as the
// windowless command's last render does, and prints the same picture. A web render keeps them; a
// render after the print reads them again.
TEST_F(SavePageTest, APrintLetsThePhotosGoBeforeItsCropAndIsTheCommandsPicture) {
  PlaceShot();
  CtbShot& shot = *doc->GetKernel().GetDatabase()->GetShotIterator().Current();
  doc->renderResolution = CbrevDoc::kPrintResolution;
  CbrevSaveJob command(*doc);
  command.SetReleasePhotosBeforeCrop(true);
  ASSERT_TRUE(command.RenderFinal());
  {
    PhotoAtTheCrop watch(shot);
    Save().RenderFinal(CbrevPageSave::kWebMode);
    ASSERT_NE(Save().GetWebImage(), nullptr);
    EXPECT_GT(watch.checks, 0);
    EXPECT_EQ(watch.held, watch.checks) << "the web render keeps the photo";
  }
  PhotoAtTheCrop watch(shot);
  Save().RenderFinal(CbrevPageSave::kPrintMode);
  const CtbImageT<CtbColor>* print = Save().GetPrintImage();
  ASSERT_NE(print, nullptr);
  EXPECT_GT(watch.checks, 0);
  EXPECT_EQ(watch.held, 0) << "the photo was held through the crop's copy";
  const CtbImageT<CtbColor>& expected = *command.GetImage();
  ASSERT_EQ(print->GetWidth(), expected.GetWidth());
  ASSERT_EQ(print->GetHeight(), expected.GetHeight());
  for (int y = 0; y < print->GetHeight(); ++y)
    ASSERT_EQ(std::memcmp(print->Row(y), expected.Row(y), sizeof(CtbColor) * size_t(print->GetWidth())), 0)
        << "row " << y;
  Save().RenderFinal(CbrevPageSave::kWebMode);
  EXPECT_NE(Save().GetWebImage(), nullptr);
}

TEST_F(SavePageTest, ARenderThatFailsSaysSoAndWritesNothing) {
  // A scanned document laid out in no grid cannot be rendered.
  doc->projectType = CbrevDoc::kDocument;
  doc->gridColumns = 0;
  PlaceShot();
  ClickSave();
  ASSERT_EQ(PromptTexts().size(), 1u);
  EXPECT_EQ(PromptTexts()[0], Text(CbrevPageSave::kSaveErrorMessage) + "\nthe panorama could not be rendered");
  EXPECT_TRUE(chooser.Requests().empty());
  EXPECT_EQ(TextOf(Control<CtwButton>(CbrevPageSave::kSaveButton)), "Save");
}

TEST_F(SavePageTest, ACancelledDialogWritesNothingAndSaysNothing) {
  PlaceShot();
  chooser.Cancel();
  ClickSave();
  EXPECT_TRUE(PromptTexts().empty());
  ASSERT_EQ(chooser.Requests().size(), 1u);
}

TEST_F(SavePageTest, ExportWritesTheProjectFile) {
  PlaceShot();
  Choose(folder.File("trip.tbs"));
  ui.Click(Control<CtwButton>(CbrevPageSave::kExportButton));
  ASSERT_EQ(chooser.Requests().size(), 1u);
  EXPECT_EQ(chooser.Requests()[0].defaultExtension, ".tbs");
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{Text(CbrevPageSave::kSavedMessage)});
  int lint = -1;
  Run("xmllint --noout " + Quoted(folder.File("trip.tbs")), &lint);
  EXPECT_EQ(lint, 0);
}

// Export's tooltip, shown while the mouse rests over the button, goes as Save As opens over the
// wizard (from the keyboard here, so that no press sends it away first) and stays away while the
// window is open, though the mouse rests, and then moves, over the button, which the window leaves
// uncovered. Once the window is closed, the tip shows again where the mouse rests anew.
TEST_F(SavePageTest, ExportsTooltipGoesWhenSaveAsOpensOverTheWizardAndStaysAwayWhileItIsOpen) {
  PlaceShot();
  CtwButton& exportButton = Control<CtwButton>(CbrevPageSave::kExportButton);
  CtxToolTip* tip = exportButton.GetToolTip();
  ASSERT_NE(tip, nullptr);
  const int rest = CtxToolTip::kInitialDelay + 2 * CtxToolTip::kPollInterval;
  const CtbPoint middle = testsupport::WidgetDriver::Middle(exportButton);
  ui.MoveTo(exportButton, middle);
  ui.Advance(rest);
  ASSERT_TRUE(tip->IsShown());
  ASSERT_TRUE(tip->GetWindow()->IsVisible());

  CtwFileChooser saveAs;
  plat::InstallFileChooser(&saveAs);
  bool opened = false, covered = true, goneAsItOpened = false, shownWhileResting = true, shownAfterAMove = true;
  saveAs.SetShownHook([&](CtwFileChooser& shown) {
    opened = true;
    plat::WindowSystem& system = plat::WindowSystem::Current();
    covered = system.WindowFromPoint(system.GetCursorPos()) != exportButton.GetWindow();
    goneAsItOpened = !tip->IsShown() && !tip->GetWindow()->IsVisible();
    ui.Advance(rest);
    shownWhileResting = tip->GetWindow()->IsVisible();
    ui.MoveTo(exportButton, CtbPoint(middle.x + 3, middle.y));
    ui.Advance(rest);
    shownAfterAMove = tip->GetWindow()->IsVisible();
    ui.Click(*shown.GetDialogWidget()->GetCancelButton());
  });
  ui.Focus(exportButton);
  ui.Key(plat::kVkReturn);
  plat::InstallFileChooser(&chooser);
  ASSERT_TRUE(opened) << "Return on Export opened no Save As";
  ASSERT_FALSE(covered) << "Save As covers the button";
  EXPECT_TRUE(goneAsItOpened);
  EXPECT_FALSE(shownWhileResting);
  EXPECT_FALSE(shownAfterAMove);
  EXPECT_TRUE(PromptTexts().empty());

  ui.MoveTo(exportButton, middle);
  ui.Advance(rest);
  EXPECT_TRUE(tip->GetWindow()->IsVisible());
}

// The save and export window opens where the user last saved; before any save (the stored folder
// is the settings' default, which names no folder here) and when that folder is gone, in the
// folder of the photos.
TEST_F(SavePageTest, TheFileWindowOpensWhereTheUserLastSavedElseInThePhotosFolder) {
  PlaceShot();
  const std::string photos = folder.File("");
  ASSERT_EQ(doc->outputDirectory.ToStdString(), "C:\\");
  ::mkdir(folder.File("out").c_str(), 0755);
  Choose(folder.File("out/web.jpg"));
  ClickSave();
  ASSERT_EQ(chooser.Requests().size(), 1u);
  EXPECT_EQ(chooser.Requests()[0].initialFolder, photos);
  EXPECT_EQ(doc->outputDirectory.ToStdString(), folder.File("out/"));
  // The next save and the export start there.
  Choose(folder.File("out/again.jpg"));
  ClickSave();
  Choose(folder.File("out/trip.tbs"));
  ui.Click(Control<CtwButton>(CbrevPageSave::kExportButton));
  ASSERT_EQ(chooser.Requests().size(), 3u);
  EXPECT_EQ(chooser.Requests()[1].initialFolder, folder.File("out/"));
  EXPECT_EQ(chooser.Requests()[2].initialFolder, folder.File("out/"));
  // A cancelled window remembers nothing; a remembered folder that is gone gives the photos' again.
  chooser.Cancel();
  ClickSave();
  EXPECT_EQ(doc->outputDirectory.ToStdString(), folder.File("out/"));
  doc->outputDirectory = CtbString(folder.File("gone/"));
  ClickSave();
  ASSERT_EQ(chooser.Requests().size(), 5u);
  EXPECT_EQ(chooser.Requests()[4].initialFolder, photos);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>(3, Text(CbrevPageSave::kSavedMessage)));
}

}  // namespace
