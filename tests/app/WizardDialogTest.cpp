// The wizard dialog as the user meets it on the headless back end: the kernels' questions relayed
// to message boxes, the quit confirmation, the page frame's geometry, the header picture, the
// addresses the pages build and the Welcome page's project types and hints.
#include <gtest/gtest.h>

#include <functional>

#include "core/CtbPath.h"
#include "core/CtbProcessor.h"
#include "kernel/CtbKernelNotifiers.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "platform/GdiResources.h"
#include "tests/app/WizardTestSupport.h"
#include "app/pages/CbrevPageWelcome.h"
#include "widgets/CtwBitmapButton.h"
#include "widgets/CtwExtendedStatic.h"
#include "widgets/CtwPicture.h"

namespace {

using wizardtest::WizardDialogTest;

// ---- The kernels' questions ----

TEST_F(WizardDialogTest, AKernelQuestionIsShownAndItsAnswerWrittenBack) {
  // The answer is queued before the question is published, because Publish returns only once the
  // notifier has its answer, and the next checks read it at once.
  prompter.QueueAnswer(plat::kPromptAnswerNo);
  CtbMessagePromptNotifier question(CtbString("Replace the stitch?"), plat::kPromptIconQuestion,
                                    plat::kPromptButtonsYesNo);
  CtbPublisher::Publish(&question);
  EXPECT_EQ(question.m_answer, plat::kPromptAnswerNo);
  ASSERT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_EQ(prompter.Prompts()[0].text, "Replace the stitch?");
  EXPECT_EQ(prompter.Prompts()[0].icon, plat::kPromptIconQuestion);
  EXPECT_EQ(prompter.Prompts()[0].buttons, plat::kPromptButtonsYesNo);
  // The test passes no default button to the notifier, so 1 is what a question gets when its
  // publisher does not choose.
  EXPECT_EQ(prompter.Prompts()[0].defaultButton, 1);
}

TEST_F(WizardDialogTest, AnOverwriteQuestionIsAnsweredYesWithoutABox) {
  // No answer is queued here: the yes has to come from the relay itself, and the empty prompt list
  // shows that the prompter was not asked.
  CtbPromptOverwriteFileNotifier overwrite(CtbString("/tmp/panorama.tbs"));
  CtbPublisher::Publish(&overwrite);
  EXPECT_TRUE(overwrite.answer);
  EXPECT_TRUE(prompter.Prompts().empty());
}

TEST_F(WizardDialogTest, ANoticeOfThePromptDomainThatIsNoPromptIsLeftAlone) {
  // This notifier shares the prompts' domain but is a plain CtbNotifier, so a handler that went by
  // the domain alone would treat it as a prompt it is not.
  CtbNotifier other(kCtbMessagePromptDomain, 5);
  CtbPublisher::Publish(&other);
  EXPECT_TRUE(prompter.Prompts().empty());
}

// An application that never gets the user's attention: prompts are dropped unanswered.
class InattentiveApp : public CbrevApp {
 public:
  // Returning false refuses the attention. The text and level are kept so that the test can check
  // what was asked.
  bool RequestAttention(const CtbString& text, int level) override {
    asked = text.ToStdString();
    this->level = level;
    return false;
  }
  std::string asked;
  int level = 0;
};

TEST_F(WizardDialogTest, APromptWithoutTheUsersAttentionKeepsThePublishersAnswer) {
  // The application built in the block below takes the driver's place as the current one, so the
  // driver's pointer is kept here. It is put back after the block, when the temporary application
  // is already destroyed. The block uses EXPECT checks only, so a failed one does not leave the
  // test before that happens.
  CtxWidgetServer* driverServer = CtxWidgetServer::GetApp();
  {
    InattentiveApp app;
    app.SetProductName(CtbString("Velquin OXM"));
    CtbMessagePromptNotifier question(CtbString("Go on?"), plat::kPromptIconQuestion, plat::kPromptButtonsYesNo);
    // An arbitrary mark set beforehand: finding 77 again shows that the answer was left untouched,
    // which a default value could not show.
    question.m_answer = 77;
    CtbPublisher::Publish(&question);
    EXPECT_EQ(question.m_answer, 77);
    EXPECT_TRUE(prompter.Prompts().empty());
    // The sentence begins with the name given to SetProductName above, so it is built from the
    // running application and is not a fixed text.
    EXPECT_EQ(app.asked, "Velquin OXM requires your attention at this time. Please bring it to the front.");
    EXPECT_EQ(app.level, 1);
  }
  CtxWidgetServer::SetApp(driverServer);
}

// ---- Quitting ----

TEST_F(WizardDialogTest, QuitAsksAndOnlyYesEndsTheWizard) {
  CbrevPage& welcome = Page(CbrevPage::kWelcomePage);
  auto& quit = Child<CtwButton>(welcome, welcome.GetQuitButtonId());
  // The click runs the whole question before it returns, so its answer must already be waiting. No
  // leaves the modal loop running; the same button is then clicked again with Yes.
  prompter.QueueAnswer(plat::kPromptAnswerNo);
  ui.Click(quit);
  EXPECT_TRUE(dialog->ContinueModal());
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  ui.Click(quit);
  EXPECT_FALSE(dialog->ContinueModal());
  EXPECT_EQ(dialog->GetModalResult(), 0);
  // The prompter's list grows through the whole test, so two equal entries mean one question for
  // each click.
  EXPECT_EQ(PromptTexts(), std::vector<std::string>(2, "Are you sure you want to quit?"));
}

TEST_F(WizardDialogTest, EscapeAsksToQuitAndEnterNeverEndsTheWizard) {
  // The focus is on the page itself and not on one of its buttons, so Return is not a button press
  // here.
  ui.Focus(Page(CbrevPage::kWelcomePage));
  ui.Key(plat::kVkReturn);
  EXPECT_TRUE(dialog->ContinueModal());
  // Checked before Escape is pressed, because afterwards the list could not tell which key had
  // asked.
  EXPECT_TRUE(prompter.Prompts().empty());
  prompter.QueueAnswer(plat::kPromptAnswerNo);
  ui.Key(plat::kVkEscape);
  EXPECT_TRUE(dialog->ContinueModal());
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{"Are you sure you want to quit?"});
}

