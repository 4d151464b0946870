/*
 * Runs a modal dialog over a platform window and carries the edited values to its settings group.
 * Create makes the window and sends the initialising message, which OnMessage hands to
 * OnInitDialog to build the items, bind the group and caption the buttons. DoModal then pumps
 * messages until m_continueModal falls, normally through EndDialog called by OnOK or OnCancel. The
 * window can disappear while messages run, so m_window is cleared by the destroy message and
 * tested again before use.
 */
#include "ui/CtxDialog.h"

#include "core/CtbMessageServer.h"
#include "platform/ModalLoop.h"
#include "ui/CtbLabel.h"
#include "ui/CtbWidget.h"
#include "ui/CtxWidgetServer.h"
#include "ui/CtxWnd.h"

namespace {
plat::WindowSystem& System() { return plat::WindowSystem::Current(); }
}  // namespace

CtxDialog::CtxDialog(int templateId, plat::Window* parent) : m_templateId(templateId), m_parent(parent) {}

CtxDialog::~CtxDialog() { DestroyWindow(); }

bool CtxDialog::Create(const CtbRect& rect) {
  if (m_window) return false;
  m_window = System().CreateOwnedWindow(this, m_parent, {rect.left, rect.top, rect.right, rect.bottom}, 0);
  if (!m_window) return false;
  System().SendMessage(m_window, plat::kWmInitDialog, 0, 0);
  return true;
}

void CtxDialog::DestroyWindow() {
  // The timer goes before the window, since it is keyed to that window. Calling this again does
  // nothing, so the destructor may follow an explicit call.
  if (m_window && System().IsWindow(m_window)) {
    System().KillTimer(m_window, kUpdateTimer);
    System().DestroyWindow(m_window);
  }
  m_window = nullptr;
}

// Only lowers the flag: DoModal leaves its loop once the current handler returns, then hides the
// window. The window is not destroyed here.
void CtxDialog::EndDialog(int result) {
  m_result = result;
  m_continueModal = false;
  // What runs over the dialog (a message box) would keep its loop waiting: it ends, cancelled.
  plat::ModalLoop::CancelLoopsOver(this);
}

int CtxDialog::DoModal() {
  if (!m_window) return -1;
  // An owner that is already disabled, for instance by an outer dialog, is left alone and stays
  // disabled afterwards.
  const bool ownerWasEnabled = m_parent && m_parent->IsEnabled();
  if (ownerWasEnabled) m_parent->Enable(false);
  // Both fields are set before the dialog is shown, so an EndDialog called during showing keeps
  // its result and the loop is never entered.
  m_continueModal = true;
  m_result = -1;
  Show(true);
  // The dialog takes the activation and the focus, and gives them back when it ends.
  plat::Window* previousActive = System().GetActiveWindow();
  plat::Window* previousFocus = System().GetFocus();
  System().SetActiveWindow(m_window);
  // A control of the dialog that already holds the focus keeps it.
  if (!previousFocus || previousFocus->GetTopLevel() != m_window) System().SetFocus(m_window);
  // Cancels this dialog when a loop below it ends. If EndDialog(1) has already run, the flag is
  // down and the result stays 1 instead of turning into 2.
  const plat::ModalLoop running(this, [this] {
    if (!m_continueModal) return;
    m_result = kIdCancel;
    m_continueModal = false;
  });
  plat::WindowMessage message;
  while (m_continueModal) {
    if (!System().GetMessage(message)) {
      // The quit message is posted again so that the enclosing message loop ends as well.
      if (message.message == plat::kWmQuit) System().PostQuitMessage(static_cast<int>(message.wParam));
      m_continueModal = false;
      break;
    }
    // Return and Escape work the dialog's buttons, as in every dialog box.
    if (message.message == plat::kWmKeyDown && message.window && System().IsWindow(message.window) &&
        message.window->GetTopLevel() == m_window && message.window->IsInputEnabled()) {
      if (message.wParam == plat::kVkReturn) {
        OnOK();
        continue;
      }
      if (message.wParam == plat::kVkEscape) {
        OnCancel();
        continue;
      }
    }
    System().DispatchMessage(message);
  }
  // The owner and the earlier active and focused windows may have been destroyed during the loop,
  // so each is checked before it is touched.
  if (ownerWasEnabled && System().IsWindow(m_parent)) m_parent->Enable(true);
  if (m_window) Show(false);
  if (previousActive && System().IsWindow(previousActive)) System().SetActiveWindow(previousActive);
  if (previousFocus && System().IsWindow(previousFocus)) System().SetFocus(previousFocus);
  return m_result;
}

// Looks at direct children only; with duplicate ids the first child wins.
plat::Window* CtxDialog::Item(int itemId) const {
  if (!m_window) return nullptr;
  for (plat::Window* child : m_window->GetChildren())
    if (child->GetControlId() == itemId) return child;
  return nullptr;
}

// Without applyNow the id is only stored, which suits calls before Create: OnInitDialog applies it
// later.
void CtxDialog::SetOkTextId(int id, bool applyNow) {
  m_okText = id;
  if (applyNow) ApplyOkText();
}

