#pragma once
// A row, a column or a wrapping flow of command buttons and separators. Each button carries a
// command id and a message id: while the pointer is over it the main window's status bar shows the
// message's status line, its tooltip shows the message's tooltip line, a click sends the command to
// the main frame, and the periodic pane update enables, disables, checks and unchecks the buttons
// through the frame's command-update handlers.
//
// Two command ids are the bar's own and never reach the frame: kOwnerAction runs the action of the
// multi-choice button that owns the bar (its expansion), kNoCommand does nothing. A bar that is a
// popup's content (hidden-child style) closes its popup on any click before the command goes out.
//
// Children get automatic ids 2, 4, 6, ... (buttons and separators alike), passing over ids given
// by hand; an id a child holds is never given twice. The command map keeps every entry once made,
// also for buttons removed since.
#include <map>

#include "core/CtbSize.h"
#include "widgets/CtwWidget.h"

class CtbBitmapInfo;
class CtkFrameWnd;
class CtwBitmapButton;
class CtwButton;
class CtwSeparator;

class CtwToolBarCtrl : public CtwWidget {
 public:
  // Layout modes.
  enum : int { kOneColumn = 0, kOneRow = 1, kFlow = 2 };
  // Commands the bar handles itself.
  enum : int { kOwnerAction = 1000000, kNoCommand = 1000001 };

  CtwToolBarCtrl();
  ~CtwToolBarCtrl() override;

  void SetButtonSize(const CtbSize& size) { m_buttonSize = size; }
  const CtbSize& GetButtonSize() const { return m_buttonSize; }
  void SetSeparatorSize(int size) { m_separatorSize = size; }
  int GetSeparatorSize() const { return m_separatorSize; }
  void SetLayoutMode(int mode) { m_layoutMode = mode; }
  int GetLayoutMode() const { return m_layoutMode; }

  // The next automatic child id: 2, 4, 6, ...
  int NextId();
  // A flat push button of the bar's button size showing the picture (null: none) and the name;
  // id -1 takes the next automatic id that no child holds. Registered under the command and
  // message id. Null, adding nothing, when a child holds the id already.
  CtwButton* AddButton(int command, const CtbBitmapInfo* bitmap, const CtbString& name, int messageId, int id = -1);
  // The same with a picture button: its pictures for the normal state, the pressed-in (checked)
  // state, the pointer over it and the disabled state; any may be null.
  CtwBitmapButton* AddBitmapButton(int command, const CtbBitmapInfo* normal, const CtbBitmapInfo* pressed,
                                   const CtbBitmapInfo* highlighted, const CtbBitmapInfo* disabled,
                                   const CtbString& name, int messageId, int id = -1);
  // Makes a child button one of the bar's: its message id, its command, no keyboard focus, a tooltip
  // from the message; the bar is laid out again. Nothing for a button that is not the bar's child
  // under its id.
  void RegisterButton(int command, CtwButton* button, int messageId);
  // Gives a registered button another command and message (and tooltip) without a new layout.
  void RebindButton(int command, CtwButton* button, int messageId);
  // A separator of the bar's separator size; id -1 takes the next automatic id that no child holds.
  // Null when a child holds the id already.
  CtwSeparator* AddSeparator(int id = -1);
  // Lays the children out by the layout mode: flowing at the bar's width, or fitting the bar to one
  // row or one column.
  void Relayout();
  // The command registered for a child id; 0 when it has none.
  int GetCommand(int childId) const;

  // Refreshes the state of what the buttons are bound to, and asks the command target's update
  // handlers to enable and check each button; nothing while the bar is hidden, disabled or empty.
  void UpdateCommandStates();
  // The main frame when the application's main window is one; else none.
  virtual CtkFrameWnd* GetCommandTarget();

  // Enter and leave show and clear the button's status text; a click runs its command.
  int OnChildNotify(int childId, int code, int a, int b, void* c) override;
  // The periodic pane update.
  void OnIdleUpdate() override { UpdateCommandStates(); }

 private:
  // Asks the target's handlers about one button's command, disabling it when nobody answers.
  void UpdateButton(CtkFrameWnd* target, int command, CtwWidget* child);
  // The id a new child takes: the one asked for when no child holds it, for -1 the next automatic
  // one no child holds; -1 when there is none.
  int FreeId(int id);
  // Creates the widget as a visible child under the id and answers it; when another child holds
  // the id, the widget is destroyed and the answer is null.
  template <class W>
  W* MakeChild(W* widget, const CtbString& name, const CtbRect& rect, int id);
  void ShowStatus(int childId);
  void ShowIdleStatus();
  void RunCommand(int command);

  int m_layoutMode = kOneRow;
  int m_separatorSize = 6;
  CtbSize m_buttonSize{32, 32};
  int m_idCounter = 0;
  std::map<int, int> m_commands;
};

// A bar of one button that toggles the main frame's full-screen mode.
class CtwFullScreenToolBarCtrl : public CtwToolBarCtrl {
 public:
  enum : int { kToggleCommand = 815, kToggleMessage = 100007 };

  void OnCreate() override;
};