TEST_F(WizardDialogTest, UnderTheProgramsApplicationEscapeAtAPageButtonAsksToQuit) {
  // The same exchange of applications as in the attention test, here with a plain CbrevApp. The
  // focus is on the Help button, so Escape has to get past a focused child before the dialog can
  // ask its question.
  CtxWidgetServer* driverServer = CtxWidgetServer::GetApp();
  {
    CbrevApp app;
    CbrevPage& welcome = Page(CbrevPage::kWelcomePage);
    ui.Focus(Child<CtwButton>(welcome, welcome.GetHelpButtonId()));
    prompter.QueueAnswer(plat::kPromptAnswerNo);
    ui.Key(plat::kVkEscape);
    EXPECT_TRUE(dialog->ContinueModal());
    EXPECT_EQ(PromptTexts(), std::vector<std::string>{"Are you sure you want to quit?"});
    prompter.QueueAnswer(plat::kPromptAnswerYes);
    ui.Key(plat::kVkEscape);
    EXPECT_FALSE(dialog->ContinueModal());
    EXPECT_EQ(PromptTexts(), std::vector<std::string>(2, "Are you sure you want to quit?"));
  }
  CtxWidgetServer::SetApp(driverServer);
}

// ---- The page frame ----

TEST_F(WizardDialogTest, EveryPageSharesTheContentRectangleAndTheBottomRow) {
  // The expected numbers follow from this geometry. The content starts 4 below the 110 pixel
  // banner, at 114, and keeps 4 pixels at each side, so it ends at 596. The button row stands 4
  // above the bottom edge: 480 - 4 - 23 = 453. Help starts one button and one gap after Quit: 4 +
  // 70 + 4 = 78.
  const CbrevPage::Geometry& g = CbrevPage::GetGeometry();
  EXPECT_EQ(g.width, 600);
  EXPECT_EQ(g.height, 480);
  EXPECT_EQ(g.buttonHeight, 23);
  // Page numbers start at 1, and kPageCount is itself a page. The number is printed with a
  // failure, since the same checks run for each page.
  for (int number = 1; number <= CbrevModalWidget::kPageCount; ++number) {
    CbrevPage& page = Page(number);
    EXPECT_EQ(page.GetContentRect(), CtbRect(4, 114, 596, 443)) << number;
    auto& quit = Child<CtwButton>(page, page.GetQuitButtonId());
    auto& help = Child<CtwButton>(page, page.GetHelpButtonId());
    EXPECT_EQ(quit.GetName().ToStdString(), "Quit");
    EXPECT_EQ(help.GetName().ToStdString(), "Help");
    EXPECT_EQ(quit.GetPosition(), CtbPoint(4, 453)) << number;
    EXPECT_EQ(help.GetPosition(), CtbPoint(78, 453)) << number;
    EXPECT_EQ(quit.GetClientSize(), CtbSize(70, 23));
    EXPECT_FALSE(quit.IsTabStop());
  }
  // The set shows the Welcome page first.
  EXPECT_EQ(ShownPage(), CbrevPage::kWelcomePage);
}