void CtxDialog::SetCancelTextId(int id, bool applyNow) {
  m_cancelText = id;
  if (applyNow) ApplyCancelText();
}

void CtxDialog::ApplyOkText() { SetItemTextFromMessage(this, kIdOk, m_okText); }
void CtxDialog::ApplyCancelText() { SetItemTextFromMessage(this, kIdCancel, m_cancelText); }

void CtxDialog::SetItemTextFromMessage(CtxDialog* dialog, int itemId, int messageId) {
  if (dialog == nullptr) return;
  CtbString text;
  // An unknown message id leaves the item's present caption in place.
  if (!CtbMessageServer::GetInstance().FindMessage(messageId, text)) return;
  if (plat::Window* item = dialog->Item(itemId)) {
    item->SetText(static_cast<const char*>(text));
    item->Invalidate();
  }
}

bool CtxDialog::BindControl(int controlId, CtxWnd& control) {
  plat::Window* item = Item(controlId);
  if (!item || !control.SubclassWindow(item)) return false;
  // The label comes after the binding, because its text goes to the window the control has just
  // taken over.
  if (auto* labeled = dynamic_cast<CtbLabeledWidget*>(&control)) labeled->UpdateLabel();
  return true;
}

bool CtxDialog::Show(bool shown) {
  if (!m_window) return false;
  const bool wasVisible = m_window->IsVisible();
  if (shown) {
    ShowContainer(true);
    m_window->Show(true);
  } else {
    m_window->Show(false);
  }
  return wasVisible;
}

void CtxDialog::OnOK() {
  // Taking the focus away commits what an editor holds.
  System().SetFocus(nullptr);
  CtxWidgetServer* server = GetWidgetServer();
  const int group = GetGroupId();
  // Without a data server there is nothing to apply and the dialog simply ends with OK. A refused
  // group returns before EndDialog, so the modal loop keeps running.
  if (server && server->HasDataServer()) {
    if (!server->CanApplyGroup(group)) return;
    server->ApplyGroup(group);
  }
  EndDialog(kIdOk);
}

void CtxDialog::UpdateWidgets(int flags) {
  CtxWidgetServer* server = GetWidgetServer();
  if (!server) return;
  for (int group : GetGroups()) server->UpdateWidgets(group, flags);
}

bool CtxDialog::IsVisible() { return m_window && m_window->IsVisible(); }

CtxWidgetServer* CtxDialog::GetWidgetServer() { return CtxWidgetServer::GetApp(); }

// Null when there is no such item, and also when the item's handler is not a data-bound widget.
CtbWidget* CtxDialog::GetWidget(int controlId) {
  plat::Window* item = Item(controlId);
  return item ? dynamic_cast<CtbWidget*>(item->GetHandler()) : nullptr;
}

void CtxDialog::SetLabelText(const CtbString& text) {
  CtbString caption = text;
  CtbLabel::StripMnemonic(caption);
  if (m_window) m_window->SetText(static_cast<const char*>(caption));
}

int CtxDialog::GetDefaultLabelId() {
  const int id = m_window ? m_window->GetControlId() : 0;
  return id > 0 ? id : m_templateId;
}

// The order matters: the items must exist before the container binds widgets to them and before
// the captions of items 1 and 2 can be set.
bool CtxDialog::OnInitDialog() {
  CreateItems(*m_window);
  PushGroup(GetGroupId(), false);
  InitContainer();
  ApplyCancelText();
  ApplyOkText();
  System().SetTimer(m_window, kUpdateTimer, kUpdateInterval);
  return true;
}

intptr_t CtxDialog::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::kWmCreate:
      // The window exists from here: the dialog is titled by its label's message text.
      m_window = &window;
      OnWidgetsInitializing();
      UpdateLabel();
      return 0;
    case plat::kWmInitDialog:
      return OnInitDialog() ? 1 : 0;
    case plat::kWmShowWindow:
      ShowContainer(true);
      return 0;
    case plat::kWmTimer:
      if (static_cast<int>(wParam) == kUpdateTimer) {
        for (plat::Window* child : window.GetChildren())
          if (CtxWnd* pane = CtxWnd::FromWindow(child)) pane->OnIdleUpdate();
      }
      return 0;
    case plat::kWmSize:
      OnWidgetEvent(plat::LowWord(static_cast<uintptr_t>(lParam)), plat::HighWord(static_cast<uintptr_t>(lParam)));
      return 0;
    case plat::kWmCommand:
      if (plat::LowWord(wParam) == kIdOk) OnOK();
      else if (plat::LowWord(wParam) == kIdCancel) OnCancel();
      return 0;
    // Closing counts as Cancel and skips the default handling, so DoModal still has its window to
    // hide.
    case plat::kWmClose:
      OnCancel();
      return 0;
    case plat::kWmSetCursor: {
      if (plat::IsFrameOrClientHit(plat::LowWord(static_cast<uintptr_t>(lParam)))) return 1;
      break;
    }
    case plat::kWmDestroy:
      // Clearing the pointer keeps DoModal and DestroyWindow from using a window that is gone.
      m_window = nullptr;
      break;
    default:
      break;
  }
  return System().DefWindowProc(&window, message, wParam, lParam);
}
