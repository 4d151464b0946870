/*
 * Keeps a scrollable list of rows with its selection and ties mouse, keys and a bound data control
 * to it. A press or navigation key finds a target item, selects it in place of the old selection
 * and, if that changed something, runs SelectionChanged. Item rectangles come from a layout put
 * off until it is needed: Draw does it while painting, and hit tests and scrolling to an item call
 * EnsureLayout first. The selection, current and focus pointers only borrow items the container
 * owns, so they are dropped before an item goes. A null m_selection means that nothing is
 * selected.
 */
#include "widgets/CtwListCtrl.h"

#include <algorithm>

#include "kernel/CtbData.h"
#include "kernel/CtbDataControl.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbToolEvent.h"
#include "widgets/CtwScrollBar.h"

namespace {
// Key names of the navigation keys.
enum : int { kPageUp = 14, kPageDown = 15, kEnd = 16, kHome = 17, kLeft = 18, kUp = 19, kRight = 20, kDown = 21 };
// Look colours: window background, window text.
enum : int { kWindowColor = 0, kTextColor = 1 };
// Rows a wheel notch scrolls.
constexpr int kRowsPerNotch = 3;
}  // namespace

CtwListCtrl::CtwListCtrl()
    : m_indent(ClfLookAndFeel::GetMetric(8)), m_rowHeight(ClfLookAndFeel::GetMetric(9)) {
  SetTabStop(true);
  ModifyStyle(0, 0x10 | kCtwHorizontalBar | kCtwVerticalBar | kCtwSmallBars);
}

// The list empties itself here because by the time the container's destructor runs, the overrides
// of this class are no longer reached.
CtwListCtrl::~CtwListCtrl() { CtwListCtrl::RemoveAll(); }

// ---- Items and selection ----

void CtwListCtrl::OnItemRemoving(CtwItem* item) {
  if (m_selection) {
    // The item leaves the selection before the container deletes it, since ClearSelection later
    // calls into every item still listed.
    std::erase(*m_selection, item);
    if (m_selection->empty()) m_selection.reset();
  }
  if (m_current == item) m_current = nullptr;
  if (m_focus == item) m_focus = nullptr;
  CtwItemContainer::OnItemRemoving(item);
}

void CtwListCtrl::RemoveAll() {
  // This must come before the items are deleted: it calls SetSelected on each selected one.
  ClearSelection();
  m_current = nullptr;
  m_focus = nullptr;
  CtwItemContainer::RemoveAll();
}

// Adds to the selection without clearing it; callers that want a single selected item call
// ClearSelection first. The item's own flag and the list are changed together.
bool CtwListCtrl::Select(CtwItem* item) {
  if (!item) return false;
  if (m_selection && std::find(m_selection->begin(), m_selection->end(), item) != m_selection->end()) return false;
  item->SetSelected(true);
  if (!m_selection) m_selection = std::make_unique<std::vector<CtwItem*>>();
  m_selection->push_back(item);
  return true;
}

bool CtwListCtrl::Deselect(CtwItem* item) {
  if (!item || !m_selection) return false;
  const auto it = std::find(m_selection->begin(), m_selection->end(), item);
  if (it == m_selection->end()) return false;
  item->SetSelected(false);
  m_selection->erase(it);
  if (m_selection->empty()) m_selection.reset();
  return true;
}

bool CtwListCtrl::ClearSelection() {
  bool any = false;
  if (m_selection) {
    for (CtwItem* item : *m_selection) {
      // The flag is read before it is reset, so the answer tells whether an item really showed as
      // selected.
      any |= item->IsSelected();
      item->SetSelected(false);
    }
  }
  m_selection.reset();
  return any;
}

CtwItem* CtwListCtrl::GetSelectedItem() const {
  return (m_selection && !m_selection->empty()) ? m_selection->front() : nullptr;
}

void CtwListCtrl::SetCurrent(CtwItem* item) {
  m_current = item;
  m_focus = item;
}

CtwListItem* CtwListCtrl::SelectByData(int value) {
  for (int i = 0, n = GetCount(); i < n; ++i) {
    auto* item = dynamic_cast<CtwListItem*>(GetItemAt(i));
    if (item && item->GetData() == value) {
      Select(item);
      return item;
    }
  }
  return nullptr;
}

CtwItem* CtwListCtrl::GetWidestItem() const {
  CtwItem* widest = nullptr;
  for (int i = 0, n = GetCount(); i < n; ++i) {
    CtwItem* item = GetItemAt(i);
    if (!widest || item->GetRect().Width() > widest->GetRect().Width()) widest = item;
  }
  return widest;
}

// The item is scrolled into view first and the repaint comes last, so the list is drawn once in
// its final position. The parent is notified before UpdateValue runs.
void CtwListCtrl::SelectionChanged() {
  EnsureVisible(m_focus);
  OnSelectionChanging();
  if (CtwWidget* parent = GetParentWidget()) parent->OnChildNotify(GetId(), kCtwNotifySelectionChanged, 0, 0, nullptr);
  UpdateValue();
  RedrawNow();
}