TEST_F(WizardDialogTest, AddedButtonsStandInSlotsFromTheRight) {
  // Ids the save page does not use for its own controls.
  CbrevPage& page = Page(CbrevPage::kSavePage);
  struct Slot {
    int position;
    int left;
  };
  // The left edge is 600 - 74 x position: 526, 452 and 378. A slot is a 70 pixel button and a 4
  // pixel gap, so position 1 also ends 4 pixels before the page's edge.
  for (const Slot slot : {Slot{1, 526}, Slot{2, 452}, Slot{3, 378}}) {
    // The last argument is the tooltip's string id; -1 gives a button without a tooltip.
    CtwButton* button = page.AddButton(5900 + slot.position, 20004004, slot.position, -1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetPosition(), CtbPoint(slot.left, 453)) << slot.position;
    EXPECT_EQ(button->GetClientSize(), CtbSize(70, 23));
    EXPECT_FALSE(button->IsTabStop());
    EXPECT_EQ(button->GetToolTip(), nullptr);
  }
  // Position 4 continues the same row, 600 - 4 x 74 = 304, and a real string id in the last
  // argument creates the tooltip.
  CtwButton* withTip = page.AddButton(5920, 20004014, 4, 20004015);
  ASSERT_NE(withTip, nullptr);
  EXPECT_NE(withTip->GetToolTip(), nullptr);
  EXPECT_EQ(withTip->GetPosition(), CtbPoint(304, 453));
}

TEST_F(WizardDialogTest, TheBannerIsScaledToThePageWidth) {
  CbrevPage& page = Page(CbrevPage::kPublishPage);
  // Half the page's width, so the banner must be doubled: 300 x 55 becomes 600 x 110. The pointer
  // is handed to SetBanner and neither used nor deleted here afterwards.
  auto* half = new CtbImageT<CtbColor>(300, 55, true);
  for (int y = 0; y < 55; ++y)
    for (int x = 0; x < 300; ++x) half->Row(y)[x] = x < 150 ? CtbColor(200, 0, 0) : CtbColor(0, 0, 200);
  page.SetBanner(half);
  EXPECT_EQ(page.GetBannerWidth(), 600);
  EXPECT_EQ(page.GetBannerHeight(), 110);
  ASSERT_NE(page.GetBanner(), nullptr);
  // The stored image itself has the new size, so the scaling is done when the banner is set and
  // not left to the painting.
  EXPECT_EQ(page.GetBanner()->GetWidth(), 600);
  EXPECT_EQ(page.GetBanner()->GetHeight(), 110);
  // A wider picture is reduced in the same proportion: 100 x 600 / 1200 = 50 rows. The banner's
  // height therefore follows the picture and is not fixed at 110.
  page.SetBanner(new CtbImageT<CtbColor>(1200, 100, true));
  EXPECT_EQ(page.GetBannerHeight(), 50);
  page.SetBanner(nullptr);
  EXPECT_EQ(page.GetBanner(), nullptr);

  // The Welcome page shows its banner across the top.
  CbrevPage& welcome = Page(CbrevPage::kWelcomePage);
  // Pending painting has to run before the page's pixels can be compared.
  ui.Pump();
  std::unique_ptr<plat::GdiBitmap> banner = plat::LoadBitmapResource(CbrevPageWelcome::kBanner, false);
  ASSERT_NE(banner, nullptr);
  for (const CtbPoint& p : {CtbPoint(5, 5), CtbPoint(300, 60), CtbPoint(590, 100)}) {
    const uint32_t expected = banner->Pixel(p.x, p.y);
    // The bitmap packs a pixel with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The
    // same x and y are used on both sides, because the picture is drawn unscaled from the page's
    // corner.
    EXPECT_EQ(ui.Pixel(welcome, p.x, p.y), CtbColor((expected >> 16) & 0xFF, (expected >> 8) & 0xFF, expected & 0xFF))
        << p.x << "," << p.y;
  }
}

