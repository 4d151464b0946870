/*
 * Builds a bar of command buttons and connects them to the application's main frame. The Add
 * methods pick an id with FreeId, create the child with MakeChild and, for buttons, record the
 * command in m_commands under the child's id. That map is what links the two directions:
 * UpdateCommandStates asks the frame about each command to set its button's state, and a click
 * comes back through OnChildNotify to RunCommand, which posts the command to the frame. Hovering
 * over a child only changes the status text.
 */
#include "widgets/CtwToolBarCtrl.h"

#include <limits>
#include <memory>
#include <string>

#include "platform/WindowMessages.h"
#include "platform/WindowSystem.h"
#include "ui/CtbLabel.h"
#include "ui/CtkCmdUI.h"
#include "ui/CtkFrameWnd.h"
#include "ui/CtxApplication.h"
#include "ui/CtxToolTip.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/CtwBitmapButton.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwMultiChoiceButton.h"
#include "widgets/CtwSeparator.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

plat::Window* MainWindow() {
  CtxApplication* app = CtxApplication::GetApp();
  plat::Window* window = app ? app->GetMainWindow() : nullptr;
  // The application may still hold a window that has already been destroyed, so callers get null
  // for that as well as for no application.
  return window && System().IsWindow(window) ? window : nullptr;
}

// The picture of the full-screen toggle: cell 7 of strips of 24-pixel cells, each with its mask.
CtbBitmapInfo FullScreenPicture(int resourceId, int maskId) { return CtbBitmapInfo(resourceId, 24, 7, maskId); }

}  // namespace

CtwToolBarCtrl::CtwToolBarCtrl() {
  SetAcceptsFocus(false);
  EnableToolTip();
  SetLayout(new CtwLayout(0, 1, 1, true, false));
}

CtwToolBarCtrl::~CtwToolBarCtrl() = default;

int CtwToolBarCtrl::NextId() {
  m_idCounter += 2;
  return m_idCounter;
}

int CtwToolBarCtrl::GetCommand(int childId) const {
  // Looks up without inserting, so asking about an unknown child leaves the map as it was and
  // gives 0.
  const auto it = m_commands.find(childId);
  return it == m_commands.end() ? 0 : it->second;
}

int CtwToolBarCtrl::FreeId(int id) {
  // An id chosen by the caller is not replaced when it is taken: the result is -1, on which
  // MakeChild gives up.
  if (id != -1) return GetChild(id) ? -1 : id;
  // An automatic id that a child was given by hand already is passed over.
  do {
    // Checked before NextId adds 2, as going past the largest int would be undefined.
    if (m_idCounter > std::numeric_limits<int>::max() - 2) return -1;
    id = NextId();
  } while (GetChild(id));
  return id;
}

template <class W>
W* CtwToolBarCtrl::MakeChild(W* widget, const CtbString& name, const CtbRect& rect, int id) {
  // Owns the widget until the bar has it as a child, so the early returns delete it and callers
  // need only test for null.
  std::unique_ptr<W> made(widget);
  if (id == -1) return nullptr;
  made->Create(kCtwTabChild | kCtwVisible, this, name, rect, id);
  // Success is judged by what the bar holds under the id, not by Create's result. A widget that
  // did not get its place is taken down before its owner deletes it.
  if (GetChild(id) != made.get()) {
    made->DestroyWidget();
    return nullptr;
  }
  return made.release();
}

CtwButton* CtwToolBarCtrl::AddButton(int command, const CtbBitmapInfo* bitmap, const CtbString& name, int messageId,
                                     int id) {
  auto* button = MakeChild(new CtwButton(), name, CtbRect(0, 0, m_buttonSize.cx, m_buttonSize.cy), FreeId(id));
  if (!button) return nullptr;
  button->SetBitmap(bitmap);
  button->SetFlat(true);
  RegisterButton(command, button, messageId);
  return button;
}

