#pragma once
// A container that shows one of several pages at a time (a property sheet, a set of tabs). Pages
// are known by position (0 first) or by object; a page the container cannot hold counts as no
// page: it is neither added nor found, and the operations answer null or false.
class CtbPage;

class CtbPageContainer {
 public:
  CtbPageContainer() = default;
  CtbPageContainer(const CtbPageContainer&) = delete;
  CtbPageContainer& operator=(const CtbPageContainer&) = delete;
  virtual ~CtbPageContainer() = default;

  virtual int GetPageCount() = 0;
  virtual CtbPage* GetActivePage() = 0;
  virtual CtbPage* GetPage(int index) = 0;
  virtual bool SetActivePage(CtbPage* page) = 0;
  virtual bool SetActivePage(int index) = 0;
  virtual void AddPage(CtbPage* page) = 0;
  virtual void RemovePage(int index) = 0;
  virtual void RemovePage(CtbPage* page) = 0;
};
