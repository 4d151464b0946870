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

#include "tests/support/ProbeStart.h"
#include "ui/CtkDialog.h"
#include "ui/CtxImageBrowser.h"
#include "widgets/CtwFileChooser.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: file_chooser_probe FOLDER\n");
    return 1;
  }
  testsupport::ClassicProbe probe;
  if (!probe.X11()) return 2;

  CtwFileChooser& chooser = RegisterWidgetFileChooser();
  bool shown = false;
  chooser.SetShownHook([&](CtwFileChooser& running) {
    shown = true;
    plat::Window* window = running.GetHostDialog()->GetWindow();
    probe.PrintWindow(*window);
    CtwFileChooserDialog& dialog = *running.GetDialogWidget();
    testsupport::PrintWidgetRect("list folders", window, *dialog.GetFolderList());
    testsupport::PrintWidgetRect("list files", window, *dialog.GetFileList());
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
  return shown ? 0 : 1;
}
