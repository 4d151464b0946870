#pragma once
// A tool-bar button that stands for one of several commands. Its face shows the current choice and
// a small triangle in its bottom-right corner marks that there are more. A press on the triangle
// opens a popup tool bar with one button per choice at once; a press elsewhere opens it once the
// button has been held for 150 ms, and a quicker click is a plain click of the current choice (the
// tool bar turns it into the command registered for the button). Releasing over a choice in the
// popup picks it, also at the end of the drag that opened the popup.
//
// The popup also offers an expand button: it replaces the multi-choice button in its tool bar by all
// its choices side by side (with separators from its neighbours where there are none) and a narrow
// collapse button that folds them back. Expanded buttons take the ids after the button's own: own
// id + 2, + 3, ... for the choices, the next for the collapse button, when no other child of the
// bar holds any of them; otherwise (a bar of automatic ids, which step by 2, leaves no such room)
// they take ids after every child of the bar and stand at its end. A button destroyed while
// expanded takes the buttons and separators it added with it.
//
// The bound value selects the current choice by key: an unknown key keeps the current one, or picks
// the smallest key when there is none yet.
#include <list>
#include <map>
#include <memory>

#include "core/CtbPoint.h"
#include "core/CtbSize.h"
#include "widgets/CtwBitmapButton.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwCommandButton.h"

class CtbRegion;
class CtwMCBCollapseButton;
class CtwToolBarCtrl;

// What a multi-choice button keeps, whatever its button class.
class CtwMultiChoiceButtonData {
 public:
  CtwMultiChoiceButtonData() = default;
  virtual ~CtwMultiChoiceButtonData();
  CtwMultiChoiceButtonData(const CtwMultiChoiceButtonData&) = delete;
  CtwMultiChoiceButtonData& operator=(const CtwMultiChoiceButtonData&) = delete;

  // Lays all choices out in the parent tool bar in place of the button; nothing when expanded
  // already or outside a tool bar.
  virtual void Expand() = 0;
  // Folds the choices back into the button; nothing unless expanded.
  virtual void Collapse() = 0;

  int GetCurrentChoice() const { return m_current; }
  const std::map<int, std::unique_ptr<CtwCommandBaseButton>>& GetChoices() const { return m_choices; }
  // The popup tool bar, once built.
  CtwToolBarCtrl* GetPopupBar() const { return m_popup; }
  CtwMCBCollapseButton* GetCollapseButton() const { return m_collapseButton; }
  // The collapse button tells when it goes.
  void ForgetCollapseButton() { m_collapseButton = nullptr; }

 protected:
  // The popup tool bar (a child of the button), built on first use and kept.
  CtwToolBarCtrl* m_popup = nullptr;
  int m_current = -1;
  // Given to the popup tool bar; 0 by 0 keeps the bar's own.
  CtbSize m_popupButtonSize{0, 0};
  std::map<int, std::unique_ptr<CtwCommandBaseButton>> m_choices;
  bool m_expandable = true;
  bool m_expanded = false;
  bool m_overArrow = false;
  int m_arrowPointCount = 3;
  std::unique_ptr<CtbPoint[]> m_arrowPoints;
  // Where a press opens the popup at once.
  std::unique_ptr<CtbRegion> m_arrowZone;
  // The buttons and separators Expand added to the parent tool bar.
  std::list<CtwWidget*> m_expandedWidgets;
  CtwMCBCollapseButton* m_collapseButton = nullptr;
};

template <class B>
class CtwMultiChoiceButtonT : public B, public CtwMultiChoiceButtonData {
 public:
  // The press is held this long before the popup opens.
  static constexpr int kHoldDelay = 150;
  // The window timer that measures the hold: the tool's repeat ticks only start one repeat interval
  // after the delay.
  enum : int { kHoldTimer = 10010 };

  CtwMultiChoiceButtonT();
  ~CtwMultiChoiceButtonT() override;

  virtual void SetPopupButtonSize(const CtbSize& size) { m_popupButtonSize = size; }
  virtual bool IsExpandable() { return m_expandable; }
  virtual bool IsExpanded() { return m_expanded; }
  // Adds a button for the choice to a tool bar under the id (-1: the bar's next one).
  virtual CtwButton* AddChoiceToToolBar(CtwToolBarCtrl* bar, const CtwCommandBaseButton* choice, int id) = 0;
  // Shows the choice on the button's face.
  virtual void ShowChoice(const CtwCommandBaseButton* choice) = 0;

  void Expand() override;
  void Collapse() override;

  // Tells the parent (a tool bar runs the button's command); nothing while the button is opening
  // its popup. Nothing is sent to the data server.
  void Click() override;
  void Draw(Ctb2DDraw& draw) override;
  void OnCreate() override;
  void OnButtonDown(CtbToolEvent& event) override;
  void OnAutoRepeat(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;
  void OnTimer(int id) override;
  void OnMouseEnter(const CtbPoint& point) override;
  void OnMouseHover(const CtbPoint& point) override;
  void ShowValue() override;

  bool IsOverArrow() const { return m_overArrow; }
  // The bounding box of the arrow zone (client coordinates); empty before creation.
  CtbRect GetArrowZone() const;
  bool IsPopupOpen() const;

 protected:
  void BuildPopup();
  void OpenChoices();
  bool InArrowZone(const CtbPoint& point) const;
  // Lays the parent tool bar out again after an expansion or a collapse.
  void RelayoutBar(CtwToolBarCtrl* bar);
};

class CtwMultiChoiceButton : public CtwMultiChoiceButtonT<CtwButton> {
 public:
  // Replaces the choice of the key. The label is not copied.
  void AddChoice(int key, int commandId, const CtbBitmapInfo* picture, const char* label, int messageId);

  CtwButton* AddChoiceToToolBar(CtwToolBarCtrl* bar, const CtwCommandBaseButton* choice, int id) override;
  void ShowChoice(const CtwCommandBaseButton* choice) override;
};

class CtwMultiChoiceBitmapButton : public CtwMultiChoiceButtonT<CtwBitmapButton> {
 public:
  // Replaces the choice of the key.
  void AddChoice(int key, int commandId, const CtbBitmapInfo* normal, const CtbBitmapInfo* disabled,
                 const CtbBitmapInfo* highlighted, const CtbBitmapInfo* checked, int messageId);

  CtwButton* AddChoiceToToolBar(CtwToolBarCtrl* bar, const CtwCommandBaseButton* choice, int id) override;
  void ShowChoice(const CtwCommandBaseButton* choice) override;
};

extern template class CtwMultiChoiceButtonT<CtwButton>;
extern template class CtwMultiChoiceButtonT<CtwBitmapButton>;
