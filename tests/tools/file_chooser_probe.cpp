// Opens the image browser on the X11 back end through the widget-made file chooser, in the folder
// given as the first argument, with several photos allowed. When the dialog shows it prints the X
// window ("window N"), the folder and file lists' rectangles in the dialog's client area
// ("list folders X Y WIDTH HEIGHT", "list files X Y WIDTH HEIGHT"), their frame width and row
// height ("rows FRAME HEIGHT"), then "ready"; the user ends it through the X server. Then it prints
// "result 1" and one "path P" per chosen file, or "result 0" when cancelled. Exits 0 when the dialog
// ended, 1 when it could not be shown, 2 without a usable display.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtkDialog.h"
#include "ui/CtxImageBrowser.h"
#include "widgets/CtwFileChooser.h"
#include "widgets/look/ClfWindowsLAF.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: file_chooser_probe FOLDER\n");
    return 1;
  }
  plat::WindowSystem& system = plat::WindowSystem::Current();
  plat::X11Backend* x11 = testsupport::StartOnX(system);
  if (!x11) return 2;
  ClfWindowsLAF look;
  ClfLookAndFeel::SetCurrent(&look);

  CtwFileChooser& chooser = RegisterWidgetFileChooser();
  bool shown = false;
  chooser.SetShownHook([&](CtwFileChooser& running) {
    shown = true;
    plat::Window* window = running.GetHostDialog()->GetWindow();
    std::printf("window %lu\n", x11->GetXWindow(*window));
    CtwFileChooserDialog& dialog = *running.GetDialogWidget();
    const std::pair<const char*, CtwListCtrl*> lists[] = {{"folders", dialog.GetFolderList()},
                                                          {"files", dialog.GetFileList()}};
    for (const auto& [name, list] : lists) {
      const plat::GdiPoint at = window->ScreenToClient(list->GetWindow()->ClientToScreen({0, 0}));
      const CtbSize size = list->GetClientSize();
      std::printf("list %s %d %d %d %d\n", name, at.x, at.y, size.cx, size.cy);
    }
    std::printf("rows %d %d\n", dialog.GetFileList()->GetFrameWidth(), dialog.GetFileList()->GetRowHeight());
    std::printf("ready\n");
    std::fflush(stdout);
  });

  CtxImageBrowser browser(true);
  browser.SetSimpleMode(true);
  browser.SetInitialFolder(CtbString(argv[1]));
  const bool confirmed = browser.DoModalOpen();
  std::vector<CtbString> names;
  browser.GetFileNames(names);
  std::printf("result %d\n", confirmed ? 1 : 0);
  for (const CtbString& name : names) std::printf("path %s\n", name.ToStdString().c_str());
  std::fflush(stdout);
  ClfLookAndFeel::SetCurrent(nullptr);
  system.SetBackend(nullptr);
  return shown ? 0 : 1;
}
