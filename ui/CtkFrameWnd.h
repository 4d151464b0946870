#pragma once
// The program's main frame: a top-level window with control bars docked along its top and bottom
// edges, a message bar, a view filling the rest, and a full-screen mode with a docking layout of
// its own.
//
// Placement: the frame keeps its normal rectangle and show command in the profile section "Frame"
// ("Status", "Top", "Left", "Bottom", "Right", with the screen size "ScreenCX", "ScreenCY" they
// were written on). Read back on another screen size, the rectangle is scaled to it; the frame
// never starts further right or lower than an icon's size from the screen's edge.
//
// Commands: 815 toggles full screen (checked while full screen), 802 shows or hides the
// full-screen toolbar (enabled only in full screen, checked while the toolbar shows). Commands go
// to the active view, then the pane with the keyboard focus, then the frame, then the application.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CtbRect.h"
#include "core/CtbString.h"
#include "platform/Window.h"
#include "ui/CtkControlBar.h"

class CtkDockBar;
class CtkMouseTracker;
class CtxDocument;
class CtxWnd;

// The floating sheet a frame may have attached: hidden when the frame takes the activation from
// it, if it hides itself automatically.
class CtkAttachedSheet {
 public:
  virtual ~CtkAttachedSheet() = default;
  virtual plat::Window* GetSheetWindow() = 0;
  virtual bool IsAutoHide() = 0;
  virtual void HideSheet() = 0;
};

// What a frame is made with; the frame adjusts it before creating its window.
struct CtkCreateStruct {
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  uint32_t style = 0;
};

struct CtkWindowPlacement {
  int showCmd = 1;
  CtbRect normal;
};

// Which bars are shown, and where, in one mode of the frame.
struct CtkDockState {
  struct Entry {
    int barId = 0;  // 0 for a row break
    bool visible = false;
  };
  // By dock side: top, bottom.
  std::vector<Entry> sides[2];
  bool saved = false;
};

// Limits of a frame's size.
struct CtkMinMaxInfo {
  plat::GdiPoint maxSize;
  plat::GdiPoint maxPosition;
  plat::GdiPoint minTrackSize;
  plat::GdiPoint maxTrackSize;
};

class CtkFrameWnd : public plat::WindowHandler {
 public:
  enum : int { kCmdFullScreenToolBar = 802, kCmdFullScreen = 815, kMenuFullScreen = 801 };
  enum : uint32_t {
    kStyleVisible = plat::kStyleVisible,
    kStyleCaption = plat::kStyleCaption,
    kStyleSysMenu = plat::kStyleSysMenu,
    kStyleThickFrame = plat::kStyleThickFrame,
    kStyleMinimizeBox = plat::kStyleMinimizeBox,
    kStyleMaximizeBox = plat::kStyleMaximizeBox,
    kStyleOverlappedWindow = plat::kStyleOverlappedWindow,
  };
  enum : int { kShowNormal = 1 };
  // The message id of the idle prompt, and the text shown for it ("Ready").
  enum : int { kIdleMessageId = 0xE001, kReadyMessage = 100005 };
  enum : int { kArrowCursor = 10005 };
  // Dock sides.
  enum : int { kDockTop = 0, kDockBottom = 1 };
  // The height of the message bar.
  static constexpr int kMessageBarHeight = 20;

  CtkFrameWnd();
  // Deletes the mouse tracker; destroys the window when it still exists.
  ~CtkFrameWnd() override;
  CtkFrameWnd(const CtkFrameWnd&) = delete;
  CtkFrameWnd& operator=(const CtkFrameWnd&) = delete;

  // Creates the frame window: the create structure starts with the rectangle and style and goes
  // through PreCreateWindow. False when the window could not be made.
  bool Create(const CtbString& title, const CtbRect& rect, uint32_t style = kStyleOverlappedWindow | kStyleVisible);
  // Takes the placement kept in the profile, scaled to this screen, when all of it is there.
  virtual bool PreCreateWindow(CtkCreateStruct& cs);
  // Writes the placement to the profile unless full screen, then destroys the window.
  void DestroyWindow();
  plat::Window* GetWindow() const { return m_window; }
  uint32_t GetStyle() const { return m_style; }

