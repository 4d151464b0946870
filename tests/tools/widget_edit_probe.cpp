// Shows edits in a real window on the X11 back end: a dialog hosting two text edits and an integer
// edit with its spin button, drawn in the classic look and bound to a data server of its own that
// prints every value sent to it. Prints the X window, then each edit's rectangle in the dialog's
// client area ("edit ID X Y WIDTH HEIGHT"), then "ready", then runs the dialog's modal loop until it
// ends or the probe is stopped. Each value sent prints at once as "sent ID text TEXT" or
// "sent ID int N". Exits 0 when the dialog ended, 1 when it could not be shown, 2 without a usable
// display. The dialog runs under the application object, as in the program, so that key messages
// go through its translation (Escape in an edit ends the dialog with 0).
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "core/CtbBuiltInMessages.h"
#include "kernel/CtbDataControl.h"
#include "kernel/CtbDataServer.h"
#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtkDialog.h"
#include "ui/CtkResources.h"
#include "ui/CtxApplication.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/CtwEdit.h"
#include "widgets/CtwModalWidget.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

enum : int { kFirstId = 5000001, kSecondId = 5000002, kNumberId = 5000003 };

// Answers the edits' ids with what they last held and prints what they send.
class PrintingDataServer : public CtbDataServer {
 public:
  void SetData(CtbDataControl& control) override {
    const int id = control.GetId();
    if (control.HasInt()) {
      m_numbers[id] = control.GetInt();
      std::printf("sent %d int %d\n", id, control.GetInt());
    } else {
      m_texts[id] = control.GetString().ToStdString();
      std::printf("sent %d text %s\n", id, m_texts[id].c_str());
    }
    std::fflush(stdout);
  }
  void GetData(CtbDataControl& control, int) override {
    const int id = control.GetId();
    if (id == kNumberId) {
      control.SetUnanswered(false);
      control.SetInt(m_numbers[id]);
      control.SetIntRange(0, 10);
      return;
    }
    if (id != kFirstId && id != kSecondId) {
      control.SetUnanswered(true);
      return;
    }
    control.SetUnanswered(false);
    control.SetString(CtbString(m_texts[id]));
  }
  bool CanApplyGroup(CtbDataId) override { return true; }
  void ApplyGroup(CtbDataId) override {}
  void LoadGroup(CtbDataId) override {}

  std::map<int, std::string> m_texts{{kFirstId, "first"}, {kSecondId, ""}};
  std::map<int, int> m_numbers{{kNumberId, 5}};
};

// The modal widget of the probe: the three edits in a column.
class ProbeModal : public CtwModalWidget {
 public:
  // Enter belongs to the edits, as on the wizard's pages: it never ends the dialog.
  bool CanOk() override { return false; }
  void OnCreate() override {
    CtwModalWidget::OnCreate();
    auto* first = new CtwEditString();
    first->Create(this, CtbRect(20, 20, 240, 42), 1);
    first->Bind(kFirstId);
    auto* second = new CtwEditString();
    second->Create(this, CtbRect(20, 60, 240, 82), 2);
    second->Bind(kSecondId);
    auto* number = new CtwEditInteger();
    number->Create(this, CtbRect(20, 100, 100, 122), 3);
    number->Bind(kNumberId);
    number->SetImmediateCommit(true);
    UpdateFromServer(0xFFFF, true, false);
  }
};

}  // namespace

int main() {
  testsupport::ClassicProbe probe;
  plat::X11Backend* x11 = probe.X11();
  if (!x11) return 2;
  RegisterFrameworkResources();
  PrintingDataServer data;
  CtxApplication server;
  server.SetDataServer(&data);
  CtxWidgetServer::SetApp(&server);

  auto* modal = new ProbeModal();
  int result = -1;
  {
    CtkDialog dialog(-1, modal, CtbRect(0, 0, 320, 200), 0, nullptr);
    if (dialog.Create(CtbString("Edit probe")) != 1) {
      std::printf("FAILED the dialog was not made\n");
      return 1;
    }
    std::printf("window %lu\n", x11->GetXWindow(*dialog.GetWindow()));
    for (int id : {1, 2, 3}) {
      CtwWidget* edit = modal->GetChild(id);
      if (!edit || !edit->GetWindow()) {
        std::printf("FAILED edit %d missing\n", id);
        return 1;
      }
      const plat::GdiPoint at = dialog.GetWindow()->ScreenToClient(edit->GetWindow()->ClientToScreen({0, 0}));
      const CtbSize size = edit->GetClientSize();
      std::printf("edit %d %d %d %d %d\n", id, at.x, at.y, size.cx, size.cy);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    dialog.DoModal();
    result = dialog.GetModalResult();
  }
  std::printf("result %d\n", result);
  CtxWidgetServer::SetApp(nullptr);
  server.SetDataServer(nullptr);
  data.SetWidgetServer(nullptr);
  return 0;
}
