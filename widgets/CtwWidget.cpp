/*
 * Implements the common behaviour of the library's widgets: creation under a parent, the child map
 * and tab order, popups, frames and scroll bars, state, data binding and background painting.
 * Create records the parent, id and style first, then makes the window, and children, bars and
 * tooltip hang off that window. Scrolling meets in ScrollTo: a scroll bar's notification or a
 * mouse drag moves the content, then the child windows, then the bars. A parent deletes the
 * children still in its map, and a child takes itself out of that map when it is deleted first.
 * Popup changes are reported to the parent through OnChildNotify.
 */
#include "widgets/CtwWidget.h"

#include <algorithm>
#include <utility>

#include "platform/WindowKeyboard.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtbBitmap.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtxToolTip.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/CtwEdit.h"
#include "widgets/CtwLayout.h"
#include "widgets/CtwPopup.h"
#include "widgets/CtwScrollBar.h"

namespace {
plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

// Remainder with the sign of the dividend, as tiles start at zero or before it.
int TileStart(int offset, int size) { return size > 0 ? (-offset) % size : 0; }

// Bits tested in the result of CtbToolEvent::GetModifiers, by Tab handling and by the drag at the
// end.
enum : uint32_t { kModifierShift = 1u << 6, kModifierAlt = 1u << 7, kModifierLeft = 1u << 0 };
}  // namespace

CtwWidget::CtwWidget() = default;

// The popup closes first, while m_parent is still set, so that the parent hears of it. The widget
// then leaves the parent's map before its own children, tooltip, layout and finally its window go.
CtwWidget::~CtwWidget() {
  ClosePopup();
  if (m_parent) m_parent->RemoveChild(this);
  m_parent = nullptr;
  if (m_children) {
    // Each child leaves the map as it goes.
    while (!m_children->empty()) {
      CtwWidget* child = m_children->begin()->second;
      // Only a child that still names this widget as its parent is deleted, because its destructor
      // then erases the map entry. For any other entry that would not happen and the loop would
      // meet a dangling pointer, so the entry is just dropped.
      if (child->m_parent == this) {
        delete child;
      } else {
        m_children->erase(m_children->begin());
      }
    }
  }
  m_horizontalBar = m_verticalBar = nullptr;
  m_toolTip.reset();
  m_layout.reset();
  DestroyWindow();
}

// ---- Window layer hooks ----

bool CtwWidget::HasFrame() { return (m_style & kCtwFrameMask) != 0; }

// Zero without a frame style. Create, GetVisibleRect and SizeScrollBars all build on this width,
// so an override must suit all three.
int CtwWidget::GetFrameWidth() {
  if (!HasFrame()) return 0;
  return ClfLookAndFeel::Get().GetFrameWidth(GetFrameStyle());
}

int CtwWidget::GetParentFrameWidth() { return m_parent ? m_parent->GetFrameWidth() : 0; }

int CtwWidget::DrawFrame(Ctb2DDraw& draw) {
  if (!HasFrame()) return 0;
  CtbRect client;
  GetWindowClientRect(client);
  // The frame is drawn in client coordinates, whatever the scroll position.
  const CtbPoint scroll = GetScrollPosition();
  draw.OffsetOrigin(scroll.x, scroll.y);
  const int width = ClfLookAndFeel::Get().DrawFrame(draw, 0, 0, client.Width(), client.Height(), GetDrawState());
  // Undoes the shift above, so the caller's origin is unchanged when the content is drawn next.
  draw.OffsetOrigin(-scroll.x, -scroll.y);
  return width;
}

bool CtwWidget::HasScrollBar(int axis) {
  return (axis == kAxisVertical ? m_verticalBar : axis == kAxisHorizontal ? m_horizontalBar : nullptr) != nullptr;
}

// Depends on the style bits, not on whether the bars exist yet; callers test the bar pointers
// themselves before reserving the space.
int CtwWidget::GetScrollBarSize() {
  if (!(m_style & (kCtwHorizontalBar | kCtwVerticalBar))) return 0;
  return ClfLookAndFeel::GetMetric((m_style & kCtwSmallBars) ? 1 : 0);
}

