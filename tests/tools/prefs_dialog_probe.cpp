// Opens the wizard's preferences dialog on the X11 back end over a mosaic document whose settings
// live in the registry file given as the first argument (JPEG quality 70, focal 35.5, heights 300
// and 900). When the dialog shows it prints the X window ("window N"), the rectangles of the
// quality field, the "Full Sphere " check box and the OK button in the dialog's client area
// ("quality X Y WIDTH HEIGHT", "sphere ...", "ok ..."), then "ready"; the user ends it through the
// X server. A refused field's message shows in the window layer's own message box, the line
// "prompt TEXT" printed as it opens. Then it prints what DoModal answered ("result N") and the
// document's values ("quality Q", "type T", "focal F", "height H"). Exits 0 when the dialog ended,
// 1 when it could not be shown, 2 without a usable display.
#include <cstdio>
#include <string>

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "app/CbrevPrefsDlg.h"
#include "app/CbrevRegistry.h"
#include "kernel/CtbPreferencesKernel.h"
#include "platform/PlatRegistry.h"
#include "platform/WindowPrompter.h"
#include "tests/support/ProbeStart.h"
#include "ui/CtkDialog.h"
#include "widgets/CtwWidget.h"

namespace {

// The program's message box, telling the output about each prompt it shows.
class PrintingPrompter : public plat::WindowPrompter {
 public:
  int Prompt(const char* text, int icon, int buttons, int defaultButton, int helpContext) override {
    std::printf("prompt %s\n", text);
    std::fflush(stdout);
    return WindowPrompter::Prompt(text, icon, buttons, defaultButton, helpContext);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: prefs_dialog_probe REGISTRY_FILE\n");
    return 1;
  }
  testsupport::ClassicProbe probe;
  if (!probe.X11()) return 2;
  PrintingPrompter prompter;
  prompter.SetTitleSource([] { return std::string(CbrevApp::kProductName); });
  plat::MessagePrompter* previousPrompter = plat::InstallMessagePrompter(&prompter);
  plat::RegistryStore store(argv[1]);
  SetWizardRegistryStore(&store);
  int status = 1;
  {
    CtbPreferencesKernel preferences;
    CbrevDoc doc(preferences);
    doc.projectType = CbrevDoc::kMosaic;
    doc.SetDefaultFocal(35.5);
    doc.renderHeight = 300;
    doc.highDefinitionHeight = 900;
    doc.jpegQuality = 70;
    g_pDocument = &doc;

    CbrevPrefsDlg dialog;
    dialog.SetShownHook([&](CbrevPrefsDlg& shown) {
      status = 0;
      plat::Window* window = shown.GetHostDialog()->GetWindow();
      probe.PrintWindow(*window);
      const std::pair<const char*, int> controls[] = {{"quality", CbrevPrefsDlg::kJpegQualityEdit},
                                                      {"sphere", CbrevPrefsDlg::kFullSphereCheck},
                                                      {"ok", CbrevPrefsDlg::kOkButton}};
      for (const auto& [name, id] : controls) {
        testsupport::PrintWidgetRect(name, window, *shown.GetPanel()->GetChild(id));
      }
      std::printf("ready\n");
      std::fflush(stdout);
    });
    const int result = dialog.DoModal();
    std::printf("result %d\nquality %d\ntype %d\nfocal %s\nheight %d\n", result, doc.jpegQuality, doc.projectType,
                CbrevPrefsDlg::FormatNumber(doc.defaultFocal).c_str(), doc.renderHeight);
    std::fflush(stdout);
    g_pDocument = nullptr;
  }
  SetWizardRegistryStore(nullptr);
  plat::InstallMessagePrompter(previousPrompter);
  return status;
}
