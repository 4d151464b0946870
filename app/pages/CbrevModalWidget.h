#pragma once
// The wizard dialog's one content widget: the six pages in a widget set, one shown at a time (the
// Welcome page first). Enter never ends the wizard; Escape, Quit and the close box ask "Are you
// sure you want to quit?", and Yes stops any computation of the progress and save pages at its
// next progress notice, without a further question, before the dialog ends.
#include <vector>

#include "widgets/CtwModalWidget.h"

class CbrevPage;
class CbrevProgressMgr;
class CtwWidgetSet;

class CbrevModalWidget : public CtwModalWidget {
 public:
  enum : int { kQuitQuestion = 20000011 };
  enum : int { kPageCount = 6 };

  CbrevModalWidget();
  ~CbrevModalWidget() override;

  // Makes the set over the visible rectangle and the pages in it, and shows page 1.
  void BuildPages();
  bool CanOk() override { return false; }
  bool CanClose() override;

  CtwWidgetSet* GetPageSet() const { return m_set; }
  CbrevPage* GetPage(int page) const;
  // The managers told to stop when the user quits (the progress and the save page's).
  CbrevProgressMgr* GetProgressManager() const { return m_progressPage; }
  CbrevProgressMgr* GetSaveManager() const { return m_savePage; }

  void OnCreate() override;

 protected:
  // The page of a number, made with the set's size.
  virtual CbrevPage* MakePage(int page, int width, int height);

 private:
  CtwWidgetSet* m_set = nullptr;
  CbrevProgressMgr* m_progressPage = nullptr;
  CbrevProgressMgr* m_savePage = nullptr;
};
