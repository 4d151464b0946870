// Opens a 600 x 480 window on the X11 back end, paints it through the 2D drawing layer, reads the
// shown pixels back from the server and compares them with what the headless back end paints,
// then sends the window a click and checks that it reaches the window's tool at the right point.
// Prints one line per check; exits 0 when all pass, 1 otherwise, 2 without a usable display.
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <X11/Xlib.h>

#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "ui/CtbTool.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtbView.h"
#include "ui/Ctx2DDraw.h"
#include "ui/CtxWnd.h"

namespace {

// Records the presses it is given.
class ClickTool : public CtbTool {
 public:
  void OnButtonDown(CtbToolEvent& event) override {
    ++presses;
    where = event.GetPoint();
  }
  void OnButtonUp(CtbToolEvent&) override { ++releases; }
  int presses = 0;
  int releases = 0;
  CtbPoint where;
};

// A window that paints a fixed picture through the 2D drawing layer and hands input to its tool.
class ProbeWindow : public CtxWnd {
 public:
  CtbTool* GetTool() override { return &tool; }
  void OnPaint(plat::GdiDC& dc, const CtbRect&) override {
    Ctx2DDraw draw;
    draw.SetTarget(&dc);
    draw.FillRectColor(CtbRect(0, 0, 600, 480), CtbColor(212, 208, 200));
    draw.SetBrush(CtbBrush(CtbColor(10, 36, 106)));
    draw.SetPen(CtbPen(2, CtbColor(255, 0, 0)));
    draw.Ellipse(CtbRect(50, 40, 350, 300));
    draw.SetBrush(CtbBrush(CtbColor(0, 128, 0), CtbBrush::kForwardHatch));
    draw.FillRect(CtbRect(380, 60, 560, 420));
    draw.SetStandardFont(0);
    draw.SetTextColor(CtbColor(0, 0, 0));
    draw.MoveTo(60, 400);
    draw.DrawText("Panorama window", 0, 0);
  }
  ClickTool tool;
};

bool Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok" : "FAILED", what.c_str());
  return ok;
}

// Dispatches what is pending, waiting up to a few rounds for the server's answers.
void PumpFor(plat::WindowSystem& system, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    system.GetBackend()->Pump(20);
    plat::WindowMessage m;
    while (system.PeekMessage(m)) system.DispatchMessage(m);
  }
}

}  // namespace

// What the headless back end paints for the same window (window systems are per thread).
std::unique_ptr<plat::GdiBitmap> PaintHeadless() {
  std::unique_ptr<plat::GdiBitmap> copy;
  std::thread painter([&copy] {
    ProbeWindow twin;
    if (!twin.Create(plat::kWindowVisible, nullptr, CtbRect(0, 0, 600, 480), 0)) return;
    plat::WindowSystem::Current().UpdateWindow(twin.GetWindow());
    const plat::GdiBitmap* image = twin.GetWindow()->GetImage();
    copy = plat::GdiBitmap::Create(image->Width(), image->Height());
    std::copy(image->Data(), image->Data() + image->Width() * image->Height(), copy->Data());
  });
  painter.join();
  return copy;
}

int main() {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  std::unique_ptr<plat::X11Backend> opened = plat::X11Backend::Open(system);
  if (!opened) {
    std::printf("no usable display\n");
    return 2;
  }
  plat::X11Backend* x11 = opened.get();
  system.SetBackend(std::move(opened));

  ProbeWindow view;
  bool ok = Check(view.Create(plat::kWindowVisible, nullptr, CtbRect(0, 0, 600, 480), 0) &&
                      x11->GetXWindow(*view.GetWindow()) != 0,
                  "window created");
  if (!ok) return 1;
  PumpFor(system, 10);
  x11->Sync();

  const std::unique_ptr<plat::GdiBitmap> expected = PaintHeadless();
  std::unique_ptr<plat::GdiBitmap> shown = x11->ReadBack(*view.GetWindow());
  ok &= Check(shown && shown->Width() == 600 && shown->Height() == 480 && expected, "600x480 read back");
  if (shown && expected) {
    int differing = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 600; ++x) differing += shown->Pixel(x, y) != expected->Pixel(x, y);
    ok &= Check(differing == 0, "shown pixels equal the headless painting (" + std::to_string(differing) + " differ)");
  }

  // A click sent to the window.
  Display* display = static_cast<Display*>(x11->GetDisplay());
  const ::Window xw = x11->GetXWindow(*view.GetWindow());
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = xw;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = 300;
    event.xbutton.y = 200;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    XSendEvent(display, xw, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
  }
  XFlush(display);
  PumpFor(system, 10);
  ok &= Check(view.tool.presses == 1 && view.tool.releases == 1, "click reached the tool");
  ok &= Check(view.tool.where == CtbPoint(300, 200), "at the clicked point");
  view.DestroyWindow();
  system.SetBackend(nullptr);
  return ok ? 0 : 1;
}
