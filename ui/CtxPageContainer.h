#pragma once
// A property sheet: a top-level window with a row of tabs above a page area, showing one of its
// pages (CtxPage) at a time. It is the window layer's page container; any page that is not a
// CtxPage counts as no page. The sheet does not own its pages: their owner keeps them alive while
// the sheet holds them.
//
// Pages get their windows when they are first shown. Before the sheet's window exists, choosing
// the active page only chooses the one shown first.
//
// The sheet is titled by its caption (a text, or a message id's text) and, as a labelled widget,
// by its label's message text without mnemonic ampersands. The close box destroys the sheet; the
// floating forms (CtxTabCtrl, CtxPropertySheet) hide it instead.
#include <cstdint>
#include <vector>

#include "core/CtbPoint.h"
#include "core/CtbRect.h"
#include "core/CtbSize.h"
#include "core/CtbString.h"
#include "platform/Window.h"
#include "ui/CtbLabeledWidget.h"
#include "kernel/CtbPageContainer.h"

class CtxPage;

class CtxPageContainer : public plat::WindowHandler, public CtbPageContainer, public CtbLabeledWidget {
 public:
  // Show commands.
  enum : int { kShowHide = 0, kShowShow = 5 };
  // Window styles recorded for the sheet's window.
  enum : uint32_t {
    kStylePopup = plat::kStylePopup,
    kStyleCaption = plat::kStyleCaption,
    kStyleSysMenu = plat::kStyleSysMenu,
    kStyleContextHelp = plat::kStyleContextHelp,
    kStyleModalFrame = 0x00000080u,
  };
  enum : uint32_t { kExStyleToolWindow = 0x80u };
  // The cursor over the sheet's frame and caption (the program's arrow).
  enum : int { kArrowCursor = 10005 };
  // Layout of the tab row and the page area, in pixels.
  enum : int { kMargin = 7, kTabHeight = 20, kTabPadding = 12, kMinTabWidth = 40 };

  CtxPageContainer(int captionId, int firstPage);
  CtxPageContainer(const CtbString& caption, int firstPage);
  ~CtxPageContainer() override;
  CtxPageContainer(const CtxPageContainer&) = delete;
  CtxPageContainer& operator=(const CtxPageContainer&) = delete;

  int GetPageCount() override { return static_cast<int>(m_pages.size()); }
  CtbPage* GetActivePage() override;
  CtbPage* GetPage(int index) override;
  bool SetActivePage(CtbPage* page) override;
  bool SetActivePage(int index) override;
  // Takes the page's label from its message text, then adds it.
  void AddPage(CtbPage* page) override;
  void RemovePage(int index) override;
  void RemovePage(CtbPage* page) override;

  // The title without mnemonic ampersands.
  void SetLabelText(const CtbString& text) override;
  // The sheet's own control id.
  int GetDefaultLabelId() override;

  void SetTitle(const CtbString& title);
  const CtbString& GetTitle() const { return m_title; }
  // Show command 5 for true, 0 for false.
  void Show(bool shown);
  void ShowWindow(int command);
  bool IsWindowVisible() const { return m_window && m_window->IsVisible(); }

  // Creates the sheet as a modeless window with the given styles, hidden until shown, near its
  // owner (which may be null). False, and no window, when creation fails.
  bool CreateSheet(plat::Window* owner, uint32_t style, uint32_t exStyle);
  void DestroyWindow();
  plat::Window* GetWindow() const { return m_window; }
  plat::Window* GetOwner() const { return m_owner; }
  uint32_t GetStyle() const { return m_style; }
  uint32_t GetExStyle() const { return m_exStyle; }
  int GetActiveIndex() const { return m_active; }
  int GetIndex(const CtbPage* page) const;
  // The tab of a page and the page area, in the sheet's client coordinates.
  CtbRect GetTabRect(int index);
  CtbRect GetPageRect() const;
  // The page whose tab holds a client point, or -1.
  int TabFromPoint(const CtbPoint& point);
  // The cursor resource the sheet last showed; 0 before.
  int GetShownCursor() const { return m_cursor; }

  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;

 protected:
  // After creation: shows the active page; true.
  virtual bool OnInitDialog();
  // A system command (its low four bits cleared); closing destroys the sheet.
  virtual void OnSysCommand(unsigned command);
  virtual void OnShowWindow(bool shown);
  // A command from a child window; false when it is not handled.
  virtual bool OnCommand(int id);
  CtxPage* GetActiveCtxPage();
  static CtxPage* AsCtxPage(CtbPage* page);

 private:
  void Paint(plat::Window& window);
  CtbSize ComputePageSize();
  // Hides the page shown and shows the active one, creating its window when needed.
  void ShowActivePage();

  std::vector<CtxPage*> m_pages;
  int m_active;
  CtbString m_title;
  plat::Window* m_window = nullptr;
  plat::Window* m_owner = nullptr;
  uint32_t m_style = 0;
  uint32_t m_exStyle = 0;
  int m_cursor = 0;
  CtxPage* m_shown = nullptr;
};