// Scrolls one axis and answers the distance the base class reports. The child windows are shifted
// by that distance, as they are windows of their own and do not follow the drawn content.
int CtwWidget::SetScrollPos(int axis, int position, bool redraw) {
  const int move = CtxWnd::SetScrollPos(axis, position, false);
  if (move != 0) MoveChildren(axis == kAxisHorizontal ? move : 0, axis == kAxisVertical ? move : 0);
  if (CtwScrollBar* bar = GetScrollBar(axis)) bar->SetPosition(position, true);
  if (redraw) Redraw(nullptr);
  return move;
}

void CtwWidget::MoveChildren(int dx, int dy) {
  for (CtwWidget* child : GetChildren()) {
    // Scroll bars are children too, but they belong to the edge of the view and must stay put
    // while the content moves.
    if (!child->IsScrollBar()) child->MoveBy(dx, dy, false);
  }
}

// ---- Creation and tree ----

bool CtwWidget::Create(int style, plat::Window* parent, const CtbString& name, const CtbRect& rect, int id) {
  CtxWnd* parentWindow = CtxWnd::FromWindow(parent);
  m_parent = dynamic_cast<CtwWidget*>(parentWindow);
  m_name = name;
  m_id = id;
  // Style and id must be set before AddChild below, which files the child under its id and reads
  // kCtwTabChild to decide on the tab order.
  m_style |= style;
  if (m_parent) {
    // The small look is inherited once, at creation; changing the parent's style later does not
    // reach children that already exist.
    if (m_parent->HasStyle(kCtwSmall)) m_style |= kCtwSmall;
    m_parent->AddChild(this);
  }
  int flags = plat::kWindowDoubleClicks;
  if (m_style & kCtwHiddenChild) {
    // A hidden child is never created visible, even when the caller passed kCtwVisible as well.
    m_style &= ~kCtwVisible;
    flags |= plat::kWindowChild;
  } else if (m_style & kCtwTabChild) {
    flags |= plat::kWindowChild;
  }
  if (m_style & kCtwVisible) flags |= plat::kWindowVisible;
  if (m_style & kCtwDisabled) flags |= plat::kWindowDisabled;
  // Callers give positions relative to the inside of the parent's frame. With a parent frame of 2,
  // a rectangle (0, 0, 50, 20) is created at (2, 2, 52, 22).
  const int shift = GetParentFrameWidth();
  const CtbRect placed(rect.left + shift, rect.top + shift, rect.right + shift, rect.bottom + shift);
  // On failure the widget stays in the parent's map until it is deleted; OnCreate allows for this
  // when it decides whether to keep a scroll bar.
  if (!CreateIn(flags, parent, placed, id)) return false;
  GetWindow()->SetText(m_name.ToStdString());
  // A window made visible is shown as it is created.
  if (m_style & kCtwVisible) System().SendMessage(GetWindow(), plat::kWmShowWindow, 1, 0);
  return true;
}

bool CtwWidget::Create(int style, CtxWnd* parent, const CtbString& name, const CtbRect& rect, int id) {
  // A parent that has no window yet is refused before anything is recorded, so the widget is not
  // added to its children. A null parent is passed on as no parent window.
  if (parent && !parent->GetWindow()) return false;
  return Create(style, parent ? parent->GetWindow() : nullptr, name, rect, id);
}

bool CtwWidget::Create(CtxWnd* parent, const CtbString& name, const CtbRect& rect, int id) {
  return Create(kCtwTabChild | kCtwVisible, parent, name, rect, id);
}
bool CtwWidget::Create(CtxWnd* parent, const CtbRect& rect, int id) {
  return Create(kCtwTabChild | kCtwVisible, parent, CtbString(), rect, id);
}
bool CtwWidget::Create(CtxWnd* parent, const CtbString& name, int id) {
  return Create(kCtwTabChild | kCtwVisible, parent, name, CtbRect(), id);
}
bool CtwWidget::Create(CtxWnd* parent, int id) {
  return Create(kCtwTabChild | kCtwVisible, parent, CtbString(), CtbRect(), id);
}

