// Shows a tool bar in a real window on the X11 back end: a dialog whose content holds a tool bar
// with an "Open" button (command 40001) and a multi-choice button of three choices (commands
// 41001, 41002, 41003, labelled A, B, C), drawn in the classic look. The application's main window
// is a hidden frame, which the tool bar sends its commands to.
//
// Prints the X window, then "open X Y W H" and "multichoice X Y W H" (the buttons' rectangles in
// the dialog's client area), "origin X Y" (the client area's top-left corner on the screen), then
// "ready". Once the multi-choice button's popup shows it prints "popupwindow W" (the X window of
// the popup's frame), "popup X Y W H" (the tool bar shown in it) and "choice ID X Y W H" for each
// choice (screen rectangles). A command reaching the frame prints "command N" and ends the dialog; the dialog's
// end prints "result N". Exits 0 when the dialog ended, 1 when it could not be shown, 2 without a
// usable display.
#include <cstdio>
#include <memory>

#include "tests/support/ProbeStart.h"
#include "ui/CtkDialog.h"
#include "ui/CtkFrameWnd.h"
#include "ui/CtkResources.h"
#include "ui/CtxApplication.h"
#include "widgets/CtwModalWidget.h"
#include "widgets/CtwMultiChoiceButton.h"
#include "widgets/CtwPopup.h"
#include "widgets/CtwToolBarCtrl.h"

namespace {

enum : int { kOpen = 40001, kFirstChoice = 41001, kMessage = 100007, kMultiChoiceId = 10 };

CtkDialog* g_dialog = nullptr;

// Commands that reach the main frame end up here: each is printed and ends the dialog.
class ProbeApplication : public CtxApplication {
 public:
  bool OnCmdMsg(int id, int code, void*, void*) override {
    if (code != CtxCommandWidget::kCommand) return true;
    std::printf("command %d\n", id);
    std::fflush(stdout);
    if (g_dialog) g_dialog->EndDialog(1);
    return true;
  }
};

class ProbeModal : public CtwModalWidget {
 public:
  void OnCreate() override {
    CtwModalWidget::OnCreate();
    bar = new CtwToolBarCtrl();
    bar->Create(this, CtbRect(20, 20, 200, 52), 1);
    bar->AddButton(kOpen, nullptr, CtbString("Open"), kMessage);
    multiChoice = new CtwMultiChoiceButton();
    multiChoice->AddChoice(1, kFirstChoice, nullptr, "A", kMessage);
    multiChoice->AddChoice(2, kFirstChoice + 1, nullptr, "B", kMessage);
    multiChoice->AddChoice(3, kFirstChoice + 2, nullptr, "C", kMessage);
    multiChoice->Create(bar, CtbString("Choose"), CtbRect(0, 0, 32, 32), kMultiChoiceId);
    bar->RegisterButton(kFirstChoice, multiChoice, kMessage);
  }
  CtwToolBarCtrl* bar = nullptr;
  CtwMultiChoiceButton* multiChoice = nullptr;
};

void PrintScreenRect(const char* what, int id, CtwWidget* widget) {
  const plat::GdiPoint at = widget->GetWindow()->ClientToScreen({0, 0});
  const CtbSize size = widget->GetClientSize();
  if (id < 0) std::printf("%s %d %d %d %d\n", what, at.x, at.y, size.cx, size.cy);
  else std::printf("%s %d %d %d %d %d\n", what, id, at.x, at.y, size.cx, size.cy);
}

// Prints where the popup and its choices are, once, when the popup first shows.
class ProbeDialog : public CtkDialog {
 public:
  ProbeDialog(ProbeModal* modal, plat::X11Backend* x11)
      : CtkDialog(-1, modal, CtbRect(0, 0, 400, 300), 0, nullptr), m_modal(modal), m_x11(x11) {}
  void OnIdle() override {
    CtwToolBarCtrl* popup = m_modal->multiChoice->GetPopupBar();
    if (m_printed || !popup || !popup->HasPopup() || !popup->IsWindowVisible()) return;
    m_printed = true;
    if (popup->GetPopup() && popup->GetPopup()->GetFrame())
      std::printf("popupwindow %lu\n", m_x11->GetXWindow(*popup->GetPopup()->GetFrame()));
    PrintScreenRect("popup", -1, popup);
    for (CtwWidget* child : popup->GetChildren()) {
      if (popup->GetCommand(child->GetId()) >= kFirstChoice && popup->GetCommand(child->GetId()) < kFirstChoice + 3)
        PrintScreenRect("choice", child->GetId(), child);
    }
    std::fflush(stdout);
  }

 private:
  ProbeModal* m_modal;
  plat::X11Backend* m_x11;
  bool m_printed = false;
};

}  // namespace

int main() {
  testsupport::ClassicProbe probe;
  if (!probe.X11()) return 2;
  RegisterFrameworkResources();

  int result = -1;
  {
    ProbeApplication app;
    CtkFrameWnd frame;
    if (!frame.Create(CtbString("Tool bar probe frame"), CtbRect(0, 0, 200, 100), CtkFrameWnd::kStyleOverlappedWindow)) {
      std::printf("FAILED the frame was not made\n");
      return 1;
    }
    app.SetMainWindow(frame.GetWindow());
    auto* modal = new ProbeModal();
    ProbeDialog dialog(modal, probe.X11());
    g_dialog = &dialog;
    if (dialog.Create(CtbString("Tool bar probe")) != 1) {
      std::printf("FAILED the dialog was not made\n");
      return 1;
    }
    probe.PrintWindow(*dialog.GetWindow());
    testsupport::PrintWidgetRect("open", dialog.GetWindow(), *modal->bar->GetChild(2));
    testsupport::PrintWidgetRect("multichoice", dialog.GetWindow(), *modal->multiChoice);
    const plat::GdiPoint origin = dialog.GetWindow()->ClientToScreen({0, 0});
    std::printf("origin %d %d\n", origin.x, origin.y);
    std::printf("ready\n");
    std::fflush(stdout);
    dialog.DoModal();
    result = dialog.GetModalResult();
    g_dialog = nullptr;
    app.SetMainWindow(nullptr);
    frame.DestroyWindow();
  }
  std::printf("result %d\n", result);
  return 0;
}