CtwBitmapButton* CtwToolBarCtrl::AddBitmapButton(int command, const CtbBitmapInfo* normal, const CtbBitmapInfo* pressed,
                                                 const CtbBitmapInfo* highlighted, const CtbBitmapInfo* disabled,
                                                 const CtbString& name, int messageId, int id) {
  auto* button =
      MakeChild(new CtwBitmapButton(), name, CtbRect(0, 0, m_buttonSize.cx, m_buttonSize.cy), FreeId(id));
  if (!button) return nullptr;
  // The pressed-in picture is the one a checked command shows.
  button->SetBitmaps(normal, disabled, highlighted, pressed);
  button->SetFlat(true);
  RegisterButton(command, button, messageId);
  return button;
}

void CtwToolBarCtrl::RegisterButton(int command, CtwButton* button, int messageId) {
  // A button that is not the bar's child under its id would take over the command of the child
  // that is.
  if (!button || GetChild(button->GetId()) != button) return;
  button->SetMessageId(messageId);
  // Keyed by the child's id, which is why the button must already be created. Registering the same
  // button again replaces its command.
  m_commands[button->GetId()] = command;
  button->SetNoFocus(true);
  Relayout();
  if (CtxToolTip* tip = GetToolTip()) {
    const CtbString text = CtbLabel::GetToolTipText(messageId);
    tip->AddTool(button, static_cast<const char*>(text));
  }
}

void CtwToolBarCtrl::RebindButton(int command, CtwButton* button, int messageId) {
  if (!button || GetChild(button->GetId()) != button) return;
  button->SetMessageId(messageId);
  m_commands[button->GetId()] = command;
  if (CtxToolTip* tip = GetToolTip()) {
    // Removed before it is added again, so that the tip does not keep the text of the old message.
    // The size and place of the button do not change, so no new layout is asked for.
    tip->RemoveTool(button);
    const CtbString text = CtbLabel::GetToolTipText(messageId);
    tip->AddTool(button, static_cast<const char*>(text));
  }
}

CtwSeparator* CtwToolBarCtrl::AddSeparator(int id) {
  auto* separator = new CtwSeparator();
  // Set before creation so that the flow layout finds the right extent from the start. A separator
  // has no entry in m_commands and counts as command 0.
  separator->SetSize(m_separatorSize);
  return MakeChild(separator, CtbString(), CtbRect(0, 0, m_separatorSize, m_separatorSize), FreeId(id));
}

void CtwToolBarCtrl::Relayout() {
  CtwLayout* layout = GetLayout();
  if (!layout) return;
  switch (m_layoutMode) {
    case kFlow: layout->Relayout(); break;
    case kOneRow: layout->FitOwner(CtwLayout::kRow); break;
    case kOneColumn: layout->FitOwner(CtwLayout::kColumn); break;
    default: break;
  }
}

// ---- Command states ----

CtkFrameWnd* CtwToolBarCtrl::GetCommandTarget() {
  plat::Window* main = MainWindow();
  return main ? dynamic_cast<CtkFrameWnd*>(main->GetHandler()) : nullptr;
}

void CtwToolBarCtrl::UpdateCommandStates() {
  // A hidden or disabled bar is left alone, which spares the frame a query for each button.
  if (!IsWindowVisible() || !(GetDrawState() & kCtwStateEnabled)) return;
  // The loops run over a copy of the list, so a handler that adds a child to the bar does not
  // disturb them.
  const std::vector<CtwWidget*> children = GetChildren();
  if (children.empty()) return;
  // Children bound to a value id are refreshed from the data server, which needs no frame and so
  // comes before the target is looked up.
  if (CtxWidgetServer* server = CtxWidgetServer::GetApp()) {
    for (CtwWidget* child : children) {
      if (child->GetValueId() != -1) server->OnDataChanged(child->GetValueId(), 1);
    }
  }
  CtkFrameWnd* target = GetCommandTarget();
  if (!target) return;
  for (CtwWidget* child : children) {
    // A child never registered gets command 0, which no update concerns.
    const int command = m_commands[child->GetId()];
    // These have no handler in the frame: asking it would get no answer, and UpdateButton would
    // then disable the child.
    if (command == 0 || command == kOwnerAction || command == kNoCommand) continue;
    UpdateButton(target, command, child);
  }
}

