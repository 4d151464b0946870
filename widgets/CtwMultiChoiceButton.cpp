#include "widgets/CtwMultiChoiceButton.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "kernel/CtbDataControl.h"
#include "platform/Window.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbBrush.h"
#include "ui/CtbPen.h"
#include "ui/CtbRegion.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtkControlBar.h"
#include "widgets/CtwMCBCollapseButton.h"
#include "widgets/CtwPopup.h"
#include "widgets/CtwSeparator.h"
#include "widgets/CtwToolBarCtrl.h"

namespace {

// The triangle's legs and the arrow zone around it, from the bottom-right corner.
enum : int { kArrowInset = 2, kArrowLeg = 6, kZoneInset = 8, kZoneOutset = 2 };

// The expand button of the popup and the collapse button: their commands and messages.
enum : int { kExpandPicture = 814, kExpandMask = 10044, kExpandCell = 16 };
enum : int { kExpandMessage = 100000, kCollapseMessage = 100001 };

// The control bar whose window holds the widget's window, if any.
CtkControlBar* EnclosingControlBar(CtwWidget* widget) {
  for (plat::Window* w = widget->GetWindow(); w; w = w->GetParent()) {
    if (auto* bar = dynamic_cast<CtkControlBar*>(w->GetHandler())) return bar;
  }
  return nullptr;
}

}  // namespace

CtwMultiChoiceButtonData::~CtwMultiChoiceButtonData() {
  // The collapse button lives in the tool bar and may outlast the button.
  if (m_collapseButton) m_collapseButton->SetLink(nullptr);
  m_choices.clear();
  m_arrowPoints.reset();
  m_arrowZone.reset();
  m_expandedWidgets.clear();
}

// ---- The template ----

template <class B>
CtwMultiChoiceButtonT<B>::CtwMultiChoiceButtonT() {
  this->SetAutoRepeat(true);
  this->SetRepeatDelay(kHoldDelay);
  this->SetFlat(true);
}

template <class B>
CtwMultiChoiceButtonT<B>::~CtwMultiChoiceButtonT() {
  if (!m_expanded) return;
  // Gone while expanded: the choices and separators it added to the bar go with it, and the
  // collapse button, which has nothing left to fold, is put away. A bar being destroyed may have
  // deleted some of them already; those are no longer among its children, and are only compared.
  CtwWidget* bar = this->GetParentWidget();
  const std::vector<CtwWidget*> children = bar ? bar->GetChildren() : std::vector<CtwWidget*>();
  auto isChild = [&](const CtwWidget* widget) {
    return std::find(children.begin(), children.end(), widget) != children.end();
  };
  for (CtwWidget* widget : m_expandedWidgets) {
    if (!isChild(widget)) continue;
    widget->DestroyWidget();
    delete widget;
  }
  m_expandedWidgets.clear();
  if (m_collapseButton && isChild(m_collapseButton)) {
    m_collapseButton->Show(false);
    m_collapseButton->SetInLayout(false);
  }
}

template <class B>
bool CtwMultiChoiceButtonT<B>::InArrowZone(const CtbPoint& point) const {
  return m_arrowZone && m_arrowZone->Contains(point);
}

template <class B>
CtbRect CtwMultiChoiceButtonT<B>::GetArrowZone() const {
  return m_arrowZone ? m_arrowZone->GetBoundingRect() : CtbRect();
}

template <class B>
void CtwMultiChoiceButtonT<B>::OnCreate() {
  B::OnCreate();
  CtbRect client;
  this->GetWindowClientRect(client);
  const int r = client.right, b = client.bottom;
  m_arrowPoints = std::make_unique<CtbPoint[]>(m_arrowPointCount);
  m_arrowPoints[0] = CtbPoint(r - kArrowInset, b - kArrowInset);
  m_arrowPoints[1] = CtbPoint(r - kArrowInset, b - kArrowInset - kArrowLeg);
  m_arrowPoints[2] = CtbPoint(r - kArrowInset - kArrowLeg, b - kArrowInset);
  m_arrowZone = std::make_unique<CtbRegion>(
      CtbRect(r - kZoneInset, b - kZoneInset, r + kZoneOutset, b + kZoneOutset), CtbRegion::kRectangle);
}

