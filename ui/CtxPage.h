#pragma once
// A page of a property sheet: a child window of the sheet that is also a container of data-bound
// widgets and a labelled widget, whose label is the text of its tab.
//
// The concrete page creates its items (child windows) in CreateItems and binds them in
// InitWidgets, both when the sheet first shows the page. Showing the page refreshes its widgets.
#include "core/CtbRect.h"
#include "core/CtbSize.h"
#include "core/CtbString.h"
#include "platform/Window.h"
#include "ui/CtbLabeledWidget.h"
#include "kernel/CtbPage.h"
#include "ui/CtbWidgetContainer.h"

class CtxPage : public plat::WindowHandler, public CtbPage, public CtbWidgetContainer, public CtbLabeledWidget {
 public:
  // The template id is the default label id: its message text titles the tab.
  explicit CtxPage(int templateId, const CtbSize& size = CtbSize(kDefaultWidth, kDefaultHeight));
  ~CtxPage() override;
  CtxPage(const CtxPage&) = delete;
  CtxPage& operator=(const CtxPage&) = delete;

  enum : int { kDefaultWidth = 250, kDefaultHeight = 150 };

  // Creates the items of the page; the base has none.
  virtual void CreateItems(plat::Window&) {}
  // The size the page's items need; the sheet is made large enough for its largest page.
  virtual CtbSize GetPageSize() { return m_size; }

  // Creates the page's window, hidden, in the sheet, then its items and widgets.
  bool Create(plat::Window* parent, const CtbRect& rect);
  void DestroyWindow();
  plat::Window* GetWindow() const { return m_window; }
  int GetTemplateId() const { return m_templateId; }
  // The tab text as the label set it (mnemonic ampersands kept).
  const CtbString& GetCaption() const { return m_caption; }
  // Shows or hides the page; a change is told to the page with the show message.
  void Show(bool shown);

  // The container, over the page's window.
  void UpdateWidgets(int flags) override;
  bool IsVisible() override;
  CtxWidgetServer* GetWidgetServer() override;
  CtbWidget* GetWidget(int controlId) override;
  void SetLabelText(const CtbString& text) override;
  int GetDefaultLabelId() override { return m_templateId; }

  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;

 private:
  int m_templateId;
  CtbSize m_size;
  CtbString m_caption;
  plat::Window* m_window = nullptr;
};
