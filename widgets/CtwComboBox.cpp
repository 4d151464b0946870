/*
 * Shows one choice in a box and opens a popup list to change it, using an arrow button and a list
 * control that the box owns as child widgets. A press on the box or the arrow leads to DropDown;
 * the list then tracks the pointer and decides on closing whether the new choice is kept or the
 * old one restored. The list holds the only record of the selection, which the box reads for
 * painting and for sending. Values from the server enter through ApplyRange and ShowValue, and
 * leave through UpdateValue and FillValue.
 */
#include "widgets/CtwComboBox.h"

#include <algorithm>

#include "kernel/CtbDataControl.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbToolEvent.h"
#include "widgets/CtwScrollBar.h"

namespace {
// Key names.
enum : int { kEscape = 12, kEnd = 16, kHome = 17, kLeft = 18, kUp = 19, kRight = 20, kDown = 21 };
// Look colours: window background, window text, button face.
enum : int { kWindowColor = 0, kTextColor = 1, kFaceColor = 12 };
// Look metrics: the row height, the button width (normal and small), the box's margins and heights.
enum : int {
  kRowHeightMetric = 9,
  kButtonWidth = 19,
  kSmallButtonWidth = 20,
  kTextMargin = 21,
  kHeight = 22,
  kSmallTextMargin = 23,
  kSmallHeight = 24,
};
// The part of the box the look draws as its background.
constexpr int kComboPart = 4;
// The look draws the box's background and the list in the popup, under the box.
constexpr int kBelow = 0;
}  // namespace

// ---- The arrow button ----

CtwComboBoxButton::CtwComboBoxButton() {
  // The arrow never takes the focus. While it is held, repeats arrive at the interval set here.
  SetAcceptsFocus(false);
  SetAutoRepeat(true);
  SetRepeatInterval(50);
}

int CtwComboBoxButton::GetDrawState() {
  // Builds on the plain widget's state, not the push button's, so the raised, pushed and checked
  // bits stay out. The pressed look comes from the state value, which the box clears when the
  // popup closes.
  return CtwWidget::GetDrawState() | (GetState() > 0 ? kCtwStatePressed : 0);
}

void CtwComboBoxButton::Draw(Ctb2DDraw& draw) {
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  // When the look has no standard buttons, drawing, preparing and erasing all do nothing, so the
  // arrow leaves what lies beneath it untouched.
  if (!look.UsesStandardButtons()) return;
  CtbRect visible;
  GetVisibleRect(visible);
  look.DrawComboButton(draw, visible, GetBitmap(), GetDrawState());
}

void CtwComboBoxButton::OnPaintPrepare() {
  if (ClfLookAndFeel::Get().UsesStandardButtons()) CtwWidget::OnPaintPrepare();
}

void CtwComboBoxButton::EraseBackground(const CtbRect& rect) {
  if (ClfLookAndFeel::Get().UsesStandardButtons()) CtwWidget::EraseBackground(rect);
}

void CtwComboBoxButton::OnButtonDown(CtbToolEvent& event) {
  // Set before the base call, which redraws the button and notifies the box; both then find the
  // pressed state in place.
  SetState(1);
  CtwButton::OnButtonDown(event);
}

void CtwComboBoxButton::OnAutoRepeat(CtbToolEvent& event) {
  // A repeat over the arrow counts as a new press, so the box hears the press code again and not
  // the repeat code.
  if (IsOver(event.GetPoint())) OnButtonDown(event);
}

void CtwComboBoxButton::OnMouseLeave() {
  if (GetState() > 0) SetState(0);
  CtwButton::OnMouseLeave();
}

// ---- The popup list ----

CtwComboBoxListCtrl::CtwComboBoxListCtrl() {
  ModifyStyle(0x30, 0x40);
  ModifyStyle(kCtwHorizontalBar, 0);
}

// Gives null when the parent is no combo box, so callers test the result before using it.
CtwComboBox* CtwComboBoxListCtrl::GetComboBox() const { return dynamic_cast<CtwComboBox*>(GetParentWidget()); }

