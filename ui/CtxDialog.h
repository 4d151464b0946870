#pragma once
// A dialog that is also a container of data-bound widgets: it edits one settings group of the
// data server, takes its caption and its OK and Cancel captions from message texts, and asks its
// child panes every 500 ms to bring their state up to date.
//
// Its items are child windows that the concrete dialog creates (CreateItems) before the widgets
// are bound; OK and Cancel are the items with ids 1 and 2.
#include "core/CtbRect.h"
#include "core/CtbString.h"
#include "platform/Window.h"
#include "ui/CtbLabeledWidget.h"
#include "ui/CtbWidgetContainer.h"

class CtxWnd;

class CtxDialog : public plat::WindowHandler, public CtbWidgetContainer, public CtbLabeledWidget {
 public:
  enum : int { kIdOk = 1, kIdCancel = 2 };
  enum : int { kUpdateTimer = 11789, kUpdateInterval = 500 };
  enum : int { kOkText = 100002, kCancelText = 100003 };

  CtxDialog(int templateId, plat::Window* parent);
  ~CtxDialog() override;
  CtxDialog(const CtxDialog&) = delete;
  CtxDialog& operator=(const CtxDialog&) = delete;

  // The data id of the settings group the dialog edits.
  virtual int GetGroupId() = 0;
  // Creates the dialog's items (child windows) before the widgets are built; the base has none.
  virtual void CreateItems(plat::Window&) {}

  // Creates the window at a screen rectangle (hidden until shown) and initialises the dialog.
  bool Create(const CtbRect& rect);
  // Shows the dialog and dispatches messages until it ends: the ending result (1 OK, 2 Cancel),
  // -1 when no more input can come.
  int DoModal();
  void EndDialog(int result);
  void DestroyWindow();
  plat::Window* GetWindow() const { return m_window; }
  int GetTemplateId() const { return m_templateId; }
  bool ContinueModal() const { return m_continueModal; }

  void SetOkTextId(int id, bool applyNow);
  int GetOkTextId() const { return m_okText; }
  void SetCancelTextId(int id, bool applyNow);
  int GetCancelTextId() const { return m_cancelText; }
  void ApplyOkText();
  void ApplyCancelText();
  // The message text of the id becomes the caption of the dialog's item, when both exist.
  static void SetItemTextFromMessage(CtxDialog* dialog, int itemId, int messageId);
  // Binds a control object to the dialog's item with the id (the control takes over the item's
  // window); a labelled control then takes its label from its label id's message text. False when
  // there is no such item or the control has a window already.
  bool BindControl(int controlId, CtxWnd& control);
  // Showing refreshes the widgets first; answers whether the window was visible before.
  bool Show(bool shown);
  // Commits the focused editor, then applies the group when the data server accepts it and ends
  // with OK; otherwise the dialog stays open.
  virtual void OnOK();
  virtual void OnCancel() { EndDialog(kIdCancel); }

  // The container, over the dialog's window.
  void UpdateWidgets(int flags) override;
  bool IsVisible() override;
  CtxWidgetServer* GetWidgetServer() override;
  CtbWidget* GetWidget(int controlId) override;
  // The caption without its mnemonic ampersands.
  void SetLabelText(const CtbString& text) override;
  int GetDefaultLabelId() override;

  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;

 protected:
  virtual bool OnInitDialog();

 private:
  plat::Window* Item(int itemId) const;

  int m_templateId;
  plat::Window* m_parent;
  plat::Window* m_window = nullptr;
  int m_okText = kOkText;
  int m_cancelText = kCancelText;
  bool m_continueModal = false;
  int m_result = -1;
};
