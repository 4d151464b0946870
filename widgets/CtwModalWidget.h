#pragma once
// The top widget of a modal dialog: OK applies the settings group it edits (the data id the
// hosting dialog gives it) and ends the dialog with 1; Cancel (and Escape) ends it with 0; Apply applies
// and stays. Each may be refused by the widget (CanOk, CanClose, CanApply), and OK and Apply are
// refused when the group's part refuses the group. Widgets bound after the modal widget's window
// is made belong to its group: the group opens as the window is created and stays open.
#include "widgets/CtwWidget.h"

class CtkDialog;

class CtwModalWidget : public CtwWidget {
 public:
  // Child ids of the standard buttons.
  enum : int { kOkId = 10004, kCancelId = 10005, kApplyId = 10006 };
  // What the hosting dialog ends with.
  enum : int { kResultClosed = 0, kResultOk = 1 };

  CtwModalWidget();
  ~CtwModalWidget() override = default;

  // Creates the window: a child window when the style is odd, visible with 0x4, disabled with 0x8.
  virtual bool CreateModal(int style, plat::Window* parent, const CtbRect& rect, int id);
  virtual bool CanOk() { return true; }
  virtual bool CanClose() { return true; }
  virtual bool CanApply() { return true; }

  // What the hosting dialog calls on Enter, and on Escape or its close box.
  void OnOk() override;
  void Close() override;
  void OnApply();
  // The hosting dialog (the parent window's), or null.
  CtkDialog* GetDialog() const;
  // Clicks of the standard buttons.
  int OnChildNotify(int childId, int code, int a, int b, void* c) override;
  // Adds OK, Cancel or Apply (by its id) as a push button at the bottom right of the visible
  // rectangle: added Apply first, then Cancel, then OK, the row reads OK, Cancel, Apply, half a
  // button height apart and from the edges. False for another id or when the button is not made.
  bool AddStandardButton(int id);

  bool IsModalWidget() const override { return true; }
  bool CreateWidget(int flags, plat::Window* parent, const CtbRect& rect, int controlId) override;
  void SetDataId(int id) override { m_dataId = id; }
  int GetDataId() const { return m_dataId; }
  void OnCreate() override;

 private:
  // Takes the focus from every window (an edit commits what was typed) and applies the group;
  // false when the group's part refuses it.
  bool ApplyGroup();

  int m_dataId = -1;
};