// Translates window flags back into widget styles so that creation by the window layer takes the
// same path as Create. The name is whatever m_name already holds.
bool CtwWidget::CreateWidget(int flags, plat::Window* parent, const CtbRect& rect, int controlId) {
  int style = 0;
  if (flags & plat::kWindowChild) style |= kCtwTabChild;
  if (flags & plat::kWindowVisible) style |= kCtwVisible;
  if (flags & plat::kWindowDisabled) style |= kCtwDisabled;
  return Create(style, parent, m_name, rect, controlId);
}

// Takes down the windows from the children upwards without deleting any widget here. A widget
// without a window returns at once, and its children are then not visited.
void CtwWidget::DestroyWidget() {
  if (!GetWindow()) return;
  for (CtwWidget* child : GetChildren()) child->DestroyWidget();
  ClosePopup();
  DestroyWindow();
}

// ---- Popups ----

bool CtwWidget::OpenPopup(CtwWidget* anchor, int mode, bool fitToLayout) {
  ClosePopup();
  auto* popup = new CtwPopup(mode, fitToLayout);
  m_popup = popup;
  // Each opening and closing changes the generation, so a changed number after the notification
  // means that the popup made here is no longer the current one. If this opening is 5 and the
  // parent closes it, the count is 6 and the answer false; if the parent then opens another, it is
  // 7 and the answer true. Either way the local popup pointer must not be used again.
  const unsigned generation = ++m_popupGeneration;
  OnPopupOpening();
  if (m_parent) m_parent->OnChildNotify(m_id, kCtwNotifyPopupOpened, 0, 0, nullptr);
  // Closed (and so deleted), or opened anew, while the parent heard of it.
  if (m_popupGeneration != generation) return HasPopup();
  if (popup->Show(this, anchor)) return true;
  // The popup deleted itself: the widget stays where it was, and the parent hears that it closed.
  m_popup = nullptr;
  OnPopupClosed();
  if (m_parent) m_parent->OnChildNotify(m_id, kCtwNotifyPopupClosed, 0, 0, nullptr);
  return false;
}

void CtwWidget::ClosePopup() {
  if (!m_popup) return;
  // The member is cleared before Close runs, so a nested ClosePopup finds nothing to do and the
  // closing is reported once.
  CtwPopup* popup = std::exchange(m_popup, nullptr);
  ++m_popupGeneration;
  popup->Close();
  OnPopupClosed();
  if (m_parent) m_parent->OnChildNotify(m_id, kCtwNotifyPopupClosed, 0, 0, nullptr);
}

void CtwWidget::ShowPopupFromButton(CtwWidget* button, CtwWidget* content, CtwWidget* anchor, int mode,
                                    bool fitToLayout) {
  if (!button || !content) return;
  // The flag is set for the whole of the opening and of the button-up message, which is sent
  // synchronously, so handlers reached from either can see it.
  button->m_popupPending = true;
  // Content whose popup is already open is not opened again, but the button is still released
  // below.
  if (!content->HasPopup()) content->OpenPopup(anchor ? anchor : button, mode, fitToLayout);
  if (content->HasPopup() && button->GetWindow()) {
    // Released outside the button: its press ends without a click, and it lets the mouse go.
    System().SendMessage(button->GetWindow(), plat::kWmLButtonUp, 0, plat::MakeLParam(-1, -1));
  }
  button->m_popupPending = false;
}

CtwWidget* CtwWidget::GetChild(int id) const {
  if (!m_children) return nullptr;
  const auto it = m_children->find(id);
  return it == m_children->end() ? nullptr : it->second;
}

// Refuses an id that is already taken and leaves both the map and the tab order as they were. Tab
// order is the order of adding, whereas the map is sorted by id.
bool CtwWidget::AddChild(CtwWidget* child) {
  if (!m_children) m_children = std::make_unique<std::map<int, CtwWidget*>>();
  if (!m_children->emplace(child->m_id, child).second) return false;
  if (child->HasStyle(kCtwTabChild)) {
    if (!m_tabOrder) m_tabOrder = std::make_unique<std::vector<int>>();
    m_tabOrder->push_back(child->m_id);
  }
  return true;
}

