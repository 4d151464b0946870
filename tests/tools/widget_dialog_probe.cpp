// Shows the wizard's arrangement in a real window on the X11 back end: a dialog hosting a modal
// widget with its three standard buttons (OK, Cancel, Apply) and a widget set showing its first
// page, drawn in the classic look. Prints the X window, the client size and each standard button's
// rectangle,
// then "ready", then runs the dialog's modal loop until the user ends it (through the X server
// only) and prints "result N", N the dialog's result (1 OK, 0 closed). Exits 0 when the dialog
// ended, 1 when it could not be shown, 2 without a usable display.
#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/ProbeStart.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtkDialog.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwModalWidget.h"
#include "widgets/CtwWidgetSet.h"

namespace {

// A page: a white panel with a title, so that the set's page is seen in the screenshot.
class Page : public CtwWidget {
 public:
  explicit Page(const char* title) : m_title(title) {}
  void Draw(Ctb2DDraw& draw) override {
    CtbRect client;
    GetClientRect(client);
    draw.FillRectColor(CtbRect(12, 12, client.right - 12, client.bottom - 12), CtbColor(255, 255, 255));
    draw.SetStandardFont(1);
    draw.SetTextColor(CtbColor(0, 0, 0));
    draw.MoveTo(24, 24);
    draw.DrawText(m_title, 0, 0);
  }

 private:
  const char* m_title;
};

// The modal widget of the probe: the set over the buttons' row.
class ProbeModal : public CtwModalWidget {
 public:
  void OnCreate() override {
    CtwModalWidget::OnCreate();
    AddStandardButton(kApplyId);
    AddStandardButton(kCancelId);
    AddStandardButton(kOkId);
    CtbRect visible;
    GetVisibleRect(visible);
    auto* set = new CtwWidgetSet();
    set->Create(this, CtbRect(0, 0, visible.right, visible.bottom - 46), 1);
    set->PlaceInPage(new Page("First page"), 1);
    set->PlaceInPage(new Page("Second page"), 2);
    set->SelectChild(1);
  }
};

}  // namespace

int main() {
  testsupport::ClassicProbe probe;
  if (!probe.X11()) return 2;

  auto* modal = new ProbeModal();
  int result = -1;
  {
    CtkDialog dialog(-1, modal, CtbRect(0, 0, 600, 480), 0, nullptr);
    if (dialog.Create(CtbString("Widget probe")) != 1) {
      std::printf("FAILED the dialog was not made\n");
      return 1;
    }
    const plat::GdiBox client = dialog.GetWindow()->GetClientRect();
    probe.PrintWindow(*dialog.GetWindow());
    std::printf("client %d %d\n", client.right - client.left, client.bottom - client.top);
    for (int id : {CtwModalWidget::kOkId, CtwModalWidget::kCancelId, CtwModalWidget::kApplyId}) {
      auto* button = dynamic_cast<CtwButton*>(modal->GetChild(id));
      if (!button) {
        std::printf("FAILED button %d missing\n", id);
        return 1;
      }
      const CtbPoint at = button->GetPosition();
      const CtbSize size = button->GetClientSize();
      std::printf("button %d %s %d %d %d %d\n", id, button->GetName().ToStdString().c_str(), at.x, at.y, size.cx,
                  size.cy);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    dialog.DoModal();
    result = dialog.GetModalResult();
  }
  std::printf("result %d\n", result);
  return 0;
}
