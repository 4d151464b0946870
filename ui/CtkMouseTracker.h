#pragma once
// Hover tracking: at idle time, tells views when the mouse enters, moves over and leaves them.
// One step looks at the window under the cursor: a different view than last time gets the enter
// (and the previous one the leave), the same view gets a hover. Suspended while a drag is in
// progress; the active pane rule of the panes keeps other views quiet during a gesture.
//
// The tracker window is an invisible child of a frame that runs the step when the idle update
// message reaches it; a dialog runs the step from its own idle hook.
#include "platform/Window.h"

class CtbView;

class CtkMouseTracker : public plat::WindowHandler {
 public:
  CtkMouseTracker() = default;
  ~CtkMouseTracker() override;
  CtkMouseTracker(const CtkMouseTracker&) = delete;
  CtkMouseTracker& operator=(const CtkMouseTracker&) = delete;

  // An invisible child (empty rectangle, control id 1) of the frame window.
  bool Create(plat::Window* frame);
  plat::Window* GetWindow() const { return m_window; }
  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;

  // One step of the tracking.
  static void TrackMouse();
  // The view last seen under the cursor; null when none.
  static CtbView* GetHoveredView();
  // A view that goes away is forgotten, so no later step calls it.
  static void ForgetView(const CtbView* view);

 private:
  plat::Window* m_window = nullptr;
};
