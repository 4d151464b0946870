#pragma once
// The base of every custom-drawn widget: a child window that paints itself through its 2D area and
// the current look-and-feel, its own tool (it receives the tool events of its window), and a
// container of child widgets addressed by integer ids. Id order is the order of traversal, of
// layout and of Tab navigation. A widget can own two scroll bars (children 10000 horizontal and
// 10001 vertical), a tooltip and a flow layout, and is bound to the data server through the
// application's widget server, so that it refreshes itself when its data ids change.
//
// Children report to their parent through OnChildNotify (child id, code, a, b, c); the codes are
// those of CtwNotifyCode. Scroll bars report their scroll codes (CtwScrollCode) with c pointing at
// the new position (a double).
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/CtbSize.h"
#include "core/CtbString.h"
#include "ui/CtbTool.h"
#include "ui/CtkControlBar.h"
#include "ui/CtkDialog.h"
#include "ui/Ctx2DWnd.h"
#include "widgets/CtwLayout.h"
#include "widgets/CtwWidgetGroup.h"

class CtbBitmap;
class CtwPopup;
class CtwScrollBar;
class CtxToolTip;

// The widget's style word.
enum CtwWidgetStyle : int {
  kCtwTabChild = 0x1,
  kCtwHiddenChild = 0x2,
  kCtwVisible = 0x4,
  kCtwDisabled = 0x8,
  kCtwFrameMask = 0x70,
  kCtwSmall = 0x80,
  kCtwHorizontalBar = 0x100,
  kCtwVerticalBar = 0x200,
  kCtwSmallBars = 0x800,
  kCtwClipChildren = 0x1000,
  kCtwToolTip = 0x2000,
  kCtwReadOnlyLook = 0x4000,
};

// The bits GetDrawState hands to every look-and-feel drawing call.
enum CtwDrawState : int {
  kCtwStateFocused = 0x1,
  kCtwStateEnabled = 0x2,
  kCtwStateVisible = 0x4,
  kCtwStateSelected = 0x8,
  kCtwStateHot = 0x10,
  kCtwStateFace = 0x400,
  kCtwStatePressed = 0x800,
  kCtwStateSmall = 0x400000,
  kCtwStateReadOnly = 0x800000,
};

// What children tell their parent. A scroll bar tells its scroll code (CtwScrollCode) instead.
enum CtwNotifyCode : int {
  kCtwNotifyMove = 0,
  kCtwNotifyEnter = 1,
  kCtwNotifyLeave = 2,
  kCtwNotifyWheel = 3,
  kCtwNotifyPress = 6,
  kCtwNotifyRepeat = 7,
  kCtwNotifyRelease = 8,
  kCtwNotifyClicked = 9,
  kCtwNotifySelectionChanged = 11,
  kCtwNotifyItemActivated = 14,
  kCtwNotifyPopupOpened = 25,
  kCtwNotifyPopupClosed = 26,
};

// The steps of a scroll bar or a slider: what its Scroll is asked to do, and what the bar reports
// to its parent (the codes lie between the notification codes, so a parent tells them apart by the
// number alone).
enum CtwScrollCode : int {
  kCtwScrollToMinimum = 15,
  kCtwScrollToMaximum = 16,
  kCtwScrollPageDown = 17,
  kCtwScrollPageUp = 18,
  kCtwScrollLineDown = 19,
  kCtwScrollLineUp = 20,
  kCtwScrollThumbPressed = 21,
  kCtwScrollThumbReleased = 22,
  kCtwScrollThumbDragged = 23,
  kCtwScrollToValue = 24,
};