void CtwComboBoxListCtrl::OnPopupOpening() {
  // Closing counts as a cancel until a mouse press or release in the list clears the flag. The
  // saved item is what a cancel goes back to.
  m_cancel = true;
  m_saved = GetSelectedItem();
}

void CtwComboBoxListCtrl::OnPopupClosed() {
  CtwComboBox* box = GetComboBox();
  // If B was saved and the pointer moved the selection to D, a cancel puts B back and sends
  // nothing, while an accepted close keeps D and has the box send it. Accepting B again sends
  // nothing.
  if (GetSelectedItem() != m_saved) {
    if (m_cancel) {
      ClearSelection();
      Select(m_saved);
    } else if (box) {
      box->UpdateValue();
    }
  } else if (m_cancel) {
    Select(m_saved);
  }
}

void CtwComboBoxListCtrl::SelectionChanged() {
  OnSelectionChanging();
  // The box ignores this code from its list, so passing over rows does not send values; that waits
  // until the popup closes.
  if (CtwWidget* parent = GetParentWidget()) parent->OnChildNotify(GetId(), kCtwNotifySelectionChanged, 0, 0, nullptr);
  RedrawNow();
}

void CtwComboBoxListCtrl::SelectFont(Ctb2DDraw& draw) { draw.SetStandardFont(HasStyle(kCtwSmall) ? 2 : 0); }

void CtwComboBoxListCtrl::OnButtonDown(CtbToolEvent& event) {
  m_cancel = false;
  CtwListCtrl::OnButtonDown(event);
}

void CtwComboBoxListCtrl::OnButtonUp(CtbToolEvent& event) {
  // Must be cleared before the popup closes, because OnPopupClosed reads it to choose between
  // keeping and restoring.
  m_cancel = false;
  ClosePopup();
  CtwListCtrl::OnButtonUp(event);
}

void CtwComboBoxListCtrl::OnMouseMove(CtbToolEvent& event) {
  CtwItem* item = ItemAtClientPoint(event.GetPoint());
  // Between rows the last choice stays, and movement within the selected row costs no redraw.
  if (!item || item->IsSelected()) return;
  ClearSelection();
  Select(item);
  SelectionChanged();
}

void CtwComboBoxListCtrl::OnKeyDown(CtbToolEvent& event) {
  if (event.MatchesKeyName(kEscape)) {
    // Set again because an earlier mouse press in the list may have cleared it.
    m_cancel = true;
    ClosePopup();
    return;
  }
  OnSysKeyDown(event);
}

void CtwComboBoxListCtrl::OnSysKeyDown(CtbToolEvent& event) {
  // With the popup closed, a key that moves from B to C sends C, and one that moves nothing sends
  // nothing. With it open this is null, so a key that closes the popup sends whatever choice is
  // selected afterwards.
  CtwItem* remembered = HasPopup() ? nullptr : GetSelectedItem();
  // The keys move from the choice shown, wherever the pointer or the server put it.
  if (CtwItem* shown = GetSelectedItem()) SetFocusItem(shown);
  CtwListCtrl::OnSysKeyDown(event);
  if (!HasPopup() && GetSelectedItem() != remembered) {
    if (CtwComboBox* box = GetComboBox()) box->UpdateValue();
  }
}

void CtwComboBoxListCtrl::OnItemRemoving(CtwItem* item) {
  // Forgets an item that is going away, since closing the popup would otherwise compare with and
  // select a deleted item.
  if (m_saved == item) m_saved = nullptr;
  CtwListCtrl::OnItemRemoving(item);
}

void CtwComboBoxListCtrl::RemoveAll() {
  m_saved = nullptr;
  CtwListCtrl::RemoveAll();
}

// ---- The box ----

CtwComboBox::CtwComboBox() : m_itemHeight(ClfLookAndFeel::GetMetric(kRowHeightMetric)) {
  SetTabStop(true);
  // This reaches the box's own ModifyStyle before the parts are made, so it relies on both
  // pointers being null, which that method skips.
  ModifyStyle(0, 0x10);
  m_button = new CtwComboBoxButton();
  m_list = new CtwComboBoxListCtrl();
}

