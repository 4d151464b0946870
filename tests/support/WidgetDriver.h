#pragma once
// Drives widgets and pages as a user meets them, on the headless window back end: a host window
// (a top-level widget) to create widgets in, mouse and key input injected through the window
// system, a test clock for timers, repeats and double clicks, the painted pixels read back, and a
// small data server that answers what the test tells it and records every value sent to it.
//
//   testsupport::WidgetDriver ui;                      // 600 x 480 host, classic look
//   auto* b = new CtwButton();
//   b->Create(&ui.Host(), CtbString("OK"), CtbRect(10, 10, 85, 33), 7);
//   b->Bind(5000001);
//   ui.Click(*b);                                      // press and release at its middle
//   EXPECT_EQ(ui.Data().SentIds(), std::vector<int>{5000001});
//   EXPECT_EQ(ui.Pixel(*b, 0, 0), ui.LookColor(18));
//
// After every input the driver pre-translates and dispatches what is pending and runs the hover
// tracking step, as a dialog's modal loop does when it becomes idle, so enter and leave reach widgets the way they do
// in the program. Two presses count as a double click only through DoubleClick: a plain Press
// first lets the double-click time pass on the test clock.
//
// Header only: each test program that includes it links the libraries it uses itself.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "kernel/CtbDataControl.h"
#include "kernel/CtbDataServer.h"
#include "platform/Window.h"
#include "platform/WindowKeyboard.h"
#include "tests/support/TestClock.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtkMessageFilter.h"
#include "ui/CtkMouseTracker.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/CtwWidget.h"
#include "widgets/CtwWidgetGroup.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace testsupport {

// A data server of the test's making: it answers the ids the test gives an answer for (every
// other id is unanswered, as for an id that no kernel part registered), records every value a
// widget sends and every group applied, and announces changes as a kernel part does.
class FakeDataServer : public CtbDataServer {
 public:
  // One value a widget sent, with what the control carried.
  struct Sent {
    CtbDataId id = -1;
    int32_t index = -1;
    intptr_t data = -1;
    int32_t flags = 0;
    int32_t intValue = 0;  // the int, unsigned or object word
    double doubleValue = 0.0;
    uint8_t charValue = 0;
    CtbString text;
  };

  // Answers the id with what the filler puts in the control.
  void Answer(CtbDataId id, std::function<void(CtbDataControl&)> fill) { m_answers[id] = std::move(fill); }
  void AnswerInt(CtbDataId id, int32_t value) {
    Answer(id, [value](CtbDataControl& c) { c.SetInt(value); });
  }
  void AnswerObject(CtbDataId id, intptr_t value) {
    Answer(id, [value](CtbDataControl& c) { c.SetObject(value); });
  }
  // Answered with no value (a command, or a value the part leaves empty).
  void AnswerNothing(CtbDataId id) {
    Answer(id, [](CtbDataControl& c) { c.SetUnanswered(false); });
  }
  void Forget(CtbDataId id) { m_answers.erase(id); }
  // A part announces that the id changed: the widget server refreshes what is bound to it.
  void Announce(CtbDataId id, int32_t flags = 31) { NotifyValueChanged(id, flags); }

  const std::vector<Sent>& GetSent() const { return m_sent; }
  std::vector<int> SentIds() const {
    std::vector<int> ids;
    for (const Sent& s : m_sent) ids.push_back(s.id);
    return ids;
  }
  void ClearSent() { m_sent.clear(); }
  // "can <id>" and "apply <id>" in the order asked.
  const std::vector<std::string>& GetGroupLog() const { return m_groups; }
  void SetAcceptGroups(bool accept) { m_acceptGroups = accept; }

  void SetData(CtbDataControl& control) override {
    Sent s;
    s.id = control.GetId();
    s.index = control.GetIndex();
    s.data = control.GetData();
    s.flags = control.GetFlags();
    s.intValue = control.GetInt();
    s.doubleValue = control.GetDouble();
    s.charValue = control.GetChar();
    s.text = control.GetString();
    m_sent.push_back(s);
  }
  void GetData(CtbDataControl& control, int) override {
    const auto it = m_answers.find(control.GetId());
    if (it == m_answers.end()) {
      control.SetUnanswered(true);
      return;
    }
    control.SetUnanswered(false);
    it->second(control);
  }
  bool CanApplyGroup(CtbDataId id) override {
    m_groups.push_back("can " + std::to_string(id));
    return m_acceptGroups;
  }
  void ApplyGroup(CtbDataId id) override { m_groups.push_back("apply " + std::to_string(id)); }
  void LoadGroup(CtbDataId) override {}