template <class B>
void CtwMultiChoiceButtonT<B>::Draw(Ctb2DDraw& draw) {
  B::Draw(draw);
  if (!m_arrowPoints) return;
  const bool enabled = (this->GetDrawState() & kCtwStateEnabled) != 0;
  CtbColor outline(255, 255, 255), fill(0, 0, 0);
  if (!enabled) {
    fill = CtbColor(128, 128, 128);
  } else if (this->IsMouseInside() && m_overArrow) {
    outline = CtbColor(96, 96, 96);
    fill = CtbColor(255, 128, 64);
  }
  draw.SetPen(CtbPen(0, 1, outline));
  draw.SetBrush(CtbBrush(fill));
  draw.Polygon(m_arrowPoints.get(), m_arrowPointCount);
}

template <class B>
void CtwMultiChoiceButtonT<B>::Click() {
  CtwWidget* parent = this->GetParentWidget();
  if (this->IsPopupPending() || !parent) return;
  parent->OnChildNotify(this->GetId(), kCtwNotifyClicked, 0, 0, nullptr);
}

template <class B>
void CtwMultiChoiceButtonT<B>::OnMouseEnter(const CtbPoint& point) {
  m_overArrow = InArrowZone(point);
  B::OnMouseEnter(point);
}

template <class B>
void CtwMultiChoiceButtonT<B>::OnMouseHover(const CtbPoint& point) {
  B::OnMouseHover(point);
  const bool over = InArrowZone(point);
  if (over == m_overArrow) return;
  m_overArrow = over;
  this->Invalidate();
}

template <class B>
void CtwMultiChoiceButtonT<B>::ShowValue() {
  const CtbDataControl* c = this->GetDataControl();
  if (!c || c->IsUnanswered()) return;
  int key;
  if (c->HasUIntBit12()) key = static_cast<int>(c->GetObject());
  else if (c->HasInt()) key = c->GetInt();
  else return;
  if (key == m_current) return;
  auto it = m_choices.find(key);
  if (it == m_choices.end()) {
    // An unknown key keeps the current choice; without one the first choice is taken.
    if (m_current != -1 || m_choices.empty()) return;
    it = m_choices.begin();
    if (it->first == m_current) return;
  }
  m_current = it->first;
  const CtwCommandBaseButton* choice = it->second.get();
  if (auto* bar = dynamic_cast<CtwToolBarCtrl*>(this->GetParentWidget()))
    bar->RebindButton(choice->GetCommandId(), this, choice->GetMessageId());
  ShowChoice(choice);
  this->Invalidate();
}

// ---- The popup ----

template <class B>
void CtwMultiChoiceButtonT<B>::BuildPopup() {
  if (m_popup) return;
  m_popup = new CtwToolBarCtrl();
  // Out of the tab order and hidden until the popup shows it, in frame style 2.
  m_popup->Create(kCtwHiddenChild | (2 << 4), this, CtbString(), CtbRect(), 0);
  if (m_popupButtonSize.cx != 0 || m_popupButtonSize.cy != 0) m_popup->SetButtonSize(m_popupButtonSize);
  for (const auto& [key, choice] : m_choices) {
    if (CtwButton* button = AddChoiceToToolBar(m_popup, choice.get(), -1)) button->AcceptReleaseWithoutPress(true);
  }
  if (!m_expandable) return;
  m_popup->AddSeparator();
  const CtbBitmapInfo normal(kExpandPicture, kExpandCell, 0, kExpandMask);
  const CtbBitmapInfo disabled(kExpandPicture, kExpandCell, 1, kExpandMask);
  const CtbBitmapInfo highlighted(kExpandPicture, kExpandCell, 2, kExpandMask);
  CtwButton* expand = m_popup->AddBitmapButton(CtwToolBarCtrl::kOwnerAction, &normal, &normal, &highlighted,
                                               &disabled, CtbString(), kExpandMessage);
  if (expand) expand->AcceptReleaseWithoutPress(true);
}

template <class B>
bool CtwMultiChoiceButtonT<B>::IsPopupOpen() const {
  return m_popup && m_popup->HasPopup();
}

template <class B>
void CtwMultiChoiceButtonT<B>::OpenChoices() {
  BuildPopup();
  this->ShowPopupFromButton(this, m_popup, this, CtwPopup::kByParent, true);
}

template <class B>
void CtwMultiChoiceButtonT<B>::OnButtonDown(CtbToolEvent& event) {
  B::OnButtonDown(event);
  if (InArrowZone(event.GetPoint())) OpenChoices();
  else if (this->IsPressed()) this->SetTimer(kHoldTimer, kHoldDelay);
}

