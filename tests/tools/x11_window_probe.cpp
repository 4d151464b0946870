// Opens a 600 x 480 window on the X11 back end, paints it through the 2D drawing layer, reads the
// shown pixels back from the server and compares them with what the headless back end paints,
// then sends the window a click and checks that it reaches the window's tool at the right point.
// Prints one line per check; exits 0 when all pass, 1 otherwise, 2 without a usable display.
#include <cstdio>
#include <memory>
#include <string>
#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/PlatIcon.h"
#include "platform/Window.h"
#include "platform/WindowPrompter.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"
#include "ui/CtbTool.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtbView.h"
#include "ui/Ctx2DDraw.h"
#include "ui/CtxWnd.h"

namespace {

using testsupport::Check;
using testsupport::PumpFor;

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
  plat::X11Backend* x11 = testsupport::OpenX(system);
  if (!x11) return 2;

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

  // The window's icon reaches the window manager's icon property.
  plat::Icon icon;
  icon.width = icon.height = 16;
  icon.pixels = std::make_unique<uint32_t[]>(256);
  for (int i = 0; i < 256; ++i) icon.pixels[i] = 0xFF00FF00u;
  system.SendMessage(view.GetWindow(), plat::kWmSetIcon, 1, reinterpret_cast<plat::LParam>(&icon));
  {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, xw, XInternAtom(display, "_NET_WM_ICON", False), 0, 1024, False, XA_CARDINAL, &type,
                       &format, &count, &after, &data);
    const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
    ok &= Check(data && count == 2 + 256 && values[0] == 16 && values[1] == 16 && (values[2] & 0xFFFFFFFFu) == 0xFF00FF00u,
                "icon set on the window");
    if (data) XFree(data);
  }
  view.DestroyWindow();
  PumpFor(system, 2);

  // A message box drawn as a window: a user (here another connection to the server) clicks its
  // second button.
  const plat::WindowPrompter::Layout layout = plat::WindowPrompter::Measure("Save the panorama?", 3, 3);
  std::thread user([&layout] {
    Display* other = XOpenDisplay(nullptr);
    if (!other) return;
    for (int tries = 0; tries < 200; ++tries) {
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      XQueryTree(other, DefaultRootWindow(other), &root, &parent, &children, &count);
      ::Window box = 0;
      for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(other, children[i], &a) && a.map_state == IsViewable && a.width == layout.width &&
            a.height == layout.height)
          box = children[i];
      }
      if (children) XFree(children);
      if (box) {
        const plat::GdiBox& b = layout.buttons[1];
        for (int type : {ButtonPress, ButtonRelease}) {
          XEvent event{};
          event.xbutton.type = type;
          event.xbutton.display = other;
          event.xbutton.window = box;
          event.xbutton.root = DefaultRootWindow(other);
          event.xbutton.x = (b.left + b.right) / 2;
          event.xbutton.y = (b.top + b.bottom) / 2;
          event.xbutton.button = Button1;
          event.xbutton.same_screen = True;
          XSendEvent(other, box, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        XFlush(other);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(other);
  });
  plat::WindowPrompter prompter;
  prompter.SetTitleSource([] { return std::string("probe"); });
  const int answer = prompter.Prompt("Save the panorama?", 3, 3, 1, -1);
  user.join();
  ok &= Check(answer == 4, "message box window answered No (" + std::to_string(answer) + ")");
  system.MessageBeep();
  system.SetBackend(nullptr);
  return ok ? 0 : 1;
}