 private:
  std::map<CtbDataId, std::function<void(CtbDataControl&)>> m_answers;
  std::vector<Sent> m_sent;
  std::vector<std::string> m_groups;
  bool m_acceptGroups = true;
};

class WidgetDriver {
 public:
  // Mouse buttons of the window system.
  enum : int { kLeft = 0, kRight = 1, kMiddle = 2 };

  // A host of the given size at the screen's origin, the classic look current, the fake data
  // server bound to the application's widget server, the built-in message texts registered.
  explicit WidgetDriver(int width = 600, int height = 480) {
    m_previousLook = ClfLookAndFeel::GetCurrent();
    ClfLookAndFeel::SetCurrent(&m_look);
    m_previousServer = CtxWidgetServer::GetApp();
    m_server.SetDataServer(&m_data);
    CtxWidgetServer::SetApp(&m_server);
    plat::ResetKeyboard();
    // The program's own texts, as start-up registers them.
    if (!HasAllDefaultMessages()) RegisterDefaultMessages();
    m_host = std::make_unique<CtwWidget>();
    m_host->Create(kCtwVisible, static_cast<plat::Window*>(nullptr), CtbString("host"), CtbRect(0, 0, width, height),
                   0);
    System().SetActiveWindow(m_host->GetWindow());
    Pump();
  }
  ~WidgetDriver() {
    m_host.reset();
    Pump();
    CtxWidgetServer::SetApp(m_previousServer);
    m_data.SetWidgetServer(nullptr);
    m_server.SetDataServer(nullptr);
    while (CtwWidgetGroup::GetOpenGroupCount() > 0) CtwWidgetGroup::EndGroup();
    ClfLookAndFeel::SetCurrent(m_previousLook);
    plat::ResetKeyboard();
  }
  WidgetDriver(const WidgetDriver&) = delete;
  WidgetDriver& operator=(const WidgetDriver&) = delete;

  CtwWidget& Host() { return *m_host; }
  FakeDataServer& Data() { return m_data; }
  CtxWidgetServer& Server() { return m_server; }
  ClfLookAndFeel& Look() { return m_look; }
  TestClock& Clock() { return m_clock; }
  static plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

  // Dispatches every pending message (paints and due timers included), then lets the hover
  // tracking look at the pointer, and dispatches what that caused.
  void Pump() {
    Drain();
    CtkMouseTracker::TrackMouse();
    Drain();
  }
  // Moves the test clock on, firing the timers that fall due on the way in their order.
  void Advance(int milliseconds) {
    const int step = 10;
    for (int done = 0; done < milliseconds; done += step) {
      m_clock.Advance(std::min(step, milliseconds - done));
      Pump();
    }
  }

  // ---- The mouse: points in a window's client coordinates ----