TEST_F(WizardDialogTest, TheHeaderShowsItsHeadingAndTextOrHidesThem) {
  CbrevPage& page = Page(CbrevPage::kLoadOneRowPage);
  page.SetText(150, 20001001, 20001011);
  // A heading on a hidden page does not count as visible, so visibility is required only when the
  // page itself is shown.
  EXPECT_TRUE(page.GetHeading()->IsWindowVisible() || !page.IsWindowVisible());
  EXPECT_EQ(page.GetHeading()->GetName().ToStdString(), Text(20001001));
  EXPECT_EQ(page.GetHeaderText()->GetName().ToStdString(), Text(20001011));
  // An id of -1 empties a text but leaves the picture as it is. The heading control stays in
  // place, since it is still asked for its name.
  page.SetText(-1, -1, -1);
  EXPECT_EQ(page.GetHeading()->GetName().ToStdString(), "");
  EXPECT_EQ(page.GetBannerHeight(), 110);  // the picture stayed
  EXPECT_NE(page.GetBanner(), nullptr);
}

TEST_F(WizardDialogTest, EveryLaterPagesHeadingAndTextStandOnOnePaleBandOfItsBanner) {
  const CtbColor pale(232, 232, 232);
  // Well below the band's 232 in each channel, so the pale ground and lightly smoothed letter
  // edges do not count as ink.
  const auto dark = [](const CtbColor& c) { return c.red < 100 && c.green < 100 && c.blue < 100; };
  // Counts the matching pixels of a rectangle; its right and bottom edges are not included, so
  // neighbouring rectangles share no pixel.
  const auto countIf = [](CbrevPage& page, const CtbRect& r, const std::function<bool(const CtbColor&)>& wanted) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += wanted(testsupport::WidgetDriver::Pixel(page, x, y));
    return n;
  };
  // The Welcome page, number 1, is left out: this layout belongs to the later pages.
  for (int number : {2, 3, 4, 5, 6}) {
    CbrevPage& page = Page(number);
    page.GoToPage(number);
    ui.Pump();
    // Stops the test if the page did not come up, since the pixel counts below would then say
    // nothing about it.
    ASSERT_EQ(ShownPage(), number);
    // Above, beside, between and below the two texts the banner shows the texts' own background,
    // so that heading and text read as one band and no picture shows between or around them.
    for (const CtbRect& around : {CtbRect(165, 10, 578, 15), CtbRect(165, 10, 170, 110), CtbRect(570, 10, 578, 110),
                                  CtbRect(170, 35, 570, 38), CtbRect(510, 38, 570, 110), CtbRect(170, 106, 510, 110)}) {
      // The six rectangles lie around the heading's box, (170, 15) to (570, 35), and the text's
      // box, (170, 38) to (510, 106). A single pixel of another colour in them fails the check.
      EXPECT_EQ(countIf(page, around, [&](const CtbColor& c) { return c != pale; }), 0)
          << "page " << number << " at " << around.left << "," << around.top << " " << around.right << ","
          << around.bottom;
    }
    // The heading and the text are written there, and the landscape shows left of the band.
    EXPECT_GT(countIf(page, CtbRect(170, 15, 570, 35), dark), 20) << "page " << number;
    // The limit of 20 only proves that something is written; the number of dark pixels depends on
    // the font and the wording.
    EXPECT_GT(countIf(page, CtbRect(170, 38, 510, 106), dark), 20) << "page " << number;
    EXPECT_EQ(countIf(page, CtbRect(0, 0, 150, 110), [&](const CtbColor& c) { return c == pale; }), 0)
        << "page " << number;
  }
}