void CtwToolBarCtrl::UpdateButton(CtkFrameWnd* target, int command, CtwWidget* child) {
  CtkCmdUI update(command, child);
  const bool handled = target->OnCmdMsg(command, CtxCommandWidget::kUpdateCommandUI, &update, nullptr);
  // Every command that can run here answers its update (a command entry answers both), so a
  // command nobody answered has no handler at all: its button is disabled.
  if (!handled && !update.IsEnableChanged()) update.Enable(false);
}

// ---- What the buttons tell ----

void CtwToolBarCtrl::ShowStatus(int childId) {
  plat::Window* main = MainWindow();
  if (!main) return;
  auto* button = dynamic_cast<CtwButton*>(GetChild(childId));
  // A child that is not a button, such as a separator, is looked up with a message id of -1.
  const CtbString status = CtbLabel::GetStatusText(button ? button->GetMessageId() : -1);
  const std::string text = status.ToStdString();
  // Sent and not posted, because the message carries a pointer into the local string, which is
  // gone once this function returns.
  System().SendMessage(main, plat::kWmSetMessageString, 0, reinterpret_cast<plat::LParam>(text.c_str()));
}

void CtwToolBarCtrl::ShowIdleStatus() {
  if (plat::Window* main = MainWindow())
    System().SendMessage(main, plat::kWmSetMessageString, CtkFrameWnd::kIdleMessageId, 0);
}

void CtwToolBarCtrl::RunCommand(int command) {
  if (command == kNoCommand) return;
  if (command == kOwnerAction) {
    // The owner's button opens its choices directly, without going through the frame.
    if (auto* owner = dynamic_cast<CtwMultiChoiceButtonData*>(GetParentWidget())) owner->Expand();
    return;
  }
  // A command message carries the command in the low 16 bits of its first parameter, so the
  // command is masked to them and the upper half stays 0, as for a menu choice.
  CtkFrameWnd* target = GetCommandTarget();
  // Posted: the command may rebuild or destroy this bar, which is still inside the button's click.
  if (target && target->GetWindow())
    System().PostMessage(target->GetWindow(), plat::kWmCommand, static_cast<plat::WParam>(command & 0xFFFF), 0);
}

int CtwToolBarCtrl::OnChildNotify(int childId, int code, int a, int b, void* c) {
  switch (code) {
    case kCtwNotifyEnter:
      ShowStatus(childId);
      return 0;
    case kCtwNotifyLeave:
      ShowIdleStatus();
      return 0;
    case kCtwNotifyClicked: {
      // A bar shown as a popup closes before its command is issued, so the popup is no longer open
      // when the frame handles the posted message.
      if (HasStyle(kCtwHiddenChild)) ClosePopup();
      RunCommand(m_commands[childId]);
      return 0;
    }
    default:
      return CtwWidget::OnChildNotify(childId, code, a, b, c);
  }
}

// ---- The full-screen bar ----

void CtwFullScreenToolBarCtrl::OnCreate() {
  CtwToolBarCtrl::OnCreate();
  // Has to come before the button is added, since AddBitmapButton takes the button's rectangle
  // from this size.
  SetButtonSize(CtbSize(28, 28));
  const CtbBitmapInfo normal = FullScreenPicture(10043, 10036);
  const CtbBitmapInfo pressed = FullScreenPicture(10038, 10041);
  const CtbBitmapInfo highlighted = FullScreenPicture(10040, 10042);
  // The normal picture also serves as the disabled one, so the toggle looks the same in both
  // states.
  AddBitmapButton(kToggleCommand, &normal, &pressed, &highlighted, &normal, CtbString(), kToggleMessage);
}
