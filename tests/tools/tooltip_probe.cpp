// Shows buttons with tooltips in a real window on the X11 back end: a dialog of 300 by 200 pixels
// whose content holds a push button "Zoom" (tooltip "Zoom in to the centre") near its left edge
// and a push button "Fit" (tooltip "Fit the whole panorama in the view") at its bottom-right
// corner, drawn in the classic look.
//
// Prints the X window, "dialog X Y W H" (the window's screen rectangle), "zoom X Y W H" and
// "fit X Y W H" (the buttons' screen rectangles), then "ready". Each time a tooltip shows it prints
// "tooltip NAME X Y W H" (its screen rectangle, NAME zoom or fit). The dialog's end (Escape)
// prints "result N". Exits 0 when the dialog ended, 1 when it could not be shown, 2 without a
// usable display.
#include <cstdio>

#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtkDialog.h"
#include "ui/CtkResources.h"
#include "ui/CtxApplication.h"
#include "ui/CtxToolTip.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwModalWidget.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

CtwButton* MakeButton(CtwWidget* parent, const char* name, const CtbRect& rect, int id, const char* tip) {
  auto* button = new CtwButton();
  button->EnableToolTip();
  button->Create(parent, CtbString(name), rect, id);
  if (CtxToolTip* t = button->GetToolTip()) t->AddTool(button, tip);
  return button;
}

class ProbeModal : public CtwModalWidget {
 public:
  void OnCreate() override {
    CtwModalWidget::OnCreate();
    zoom = MakeButton(this, "Zoom", CtbRect(20, 40, 95, 63), 10, "Zoom in to the centre");
    fit = MakeButton(this, "Fit", CtbRect(220, 170, 295, 193), 11, "Fit the whole panorama in the view");
  }
  CtwButton* zoom = nullptr;
  CtwButton* fit = nullptr;
};

void PrintRect(const char* what, const plat::GdiBox& r) {
  std::printf("%s %d %d %d %d\n", what, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void PrintScreenRect(const char* what, CtwWidget* widget) {
  const plat::GdiPoint at = widget->GetWindow()->ClientToScreen({0, 0});
  const CtbSize size = widget->GetClientSize();
  PrintRect(what, {at.x, at.y, at.x + size.cx, at.y + size.cy});
}

// Prints where a tooltip is each time it shows.
class ProbeDialog : public CtkDialog {
 public:
  explicit ProbeDialog(ProbeModal* modal) : CtkDialog(-1, modal, CtbRect(0, 0, 300, 200), 0, nullptr), m_modal(modal) {}
  void OnIdle() override {
    Watch(m_modal->zoom, "tooltip zoom", m_zoomShown);
    Watch(m_modal->fit, "tooltip fit", m_fitShown);
  }

 private:
  static void Watch(CtwButton* button, const char* what, bool& wasShown) {
    CtxToolTip* tip = button ? button->GetToolTip() : nullptr;
    const bool shown = tip && tip->IsShown();
    if (shown && !wasShown) {
      PrintRect(what, tip->GetWindow()->GetRect());
      std::fflush(stdout);
    }
    wasShown = shown;
  }

  ProbeModal* m_modal;
  bool m_zoomShown = false;
  bool m_fitShown = false;
};

}  // namespace

int main() {
  testsupport::ClassicProbe probe;
  plat::X11Backend* x11 = probe.X11();
  if (!x11) return 2;
  RegisterFrameworkResources();

  int result = -1;
  {
    CtxApplication app;
    auto* modal = new ProbeModal();
    ProbeDialog dialog(modal);
    if (dialog.Create(CtbString("Tooltip probe")) != 1 || !modal->zoom || !modal->fit) {
      std::printf("FAILED the dialog was not made\n");
      return 1;
    }
    std::printf("window %lu\n", x11->GetXWindow(*dialog.GetWindow()));
    PrintRect("dialog", dialog.GetWindow()->GetRect());
    PrintScreenRect("zoom", modal->zoom);
    PrintScreenRect("fit", modal->fit);
    std::printf("ready\n");
    std::fflush(stdout);
    dialog.DoModal();
    result = dialog.GetModalResult();
  }
  std::printf("result %d\n", result);
  return 0;
}