bool CtwWidget::RemoveChild(CtwWidget* child) {
  if (!m_children) return false;
  const auto it = m_children->find(child->m_id);
  // The pointer is compared as well as the id: a widget whose id was refused by AddChild must not
  // remove the child that really holds it.
  if (it == m_children->end() || it->second != child) return false;
  m_children->erase(it);
  if (m_tabOrder) std::erase(*m_tabOrder, child->m_id);
  if (child == m_horizontalBar) m_horizontalBar = nullptr;
  if (child == m_verticalBar) m_verticalBar = nullptr;
  return true;
}

// Answers a copy in ascending id order, so a child may leave the map while a caller loops. The
// pointers are not owned, and one to a child deleted meanwhile would dangle.
std::vector<CtwWidget*> CtwWidget::GetChildren() const {
  std::vector<CtwWidget*> children;
  if (m_children) {
    for (const auto& [id, child] : *m_children) children.push_back(child);
  }
  return children;
}

// Neighbours go by id, not by tab order, and do not wrap: the child with the lowest id has no
// previous sibling.
CtwWidget* CtwWidget::GetPreviousSibling() const {
  if (!m_parent || !m_parent->m_children) return nullptr;
  auto it = m_parent->m_children->find(m_id);
  if (it == m_parent->m_children->end() || it == m_parent->m_children->begin()) return nullptr;
  return std::prev(it)->second;
}

CtwWidget* CtwWidget::GetNextSibling() const {
  if (!m_parent || !m_parent->m_children) return nullptr;
  auto it = m_parent->m_children->find(m_id);
  if (it == m_parent->m_children->end() || std::next(it) == m_parent->m_children->end()) return nullptr;
  return std::next(it)->second;
}

bool CtwWidget::PlaceInPage(CtwWidget* widget, int id) {
  CtbRect visible;
  GetVisibleRect(visible);
  // Created without kCtwVisible, so a page placed here has to be shown separately.
  return widget->Create(kCtwTabChild, this, CtbString(), visible, id);
}

int CtwWidget::ModifyStyle(int remove, int add) {
  // Removal comes first, so a bit given in both arguments ends up set. Only the stored style
  // changes; the window's own flags are not touched.
  m_style = (m_style & ~remove) | add;
  return m_style;
}

// The look and feel takes the frame bits one place higher than the widget style stores them;
// GetDrawState makes the same shift, and the two must stay in step.
int CtwWidget::GetFrameStyle() { return (m_style & kCtwFrameMask) << 1; }

// Takes ownership of the layout and deletes the one held before; null leaves the widget without a
// layout.
void CtwWidget::SetLayout(CtwLayout* layout) {
  m_layout.reset(layout);
  if (layout) layout->SetOwner(this);
}

void CtwWidget::SetBackgroundBitmap(int resourceId) {
  // The picture is loaded only when FindBackgroundBitmap next needs it. An id of -1 means that the
  // widget has no background of its own, and the search goes on to its parent.
  m_backgroundId = resourceId;
  m_background.reset();
}

CtwScrollBar* CtwWidget::GetScrollBar(int axis) {
  if (axis == kAxisVertical) return m_verticalBar;
  if (axis == kAxisHorizontal) return m_horizontalBar;
  return nullptr;
}

// ---- Tab navigation ----

namespace {
// A widget counts as enabled only when it and all its ancestors do; one without a window counts as
// disabled.
bool EnabledWithAncestors(CtwWidget* widget) {
  for (CtwWidget* w = widget; w; w = w->GetParentWidget()) {
    if (!w->IsWindowEnabled()) return false;
  }
  return true;
}

// Walks the parent's tab order from the widget in the given direction, wrapping at the ends, and
// answers the first child that can take the focus. It comes back to the widget itself when no
// other can, and gives null when the widget has no parent or is not in the order.
CtwWidget* WalkTabOrder(CtwWidget* self, int step) {
  CtwWidget* parent = self->GetParentWidget();
  if (!parent || !parent->GetTabOrder()) return nullptr;
  const std::vector<int>& order = *parent->GetTabOrder();
  const auto at = std::find(order.begin(), order.end(), self->GetId());
  if (at == order.end()) return nullptr;
  const int count = static_cast<int>(order.size());
  const int start = static_cast<int>(at - order.begin());
  for (int k = 1; k <= count; ++k) {
    // The second remainder keeps the index in range when stepping back: with 4 entries, start 0
    // and step -1, the first index is (-1 + 4) % 4 = 3, the last entry.
    const int index = ((start + step * k) % count + count) % count;
    CtwWidget* candidate = parent->GetChild(order[index]);
    if (candidate == self) return self;
    if (candidate && candidate->IsTabStop() && candidate->AcceptsFocus() && candidate->IsWindowVisible() &&
        EnabledWithAncestors(candidate)) {
      return candidate;
    }
  }
  return nullptr;
}
}  // namespace

