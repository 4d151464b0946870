#pragma once
// A control bar that holds exactly one widget and takes its size from that widget: the widget's
// layout when it has one (measured for the bar's length, or for the width the bar had when it last
// floated), else the widget's own size; a full-row bar stretches across the frame when docked.
// CtkToolBar is the same bar serving as the frame's full-screen toolbar.
//
// Bar styles and layout modes keep the numbers the program's frames pass. The inside of a bar is
// its rectangle less a 2-pixel edge on each side that has a border bit, less margins of 6 pixels
// across and 2 down (and a 7-pixel gripper on the leading side of a docked bar with one).
#include <cstdint>

#include "core/CtbRect.h"
#include "core/CtbSize.h"
#include "core/CtbString.h"
#include "platform/Window.h"

class CtkFrameWnd;
class CtkDockBar;

// What a bar needs of its widget's layout.
class CtkBarLayout {
 public:
  virtual ~CtkBarLayout() = default;
  // The size of the children laid out for a length, without moving them.
  virtual CtbSize GetMaximumSize(int length, bool horizontal) = 0;
  // The same computation, placing the children.
  virtual CtbSize GetMinimumSize(int length, bool horizontal) = 0;
  // The size the laid-out children prefer in an orientation.
  virtual CtbSize GetPreferredSize(bool horizontal) = 0;
};

// What a bar needs of the widget it hosts (the widget library implements it).
class CtkBarWidget {
 public:
  virtual ~CtkBarWidget() = default;
  // Creates the widget's window in the bar (flags of plat: 5 a visible child, 1 a hidden one).
  virtual bool CreateWidget(int flags, plat::Window* parent, const CtbRect& rect, int controlId) = 0;
  virtual plat::Window* GetWidgetWindow() const = 0;
  virtual void DestroyWidget() = 0;
  // The size of the widget's view rectangle.
  virtual CtbSize GetClientSize() = 0;
  // Moves and sizes the widget's window inside the bar.
  virtual void PlaceWidget(const CtbRect& rect) = 0;
  virtual CtkBarLayout* GetLayout() { return nullptr; }
  // A widget that shows one of several members answers the member it shows now: that one is
  // measured.
  virtual CtkBarWidget* GetShownMember() { return nullptr; }
  // The bar was shown or hidden.
  virtual void OnBarShown(bool) {}
};

class CtkControlBar : public plat::WindowHandler {
 public:
  // Bar styles.
  enum : uint32_t {
    kBarFloating = 0x0001,
    kBarSizeFixed = 0x0002,
    kBarSizeDynamic = 0x0004,
    kBarHideInPlace = 0x0008,
    kBarToolTips = 0x0010,
    kBarFlyBy = 0x0020,
    kBarFloatMulti = 0x0040,
    kBarBorder3D = 0x0080,
    kBarBorderLeft = 0x0100,
    kBarBorderTop = 0x0200,
    kBarBorderRight = 0x0400,
    kBarBorderBottom = 0x0800,
    kBarBorderAny = 0x0F00,
    kBarAlignLeft = 0x1000,
    kBarAlignTop = 0x2000,
    kBarAlignRight = 0x4000,
    kBarAlignBottom = 0x8000,
    kBarAlignAny = 0xF000,
    kBarGripper = 0x00400000,
    kBarAll = 0x0040FFFF,
  };
  // Window styles of the bar's window.
  enum : uint32_t { kWindowStyleVisible = plat::kStyleVisible, kWindowStyleChild = plat::kStyleChild };
  // Layout modes.
  enum : unsigned {
    kLayoutStretch = 0x01,
    kLayoutHorizontal = 0x02,
    kLayoutMruWidth = 0x04,
    kLayoutHorizontalDock = 0x08,
    kLayoutVerticalDock = 0x10,
    kLayoutLengthY = 0x20,
    kLayoutCommit = 0x40,
  };
  // The id of the frame's standard toolbar.
  enum : int { kToolBarId = 0xE800 };
  // Inside margins and the gripper.
  static constexpr int kMarginX = 6;
  static constexpr int kMarginY = 2;
  static constexpr int kEdge = 2;
  static constexpr int kGripper = 7;

  CtkControlBar();
  // Destroys the windows and deletes the hosted widget.
  ~CtkControlBar() override;
  CtkControlBar(const CtkControlBar&) = delete;
  CtkControlBar& operator=(const CtkControlBar&) = delete;

  // Creates the bar in the frame (in the dock bar of its alignment when the frame docks bars) and
  // the widget in the bar: visible when showWidget, else hidden. The bar owns the widget from
  // here, even when creation fails. False when either window could not be made.
  bool Create(CtkFrameWnd* frame, CtkBarWidget* widget, const CtbString& name, uint32_t style, int id,
              bool showWidget);
  // The widget's window first, then the bar's.
  void DestroyWindow();

  void SetFullRow(bool fullRow) { m_fullRow = fullRow; }
  bool IsFullRow() const { return m_fullRow; }
  void SetBarSize(const CtbSize& size) { m_barSize = size; }
  const CtbSize& GetBarSize() const { return m_barSize; }
  CtkBarWidget* GetWidget() const { return m_widget; }

  uint32_t GetBarStyle() const { return m_barStyle; }
  void SetBarStyle(uint32_t style) { m_barStyle = style; }
  // The window style the bar was created with.
  uint32_t GetWindowStyle() const { return m_windowStyle; }
  plat::Window* GetWindow() const { return m_window; }
  int GetId() const { return m_id; }
  const CtbString& GetName() const { return m_name; }
  CtkFrameWnd* GetFrame() const { return m_frame; }
  bool IsFloating() const { return (m_barStyle & kBarFloating) != 0; }
  bool IsDocked() const { return m_dockBar != nullptr && !IsFloating(); }
  CtkDockBar* GetDockBar() const { return m_dockBar; }
  void SetDockBar(CtkDockBar* dockBar) { m_dockBar = dockBar; }
  bool IsResizable() const { return (m_barStyle & kBarSizeDynamic) && !(m_barStyle & kBarSizeFixed); }
  bool IsVisible() const { return m_window && (m_window->GetStyle() & plat::kWindowVisible); }
  // The width the bar had when it last floated.
  int GetMruWidth() const { return m_mruWidth; }
  void SetMruWidth(int width) { m_mruWidth = width; }

  // Shrinks a rectangle to the bar's inside.
  void CalcInsideRect(CtbRect& rect, bool horizontal) const;
  virtual CtbSize CalcFixedLayout(bool stretch, bool horizontal);
  virtual CtbSize CalcDynamicLayout(int length, unsigned mode);
  // Docked: the frame lays itself out again; elsewhere nothing.
  void RefreshLayout();

  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;

  // Fills the window's client area with the bars' background colour (bars and dock rows alike);
  // with a context, through it (a paint's, clipped to the update region).
  static void FillBarBackground(plat::Window* window, plat::GdiDC* dc = nullptr);

 private:
  CtbSize Layout(unsigned mode, int length, bool place);
  void EraseBackground();

  CtkBarWidget* m_widget = nullptr;
  bool m_showWidget = true;
  bool m_fullRow = false;
  CtbSize m_barSize{0, 0};
  uint32_t m_barStyle = 0;
  uint32_t m_windowStyle = 0;
  int m_id = 0;
  int m_mruWidth = 32767;
  CtbString m_name;
  CtkFrameWnd* m_frame = nullptr;
  CtkDockBar* m_dockBar = nullptr;
  plat::Window* m_window = nullptr;
};

// The bar that serves as the frame's full-screen toolbar.
class CtkToolBar : public CtkControlBar {};