template <class B>
void CtwMultiChoiceButtonT<B>::OnAutoRepeat(CtbToolEvent& event) {
  B::OnAutoRepeat(event);
  if (this->IsOver(event.GetPoint()) && !IsPopupOpen()) OpenChoices();
}

template <class B>
void CtwMultiChoiceButtonT<B>::OnButtonUp(CtbToolEvent& event) {
  this->KillTimer(kHoldTimer);
  B::OnButtonUp(event);
}

template <class B>
void CtwMultiChoiceButtonT<B>::OnTimer(int id) {
  if (id != kHoldTimer) {
    B::OnTimer(id);
    return;
  }
  this->KillTimer(kHoldTimer);
  // Still held with the pointer over the button.
  if (this->IsPressed() && this->IsOver(this->ScreenToClient(this->GetCursorPos())) && !IsPopupOpen())
    OpenChoices();
}

// ---- Expansion ----

template <class B>
void CtwMultiChoiceButtonT<B>::Expand() {
  auto* bar = dynamic_cast<CtwToolBarCtrl*>(this->GetParentWidget());
  if (m_expanded || !bar) return;
  // The choices stand in the button's place under the ids after its own (own id + 2, + 3, ...,
  // the collapse button next) when no other child holds any of them. A bar of automatic ids
  // (2, 4, 6, ...) leaves no such room: the expanded widgets then take ids after every child of the
  // bar, so that they never take over another button's id and command.
  const int own = this->GetId();
  const int64_t count = static_cast<int64_t>(m_choices.size());
  auto heldByAnother = [&](int64_t id) {
    const CtwWidget* child = bar->GetChild(static_cast<int>(id));
    return child && child != m_collapseButton;
  };
  bool inPlace = own > std::numeric_limits<int>::min() && own + count + 3 <= std::numeric_limits<int>::max();
  for (int64_t id = own + 1; inPlace && id <= own + count + 2; ++id) inPlace = !heldByAnother(id);
  int64_t separatorBefore = int64_t{own} - 1, firstChoice = int64_t{own} + 2;
  if (!inPlace) {
    int64_t top = own;
    for (CtwWidget* child : bar->GetChildren()) {
      if (child != m_collapseButton) top = std::max<int64_t>(top, child->GetId());
    }
    separatorBefore = top + 1;
    firstChoice = top + 2;
  }
  if (firstChoice + count + 1 > std::numeric_limits<int>::max()) return;
  this->Show(false);
  this->SetInLayout(false);
  const int mode = bar->GetLayoutMode();
  bar->SetLayoutMode(CtwToolBarCtrl::kFlow);
  int64_t id = firstChoice;
  CtwWidget* firstAdded = nullptr;
  for (const auto& [key, choice] : m_choices) {
    if (CtwButton* button = AddChoiceToToolBar(bar, choice.get(), static_cast<int>(id))) {
      m_expandedWidgets.push_back(button);
      if (!firstAdded) firstAdded = button;
    }
    ++id;
  }
  if (!m_collapseButton) {
    auto* collapse = new CtwMCBCollapseButton();
    collapse->SetLength(bar->GetButtonSize().cy);
    if (collapse->Create(kCtwTabChild | kCtwVisible, bar, CtbString(), CtbRect(), static_cast<int>(id)) &&
        bar->GetChild(static_cast<int>(id)) == collapse) {
      m_collapseButton = collapse;
      bar->RegisterButton(CtwToolBarCtrl::kNoCommand, m_collapseButton, kCollapseMessage);
      m_collapseButton->SetLink(this);
    } else {
      collapse->DestroyWidget();
      delete collapse;
    }
  } else {
    m_collapseButton->Show(true);
    m_collapseButton->SetInLayout(true);
  }
  // Separators from the neighbours, where they are not separators already.
  CtwWidget* lead = inPlace ? this : firstAdded ? firstAdded : m_collapseButton;
  CtwWidget* before = lead ? lead->GetPreviousSibling() : nullptr;
  if (before && !dynamic_cast<CtwSeparator*>(before) && !bar->GetChild(static_cast<int>(separatorBefore))) {
    if (CtwSeparator* separator = bar->AddSeparator(static_cast<int>(separatorBefore)))
      m_expandedWidgets.push_back(separator);
  }
  CtwWidget* after = m_collapseButton ? m_collapseButton->GetNextSibling() : nullptr;
  if (after && !dynamic_cast<CtwSeparator*>(after) && m_collapseButton->GetId() < std::numeric_limits<int>::max() &&
      !bar->GetChild(m_collapseButton->GetId() + 1)) {
    if (CtwSeparator* separator = bar->AddSeparator(m_collapseButton->GetId() + 1))
      m_expandedWidgets.push_back(separator);
  }
  bar->SetLayoutMode(mode);
  m_expanded = true;
  RelayoutBar(bar);
}