CtwWidget* CtwWidget::GetNextTabWidget() { return WalkTabOrder(this, 1); }
CtwWidget* CtwWidget::GetPreviousTabWidget() { return WalkTabOrder(this, -1); }

bool CtwWidget::HandleTab(CtbToolEvent& event) {
  if (!event.MatchesKeyName(4)) return false;
  CtwWidget* target = (event.GetModifiers() & kModifierShift) ? GetPreviousTabWidget() : GetNextTabWidget();
  // Without a target the key is not consumed, and the dispatchers below pass it to the ordinary
  // key handler.
  if (!target) return false;
  if (auto* edit = dynamic_cast<CtwEdit*>(target)) {
    // An edit left by Tab commits first; an edit reached by Tab shows its whole text selected.
    if (target == this) UpdateValue();
    edit->SelectAll();
  }
  target->SetFocusIfEnabled();
  return true;
}

void CtwWidget::DispatchKeyDown(CtbToolEvent& event) {
  if (!HandleTab(event)) OnKeyDown(event);
}

void CtwWidget::DispatchSysKeyDown(CtbToolEvent& event) {
  if (!HandleTab(event)) OnSysKeyDown(event);
}

// ---- Geometry ----

CtbSize CtwWidget::GetClientSize() {
  CtbRect client;
  GetWindowClientRect(client);
  return CtbSize(client.Width(), client.Height());
}

void CtwWidget::SetSize(int width, int height, bool redraw) {
  if (!GetWindow()) return;
  // Invalidated before the resize and updated after it, since SetWindowRect itself is told not to
  // redraw.
  if (redraw) Invalidate();
  const CtbPoint at = GetPosition();
  SetWindowRect(CtbRect(at.x, at.y, at.x + width, at.y + height), false);
  if (redraw) System().UpdateWindow(GetWindow());
}

void CtwWidget::MoveBy(int dx, int dy, bool redraw) {
  const CtbPoint at = GetPosition();
  MoveTo(at.x + dx, at.y + dy, redraw);
}

// The area left for content, measured from the inside of the frame, which is why both frame edges
// come off the right and bottom. A client area of 200 by 100 with a frame of 2 and two bars of 16
// leaves 180 by 80.
void CtwWidget::GetVisibleRect(CtbRect& rect) {
  GetWindowClientRect(rect);
  const int frame = 2 * GetFrameWidth();
  rect.right -= frame;
  rect.bottom -= frame;
  if (m_horizontalBar) rect.bottom -= GetScrollBarSize();
  if (m_verticalBar) rect.right -= GetScrollBarSize();
}

CtbSize CtwWidget::GetTextSize() {
  // Measuring needs a drawing context of the window; without one the size is 0 by 0. The font is
  // selected first so that the small style is measured with its own font.
  Ctx2DDraw* draw = BeginWindowDraw();
  if (!draw) return CtbSize(0, 0);
  SelectFont(*draw);
  CtbSize size(0, 0);
  ClfLookAndFeel::Get().GetTextSize(size, *draw, m_name);
  EndWindowDraw();
  return size;
}

void CtwWidget::AdjustChildrenSize() {
  for (CtwWidget* child : GetChildren()) {
    if (!child->IsScrollBar()) child->AdjustSize();
  }
}

void CtwWidget::PlaceScrollBars() {
  CtbRect visible;
  GetVisibleRect(visible);
  if (m_horizontalBar) m_horizontalBar->MoveTo(visible.left, visible.top + visible.Height(), true);
  if (m_verticalBar) m_verticalBar->MoveTo(visible.left + visible.Width(), visible.top, true);
}

