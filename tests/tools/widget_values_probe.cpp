// Shows the widgets that show a value rather than edit text, in a real window on the X11 back end,
// drawn in the classic look: a check box that is on (value id 5000501, answered 1), one that is off
// (5000502, answered 0), three radio buttons sharing value id 5000503 with choices 0, 1 and 2 (the
// id answered 1), a static text, a separator, a progress bar from 0 to 100 at 40, two picture radio
// buttons showing a 10-pixel blue square (value id 5000504, answered 0) and a picture of a wide
// red image (200 by 100) in a 104-pixel square. A small data server answers the ids and prints
// every value a widget sends as "value <id> <int> <double>".
//
// Prints "window <X window>", then the rectangles, in the window's client coordinates, of "checked",
// "unchecked", "radio0", "radio1", "radio2", "static", "separator", "progress", "picradio0",
// "picradio1" and "picture", each as "<name> <x> <y> <width> <height>", then "ready"; runs the
// dialog's modal loop until the user ends it through the X server, then prints "unchecked <state>"
// and "result N". Exits 0 when the dialog ended, 1 when it could not be shown, 2 without a usable
// display.
#include <cstdio>
#include <memory>
#include <utility>

#include "image/CtbImage.h"
#include "platform/GdiResources.h"
#include "tests/support/ProbeStart.h"
#include "ui/CtkDialog.h"
#include "widgets/CtwBitmapRadioButton.h"
#include "widgets/CtwCheckBox.h"
#include "widgets/CtwModalWidget.h"
#include "widgets/CtwPicture.h"
#include "widgets/CtwProgressCtrl.h"
#include "widgets/CtwSeparator.h"
#include "widgets/CtwStatic.h"

namespace {

constexpr int kCheckedId = 5000501, kUncheckedId = 5000502, kChoiceId = 5000503, kPictureChoiceId = 5000504;
// The picture resource of the picture radio buttons: a blue square.
constexpr int kBlueSquare = 5000601;

class ProbeModal : public CtwModalWidget {
 public:
  void OnCreate() override {
    CtwModalWidget::OnCreate();
    checked = new CtwCheckBox();
    checked->Create(this, CtbString("Checked"), CtbRect(20, 20, 160, 37), 1);
    checked->Bind(kCheckedId);
    unchecked = new CtwCheckBox();
    unchecked->Create(this, CtbString("Unchecked"), CtbRect(20, 50, 160, 67), 2);
    unchecked->Bind(kUncheckedId);
    for (int i = 0; i < 3; ++i) {
      radios[i] = new CtwRadioButton();
      radios[i]->Create(this, CtbString("Choice"), CtbRect(200, 20 + 30 * i, 320, 37 + 30 * i), 3 + i);
      radios[i]->Bind(kChoiceId, i);
    }
    label = new CtwStaticString();
    label->Create(this, CtbString("Static text"), CtbRect(20, 120, 160, 140), 6);
    separator = new CtwSeparator();
    separator->Create(this, CtbRect(20, 150, 320, 156), 7);
    progress = new CtwProgressCtrl();
    progress->Create(this, CtbRect(20, 180, 320, 200), 8);
    progress->SetRange(0.0, 100.0);
    progress->SetPosition(40.0);
    for (int i = 0; i < 2; ++i) {
      pictureRadios[i] = new CtwBitmapRadioButton();
      pictureRadios[i]->Create(this, CtbRect(340, 20 + 50 * i, 380, 60 + 50 * i), 9 + i);
      pictureRadios[i]->Bind(kPictureChoiceId, i);
      const CtbBitmapInfo blue(kBlueSquare, 0, -1, -1);
      pictureRadios[i]->SetBitmaps(&blue, &blue, &blue);
    }
    picture = new CtwPicture();
    picture->Create(this, CtbRect(340, 120, 444, 224), 11);
    picture->SetImage(image.get());
  }
  CtwCheckBox* checked = nullptr;
  CtwCheckBox* unchecked = nullptr;
  CtwRadioButton* radios[3] = {};
  CtwStaticString* label = nullptr;
  CtwSeparator* separator = nullptr;
  CtwProgressCtrl* progress = nullptr;
  CtwBitmapRadioButton* pictureRadios[2] = {};
  CtwPicture* picture = nullptr;
  // A wide red image, 200 by 100.
  std::unique_ptr<CtbImageT<CtbColor>> image = [] {
    auto red = std::make_unique<CtbImageT<CtbColor>>(200, 100, true);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) red->Row(y)[x] = CtbColor(220, 10, 10);
    return red;
  }();
};

}  // namespace

int main() {
  testsupport::ClassicProbe probe;
  if (!probe.X11()) return 2;
  testsupport::PrintingDataServer data;
  data.AnswerObject(kCheckedId, 1);
  data.AnswerObject(kUncheckedId, 0);
  data.AnswerObject(kChoiceId, 1);
  data.AnswerObject(kPictureChoiceId, 0);
  {
    auto blue = plat::GdiBitmap::Create(10, 10);
    blue->Fill(0x0000FF);
    plat::RegisterBitmapResource(kBlueSquare, std::move(blue));
  }
  testsupport::ProbeWidgetServer server(data);

  auto* modal = new ProbeModal();
  int result = -1;
  int state = -1;
  {
    CtkDialog dialog(-1, modal, CtbRect(0, 0, 480, 260), 0, nullptr);
    if (dialog.Create(CtbString("Values probe")) != 1 || !modal->progress) {
      std::printf("FAILED the dialog was not made\n");
      return 1;
    }
    plat::Window* top = dialog.GetWindow();
    probe.PrintWindow(*top);
    const std::pair<const char*, CtwWidget*> shown[] = {
        {"checked", modal->checked},         {"unchecked", modal->unchecked},
        {"radio0", modal->radios[0]},        {"radio1", modal->radios[1]},
        {"radio2", modal->radios[2]},        {"static", modal->label},
        {"separator", modal->separator},     {"progress", modal->progress},
        {"picradio0", modal->pictureRadios[0]}, {"picradio1", modal->pictureRadios[1]},
        {"picture", modal->picture}};
    for (const auto& [name, widget] : shown) testsupport::PrintWidgetRect(name, top, *widget);
    std::printf("ready\n");
    std::fflush(stdout);
    dialog.DoModal();
    result = dialog.GetModalResult();
    state = modal->unchecked->GetState();
  }
  std::printf("unchecked %d\n", state);
  std::printf("result %d\n", result);
  std::fflush(stdout);
  plat::RegisterBitmapResource(kBlueSquare, nullptr);
  return 0;
}