  // Docking: strips along the top and bottom edges, where bars sit.
  void EnableDocking();
  CtkDockBar* GetDockBar(int side) const;
  // The window a new bar of this style is made in: its dock strip, or the frame.
  plat::Window* GetDockParent(uint32_t barStyle) const;
  void DockControlBar(CtkControlBar* bar, bool newRow = false);
  // Shows or hides a bar (telling its widget); the layout follows unless delayed.
  void ShowControlBar(CtkControlBar* bar, bool show, bool delay);
  // Places the dock strips, the message bar and the view.
  void RecalcLayout();
  // The view that fills what the bars leave; commands reach it first.
  void SetActiveView(CtxWnd* view);
  CtxWnd* GetActiveView() const { return m_activeView; }

  // The message bar at the bottom.
  void SetMessageBar(bool shown);
  bool HasMessageBar() const { return m_messageBar; }
  const CtbString& GetMessageText() const { return m_messageText; }
  void SetMessageText(const CtbString& text);
  // The command whose prompt is shown, and the one a menu tracks.
  int GetLastMessageId() const { return m_lastMessageId; }
  int GetTrackingId() const { return m_trackingId; }

  // Full screen.
  bool IsFullScreen() const { return m_fullScreen; }
  void ToggleFullScreen();
  CtkToolBar& GetFullScreenToolBar() { return m_toolBar; }
  const CtbRect& GetFullScreenRect() const { return m_fullScreenRect; }
  CtkWindowPlacement GetWindowPlacement() const;
  void SetWindowPlacement(const CtkWindowPlacement& placement);
  // Writes "Status", "Top", "Left", "Bottom", "Right", "ScreenCX", "ScreenCY" to "Frame".
  void WritePlacement();
  // The docking layout of a mode, as saved last.
  const CtkDockState& GetDockState(bool fullScreen) const { return fullScreen ? m_fullDock : m_normalDock; }
  void SaveDockState(CtkDockState& state) const;
  void RestoreDockState(const CtkDockState& state);
  // In full screen the frame may grow to the full-screen rectangle, beyond the screen.
  void GetMinMaxInfo(CtkMinMaxInfo& info) const;

  // Command routing; the frame being routed through is the routing frame meanwhile.
  virtual bool OnCmdMsg(int commandId, int code, void* extra, void* handlerInfo);
  static CtkFrameWnd* GetRoutingFrame();

  // The document of the active view, which the application names as its current one.
  void SetActiveDocument(CtxDocument* document) { m_document = document; }
  CtxDocument* GetActiveDocument() const { return m_document; }

  void SetAttachedSheet(CtkAttachedSheet* sheet) { m_sheet = sheet; }
  CtkAttachedSheet* GetAttachedSheet() const { return m_sheet; }
  CtkMouseTracker* GetMouseTracker() const { return m_tracker.get(); }
  int GetShownCursor() const { return m_cursor; }

  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;

 protected:
  // The frame's own commands (815, 802): executions and updates.
  virtual bool OnFrameCommand(int commandId, int code, void* extra);

 private:
  void OnEnterIdle(unsigned kind);
  intptr_t OnSetMessageString(plat::WParam id, plat::LParam text);
  void PaintMessageBar();

  plat::Window* m_window = nullptr;
  uint32_t m_style = 0;
  int m_showCmd = kShowNormal;
  CtkAttachedSheet* m_sheet = nullptr;
  CtxDocument* m_document = nullptr;
  bool m_fullScreen = false;
  CtkWindowPlacement m_savedPlacement;
  CtbRect m_fullScreenRect;
  CtkDockState m_normalDock;
  CtkDockState m_fullDock;
  std::unique_ptr<CtkMouseTracker> m_tracker;
  CtkToolBar m_toolBar;
  std::unique_ptr<CtkDockBar> m_dockBars[2];
  CtxWnd* m_activeView = nullptr;
  bool m_messageBar = false;
  CtbString m_messageText;
  int m_lastMessageId = 0;
  int m_trackingId = 0;
  int m_cursor = 0;
};

// The same frame for programs with several documents.
class CtkMDIFrameWnd : public CtkFrameWnd {};