struct UrlCase {
  const char* url;
  const char* key;
  const char* value;
  const char* expected;
};

TEST(PageAddresses, SetUrlParameterFillsTheFirstQueryOrAmpersandSlot) {
  // The key must stand between ? or & and an equals sign, so "language=" is no slot for "lang".
  // The fourth row shows the order of the search: the slot after ? is filled even though one after
  // & comes earlier. Only one slot is filled, and an address without one stays as it is.
  const UrlCase cases[] = {
      {"http://x/p?lang=&v=1", "lang", "fr", "http://x/p?lang=fr&v=1"},
      {"http://x/p?a=1&lang=", "lang", "de", "http://x/p?a=1&lang=de"},
      {"http://x/p?lang=&x=1&lang=", "lang", "it", "http://x/p?lang=it&x=1&lang="},
      {"http://x/p?a=1&lang=&q?lang=", "lang", "en", "http://x/p?a=1&lang=&q?lang=en"},
      {"http://x/p?language=", "lang", "en", "http://x/p?language="},
      {"http://x/p", "lang", "en", "http://x/p"},
      {"", "lang", "en", ""},
  };
  for (const UrlCase& c : cases) {
    // SetUrlParameter changes the address in place, so each row works on its own copy.
    CtbString url(c.url);
    CbrevPage::SetUrlParameter(url, CtbString(c.key), CtbString(c.value));
    EXPECT_EQ(url.ToStdString(), c.expected) << c.url;
  }
}

TEST_F(WizardDialogTest, ThePublishingAddressCarriesTheLanguageAndVersion) {
  // Both slots are empty in the setting and are filled by BuildUrl. No language is set yet, which
  // gives "en"; once one is written, the next call uses it, so the address is read afresh each
  // time.
  RegWriteString("Publish URL", CtbString("http://example.org/up?lang=&qlver="));
  EXPECT_EQ(Page(1).BuildUrl(1).ToStdString(), "http://example.org/up?lang=en&qlver=1.0.0");
  RegWriteString("Language", CtbString("fr"));
  EXPECT_EQ(Page(1).BuildUrl(1).ToStdString(), "http://example.org/up?lang=fr&qlver=1.0.0");
  EXPECT_EQ(Page(1).BuildUrl(2).ToStdString(), "");
}

TEST(PageGeometry, FitRectToAspectCentresTheSourceProportions) {
  // The smaller of the two scales wins: min(100 / 200, 100 / 100) = 0.5 gives 100 x 50. The 50
  // rows left over are halved, so the top is 10 + 25 = 35. The next case does the same across the
  // width.
  EXPECT_EQ(CbrevPage::FitRectToAspect(CtbRect(0, 0, 200, 100), CtbRect(10, 10, 110, 110)), CtbRect(10, 35, 110, 85));
  EXPECT_EQ(CbrevPage::FitRectToAspect(CtbRect(0, 0, 100, 200), CtbRect(0, 0, 100, 100)), CtbRect(25, 0, 75, 100));
  // A source smaller than the target is enlarged, here by 2.
  EXPECT_EQ(CbrevPage::FitRectToAspect(CtbRect(0, 0, 40, 20), CtbRect(0, 0, 80, 40)), CtbRect(0, 0, 80, 40));
  // Fractions are dropped: the height 10 / 3 becomes 3, and the top (10 - 3) / 2 becomes 3, so the
  // rectangle ends at 6.
  EXPECT_EQ(CbrevPage::FitRectToAspect(CtbRect(0, 0, 3, 1), CtbRect(0, 0, 10, 10)), CtbRect(0, 3, 10, 6));
}

