// Shows the wizard's publish page in a real window on the X11 back end, with a panorama rendered
// for it delivered as the stitch delivers it (red growing with the column, the top half green 200,
// the bottom half green 40, blue 90). Prints the X window, then "view", "switch", "flip" and
// "next" with their rectangles in the window (x y width height), then "ready", then runs the
// dialog's modal loop until the user ends it (Escape, through the X server only) and prints
// "page N", the page shown at the end, and "flip 0|1", the document's flip setting.
// The settings live in the store file named by the first argument.
// Exits 0 when the dialog ended, 1 when it could not be shown, 2 without a usable display.
#include <cstdio>
#include <memory>
#include <string>

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "app/CbrevRegistry.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevResources.h"
#include "app/pages/CbrevModalWidget.h"
#include "app/pages/CbrevPagePublish.h"
#include "app/views/CbrevImage2DView.h"
#include "database/CtbDatabase.h"
#include "database/CtbQuiltorRenderParams.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "platform/PlatRegistry.h"
#include "tests/support/ProbeStart.h"
#include "ui/CtkDialog.h"
#include "widgets/CtwWidgetSet.h"

// Mesa's GLX driver and its compiler keep allocations for the life of the process, and its
// libraries have no frame pointers, so the leak checker cannot tell their allocations from ours.
// Our side of the page is leak-checked by its off-screen tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// The wizard's pages, ended without the quit question.
class ProbePages : public CbrevModalWidget {
 public:
  bool CanClose() override { return true; }
};

void PrintBox(const char* name, CtwWidget* widget, plat::Window* top) {
  if (!widget || !widget->GetWindow()) {
    std::printf("FAILED %s missing\n", name);
    return;
  }
  testsupport::PrintWidgetRect(name, top, *widget);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: publish_page_probe SETTINGS_FILE\n");
    return 1;
  }
  testsupport::ClassicProbe probe;
  if (!probe.X11()) return 2;
  plat::RegistryStore store(argv[1]);
  SetWizardRegistryStore(&store);
  RegisterWizardResources();

  int page = -1;
  bool flip = false;
  {
    CbrevDoc doc;
    g_pDocument = &doc;
    doc.GetKernel().GetDatabase()->GetRenderParams().sharpenLevel = 0;
    doc.renderHeight = 64;
    auto* pages = new ProbePages();
    CtkDialog dialog(-1, pages, CtbRect(0, 0, 600, 480), 0, nullptr);
    if (dialog.Create(CtbString("Publish probe")) != 1) {
      std::printf("FAILED the dialog was not made\n");
      return 1;
    }
    pages->GetPageSet()->SelectChild(CbrevPage::kPublishPage);
    auto* publish = dynamic_cast<CbrevPagePublish*>(pages->GetPage(CbrevPage::kPublishPage));
    if (!publish) {
      std::printf("FAILED no publish page\n");
      return 1;
    }

    // The panorama the load page renders for this page, fully covered.
    CtbImageT<CtbColor> panorama(256, 64);
    CtbImageT<CtbGrayT<unsigned char>> coverage(256, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 256; ++x) {
        panorama.Row(y)[x] = CtbColor(static_cast<uint8_t>(x), y < 32 ? 200 : 40, 90);
        coverage.Row(y)[x].value = 255;
      }
    g_renderDestination = CbrevRenderReceiver::kPreview;
    CmosImageRenderedNotifier notice(1, &panorama, &coverage);
    CtbPublisher::Publish(&notice);
    g_renderDestination = CbrevRenderReceiver::kNoDestination;

    plat::Window* top = dialog.GetWindow();
    probe.PrintWindow(*top);
    PrintBox("view", publish->GetFlatView(), top);
    PrintBox("switch", publish->GetChild(CbrevPagePublish::kSwitchButton), top);
    PrintBox("flip", publish->GetChild(CbrevPagePublish::kFlipButton), top);
    PrintBox("next", publish->GetChild(CbrevPagePublish::kNextButton), top);
    std::printf("ready\n");
    std::fflush(stdout);
    dialog.DoModal();
    page = pages->GetPageSet() ? pages->GetPageSet()->GetCurrentChildId() : -1;
    flip = doc.flip;
    g_pDocument = nullptr;
  }
  std::printf("page %d\nflip %d\n", page, flip ? 1 : 0);
  SetWizardRegistryStore(nullptr);
  return 0;
}