void CtwWidget::SizeScrollBars(int width, int height) {
  const int frame = GetFrameWidth();
  const int size = GetScrollBarSize();
  if (m_horizontalBar) {
    // Each bar stops short of the corner when the other one exists: at width 200, frame 2 and bar
    // size 16 the horizontal bar is 180 long, or 196 on its own. The same length serves as its
    // page size.
    const int length = width - 2 * frame - (m_verticalBar ? size : 0);
    m_horizontalBar->SetPageSize(length, false);
    m_horizontalBar->SetSize(length, size, true);
  }
  if (m_verticalBar) {
    const int length = height - 2 * frame - (m_horizontalBar ? size : 0);
    m_verticalBar->SetPageSize(length, false);
    m_verticalBar->SetSize(size, length, true);
  }
}

void CtwWidget::UpdateScrollRanges() {
  if (m_horizontalBar) m_horizontalBar->SetRange(0, GetScrollMax(kAxisHorizontal), true);
  if (m_verticalBar) m_verticalBar->SetRange(0, GetScrollMax(kAxisVertical), true);
}

// ---- Scrolling ----

void CtwWidget::SetViewSize(int width, int height) {
  CtxWnd::SetViewSize(width, height);
  UpdateScrollRanges();
  SetScrollPosition(GetScrollPosition());
}

// The children and bars follow the distance really moved, not the position asked for. An axis that
// did not move leaves its bar alone, so a bar's notification about a position already reached goes
// no further.
CtbPoint CtwWidget::ScrollTo(const CtbPoint& position) {
  const CtbPoint move = CtxWnd::ScrollTo(position);
  if (move.x != 0 || move.y != 0) MoveChildren(move.x, move.y);
  const CtbPoint now = GetScrollPosition();
  if (move.x != 0 && m_horizontalBar) m_horizontalBar->SetPosition(now.x, true);
  if (move.y != 0 && m_verticalBar) m_verticalBar->SetPosition(now.y, true);
  return move;
}

int CtwWidget::OnChildNotify(int childId, int, int, int, void*) {
  // Notifications from other children are not handled here and are answered with the child's id;
  // overrides get the scroll bars to work by passing their ids on to this method.
  if (childId != kHorizontalBarId && childId != kVerticalBarId) return childId;
  // Both positions are read whichever bar reported, as ScrollTo takes a whole point. An axis
  // without a bar is sent to 0.
  const int x = m_horizontalBar ? static_cast<int>(m_horizontalBar->GetPosition()) : 0;
  const int y = m_verticalBar ? static_cast<int>(m_verticalBar->GetPosition()) : 0;
  ScrollTo(CtbPoint(x, y));
  return 0;
}

// ---- State ----

bool CtwWidget::IsWindowVisible() const {
  plat::Window* window = GetWindow();
  return window && System().IsWindow(window) && window->IsVisible();
}

bool CtwWidget::IsWindowEnabled() const {
  plat::Window* window = GetWindow();
  return window && System().IsWindow(window) && window->IsEnabled();
}

int CtwWidget::GetDrawState() {
  int state = 0;
  plat::Window* window = GetWindow();
  if (window && System().GetFocus() == window) state |= kCtwStateFocused;
  // A widget inside a disabled parent is drawn disabled although its own window is still enabled.
  if (EnabledWithAncestors(this)) state |= kCtwStateEnabled;
  if (IsWindowVisible()) state |= kCtwStateVisible;
  if (IsMouseInside()) state |= kCtwStateHot;
  state |= (m_style & kCtwFrameMask) << 1;
  if (m_style & kCtwSmall) state |= kCtwStateSmall;
  if (m_style & kCtwReadOnlyLook) state |= kCtwStateReadOnly;
  return state;
}

void CtwWidget::SelectFont(Ctb2DDraw& draw) { draw.SetStandardFont((m_style & kCtwSmall) ? 2 : 0); }

// ---- Focus ----

void CtwWidget::OnGotFocus(CtbPane*) { Invalidate(); }

void CtwWidget::OnLostFocus(CtbPane* next) {
  // The cast gives null when the focus goes to a pane that is not a widget, or to nothing.
  ApplyGroupOnLeave(dynamic_cast<CtbWidget*>(next));
  Invalidate();
}

// ---- Data ----

void CtwWidget::Bind(int valueId, int ownValue) { Bind(valueId, -1, ownValue); }