// Every widget can be hosted by a dialog or a control bar.
class CtwWidget : public Ctx2DWnd,
                  public CtbTool,
                  public CtwWidgetGroup,
                  public CtkHostedWidget,
                  public CtkBarWidget {
 public:
  // Reserved child ids.
  enum : int { kHorizontalBarId = 10000, kVerticalBarId = 10001 };
  // The cursor shown while Alt and the left button drag the content.
  enum : int { kDragCursor = 10001 };

  CtwWidget();
  // Leaves the parent's map and tab order, and deletes the children, the layout and the tooltip.
  ~CtwWidget() override;

  // The window layer's hooks.
  bool HasFrame() override;
  int GetFrameWidth() override;
  // Child rectangles are given inside the parent's frame: creation and moves add its width.
  int GetWindowMargin() override { return GetParentFrameWidth(); }
  virtual int GetParentFrameWidth();
  int DrawFrame(Ctb2DDraw& draw) override;
  // Axis 0 vertical, 1 horizontal.
  bool HasScrollBar(int axis) override;
  int GetScrollBarSize() override;
  // Clamps and stores the position, moves the children (not the bars) with it, and sets the
  // axis' bar to the position.
  int SetScrollPos(int axis, int position, bool redraw) override;

  // Creation: style bits of CtwWidgetStyle, a parent window, the name (the window's text), the
  // rectangle inside the parent's frame and the id. True when the window exists.
  virtual bool Create(int style, plat::Window* parent, const CtbString& name, const CtbRect& rect, int id);
  bool Create(int style, CtxWnd* parent, const CtbString& name, const CtbRect& rect, int id);
  bool Create(CtxWnd* parent, const CtbString& name, const CtbRect& rect, int id);
  bool Create(CtxWnd* parent, const CtbRect& rect, int id);
  bool Create(CtxWnd* parent, const CtbString& name, int id);
  bool Create(CtxWnd* parent, int id);
  virtual void OnPopupOpening() {}
  virtual void OnPopupClosed() {}
  // Popups. OpenPopup shows this widget in a popup next to the anchor (placement modes of
  // CtwPopup; with fitToLayout a widget with a layout is first fitted to one column), closing an
  // open one first; the parent hears kCtwNotifyPopupOpened before it shows, and
  // kCtwNotifyPopupClosed when it closes (also when it could not be shown). False when it could
  // not be shown. ClosePopup hides the widget and gives it back to the window it came from.
  bool OpenPopup(CtwWidget* anchor, int mode, bool fitToLayout);
  void ClosePopup();
  bool HasPopup() const { return m_popup != nullptr; }
  CtwPopup* GetPopup() const { return m_popup; }
  // A button that opens another widget's popup on its press: opens it next to the anchor (the
  // button without one) unless it is open already, then, with the popup open, sends the button a
  // left-button release outside it, so that its press ends without a click. The button reports
  // IsPopupPending meanwhile.
  static void ShowPopupFromButton(CtwWidget* button, CtwWidget* content, CtwWidget* anchor, int mode,
                                  bool fitToLayout);
  bool IsPopupPending() const { return m_popupPending; }
  // Axis 0 vertical, 1 horizontal; null when the widget has no bar there.
  virtual CtwScrollBar* GetScrollBar(int axis);
  // Refreshes the widget from the data server: its groups' widgets, itself when bound outside a
  // group, then (with recurse) every child. Nothing for a hidden window when asked so.
  virtual void UpdateFromServer(int flags, bool recurse, bool onlyIfVisible);
  // Standard font 2 ("Small Fonts") for small widgets, else 0.
  virtual void SelectFont(Ctb2DDraw& draw);
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  virtual void AdjustSize() {}
  virtual bool HasInset() { return false; }
  // The frame-style bits as the look reads them (0x00 to 0xE0).
  virtual int GetFrameStyle();
  virtual void SetName(const CtbString& name) { m_name = name; }
  virtual int ModifyStyle(int remove, int add);
  virtual int GetDrawState();
  // A child's notification; the base scrolls for its own bars and answers the child id.
  virtual int OnChildNotify(int childId, int code, int a, int b, void* c);
  CtwLayout* GetLayout() override { return m_layout.get(); }
  virtual bool IsScrollBar() { return m_id == kHorizontalBarId || m_id == kVerticalBarId; }

  // What a dialog or a bar hosting the widget asks (flags of plat: child, visible, disabled).
  bool CreateWidget(int flags, plat::Window* parent, const CtbRect& rect, int controlId) override;
  plat::Window* GetWidgetWindow() const override { return GetWindow(); }
  void SetDataId(int) override {}
  CtbPane* GetPane() override { return this; }
  void PlaceWidget(const CtbRect& rect) override { SetWindowRect(rect, true); }

  // Tree.
  // The children's windows first, then the widget's own.
  void DestroyWidget() override;
  CtwWidget* GetParentWidget() const { return m_parent; }
  int GetId() const { return m_id; }
  const CtbString& GetName() const { return m_name; }
  CtwWidget* GetChild(int id) const;
  // False when a child of the same id is there already.
  bool AddChild(CtwWidget* child);
  bool RemoveChild(CtwWidget* child);
  CtwWidget* GetPreviousSibling() const;
  CtwWidget* GetNextSibling() const;
  // The children in id order (empty before the first).
  std::vector<CtwWidget*> GetChildren() const;
  // Whether a child was ever added (the map is made on first use).
  bool HasChildMap() const { return m_children != nullptr; }
  // Creates the widget as a hidden tab-order child filling this widget.
  bool PlaceInPage(CtwWidget* widget, int id);
  int GetStyle() const { return m_style; }
  bool HasStyle(int bits) const { return (m_style & bits) != 0; }
  // Effective before the window is created.
  void EnableToolTip() { ModifyStyle(0, kCtwToolTip); }
  CtxToolTip* GetToolTip() const { return m_toolTip.get(); }
  void SetTabStop(bool on) { m_tabStop = on; }
  bool IsTabStop() const { return m_tabStop; }
  CtwWidget* GetNextTabWidget();
  CtwWidget* GetPreviousTabWidget();
  const std::vector<int>* GetTabOrder() const { return m_tabOrder.get(); }
  // Takes the layout; the previous one is deleted.
  void SetLayout(CtwLayout* layout);
  void SetBackgroundBitmap(int resourceId);
  int GetBackgroundBitmapId() const { return m_backgroundId; }
  bool IsInLayout() const { return m_inLayout; }
  void SetInLayout(bool on) { m_inLayout = on; }

  // Geometry.
  CtbSize GetClientSize() override;
  virtual CtbSize GetPreferredSize() { return GetClientSize(); }
  // Resizes without moving; with redraw the window is invalidated first and painted.
  void SetSize(int width, int height, bool redraw) override;
  void SetSize(const CtbSize& size, bool redraw) { SetSize(size.cx, size.cy, redraw); }
  void MoveBy(int dx, int dy, bool redraw);
  // The client rectangle less twice the frame and less the bars shown.
  virtual void GetVisibleRect(CtbRect& rect);
  CtbSize GetTextSize();
  void AdjustChildrenSize();
  void PlaceScrollBars();
  void SizeScrollBars(int width, int height);
  void UpdateScrollRanges();

  // Data.
  void Bind(int valueId, int ownValue = -1);
  void Bind(int valueId, int secondId, int ownValue);

  // The window's state.
  bool IsWindowVisible() const;
  bool IsWindowEnabled() const;

  // The pane.
  void GetClientRect(CtbRect& rect) override { GetVisibleRect(rect); }
  void SetViewSize(int width, int height) override;
  CtbPoint ScrollTo(const CtbPoint& position) override;
  void OnGotFocus(CtbPane* previous) override;
  void OnLostFocus(CtbPane* next) override;

  // The widget's binding.
  void SetEnabledState(bool enabled) override { Enable(enabled); }
  void SetSecondState(bool state) override { ShowWindow(state); }
  void Refresh(int flags) override;

  // The 2D area.
  CtbRegion GetVisibleRegion(const CtbRect& rect) override;
  void OnPaintPrepare() override;
  void EraseBackground(const CtbRect& rect) override;
  void Draw(Ctb2DDraw&) override {}
  void OnCreate() override;
  void OnSize(int width, int height) override;
  void OnShow(bool shown) override;

  // The tool: the widget is its own.
  CtbTool* GetTool() override { return this; }
  int GetCursorId(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  bool IsCapturing() const override { return true; }
  // Tab moves the focus along the tab order; other keys go to OnKeyDown, with Alt to OnSysKeyDown.
  void DispatchKeyDown(CtbToolEvent& event) override;
  void DispatchSysKeyDown(CtbToolEvent& event) override;
  // Whether the content is scrolled away from its origin (Alt and the left button then drag it).
  bool IsScrolled();

  // The bitmap tiled behind the widget: its own, else the nearest ancestor's, none below a 2D
  // widget; the owner is the widget whose bitmap it is.
  CtbBitmap* FindBackgroundBitmap(CtwWidget** owner);
  // Stops the search for an ancestor's background bitmap (2D widgets).
  virtual bool StopsBackgroundSearch() const { return false; }

 protected:
  // Tab from a key event: focus moves to the next (previous with Shift) tab widget. True when the
  // key was taken.
  bool HandleTab(CtbToolEvent& event);
  void MoveChildren(int dx, int dy);

  CtbString m_name;
  CtwWidget* m_parent = nullptr;
  int m_id = -1;
  int m_style = kCtwClipChildren;

 private:
  // The open popup showing this widget; it deletes itself when its frame goes.
  CtwPopup* m_popup = nullptr;
  // Counts the popups opened and closed, so that opening sees a close while the parent hears of it.
  unsigned m_popupGeneration = 0;
  std::unique_ptr<std::vector<int>> m_tabOrder;
  bool m_tabStop = false;
  std::unique_ptr<std::map<int, CtwWidget*>> m_children;
  int m_backgroundId = -1;
  std::unique_ptr<CtbBitmap> m_background;
  std::unique_ptr<CtwLayout> m_layout;
  CtwScrollBar* m_verticalBar = nullptr;
  CtwScrollBar* m_horizontalBar = nullptr;
  std::unique_ptr<CtxToolTip> m_toolTip;
  bool m_inLayout = true;
  bool m_popupPending = false;
};