CtwComboBox::~CtwComboBox() {
  // Children delete themselves from the map; ones never created are not in it.
  if (m_list) m_list->ClosePopup();
  // The box owns both parts, and the popup has to be closed before its list is deleted.
  delete m_list;
  delete m_button;
  m_list = nullptr;
  m_button = nullptr;
}

int CtwComboBox::GetCount() { return m_list ? m_list->GetCount() : 0; }

CtwItem* CtwComboBox::GetSelectedItem() const { return m_list ? m_list->GetSelectedItem() : nullptr; }

void CtwComboBox::SelectItem(CtwItem* item) {
  // Changes the selection only; a caller that wants the choice sent calls UpdateValue itself, as
  // the mouse wheel does.
  if (!m_list || item == GetSelectedItem()) return;
  m_list->ClearSelection();
  m_list->Select(item);
}

bool CtwComboBox::IsDroppedDown() const { return m_list && m_list->HasPopup(); }

int CtwComboBox::GetListHeight() {
  const int rows = std::min(m_visibleRows, GetCount());
  // Rows are separated by one pixel, with none after the last: 5 rows of height 16 give 5 * 17 - 1
  // = 84. An empty list would give -1, hence the floor of 0.
  return std::max(0, rows * (m_itemHeight + 1) - 1);
}

void CtwComboBox::DropDown(CtwWidget* owner) {
  // Without choices there is nothing to open.
  if (!m_list || !m_list->GetWindow() || m_list->IsEmpty()) return;
  const CtbSize target(GetClientSize().cx, GetListHeight());
  const CtbSize now = m_list->GetClientSize();
  // The list is laid out again only when its size really changes, for instance after the box was
  // widened or choices were added.
  if (now.cx != target.cx || now.cy != target.cy) {
    m_list->SetSize(target, false);
    m_list->SetLayoutPending(true);
  }
  m_list->EnsureVisible(m_list->GetSelectedItem());
  ShowPopupFromButton(owner, m_list, this, kBelow, false);
}

void CtwComboBox::RedrawNow() {
  // Values and popup notifications can reach the box while it has no window, when there is nothing
  // to redraw.
  if (GetWindow()) Redraw(nullptr);
}

void CtwComboBox::AdjustSize() {
  if (!m_list || m_list->IsEmpty()) return;
  // Row widths are known only after a layout with the box's font, which needs a drawing context.
  // Without one the size stays as it is; once obtained, it must be ended before the sizes are
  // used.
  Ctx2DDraw* draw = BeginWindowDraw();
  if (!draw) return;
  SelectFont(*draw);
  m_list->Layout(*draw);
  EndWindowDraw();
  CtwItem* widest = m_list->GetWidestItem();
  const int w = widest ? widest->GetRect().Width() : 0;
  if (w <= 0) return;
  if (HasStyle(kCtwSmall)) {
    // Button width, text margin and widest row add up: 17, 8 and 90 give a box 115 wide. The
    // height comes from the look alone.
    SetSize(ClfLookAndFeel::GetMetric(kSmallButtonWidth) + ClfLookAndFeel::GetMetric(kSmallTextMargin) + w,
            ClfLookAndFeel::GetMetric(kSmallHeight), true);
  } else {
    SetSize(ClfLookAndFeel::GetMetric(kButtonWidth) + ClfLookAndFeel::GetMetric(kTextMargin) + w,
            ClfLookAndFeel::GetMetric(kHeight), true);
  }
}