void CtwListCtrl::ItemActivated(CtwItem*) {
  if (CtwWidget* parent = GetParentWidget()) parent->OnChildNotify(GetId(), kCtwNotifyItemActivated, 0, 0, nullptr);
}

void CtwListCtrl::RedrawNow() {
  if (GetWindow()) Redraw(nullptr);
}

// ---- Coordinates, layout and scrolling ----

CtbPoint CtwListCtrl::ClientToItems(const CtbPoint& point) {
  const int frame = GetFrameWidth();
  return ClientToContent(CtbPoint(point.x - frame, point.y - frame));
}

CtbRect CtwListCtrl::GetVisibleItemsRect() {
  CtbRect visible;
  GetVisibleRect(visible);
  return ClientToContentRect(this, visible);
}

CtwItem* CtwListCtrl::ItemAtClientPoint(const CtbPoint& point) {
  EnsureLayout();
  return HitTest(ClientToItems(point));
}

void CtwListCtrl::Layout(Ctb2DDraw& draw) {
  const CtbRect visible = GetVisibleItemsRect();
  SelectFont(draw);
  m_visibleWidth = visible.Width();
  draw.SetOrigin(0, 0);
  const CtbRect total =
      CtwItemContainer::Layout(draw, ClfLookAndFeel::Get(), visible, m_rowHeight, m_visibleWidth, m_indent);
  // Puts the origin back to zero, wherever measuring the rows left it.
  draw.SetOrigin(0, 0);
  SetLayoutPending(false);
  SetViewSize(total.right + 2 * GetFrameWidth(), total.bottom);
}

void CtwListCtrl::EnsureLayout() {
  // A layout asked for while painting waits for the paint's own.
  if (!IsLayoutPending() || IsPainting() || !GetWindow()) return;
  Ctx2DDraw* draw = BeginWindowDraw();
  if (!draw) return;
  Layout(*draw);
  EndWindowDraw();
}

// The content moves against the scroll position: at position 100, a dy of 30 scrolls to 70 and the
// rows move down by 30.
void CtwListCtrl::ScrollContentBy(int dy) { ScrollTo(GetScrollPosition() - CtbPoint(0, dy)); }

void CtwListCtrl::EnsureVisible(CtwItem* item) {
  if (!item) return;
  EnsureLayout();
  const CtbRect r = item->GetRect();
  // An empty rectangle means the item has not been laid out, so there is no position to scroll to.
  if (r.Width() == 0 && r.Height() == 0) return;
  const CtbRect v = GetVisibleItemsRect();
  if (r.top < v.top) {
    // With the view's top at 60 and the item's at 40, dy is 24: the view's top goes to 36, 4
    // pixels above the item.
    ScrollContentBy(v.top - r.top + 4);
  } else if (r.bottom > v.bottom) {
    ScrollContentBy(v.bottom - r.bottom);
  }
}

void CtwListCtrl::ScrollItemToTop(CtwItem* item) {
  if (!item) return;
  EnsureLayout();
  const CtbRect r = item->GetRect();
  if (r.Width() == 0 && r.Height() == 0) return;
  ScrollContentBy(GetVisibleItemsRect().top - r.top + 2);
}

void CtwListCtrl::ScrollItemToBottom(CtwItem* item) {
  if (!item) return;
  EnsureLayout();
  const CtbRect r = item->GetRect();
  if (r.Width() == 0 && r.Height() == 0) return;
  ScrollContentBy(GetVisibleItemsRect().bottom - r.bottom - 2);
}

// ---- Data ----

void CtwListCtrl::LoadChoices(const CtbDataControl& control) {
  RemoveAll();
  for (const auto& [index, data] : control.GetItems()) {
    const auto* text = dynamic_cast<const CtbStringData*>(data.get());
    // A choice whose data is not a string still gets its row, with an empty label, so its index
    // stays selectable.
    AddItem(new CtwListItem(index, text ? text->GetString() : CtbString()));
  }
  Invalidate();
}

// Does not go through SelectionChanged, so showing a value neither notifies the parent nor writes
// the value back. When no item has the value, the selection stays empty and EnsureVisible ignores
// the null.
void CtwListCtrl::TakeValue(const CtbDataControl& control) {
  if (IsEmpty()) return;
  ClearSelection();
  EnsureVisible(SelectByData(static_cast<int>(control.GetUInt())));
  RedrawNow();
}

bool CtwListCtrl::PutValue(CtbDataControl& control) {
  const auto* item = dynamic_cast<const CtwListItem*>(GetSelectedItem());
  // With nothing selected, -1 is stored as the largest unsigned value; the cast in TakeValue turns
  // it back into -1.
  control.SetUInt(static_cast<uint32_t>(item ? item->GetData() : -1));
  return true;
}

void CtwListCtrl::ApplyRange() {
  if (const CtbDataControl* control = GetDataControl()) LoadChoices(*control);
}

void CtwListCtrl::ShowValue() {
  if (const CtbDataControl* control = GetDataControl()) TakeValue(*control);
}