void CtwWidget::Bind(int valueId, int secondId, int ownValue) {
  // Without a widget server the binding is silently skipped.
  CtxWidgetServer* server = CtxWidgetServer::GetApp();
  if (!server) return;
  const int groupId = GetOpenGroupId();
  // The id is handed over as it stands now, so a widget bound before Create is registered with the
  // id it had then. A group id of -1 means that no group is open.
  server->RegisterWidget(this, m_id, valueId, groupId, secondId, ownValue);
  if (groupId != -1) server->SetGroupFlag(groupId, GetOpenGroupFlag() != 0);
}

void CtwWidget::UpdateFromServer(int flags, bool recurse, bool onlyIfVisible) {
  // A hidden widget ends the update for its whole subtree, not just for itself.
  if (onlyIfVisible && !IsWindowVisible()) return;
  if (CtxWidgetServer* server = CtxWidgetServer::GetApp()) {
    for (int id : GetGroupIds()) server->UpdateWidgets(id, flags);
    // A widget that belongs to a group is not refreshed singly here; it is left to the update of
    // its group.
    if (GetValueId() >= 0 && GetGroupId() == -1) server->RefreshWidget(this, flags);
  }
  if (recurse) {
    for (CtwWidget* child : GetChildren()) child->UpdateFromServer(flags, recurse, onlyIfVisible);
  }
}

void CtwWidget::Refresh(int flags) {
  const CtbDataControl* control = GetDataControl();
  // When the data control's id is one that this widget handles as a command, its command state is
  // shown and no data is fetched.
  if (control && HandlesDataId(control->GetId())) {
    ShowCommandState();
    return;
  }
  if (GetServer() && GetServer()->HasDataServer()) CtbWidget::Refresh(flags);
}

// ---- The 2D area ----

CtbRegion CtwWidget::GetVisibleRegion(const CtbRect& rect) {
  CtbRegion region(rect, CtbRegion::kRectangle);
  if (m_style & kCtwClipChildren) {
    for (CtwWidget* child : GetChildren()) {
      // Hidden children are not cut out, so the parent paints the area they would cover. The test
      // also guards the GetWindow call below, as a child without a window is not visible.
      if (!child->IsWindowVisible()) continue;
      const plat::GdiBox& r = child->GetWindow()->GetRect();
      // The children are left out where the paint draws them: through the same mapping from the
      // window to the content as the painted rectangle, which is more than the scroll position for
      // a view that centres a smaller picture (its scroll bars would be left out a few pixels off,
      // and the frame under them never drawn).
      region = region.Subtract(
          CtbRegion(ClientToContentRect(this, CtbRect(r.left, r.top, r.right, r.bottom)), CtbRegion::kRectangle));
    }
  }
  m_draw.SetClipRegion(region);
  return region;
}

void CtwWidget::OnPaintPrepare() {
  m_draw.SetBackgroundColor(ClfLookAndFeel::Get().GetLookColor(12));
}

// Finds the nearest background, from the widget upwards. A widget that stops the search does so
// before its own picture is considered. The picture is kept by the widget that names it and shared
// by its descendants; the owner argument is written only when one is found.
CtbBitmap* CtwWidget::FindBackgroundBitmap(CtwWidget** owner) {
  for (CtwWidget* w = this; w; w = w->m_parent) {
    if (w->StopsBackgroundSearch()) return nullptr;
    if (w->m_backgroundId != -1) {
      if (!w->m_background) w->m_background = std::make_unique<CtbBitmap>(w->m_backgroundId, false);
      if (owner) *owner = w;
      return w->m_background.get();
    }
  }
  return nullptr;
}

