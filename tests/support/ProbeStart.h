#pragma once
// Start-up, end and output shared by the probe programs: our window layer on the X server named by
// DISPLAY, with the default messages registered; the classic look; the application's widget server
// over a data server of the probe; and the lines a probe prints about its windows and widgets.
#include <cstdio>
#include <memory>
#include <string>

#include "core/CtbBuiltInMessages.h"
#include "kernel/CtbDataServer.h"
#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "tests/support/WidgetDriver.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace testsupport {

// Opens the X server and makes it the window system's backend; answers the backend, or prints
// "no usable display" and answers null when there is no display to open.
inline plat::X11Backend* OpenX(plat::WindowSystem& system) {
  std::unique_ptr<plat::X11Backend> backend = plat::X11Backend::Open(system);
  if (!backend) {
    std::printf("no usable display\n");
    std::fflush(stdout);
    return nullptr;
  }
  plat::X11Backend* x11 = backend.get();
  system.SetBackend(std::move(backend));
  return x11;
}

// OpenX, then the default messages registered.
inline plat::X11Backend* StartOnX(plat::WindowSystem& system) {
  plat::X11Backend* x11 = OpenX(system);
  if (x11) RegisterDefaultMessages();
  return x11;
}

// Dispatches what is pending, waiting up to a few rounds of 20 ms for the server's answers.
inline void PumpFor(plat::WindowSystem& system, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    system.GetBackend()->Pump(20);
    plat::WindowMessage m;
    while (system.PeekMessage(m)) system.DispatchMessage(m);
  }
}

// Prints "ok <what>" or "FAILED <what>" at once (a probe that dies later keeps its lines) and
// answers `ok`.
inline bool Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok" : "FAILED", what.c_str());
  std::fflush(stdout);
  return ok;
}

// Check, remembering whether any check failed, for a probe whose exit status tells it.
class ProbeChecks {
 public:
  bool operator()(bool ok, const std::string& what) {
    if (!Check(ok, what)) m_failed = true;
    return ok;
  }
  bool Failed() const { return m_failed; }

 private:
  bool m_failed = false;
};

// A probe drawn in the classic look on the X server, for the life of the object: the display is
// opened as StartOnX opens it and, when it could be, the classic look is made current. At the end
// the look is let go and the window system goes back to a headless backend.
class ClassicProbe {
 public:
  ClassicProbe() : m_x11(StartOnX(plat::WindowSystem::Current())) {
    if (m_x11) ClfLookAndFeel::SetCurrent(&m_look);
  }
  ~ClassicProbe() {
    if (!m_x11) return;
    ClfLookAndFeel::SetCurrent(nullptr);
    plat::WindowSystem::Current().SetBackend(nullptr);
  }
  ClassicProbe(const ClassicProbe&) = delete;
  ClassicProbe& operator=(const ClassicProbe&) = delete;

  // Null without a usable display.
  plat::X11Backend* X11() const { return m_x11; }
  // Prints "window <X window>" for a top-level window.
  void PrintWindow(plat::Window& top) const { std::printf("window %lu\n", m_x11->GetXWindow(top)); }

 private:
  ClfWindowsLAF m_look;
  plat::X11Backend* m_x11;
};

// The application's widget server, bound to the probe's data server while the object lives.
class ProbeWidgetServer {
 public:
  explicit ProbeWidgetServer(CtbDataServer& data) : m_data(data) {
    m_server.SetDataServer(&data);
    CtxWidgetServer::SetApp(&m_server);
  }
  ~ProbeWidgetServer() {
    CtxWidgetServer::SetApp(nullptr);
    m_data.SetWidgetServer(nullptr);
    m_server.SetDataServer(nullptr);
  }
  ProbeWidgetServer(const ProbeWidgetServer&) = delete;
  ProbeWidgetServer& operator=(const ProbeWidgetServer&) = delete;

 private:
  CtbDataServer& m_data;
  CtxWidgetServer m_server;
};

// Answers the ids it is given, as the fake data server does, and prints every value a widget sends
// as "value <id> <int> <double>" when it arrives.
class PrintingDataServer : public FakeDataServer {
 public:
  void SetData(CtbDataControl& control) override {
    FakeDataServer::SetData(control);
    std::printf("value %d %d %.6f\n", control.GetId(), control.GetInt(), control.GetDouble());
    std::fflush(stdout);
  }
};

// Prints a widget's rectangle in the client coordinates of the top-level window `top`, with the
// widget's client size: "<name> <x> <y> <width> <height>".
template <class Widget>
void PrintWidgetRect(const std::string& name, plat::Window* top, Widget& widget) {
  const plat::GdiPoint at = top->ScreenToClient(widget.GetWindow()->ClientToScreen({0, 0}));
  const auto size = widget.GetClientSize();
  std::printf("%s %d %d %d %d\n", name.c_str(), at.x, at.y, size.cx, size.cy);
}

}  // namespace testsupport