bool CtwListCtrl::FillValue() {
  CtbDataControl* control = GetDataControl();
  return control && PutValue(*control);
}

// ---- Painting ----

void CtwListCtrl::SelectFont(Ctb2DDraw& draw) { draw.SetStandardFont(HasStyle(kCtwSmall) ? 2 : 4); }

void CtwListCtrl::OnPaintPrepare() { m_draw.SetBackgroundColor(ClfLookAndFeel::Get().GetLookColor(kWindowColor)); }

void CtwListCtrl::Draw(Ctb2DDraw& draw) {
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  // While this is set, EnsureLayout does not open a second drawing context; a pending layout is
  // done below with the one being painted on.
  m_painting = true;
  if (IsLayoutPending()) Layout(draw);
  const int state = GetItemDrawState();
  // Read after the layout, which sets the scroll extent and so can change what is visible.
  const CtbRect visible = GetVisibleItemsRect();
  SelectFont(draw);
  draw.SetTextColor(look.GetLookColor(kTextColor));
  m_visibleWidth = visible.Width();
  DrawItems(draw, look, visible, state, m_rowHeight, m_visibleWidth, m_indent);
  m_painting = false;
}

void CtwListCtrl::OnCreate() {
  CtwWidget::OnCreate();
  for (int axis : {kAxisVertical, kAxisHorizontal}) {
    if (CtwScrollBar* bar = GetScrollBar(axis)) bar->SetLineStep(m_rowHeight);
  }
}

// ---- Mouse ----

void CtwListCtrl::OnButtonDown(CtbToolEvent& event) {
  CtwItem* item = ItemAtClientPoint(event.GetPoint());
  if (!item) {
    OnBeforeSelect();
    return;
  }
  OnItemPressed(item);
  OnBeforeSelect();
  bool cleared = false;
  // Pressing the only selected item leaves it alone: nothing is cleared, Select answers false and
  // no change is reported.
  if (!(GetSelectionCount() == 1 && GetSelectedItem() == item)) cleared = ClearSelection();
  SetCurrent(item);
  const bool added = Select(item);
  m_focus = item;
  if (cleared || added) SelectionChanged();
}

void CtwListCtrl::OnButtonUp(CtbToolEvent&) { RedrawNow(); }

// The second press also counts as an ordinary press, and OnButtonDown looks the item up afresh
// instead of relying on the one just activated.
void CtwListCtrl::OnDoubleClick(CtbToolEvent& event) {
  if (CtwItem* item = ItemAtClientPoint(event.GetPoint())) ItemActivated(item);
  // The activation may have taken the list away.
  if (GetWindow()) OnButtonDown(event);
}

void CtwListCtrl::OnMouseWheel(CtbToolEvent& event) {
  if (!dynamic_cast<CtwListCtrl*>(event.GetView())) return;
  // A positive delta scrolls toward the top: one notch with rows 20 high moves the content down 3
  // x 1 x 20 = 60 pixels.
  ScrollContentBy(kRowsPerNotch * event.GetWheelDelta() * m_rowHeight);
}

// ---- Keys ----

CtwItem* CtwListCtrl::KeyTarget(CtbToolEvent& event) {
  // The focus item is null after a key that led nowhere; the keys then go on from the current
  // item.
  CtwItem* from = m_focus ? m_focus : m_current;
  if (event.MatchesKeyName(kUp) || event.MatchesKeyName(kLeft)) return from ? GetPreviousItem(from) : GetFirstItem();
  if (event.MatchesKeyName(kDown) || event.MatchesKeyName(kRight)) return from ? GetNextItem(from) : GetFirstItem();
  if (event.MatchesKeyName(kHome)) return GetFirstItem();
  if (event.MatchesKeyName(kEnd)) return GetLastItem();
  if (event.MatchesKeyName(kPageUp)) {
    // Bringing the starting item to the bottom of the view first makes the row at the top the one
    // about a page above it. Without a starting item nothing scrolls and the top row in view is
    // taken.
    ScrollItemToBottom(from);
    return GetItemAtTop(m_rowHeight, GetVisibleItemsRect());
  }
  if (event.MatchesKeyName(kPageDown)) {
    // The mirror of page up: with rows 20 high, a view of 200 and row 5 (100 to 120) as start, the
    // view moves to 98..298 if the scroll range allows, and the row holding 298 is row 14.
    ScrollItemToTop(from);
    return GetItemAtBottom(m_rowHeight, GetVisibleItemsRect());
  }
  return nullptr;
}

void CtwListCtrl::OnSysKeyDown(CtbToolEvent& event) {
  OnBeforeSelect();
  CtwItem* target = KeyTarget(event);
  // Set even when the target is null, as for Down on the last item; the selection and the current
  // item then stay as they are.
  m_focus = target;
  if (!target) return;
  bool changed = false;
  if (GetSelectionCount() > 0 && !(GetSelectionCount() == 1 && GetSelectedItem() == target)) changed = ClearSelection();
  SetCurrent(target);
  changed |= Select(target);
  if (changed) SelectionChanged();
}
