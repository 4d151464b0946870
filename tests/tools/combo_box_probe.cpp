// Shows a combo box in a real dialog on the X11 back end, bound to a data server of the probe's
// own, so that a test can open it and choose through the X server alone. The dialog (classic look)
// hosts one box at (40, 40) with five choices ("Choice 0" .. "Choice 4"), the second chosen.
//
// Output, one line each, flushed at once:
//   window <X window of the dialog>
//   box <x> <y> <width> <height>          the box in the dialog's client coordinates
//   ready
//   popup <X window> <x> <y> <width> <height> <row height> <frame>
//                                         the list opened: its top-level window and the list's
//                                         client area on the screen
//   closed <chosen data or -1>            the list closed
//   sent <id> <value>                     a value reached the data server
// The probe runs the dialog's loop until it ends or is killed. Exits 0 when the dialog ended, 1
// when it could not be shown, 2 without a usable display.
#include <cstdio>
#include <memory>
#include <string>

#include "kernel/CtbDataControl.h"
#include "kernel/CtbDataServer.h"
#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"
#include "ui/CtkDialog.h"
#include "widgets/CtwComboBox.h"
#include "widgets/CtwModalWidget.h"

namespace {

constexpr int kValueId = 20000013;
constexpr int kChoicesId = 20000012;
constexpr int kChoices = 5;

plat::X11Backend* g_x11 = nullptr;

// Holds the chosen index; lists the choices; prints what it is sent.
class ProbeDataServer : public CtbDataServer {
 public:
  void GetData(CtbDataControl& control, int) override {
    if (control.GetId() == kChoicesId) {
      control.SetUnanswered(false);
      for (int i = 0; i < kChoices; ++i) control.AddTextItem(i, CtbString("Choice " + std::to_string(i)));
    } else if (control.GetId() == kValueId) {
      control.SetUnanswered(false);
      control.SetUInt(static_cast<uint32_t>(m_value));
    } else {
      control.SetUnanswered(true);
    }
  }
  void SetData(CtbDataControl& control) override {
    std::printf("sent %d %d\n", static_cast<int>(control.GetId()), static_cast<int>(control.GetUInt()));
    std::fflush(stdout);
    if (control.GetId() == kValueId) m_value = static_cast<int>(control.GetUInt());
  }
  bool CanApplyGroup(CtbDataId) override { return true; }
  void ApplyGroup(CtbDataId) override {}
  void LoadGroup(CtbDataId) override {}

 private:
  int m_value = 1;
};

// The box, reporting its list's popup as it opens and closes.
class ProbeCombo : public CtwComboBox {
 public:
  void OnButtonDown(CtbToolEvent& event) override {
    CtwComboBox::OnButtonDown(event);
    ReportOpen();
  }
  int OnChildNotify(int childId, int code, int a, int b, void* c) override {
    const int result = CtwComboBox::OnChildNotify(childId, code, a, b, c);
    if (childId == kButtonId && code == kCtwNotifyPress) ReportOpen();
    if (childId == kListId && code == kCtwNotifyPopupClosed) {
      auto* item = dynamic_cast<CtwListItem*>(GetSelectedItem());
      std::printf("closed %d\n", item ? item->GetData() : -1);
      std::fflush(stdout);
    }
    return result;
  }

 private:
  void ReportOpen() {
    CtwComboBoxListCtrl* list = GetList();
    if (!IsDroppedDown() || !list->GetWindow()) return;
    plat::Window* top = list->GetWindow()->GetTopLevel();
    const plat::GdiPoint at = list->GetWindow()->ClientToScreen({0, 0});
    const CtbSize size = list->GetClientSize();
    std::printf("popup %lu %d %d %d %d %d %d\n", g_x11->GetXWindow(*top), at.x, at.y, size.cx, size.cy,
                list->GetRowHeight(), list->GetFrameWidth());
    std::fflush(stdout);
  }
};

class ProbeModal : public CtwModalWidget {
 public:
  void OnCreate() override {
    CtwModalWidget::OnCreate();
    box = new ProbeCombo();
    box->Create(this, CtbRect(40, 40, 200, 60), 1);
    box->Bind(kValueId, kChoicesId, -1);
    box->UpdateFromServer(0xFFFF, false, false);
  }
  ProbeCombo* box = nullptr;
};

}  // namespace

int main() {
  testsupport::ClassicProbe probe;
  g_x11 = probe.X11();
  if (!g_x11) return 2;
  ProbeDataServer data;
  testsupport::ProbeWidgetServer server(data);

  auto* modal = new ProbeModal();
  int result = -1;
  {
    CtkDialog dialog(-1, modal, CtbRect(0, 0, 400, 300), 0, nullptr);
    if (dialog.Create(CtbString("Combo box probe")) != 1 || !modal->box) {
      std::printf("FAILED the dialog was not made\n");
      return 1;
    }
    probe.PrintWindow(*dialog.GetWindow());
    const CtbPoint at = modal->box->GetPosition();
    const CtbSize size = modal->box->GetClientSize();
    std::printf("box %d %d %d %d\n", at.x, at.y, size.cx, size.cy);
    std::printf("ready\n");
    std::fflush(stdout);
    dialog.DoModal();
    result = dialog.GetModalResult();
  }
  std::printf("result %d\n", result);
  return 0;
}
