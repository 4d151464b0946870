#pragma once
// What happens to a message between the moment a loop takes it from the queue and its dispatch.
//
// Pre-translation: the running application sees every message first (CtkApplication::
// PreTranslateMessage); by default it offers the message to the windows it is aimed at, innermost
// first, that pre-translate (dialogs, frames), and the first one that consumes it ends the walk.
// A consumed message is neither translated nor dispatched.
//
// Message filters: loops that stand in for the system's own (a dialog's key handling, a tracked
// popup menu) ask the application's filter with the kind of loop, which may take the message
// itself.
namespace plat {
struct WindowMessage;
}

// A window handler that looks at messages aimed at it or at its descendants before dispatch.
class CtkPreTranslator {
 public:
  virtual ~CtkPreTranslator() = default;
  // True when the message is consumed.
  virtual bool PreTranslateMessage(const plat::WindowMessage& message) = 0;
};

// Widget windows that handle their navigation keys themselves (edit fields, buttons, sliders, list
// and combo controls): key messages aimed at them go straight to dispatch, without accelerator or
// dialog translation, for every key the widget takes. A key it leaves (Escape at a push button)
// goes through the translation of the windows it sits in, as from any other widget, so that the
// dialog around it still cancels.
class CtkOwnKeysWidget {
 public:
  virtual ~CtkOwnKeysWidget() = default;
  // Whether the key (a virtual key going down or up at the widget) is the widget's own; all are
  // by default.
  virtual bool TakesKey(int virtualKey) const;
  // The keys that cancel a dialog: Escape, and Cancel (Ctrl+Break).
  static bool IsCancelKey(int virtualKey);
};

// Kinds of filtered loops.
enum : int { kFilterDialogBox = 0, kFilterMenu = 2 };

// The thread's pre-translation: the running application's, else the window walk. True when
// consumed.
bool CtkPreTranslateMessage(const plat::WindowMessage& message);
// The window walk alone.
bool CtkWalkPreTranslateTree(const plat::WindowMessage& message);
// The running application's message filter; false without an application.
bool CtkCallMessageFilter(int code, const plat::WindowMessage& message);
