// Shows a widget's popup as a real window on the X11 back end: a dialog hosting a modal widget
// with a button ("Choose") whose press opens a list-like panel (filled in one colour) in a popup
// under it. Prints the dialog's X window ("window ID") and the button's screen rectangle ("anchor X
// Y W H"), then "ready"; each time the popup opens, "popup ID X Y W H" (its X window and screen
// rectangle), each time it closes, "closed"; a press in the panel prints "panel press". Runs the
// dialog's modal loop until the user ends it (through the X server only), then prints "result N".
// Exits 0 when the dialog ended, 1 when it could not be shown, 2 without a usable display.
#include <cstdio>
#include <memory>

#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtkDialog.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwModalWidget.h"
#include "widgets/CtwPopup.h"

namespace {

plat::X11Backend* g_x11 = nullptr;

void Say(const char* format, auto... values) {
  std::printf(format, values...);
  std::fflush(stdout);
}

// The popup's content: one colour, and its presses told.
class Panel : public CtwWidget {
 public:
  void Draw(Ctb2DDraw& draw) override {
    CtbRect client;
    GetClientRect(client);
    draw.FillRectColor(client, CtbColor(200, 40, 160));
  }
  void OnButtonDown(CtbToolEvent&) override { Say("panel press\n"); }
};

class ProbeModal : public CtwModalWidget {
 public:
  enum : int { kButtonId = 1, kPanelId = 2 };
  void OnCreate() override {
    CtwModalWidget::OnCreate();
    AddStandardButton(kCancelId);
    button = new CtwButton();
    button->Create(this, CtbString("Choose"), CtbRect(40, 40, 160, 63), kButtonId);
    panel = new Panel();
    panel->Create(kCtwHiddenChild, this, CtbString(), CtbRect(0, 0, 160, 100), kPanelId);
  }
  int OnChildNotify(int childId, int code, int a, int b, void* c) override {
    if (childId == kButtonId && code == kCtwNotifyPress) {
      ShowPopupFromButton(button, panel, nullptr, CtwPopup::kBelow, false);
      if (CtwPopup* popup = panel->GetPopup()) {
        plat::Window* frame = popup->GetFrame();
        const plat::GdiBox r = frame->GetRect();
        Say("popup %lu %d %d %d %d\n", g_x11->GetXWindow(*frame), r.left, r.top, r.right - r.left,
            r.bottom - r.top);
      }
    }
    if (childId == kPanelId && code == kCtwNotifyPopupClosed) Say("closed\n");
    return CtwModalWidget::OnChildNotify(childId, code, a, b, c);
  }
  CtwButton* button = nullptr;
  Panel* panel = nullptr;
};

}  // namespace

int main() {
  testsupport::ClassicProbe probe;
  g_x11 = probe.X11();
  if (!g_x11) return 2;

  auto* modal = new ProbeModal();
  int result = -1;
  {
    CtkDialog dialog(-1, modal, CtbRect(0, 0, 400, 300), 0, nullptr);
    if (dialog.Create(CtbString("Popup probe")) != 1 || !modal->button) {
      Say("FAILED the dialog was not made\n");
      return 1;
    }
    probe.PrintWindow(*dialog.GetWindow());
    std::fflush(stdout);
    const plat::Window* anchor = modal->button->GetWindow();
    const plat::GdiPoint at = anchor->ClientToScreen({0, 0});
    const plat::GdiBox c = anchor->GetClientRect();
    Say("anchor %d %d %d %d\n", at.x, at.y, c.right, c.bottom);
    Say("ready\n");
    dialog.DoModal();
    result = dialog.GetModalResult();
  }
  Say("result %d\n", result);
  return 0;
}