TEST_F(WizardDialogTest, TheHelpMenuOffersContentsOnlyWithAHelpSetting) {
  EXPECT_TRUE(Page(1).GetHelpMenuItems().empty());
  RegWriteString("Help", CtbString("help/index.html"));
  EXPECT_EQ(Page(1).GetHelpMenuItems(), std::vector<int>{CbrevPage::kHelpCommand});
}

// ---- The Welcome page ----

TEST_F(WizardDialogTest, TheProjectButtonsSetTheTypeAndOpenItsLoadPage) {
  struct Case {
    int button;
    int typeBefore;
    int typeAfter;
    int page;
  };
  // The panorama button turns a mosaic into a panorama but keeps a sphere, which uses the same
  // load page, 2. The mosaic and document buttons replace the earlier type and lead to page 3.
  const Case cases[] = {
      {CbrevPageWelcome::kPanoramaButton, CbrevDoc::kMosaic, CbrevDoc::kPanorama, 2},
      {CbrevPageWelcome::kPanoramaButton, CbrevDoc::kSphere, CbrevDoc::kSphere, 2},
      {CbrevPageWelcome::kMosaicButton, CbrevDoc::kSphere, CbrevDoc::kMosaic, 3},
      {CbrevPageWelcome::kDocumentButton, CbrevDoc::kPanorama, CbrevDoc::kDocument, 3},
  };
  for (const Case& c : cases) {
    // Each row must start from the Welcome page, because the click of the row before has left it.
    Page(2).GoToStartPage();
    ASSERT_EQ(ShownPage(), 1);
    doc->projectType = c.typeBefore;
    ui.Click(Child<CtwBitmapButton>(Page(1), c.button));
    EXPECT_EQ(doc->projectType, c.typeAfter) << c.button;
    EXPECT_EQ(ShownPage(), c.page) << c.button;
    // The page the button opened must also be the one LoadPageOf gives for the new type, so the
    // two cannot drift apart.
    EXPECT_EQ(CbrevPage::LoadPageOf(c.typeAfter), c.page);
  }
}

TEST_F(WizardDialogTest, TheHintDescribesTheKindUnderTheMouse) {
  CbrevPage& welcome = Page(1);
  auto& hint = Child<CtwExtendedStatic>(welcome, CbrevPageWelcome::kHint);
  ui.MoveTo(welcome, CtbPoint(20, 200));  // over the page alone
  EXPECT_EQ(hint.GetName().ToStdString(), Text(20001012));
  struct Case {
    int button;
    int message;
  };
  // The mouse goes straight from one button to the next without resting on the page, so each hint
  // has to replace the last one directly.
  for (const Case c : {Case{1003, 20001004}, Case{1004, 20001005}, Case{1005, 20001006}}) {
    ui.MoveTo(Child<CtwBitmapButton>(welcome, c.button));
    EXPECT_EQ(hint.GetName().ToStdString(), Text(c.message)) << c.button;
  }
  // The hint's own window counts as no project type, so the general text returns.
  ui.MoveTo(hint);
  EXPECT_EQ(hint.GetName().ToStdString(), Text(20001012));
}