int CtwComboBox::ModifyStyle(int remove, int add) {
  for (CtwWidget* part : {static_cast<CtwWidget*>(m_list), static_cast<CtwWidget*>(m_button)}) {
    if (!part) continue;
    // The parts follow the box's small style. If a call both removes and adds it, the parts see
    // only the removal.
    if (remove & kCtwSmall) part->ModifyStyle(kCtwSmall, 0);
    else if (add & kCtwSmall) part->ModifyStyle(0, kCtwSmall);
    const int bars = kCtwHorizontalBar | kCtwVerticalBar;
    if (remove & bars) part->ModifyStyle(bars, 0);
    else if (add & bars) part->ModifyStyle(0, bars);
  }
  // A list made already loses the bars it no longer has the style for.
  if (m_list && m_list->GetWindow()) {
    bool removed = false;
    for (int axis : {CtxWnd::kAxisVertical, CtxWnd::kAxisHorizontal}) {
      const int bit = axis == CtxWnd::kAxisVertical ? kCtwVerticalBar : kCtwHorizontalBar;
      if (m_list->HasStyle(bit)) continue;
      if (CtwScrollBar* bar = m_list->GetScrollBar(axis)) {
        delete bar;
        removed = true;
      }
    }
    if (removed) {
      // The space of a deleted bar returns to the rows, so they have to be laid out again.
      m_list->SetLayoutPending(true);
      m_list->Invalidate();
    }
  }
  return CtwWidget::ModifyStyle(remove, add);
}

int CtwComboBox::GetDrawState() { return CtwWidget::GetDrawState() | (IsDroppedDown() ? kCtwStatePressed : 0); }

int CtwComboBox::OnChildNotify(int childId, int code, int a, int b, void* c) {
  if (childId == kButtonId) {
    if (code == kCtwNotifyPress) DropDown(m_button);
    return 0;
  }
  if (childId == kListId) {
    if (code == kCtwNotifyPopupClosed) {
      // The arrow is set to pressed on a press and must be released here, since the pointer may
      // not have left it while the list was open.
      if (m_button && m_button->GetState() > 0) m_button->SetState(0);
      // The destructor closes the popup too, so this can run without a window.
      if (GetWindow()) SetFocusIfEnabled();
      RedrawNow();
    }
    return 0;
  }
  return CtwWidget::OnChildNotify(childId, code, a, b, c);
}

// ---- Data ----

void CtwComboBox::OnBound(CtxWidgetServer* server, int groupId) {
  CtwWidget::OnBound(server, groupId);
  const int own = GetDataWord();
  // The parts share only the box's data word. The values themselves reach the list through the
  // box, in ApplyRange and ShowValue.
  if (m_button) m_button->CtbWidget::Attach(server, -1, -1, -1, -1, own);
  if (m_list) m_list->CtbWidget::Attach(server, -1, -1, -1, -1, own);
}

void CtwComboBox::OnUnbound() {
  // The parts are detached before the box, the reverse of the order in OnBound.
  if (m_button) m_button->CtbWidget::Attach(nullptr, -1, -1, -1, -1, -1);
  if (m_list) m_list->CtbWidget::Attach(nullptr, -1, -1, -1, -1, -1);
  CtwWidget::OnUnbound();
}

void CtwComboBox::ApplyRange() {
  const CtbDataControl* control = GetDataControl();
  if (!m_list || !control) return;
  // The order matters: AdjustSize measures the choices just loaded, and the list then takes the
  // box's new width and the height for the new row count.
  m_list->LoadChoices(*control);
  AdjustSize();
  m_list->SetSize(GetClientSize().cx, GetListHeight(), false);
  RedrawNow();
}

void CtwComboBox::ShowValue() {
  const CtbDataControl* control = GetDataControl();
  if (!m_list || !control) return;
  // Takes the value without calling UpdateValue, so a value that was received is not sent back.
  m_list->TakeValue(*control);
  RedrawNow();
}

bool CtwComboBox::FillValue() {
  CtbDataControl* control = GetDataControl();
  // "No choice" is never sent: a receiver that divides or indexes with the value keeps its own.
  if (!m_list || !control || !m_list->GetSelectedItem()) return false;
  return m_list->PutValue(*control);
}

// ---- Painting ----

void CtwComboBox::OnPaintPrepare() {
  m_draw.SetBackgroundColor(
      ClfLookAndFeel::Get().GetLookColor(IsEnabledWithAncestors() ? kWindowColor : kFaceColor));
}

