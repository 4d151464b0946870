// Shows a slider and a scrolled view with both scroll bars in a real window on the X11 back end,
// drawn in the classic look. The slider (0..100) is bound to value id 5000401, which a small data
// server of the probe answers with 30 and records: every value the slider sends is printed as
// "value <id> <int> <double>" as it arrives.
//
// Prints "window <X window>", "client <width> <height>", then the rectangles, in the window's
// client coordinates, of "slider", "thumb" (the slider's thumb), "hbar" and "vbar" (the view's
// bars) and "hthumb" (the horizontal bar's thumb), each as "<name> <x> <y> <width> <height>", then
// "ready"; runs the dialog's modal loop until the user ends it through the X server and prints
// "thumbpixel <x>" (where the thumb then stands in the slider), "position <double>" (the slider's
// last position) and "result N". Exits 0 when the dialog ended,
// 1 when it could not be shown, 2 without a usable display.
#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/ProbeStart.h"
#include "ui/CtkDialog.h"
#include "widgets/Ctw2DWidget.h"
#include "widgets/CtwModalWidget.h"
#include "widgets/CtwScrollBar.h"
#include "widgets/CtwSlider.h"

namespace {

constexpr int kValueId = 5000401;

class ProbeModal : public CtwModalWidget {
 public:
  void OnCreate() override {
    CtwModalWidget::OnCreate();
    slider = new CtwSlider();
    slider->Create(this, CtbRect(20, 20, 320, 48), 1);
    slider->Bind(kValueId);
    view = new Ctw2DWidget();
    view->Create(this, CtbRect(20, 80, 320, 230), 2);
    view->SetViewSize(600, 400);
  }
  CtwSlider* slider = nullptr;
  Ctw2DWidget* view = nullptr;
};

}  // namespace

int main() {
  testsupport::ClassicProbe probe;
  if (!probe.X11()) return 2;
  testsupport::PrintingDataServer data;
  data.AnswerInt(kValueId, 30);
  testsupport::ProbeWidgetServer server(data);

  auto* modal = new ProbeModal();
  int result = -1;
  double position = -1.0;
  int thumbPixel = -1;
  {
    CtkDialog dialog(-1, modal, CtbRect(0, 0, 400, 300), 0, nullptr);
    if (dialog.Create(CtbString("Slider probe")) != 1 || !modal->slider || !modal->view) {
      std::printf("FAILED the dialog was not made\n");
      return 1;
    }
    CtwSlider& slider = *modal->slider;
    CtwScrollBar* h = modal->view->GetScrollBar(CtxWnd::kAxisHorizontal);
    CtwScrollBar* v = modal->view->GetScrollBar(CtxWnd::kAxisVertical);
    if (!slider.GetThumb() || !h || !v) {
      std::printf("FAILED the slider or the bars are missing\n");
      return 1;
    }
    const plat::GdiBox client = dialog.GetWindow()->GetClientRect();
    probe.PrintWindow(*dialog.GetWindow());
    std::printf("client %d %d\n", client.right - client.left, client.bottom - client.top);
    testsupport::PrintWidgetRect("slider", dialog.GetWindow(), slider);
    testsupport::PrintWidgetRect("thumb", dialog.GetWindow(), *slider.GetThumb());
    testsupport::PrintWidgetRect("hbar", dialog.GetWindow(), *h);
    testsupport::PrintWidgetRect("vbar", dialog.GetWindow(), *v);
    const CtbRect thumb = h->GetThumbRect();
    const plat::GdiPoint origin = dialog.GetWindow()->ClientToScreen({0, 0});
    const plat::GdiPoint bar = h->GetWindow()->ClientToScreen({0, 0});
    std::printf("hthumb %d %d %d %d\n", bar.x - origin.x + thumb.left, bar.y - origin.y + thumb.top, thumb.Width(),
                thumb.Height());
    std::printf("ready\n");
    std::fflush(stdout);
    dialog.DoModal();
    result = dialog.GetModalResult();
    position = slider.GetPosition();
    thumbPixel = slider.PixelOf(position);
  }
  std::printf("thumbpixel %d\n", thumbPixel);
  std::printf("position %.6f\n", position);
  std::printf("result %d\n", result);
  std::fflush(stdout);
  return 0;
}