  static CtbPoint Middle(CtxWnd& w) {
    const plat::GdiBox c = w.GetWindow()->GetClientRect();
    return CtbPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2);
  }
  static CtbPoint ToScreen(CtxWnd& w, const CtbPoint& p) {
    const plat::GdiPoint s = w.GetWindow()->ClientToScreen({p.x, p.y});
    return CtbPoint(s.x, s.y);
  }
  void MoveTo(CtxWnd& w, const CtbPoint& p) { MoveToScreen(ToScreen(w, p)); }
  void MoveTo(CtxWnd& w) { MoveTo(w, Middle(w)); }
  void MoveToScreen(const CtbPoint& s) {
    System().InputMouseMove({s.x, s.y});
    Pump();
  }
  void Press(CtxWnd& w, const CtbPoint& p, int button = kLeft) { PressScreen(ToScreen(w, p), button); }
  void Press(CtxWnd& w, int button = kLeft) { Press(w, Middle(w), button); }
  void Release(CtxWnd& w, const CtbPoint& p, int button = kLeft) { ReleaseScreen(ToScreen(w, p), button); }
  void Release(CtxWnd& w, int button = kLeft) { Release(w, Middle(w), button); }
  // Press and release at the point.
  void Click(CtxWnd& w, const CtbPoint& p, int button = kLeft) {
    Press(w, p, button);
    Release(w, p, button);
  }
  void Click(CtxWnd& w, int button = kLeft) { Click(w, Middle(w), button); }
  // Two clicks within the double-click time: the second press arrives as a double click.
  void DoubleClick(CtxWnd& w, const CtbPoint& p) {
    Click(w, p);
    const CtbPoint s = ToScreen(w, p);
    ButtonAt(s, kLeft, true);
    ReleaseScreen(s, kLeft);
  }
  void DoubleClick(CtxWnd& w) { DoubleClick(w, Middle(w)); }
  void PressScreen(const CtbPoint& s, int button = kLeft) {
    // A plain press never makes a double click with the one before.
    const int64_t now = System().Now();
    if (m_lastPress >= 0 && now - m_lastPress <= plat::WindowSystem::kDoubleClickMs)
      m_clock.Advance(static_cast<double>(plat::WindowSystem::kDoubleClickMs + 1 - (now - m_lastPress)));
    ButtonAt(s, button, true);
  }
  void ReleaseScreen(const CtbPoint& s, int button = kLeft) {
    System().InputMouseMove({s.x, s.y});
    System().InputButton(button, false, {s.x, s.y});
    Pump();
  }
  void Wheel(CtxWnd& w, int notches) {
    const CtbPoint s = ToScreen(w, Middle(w));
    System().InputWheel(notches, {s.x, s.y});
    Pump();
  }

  // ---- The keyboard: keys go to the focus window ----

  void Focus(CtxWnd& w) {
    System().SetFocus(w.GetWindow());
    Pump();
  }
  void KeyDown(int virtualKey) {
    System().InputKey(virtualKey, true);
    Pump();
  }
  void KeyUp(int virtualKey) {
    System().InputKey(virtualKey, false);
    Pump();
  }
  // Down and up, with the characters a key types.
  void Key(int virtualKey) {
    KeyDown(virtualKey);
    KeyUp(virtualKey);
  }
  // Shift (or any modifier) held around a key.
  void KeyWith(int modifier, int virtualKey) {
    KeyDown(modifier);
    Key(virtualKey);
    KeyUp(modifier);
  }
  // Types text: each character as its key down, the character, its key up.
  void Type(const std::string& text) {
    for (char ch : text) {
      const int16_t scan = plat::KeyScan(ch);
      const int vk = scan < 0 ? 0 : (scan & 0xFF);
      const bool shift = scan >= 0 && (scan >> 8) & 1;
      if (shift) System().InputKey(plat::kVkShift, true);
      if (vk) System().InputKey(vk, true);
      System().InputChar(static_cast<unsigned char>(ch));
      if (vk) System().InputKey(vk, false);
      if (shift) System().InputKey(plat::kVkShift, false);
      Pump();
    }
  }

  // ---- What is painted ----

  // The colour shown at a point of a window's client area, read from its top-level image.
  static CtbColor Pixel(CtxWnd& w, int x, int y) {
    plat::Window* window = w.GetWindow();
    plat::Window* top = window->GetTopLevel();
    const plat::GdiPoint t = top->ScreenToClient(window->ClientToScreen({x, y}));
    const uint32_t p = top->GetImage()->Pixel(t.x, t.y);
    return CtbColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // How many pixels of a rectangle (client coordinates) show the colour.
  static int CountPixels(CtxWnd& w, const CtbRect& r, const CtbColor& colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += Pixel(w, x, y) == colour;
    return n;
  }
  // The colour of a look index in the look the driver made current.
  CtbColor LookColor(int index) const { return m_look.GetLookColor(index); }

 private:
  // As a loop of the program does: the pre-translation (dialog keys) first, then the dispatch.
  static void Drain() {
    plat::WindowMessage m;
    while (System().PeekMessage(m)) {
      if (!CtkPreTranslateMessage(m)) System().DispatchMessage(m);
    }
  }
  void ButtonAt(const CtbPoint& s, int button, bool down) {
    System().InputMouseMove({s.x, s.y});
    Pump();
    System().InputButton(button, down, {s.x, s.y});
    if (down) m_lastPress = System().Now();
    Pump();
  }

  TestClock m_clock;
  ClfWindowsLAF m_look;
  ClfLookAndFeel* m_previousLook = nullptr;
  FakeDataServer m_data;
  CtxWidgetServer m_server;
  CtxWidgetServer* m_previousServer = nullptr;
  std::unique_ptr<CtwWidget> m_host;
  int64_t m_lastPress = -1;
};

}  // namespace testsupport
