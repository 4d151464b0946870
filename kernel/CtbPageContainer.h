#pragma once
// A container of pages shown one at a time, such as a property sheet, seen without its window: the
// kernels and the application reach settings pages through it. The windowing layer implements it;
// pages it does not know count as no page there.
class CtbPage;

class CtbPageContainer {
 public:
  CtbPageContainer() = default;
  CtbPageContainer(const CtbPageContainer&) = delete;
  CtbPageContainer& operator=(const CtbPageContainer&) = delete;
  virtual ~CtbPageContainer() = default;

  virtual int GetPageCount() = 0;
  // The page shown, or null.
  virtual CtbPage* GetActivePage() = 0;
  // The page at a 0-based index, or null.
  virtual CtbPage* GetPage(int index) = 0;
  // Each true when the page was shown.
  virtual bool SetActivePage(CtbPage* page) = 0;
  virtual bool SetActivePage(int index) = 0;
  virtual void AddPage(CtbPage* page) = 0;
  virtual void RemovePage(int index) = 0;
  virtual void RemovePage(CtbPage* page) = 0;
};