template <class B>
void CtwMultiChoiceButtonT<B>::Collapse() {
  if (!m_expanded) return;
  for (CtwWidget* widget : m_expandedWidgets) {
    widget->DestroyWidget();
    delete widget;
  }
  m_expandedWidgets.clear();
  // Folding back by any road leaves the collapse button out, as its own click does.
  if (m_collapseButton) {
    m_collapseButton->Show(false);
    m_collapseButton->SetInLayout(false);
  }
  this->Show(true);
  this->SetInLayout(true);
  m_expanded = false;
  if (auto* bar = dynamic_cast<CtwToolBarCtrl*>(this->GetParentWidget())) RelayoutBar(bar);
}

template <class B>
void CtwMultiChoiceButtonT<B>::RelayoutBar(CtwToolBarCtrl* bar) {
  CtwWidget* holder = bar->GetParentWidget();
  if (holder && holder->GetLayout()) {
    bar->Relayout();
    holder->GetLayout()->Relayout();
  }
  // A docked bar's frame lays its bars out again, measuring the tool bar; elsewhere the tool bar
  // lays itself out.
  CtkControlBar* controlBar = EnclosingControlBar(bar);
  if (controlBar && controlBar->IsDocked()) controlBar->RefreshLayout();
  else bar->Relayout();
}

template class CtwMultiChoiceButtonT<CtwButton>;
template class CtwMultiChoiceButtonT<CtwBitmapButton>;

// ---- The two kinds ----

void CtwMultiChoiceButton::AddChoice(int key, int commandId, const CtbBitmapInfo* picture, const char* label,
                                     int messageId) {
  m_choices[key] = std::make_unique<CtwCommandButton>(commandId, picture, label, messageId);
}

CtwButton* CtwMultiChoiceButton::AddChoiceToToolBar(CtwToolBarCtrl* bar, const CtwCommandBaseButton* choice, int id) {
  const auto* c = dynamic_cast<const CtwCommandButton*>(choice);
  if (!bar || !c) return nullptr;
  return bar->AddButton(c->GetCommandId(), c->GetPicture(), CtbString(c->GetLabel() ? c->GetLabel() : ""),
                        c->GetMessageId(), id);
}

void CtwMultiChoiceButton::ShowChoice(const CtwCommandBaseButton* choice) {
  if (const auto* c = dynamic_cast<const CtwCommandButton*>(choice)) SetBitmap(c->GetPicture());
}

void CtwMultiChoiceBitmapButton::AddChoice(int key, int commandId, const CtbBitmapInfo* normal,
                                           const CtbBitmapInfo* disabled, const CtbBitmapInfo* highlighted,
                                           const CtbBitmapInfo* checked, int messageId) {
  m_choices[key] =
      std::make_unique<CtwCommandBitmapButton>(commandId, normal, disabled, highlighted, checked, messageId);
}

CtwButton* CtwMultiChoiceBitmapButton::AddChoiceToToolBar(CtwToolBarCtrl* bar, const CtwCommandBaseButton* choice,
                                                          int id) {
  const auto* c = dynamic_cast<const CtwCommandBitmapButton*>(choice);
  if (!bar || !c) return nullptr;
  // The bar takes the pressed-in picture where the choice keeps its checked one.
  return bar->AddBitmapButton(c->GetCommandId(), c->GetNormal(), c->GetChecked(), c->GetHighlighted(),
                              c->GetDisabled(), CtbString(), c->GetMessageId(), id);
}

void CtwMultiChoiceBitmapButton::ShowChoice(const CtwCommandBaseButton* choice) {
  if (const auto* c = dynamic_cast<const CtwCommandBitmapButton*>(choice))
    SetBitmaps(c->GetNormal(), c->GetDisabled(), c->GetHighlighted(), c->GetChecked());
}