void CtwComboBox::Draw(Ctb2DDraw& draw) {
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  CtbRect visible;
  GetVisibleRect(visible);
  const int state = GetDrawState();
  look.DrawComboBackground(draw, visible, kComboPart, state);
  SelectFont(draw);
  draw.SetTextColor(look.GetLookColor(kTextColor));
  CtwItem* item = GetSelectedItem();
  // With nothing selected only the background is shown.
  if (!item) return;
  const int button = ClfLookAndFeel::GetMetric(HasStyle(kCtwSmall) ? kSmallButtonWidth : kButtonWidth);
  // Leaves room for the arrow so that long names are cut before it: a box from 0 to 120 with a 17
  // pixel button clips its text at 102.
  const CtbRect text(visible.left + 1, visible.top + 1, visible.right - (button + 1), visible.bottom - 1);
  // Confines the clip and the shifted origin to the item; without the matching restore they would
  // affect later drawing.
  draw.SaveState();
  draw.SetClipRect(text);
  // Half the margin less two pixels: a margin of 10 moves the text 3 to the right.
  draw.OffsetOrigin(ClfLookAndFeel::GetMetric(kTextMargin) / 2 - 2, 0);
  const bool focused = (state & kCtwStateFocused) != 0;
  // Highlighted only while the box has the focus.
  if (!focused) item->SetSelected(false);
  item->Draw(draw, look, visible, state, m_itemHeight - 1, visible.Width(), 0);
  // Must undo the change above, or merely painting an unfocused box would leave its choice marked
  // as unselected.
  if (!focused) item->SetSelected(true);
  draw.RestoreState();
}

void CtwComboBox::OnCreate() {
  CtwWidget::OnCreate();
  if (!ClfLookAndFeel::Get().UsesStandardButtons()) {
    SetSkipBlackErase(false);
    if (m_button) m_button->SetSkipBlackErase(false);
  }
  // The ids given here are the ones OnChildNotify uses to tell the arrow from the list. The list
  // starts hidden with an empty rectangle and gets its size later.
  if (m_button) m_button->Create(this, CtbString(), CtbRect(), kButtonId);
  if (m_list) m_list->Create(kCtwHiddenChild, this, CtbString(), CtbRect(), kListId);
}

void CtwComboBox::OnSize(int width, int height) {
  CtwWidget::OnSize(width, height);
  // A resize can come when the arrow has no window yet, and then there is nothing to place.
  if (!m_button || !m_button->GetWindow()) return;
  CtbRect visible;
  GetVisibleRect(visible);
  CtbRect rect;
  ClfLookAndFeel::Get().GetComboButtonRect(rect, visible, GetDrawState());
  m_button->SetWindowRect(rect, false);
}

// ---- Input ----

void CtwComboBox::OnButtonDown(CtbToolEvent& event) {
  DropDown(this);
  CtwWidget::OnButtonDown(event);
}

void CtwComboBox::OnMouseWheel(CtbToolEvent& event) {
  // While the list is open the wheel must not change the choice behind it.
  if (!m_list || !IsEnabledWithAncestors() || IsDroppedDown()) return;
  CtwItem* selected = GetSelectedItem();
  CtwItem* item = nullptr;
  // A zero or negative delta moves to the next item, a positive one to the previous. With nothing
  // selected they start at the first and the last item.
  if (event.GetWheelDelta() <= 0) item = selected ? m_list->GetNextItem(selected) : m_list->GetFirstItem();
  else item = selected ? m_list->GetPreviousItem(selected) : m_list->GetLastItem();
  // Without a neighbour in that direction the choice stays and nothing is sent.
  if (!item || item == selected) return;
  SelectItem(item);
  UpdateValue();
  RedrawNow();
}

void CtwComboBox::OnSysKeyDown(CtbToolEvent& event) {
  if (!m_list || !IsEnabledWithAncestors()) return;
  bool navigation = false;
  for (int key : {kHome, kEnd, kUp, kLeft, kDown, kRight}) navigation |= event.MatchesKeyName(key);
  if (!navigation) return;
  // The list does the moving and, while the popup is closed, has the box send a changed choice, so
  // no UpdateValue is needed here.
  m_list->OnSysKeyDown(event);
  RedrawNow();
}
