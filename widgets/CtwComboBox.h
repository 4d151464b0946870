#pragma once
// The drop-down choice box of the widget library: a closed box showing the chosen item's text, an
// arrow button at its right edge (child 1) and a list of the choices (child 2) that opens in a
// popup under the box. The box is bound to a value id and to a second id listing the choices; the
// chosen value is the chosen item's data, its index in the data server's item map.
//
// A press on the box or its button opens the list; the highlight follows the pointer; a press or
// a release in the list chooses the row under the pointer, closes the list and commits the value.
// Every other close (Escape, a press elsewhere) restores the choice of the moment of opening and
// commits nothing. On the closed box the wheel and the arrow, Home and End keys change the choice
// and commit it at once. Without a choice the box commits nothing: the receiver keeps its value.
//
// It handles its navigation keys itself, so key messages aimed at it skip the dialog's key
// translation (Return stays with it); Escape at the closed box cancels the dialog the box sits in,
// as from any other widget, while Escape with the list open only closes the list.
#include "ui/CtkMessageFilter.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwListCtrl.h"
#include "widgets/CtwWidget.h"

class CtwComboBox;

// The arrow button: it never takes the focus, repeats its press every 50 ms while held, and looks
// pushed while its state is above 0.
class CtwComboBoxButton : public CtwButton {
 public:
  CtwComboBoxButton();

  int GetDrawState() override;
  // The look draws the arrow only when it uses standard buttons; other looks draw it with the
  // box's background.
  void Draw(Ctb2DDraw& draw) override;
  void OnPaintPrepare() override;
  void EraseBackground(const CtbRect& rect) override;
  void OnButtonDown(CtbToolEvent& event) override;
  void OnAutoRepeat(CtbToolEvent& event) override;
  void OnMouseLeave() override;
};

// The list that opens in the popup.
class CtwComboBoxListCtrl : public CtwListCtrl {
 public:
  CtwComboBoxListCtrl();

  bool IsCancelled() const { return m_cancel; }
  CtwItem* GetSavedItem() const { return m_saved; }
  CtwComboBox* GetComboBox() const;

  void OnPopupOpening() override;
  // Restores the saved choice after a cancelled close, commits the box's value after an accepted one.
  void OnPopupClosed() override;
  // Tells the box (11) and repaints; neither scrolls nor commits.
  void SelectionChanged() override;
  void SelectFont(Ctb2DDraw& draw) override;
  void OnButtonDown(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;
  // The highlight follows the pointer, with a button held or not.
  void OnMouseMove(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override { OnMouseMove(event); }
  // A press on the box, a drag into the list and a release there choose the row under the pointer.
  bool WantsUpWithoutPress() override { return true; }
  // Escape cancels and closes; other keys move the highlight, and on the closed box commit.
  void OnKeyDown(CtbToolEvent& event) override;
  // Escape in the open list is the list's own: it closes the list, not the dialog.
  bool TakesKey(int) const override { return true; }
  void OnSysKeyDown(CtbToolEvent& event) override;
  void OnItemRemoving(CtwItem* item) override;
  void RemoveAll() override;

 protected:
  // The list draws as focused: the selected row shows in the highlight colour.
  int GetItemDrawState() override { return GetDrawState() | kCtwStateFocused; }

 private:
  bool m_cancel = true;
  CtwItem* m_saved = nullptr;
};

class CtwComboBox : public CtwWidget, public CtkOwnKeysWidget {
 public:
  enum : int { kButtonId = 1, kListId = 2 };

  CtwComboBox();
  ~CtwComboBox() override;

  // The list's item count.
  virtual int GetCount();
  CtwComboBoxButton* GetButton() const { return m_button; }
  CtwComboBoxListCtrl* GetList() const { return m_list; }
  int GetItemHeight() const { return m_itemHeight; }
  int GetVisibleRows() const { return m_visibleRows; }
  void SetVisibleRows(int rows) { m_visibleRows = rows; }

  // The first selected item of the list; null when nothing is chosen.
  CtwItem* GetSelectedItem() const;
  // Makes the item the only selected one unless it is already.
  void SelectItem(CtwItem* item);
  bool IsDroppedDown() const;
  // Opens the list under the box; the owner (the box or its button) lets go of its press.
  void DropDown(CtwWidget* owner);
  // The height of the open list for the current choices.
  int GetListHeight();

  // Fits the box to its widest choice.
  void AdjustSize() override;
  // Passes the small and scroll-bar styles on to the list and the button.
  int ModifyStyle(int remove, int add) override;
  int GetDrawState() override;
  int OnChildNotify(int childId, int code, int a, int b, void* c) override;
  bool HasInset() override { return true; }

  // The binding: the list and the button share the box's widget server.
  void OnBound(CtxWidgetServer* server, int groupId) override;
  void OnUnbound() override;
  void ApplyRange() override;
  void ShowValue() override;
  bool FillValue() override;

  void OnPaintPrepare() override;
  void Draw(Ctb2DDraw& draw) override;
  void OnCreate() override;
  void OnSize(int width, int height) override;

  void OnButtonDown(CtbToolEvent& event) override;
  void OnMouseWheel(CtbToolEvent& event) override;
  void OnKeyDown(CtbToolEvent& event) override { OnSysKeyDown(event); }
  void OnKeyRepeat(CtbToolEvent& event) override { OnKeyDown(event); }
  void OnSysKeyDown(CtbToolEvent& event) override;
  bool TakesKey(int virtualKey) const override { return IsDroppedDown() || !IsCancelKey(virtualKey); }

 private:
  void RedrawNow();
  bool IsEnabledWithAncestors() { return (CtwWidget::GetDrawState() & kCtwStateEnabled) != 0; }

  int m_itemHeight;
  int m_visibleRows = 5;
  CtwComboBoxButton* m_button = nullptr;
  CtwComboBoxListCtrl* m_list = nullptr;
};