void CtwWidget::EraseBackground(const CtbRect& rect) {
  CtwWidget* owner = nullptr;
  CtbBitmap* bitmap = FindBackgroundBitmap(&owner);
  const int width = bitmap ? bitmap->GetWidth() : 0;
  const int height = bitmap ? bitmap->GetHeight() : 0;
  // A picture without an area also falls back to the plain background: a width or height of 0
  // would keep the tile loops below from ever advancing.
  if (!bitmap || width <= 0 || height <= 0) {
    Ctx2DWnd::EraseBackground(rect);
    return;
  }
  CtbPoint offset(0, 0);
  if (owner != this && GetWindow() && owner->GetWindow()) {
    // The distance between the two client areas sets where the tiles start, so that a child
    // continues its ancestor's pattern. Lying 70 to the right with tiles 32 wide, it starts at -70
    // % 32 = -6, then 26, 58 and so on.
    const plat::GdiPoint mine = GetWindow()->ClientToScreen({0, 0});
    const plat::GdiPoint theirs = owner->GetWindow()->ClientToScreen({0, 0});
    offset = CtbPoint(mine.x - theirs.x, mine.y - theirs.y);
  }
  const CtbPoint origin = m_draw.GetOrigin();
  for (int y = TileStart(offset.y, height); y < rect.Height(); y += height) {
    for (int x = TileStart(offset.x, width); x < rect.Width(); x += width) {
      // Each tile starts from the saved origin, so its place does not depend on the tile drawn
      // before it.
      m_draw.SetOrigin(origin.x, origin.y);
      m_draw.MoveTo(rect.left + x, rect.top + y);
      m_draw.DrawBitmap(*bitmap, 0, 0);
    }
  }
  m_draw.SetOrigin(origin.x, origin.y);
}

void CtwWidget::OnCreate() {
  if (m_style & kCtwHorizontalBar) {
    m_horizontalBar = new CtwScrollBar();
    // Create files the bar in the child map before making its window, so a failed call may still
    // leave it there. It is then kept and deleted with the other children; only a bar that never
    // got into the map is deleted here.
    if (!m_horizontalBar->Create(kCtwTabChild | kCtwVisible, this, CtbString("HScrollBar"), CtbRect(),
                                 kHorizontalBarId) &&
        !GetChild(kHorizontalBarId)) {
      delete m_horizontalBar;
      m_horizontalBar = nullptr;
    }
  }
  if (m_style & kCtwVerticalBar) {
    m_verticalBar = new CtwScrollBar();
    if (m_verticalBar->Create(kCtwTabChild | kCtwVisible, this, CtbString("VScrollBar"), CtbRect(),
                              kVerticalBarId) ||
        GetChild(kVerticalBarId)) {
      // The orientation is set for a bar that is kept, whether or not Create succeeded.
      m_verticalBar->SetOrientation(CtwScrollBar::kVertical, true);
    } else {
      delete m_verticalBar;
      m_verticalBar = nullptr;
    }
  }
  if (m_style & kCtwToolTip) {
    m_toolTip = std::make_unique<CtxToolTip>();
    m_toolTip->Create(this);
  }
}

void CtwWidget::OnSize(int width, int height) {
  if (m_style & (kCtwHorizontalBar | kCtwVerticalBar | kCtwSmallBars)) {
    // The bars are placed and sized, with their new page sizes, before the ranges are set; the
    // layout runs last, when the bars are in place.
    PlaceScrollBars();
    SizeScrollBars(width, height);
    UpdateScrollRanges();
  }
  if (m_layout) m_layout->Relayout();
}

void CtwWidget::OnShow(bool shown) {
  // Tries again when the tooltip got no window in OnCreate.
  if (m_toolTip && !m_toolTip->GetWindow()) m_toolTip->Create(this);
  // Children are updated regardless of their own visibility, so one shown later already has its
  // data.
  if (shown) UpdateFromServer(0xFFFF, true, false);
}

// ---- The tool ----

bool CtwWidget::IsScrolled() {
  const CtbPoint scroll = GetScrollPosition();
  return scroll.x != 0 || scroll.y != 0;
}

int CtwWidget::GetCursorId(CtbToolEvent& event) {
  const uint32_t m = event.GetModifiers();
  if (IsScrolled() && (m & kModifierAlt) && (m & kModifierLeft)) return kDragCursor;
  return -1;
}

void CtwWidget::OnMouseDrag(CtbToolEvent& event) {
  const uint32_t m = event.GetModifiers();
  // The pointer's travel is subtracted: a drag of 10 to the right takes 10 off the horizontal
  // position asked for.
  if ((m & kModifierAlt) && (m & kModifierLeft)) ScrollTo(GetScrollPosition() - (event.GetPoint() - event.GetPreviousPoint()));
}
