#pragma once
// Every interaction of the program is a tool: it receives the tool events of a window (a widget is
// its own tool; a view hands its events to a tool controller, itself a tool), says whether it
// captures the mouse from press to release and repeats while a button is held, and names its
// cursor and context menu. The base answers every event by doing nothing.
//
// Flag bits: 0 capture the mouse from press to release; 1 auto-repeat while a button is held;
// 2 the tool draws in every view, not only in that of its current interaction; 3 overlay drawing
// (the area draws its own content first and the tool over it); 4 a selected tool that is not the
// active one still draws. A new tool captures and draws as an overlay.
#include <map>

#include "ui/CtbEventDescription.h"

class Ctb2DDraw;
class CtbPane;
class CtbToolController;
class CtbToolEvent;
class CtbView;

class CtbTool {
 public:
  static constexpr int kDefaultRepeatDelay = 200;     // milliseconds before the first repeat
  static constexpr int kDefaultRepeatInterval = 50;   // milliseconds between repeats
  enum : int {
    kFlagCapturing = 0x01,
    kFlagAutoRepeat = 0x02,
    kFlagEveryView = 0x04,
    kFlagOverlay = 0x08,
    kFlagDrawsWhenSelected = 0x10,
  };

  CtbTool() = default;
  CtbTool(const CtbTool&) = delete;
  CtbTool& operator=(const CtbTool&) = delete;
  virtual ~CtbTool() = default;

  // Walks the event descriptions in ascending command id and takes the event at the first one
  // that matches, remembering its command id; false (matched id -1) when none does.
  virtual bool MatchEvent(CtbToolEvent& event);
  // -1: no cursor of its own (the view shows its arrow) and no context menu.
  virtual int GetCursorId(CtbToolEvent& event);
  virtual int GetContextMenuId(CtbToolEvent& event);
  virtual void OnPrePress(CtbToolEvent& event);
  virtual void OnButtonDown(CtbToolEvent& event);
  virtual void OnAutoRepeat(CtbToolEvent& event);
  virtual void OnButtonUp(CtbToolEvent& event);
  virtual void OnDoubleClick(CtbToolEvent& event);
  virtual void OnMouseMove(CtbToolEvent& event);
  virtual void OnMouseDrag(CtbToolEvent& event);
  virtual void OnMouseWheel(CtbToolEvent& event);
  virtual void OnKeyDown(CtbToolEvent& event);
  // A key pressed with Alt (the system's key message); the base takes it as any other key.
  virtual void OnSysKeyDown(CtbToolEvent& event);
  virtual void OnKeyRepeat(CtbToolEvent& event);
  virtual void OnKeyUp(CtbToolEvent& event);
  virtual void OnChar(CtbToolEvent& event);
  virtual void OnCharRepeat(CtbToolEvent& event);
  virtual void OnSelect();
  virtual void OnDeselect();
  virtual bool IsEnabled();
  virtual bool GetFlag2() const { return (m_flags & kFlagEveryView) != 0; }
  virtual void SetFlag2(bool on) { SetFlag(kFlagEveryView, on); }
  virtual bool GetFlag3() const { return (m_flags & kFlagOverlay) != 0; }
  virtual void SetFlag3(bool on) { SetFlag(kFlagOverlay, on); }
  virtual bool GetFlag4() const { return (m_flags & kFlagDrawsWhenSelected) != 0; }
  virtual void SetFlag4(bool on) { SetFlag(kFlagDrawsWhenSelected, on); }
  // The tool that draws the current interaction in a view, and the selected tool that draws there
  // besides it; none for a plain tool.
  virtual CtbTool* GetHandlingTool(CtbView* view);
  virtual CtbTool* GetSelectedViewTool(CtbView* view);
  virtual bool HasAutoRepeat() const { return (m_flags & kFlagAutoRepeat) != 0; }
  virtual void SetAutoRepeat(bool on) { SetFlag(kFlagAutoRepeat, on); }
  virtual int GetRepeatDelay() const { return m_repeatDelay; }
  virtual void SetRepeatDelay(int milliseconds) { m_repeatDelay = milliseconds; }
  virtual int GetRepeatInterval() const { return m_repeatInterval; }
  virtual void SetRepeatInterval(int milliseconds) { m_repeatInterval = milliseconds; }
  virtual bool IsCapturing() const { return (m_flags & kFlagCapturing) != 0; }
  virtual void SetCapturing(bool on) { SetFlag(kFlagCapturing, on); }
  virtual int GetToolId() const { return -1; }
  // Lets go of the tool: OnDeselect.
  virtual void Release();
  virtual void DispatchKeyDown(CtbToolEvent& event);
  // A key pressed with Alt; the base dispatches it as any other key.
  virtual void DispatchSysKeyDown(CtbToolEvent& event);
  virtual void DispatchKeyRepeat(CtbToolEvent& event);
  virtual void DispatchKeyUp(CtbToolEvent& event);
  // The application was activated or deactivated while this tool received a window's events.
  virtual int OnActivateApp(CtbView* view);
  virtual void OnDeactivateApp(CtbView* view);
  virtual void OnAppActivated(CtbView* view);
  virtual void OnAppDeactivated(CtbView* view);
  // Draws the tool's feedback while a 2D area paints, and in an OpenGL view.
  virtual void Draw2D(Ctb2DDraw& draw);
  virtual void DrawGL(CtbView* view);

  int GetFlags() const { return m_flags; }
  // Descriptions with equal command ids keep the order they were added in.
  void AddEventDescription(int commandId, const CtbEventDescription& description) {
    m_descriptions.emplace(commandId, description);
  }
  // The command id of the description the last MatchEvent took; -1 when none.
  int GetMatchedCommand() const { return m_matchedCommand; }
  // The controller the tool is registered with, which sets itself here; null before.
  CtbToolController* GetOwner() const { return m_owner; }
  void SetOwner(CtbToolController* owner) { m_owner = owner; }
  // The pane that hosts the owning controller; null without one.
  CtbPane* GetOwnerPane() const;

 private:
  void SetFlag(int bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }

  int m_repeatDelay = kDefaultRepeatDelay;
  int m_repeatInterval = kDefaultRepeatInterval;
  int m_flags = kFlagCapturing | kFlagOverlay;
  CtbToolController* m_owner = nullptr;
  std::multimap<int, CtbEventDescription> m_descriptions;
  int m_matchedCommand = -1;
};
