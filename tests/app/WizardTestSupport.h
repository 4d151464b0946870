#pragma once
// Support for the tests of the wizard's window: the message file beside the program, the
// settings folder kept apart, and the wizard dialog made above a host window of the headless back
// end with its document, driven through the window system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/CbrevApp.h"
#include "app/CbrevDlg.h"
#include "app/CbrevDoc.h"
#include "app/CbrevResources.h"
#include "app/pages/CbrevModalWidget.h"
#include "app/pages/CbrevPage.h"
#include "core/CtbBuiltInMessages.h"
#include "core/CtbMessageServer.h"
#include "database/CtbDatabase.h"
#include "image/io/CtbPnmSaver.h"
#include "platform/PlatFileChooser.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/WidgetDriver.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwWidgetSet.h"

namespace wizardtest {

// Writes every built-in text as a message file into the folder, as the build writes it beside
// the program.
inline void WriteMessageFile(const std::string& folder) {
  std::ofstream out(folder + "/QZ_Velquin.strings", std::ios::binary);
  for (const CtbBuiltInMessage& m : BuiltInMessages()) {
    std::string text;
    for (const char* c = m.text; *c; ++c) text += *c == '\n' ? std::string("\\n") : std::string(1, *c);
    out << m.id << ' ' << text << '\n';
  }
}

// The settings folder (profile, preferences) in the test's folder.
class ConfigFolderInTest : public apptest::AppTest {
 protected:
  ConfigFolderInTest() {
    if (const char* previous = std::getenv("VELQUIN_CONFIG_DIR")) m_previous = previous;
    setenv("VELQUIN_CONFIG_DIR", folder.Path().c_str(), 1);
  }
  ~ConfigFolderInTest() override {
    if (m_previous.empty()) unsetenv("VELQUIN_CONFIG_DIR");
    else setenv("VELQUIN_CONFIG_DIR", m_previous.c_str(), 1);
  }

 private:
  std::string m_previous;
};

// The wizard dialog made (not yet run) above the driver's host window, with a document.
class WizardDialogTest : public ConfigFolderInTest {
 protected:
  void SetUp() override {
    // The program registers its pictures when it starts; the banner and the buttons need them.
    RegisterWizardResources();
    doc = std::make_unique<CbrevDoc>(preferences);
    g_pDocument = doc.get();
    MakeDialog(new CbrevModalWidget());
  }
  void TearDown() override {
    dialog.reset();
    ui.Pump();
    g_pDialog = nullptr;
    g_pDocument = nullptr;
    doc.reset();
  }
  // The wizard as the tests of its renders want it, in place of SetUp's: the pages reach the
  // document through the kernel, as in the program; renders are small web pictures and no movie,
  // which keeps the tests quick; the file windows are `chooser`'s. Answers the file chooser that was
  // installed before, for the test to put back.
  plat::FileChooser* SetUpForRenders(plat::FileChooser* chooser) {
    RegisterWizardResources();
    doc = std::make_unique<CbrevDoc>(preferences);
    g_pDocument = doc.get();
    ui.Server().SetDataServer(&doc->GetKernel());
    doc->renderHeight = 60;
    doc->renderResolution = CbrevDoc::kWebResolution;
    doc->movieOutput = false;
    plat::FileChooser* previous = plat::InstallFileChooser(chooser);
    MakeDialog(new CbrevModalWidget());
    return previous;
  }
  void MakeDialog(CbrevModalWidget* pageSet) {
    dialog = std::make_unique<CbrevDlg>(ui.Host().GetWindow(), pageSet);
    g_pDialog = dialog.get();
    ASSERT_EQ(dialog->Create(CtbString("Velquin")), 1);
    ui.Pump();
  }

  CbrevModalWidget& PageSet() { return *dialog->GetPageSet(); }
  CbrevPage& Page(int number) { return *PageSet().GetPage(number); }
  int ShownPage() { return PageSet().GetPageSet()->GetCurrentChildId(); }
  template <class T>
  T& Child(CtwWidget& parent, int id) {
    T* child = dynamic_cast<T*>(parent.GetChild(id));
    EXPECT_NE(child, nullptr) << "child " << id;
    return *child;
  }
  static std::string Text(int id) { return CtbMessageServer::GetInstance().GetMessage(id).ToStdString(); }
  std::vector<std::string> PromptTexts() const {
    std::vector<std::string> texts;
    for (const auto& p : prompter.Prompts()) texts.push_back(p.text);
    return texts;
  }

  testsupport::WidgetDriver ui;
  testsupport::RecordingPrompter prompter;
  std::unique_ptr<CbrevDoc> doc;
  std::unique_ptr<CbrevDlg> dialog;
};

// The wizard dialog as the load pages meet it: the application's widgets and commands reach the
// document's kernel, as in the program, and the file dialog answers what the test scripts.
class LoadPagesTest : public WizardDialogTest {
 protected:
  void SetUp() override {
    WizardDialogTest::SetUp();
    ui.Server().SetDataServer(&doc->GetKernel());
    previousChooser = plat::InstallFileChooser(&chooser);
  }
  void TearDown() override {
    plat::InstallFileChooser(previousChooser);
    ui.Server().SetDataServer(&ui.Data());
    WizardDialogTest::TearDown();
  }

  CtbDatabase& Database() { return *doc->GetKernel().GetDatabase(); }
  // A photograph of noise of the given size, unlike any other, written into the test's folder.
  std::string NoisePhoto(const std::string& name, unsigned seed, int width, int height) {
    CtbImageT<CtbColor> image(width, height, true);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.Row(y)[x] = CtbColor(uint8_t(random()), uint8_t(random()), uint8_t(random()));
    const std::string path = folder.File(name);
    EXPECT_TRUE(CtbPNMSaver().Save(&image, path));
    return path;
  }

  plat::ScriptedFileChooser chooser;

 private:
  plat::FileChooser* previousChooser = nullptr;
};

}  // namespace wizardtest