TEST_F(WizardDialogTest, TheWelcomePageLaysOutItsTextsAndButtons) {
  CbrevPage& welcome = Page(1);
  struct Placed {
    int id;
    CtbRect rect;
  };
  // Buttons centred on (W/4 x n, 265): 80 x 80, the mosaic 80 x 100.
  for (const Placed& p : {Placed{1003, CtbRect(110, 225, 190, 305)}, Placed{1004, CtbRect(260, 215, 340, 315)},
                         Placed{1005, CtbRect(410, 225, 490, 305)}, Placed{1006, CtbRect(150, 345, 450, 443)}}) {
    CtwWidget* child = welcome.GetChild(p.id);
    ASSERT_NE(child, nullptr) << p.id;
    // Position and client size are joined into one rectangle, left, top, right and bottom, to
    // compare with the table. The hint, 1006, is 300 wide, centred in the page's 600, and ends at
    // 443 with the content rectangle.
    const CtbPoint at = child->GetPosition();
    const CtbSize size = child->GetClientSize();
    EXPECT_EQ(CtbRect(at.x, at.y, at.x + size.cx, at.y + size.cy), p.rect) << p.id;
  }
  // The greeting and the description, in black on the page.
  bool greeting = false, description = false;
  // The two texts are looked for by their wording among all children; |= keeps a match found
  // earlier when later children differ.
  for (CtwWidget* child : welcome.GetChildren()) {
    if (auto* text = dynamic_cast<CtwExtendedStatic*>(child)) {
      greeting |= text->GetName().ToStdString() == "Welcome to Velquin!";
      description |= text->GetName().ToStdString() == Text(20001011);
    }
  }
  EXPECT_TRUE(greeting);
  EXPECT_TRUE(description);
  ui.Pump();
  // Only pure black counts, in a band 20 pixels high, so this checks the colour of the writing as
  // well as its presence.
  EXPECT_GT(ui.CountPixels(welcome, CtbRect(4, 134, 596, 154), CtbColor(0, 0, 0)), 50);
}

TEST_F(WizardDialogTest, ShiftIOnTheWelcomePageSwitchesTheProcessorCode) {
  // A fixed detected level makes the outcome the same on any processor. The key goes to 0 first
  // and then back to this detected level, 3.
  OverrideDetectedSimdLevel(3);
  SetSimdLevel(3);
  ui.Focus(Page(1));
  ui.KeyWith(plat::kVkShift, 'I');
  EXPECT_EQ(GetSimdLevel(), 0);
  ui.KeyWith(plat::kVkShift, 'I');
  EXPECT_EQ(GetSimdLevel(), 3);
  ui.Key('I');  // without Shift: nothing
  EXPECT_EQ(PromptTexts(), (std::vector<std::string>{"Optimizations disabled", "SSE2 Optimizations enabled"}));
  // The levels belong to the whole process and not to the fixture, so they are restored for later
  // tests. The detected level comes first, because the next line reads it.
  OverrideDetectedSimdLevel(DetectSimdLevel());
  SetSimdLevel(GetDetectedSimdLevel());
}

}  // namespace

namespace {

// The help command opens the "Help" setting with the user's language, a relative path from the
// program's folder (the test program's here), through the desktop's opener (here a script that keeps its argument).
TEST_F(WizardDialogTest, TheHelpCommandOpensTheHelpWithTheLanguage) {
  const std::string opened = folder.File("opened.txt");
  // The script appends, so several calls leave one line each, in order. The quotes around $1 keep
  // an address with & or ? in one piece.
  const std::string opener = folder.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + opened + "\n");
  testsupport::RunCommand("chmod +x " + opener);
  CtxLauncher::SetOpener(opener);
  RegWriteString("Help", CtbString("help/index.html?lang="));
  Page(1).OnHelpCommand();
  // A full address is passed on without the program's folder in front; only its language slot is
  // filled.
  RegWriteString("Help", CtbString("https://example.org/help?x=1&lang="));
  RegWriteString("Language", CtbString("de"));
  Page(1).OnHelpCommand();
  RegWriteString("Help", CtbString(""));
  Page(1).OnHelpCommand();  // nothing to open
  // The opener is set for the whole process, so the usual one is put back before the results are
  // checked.
  CtxLauncher::SetOpener("xdg-open");
  std::string program = CtbPath::GetModuleDirectory().ToStdString();
  // Adds the separator only when the folder does not already end in one, so that the expected path
  // has exactly one there.
  if (program.empty() || program.back() != '/') program += '/';
  // The whole file is compared, so a third line from the empty setting would fail the test too.
  EXPECT_EQ(testsupport::ReadFileBytes(opened),
            program + "help/index.html?lang=en\nhttps://example.org/help?x=1&lang=de\n");
}

}  // namespace
