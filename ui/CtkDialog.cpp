/*
 * Runs a modal dialog around one hosted widget. The constructors keep position and size in dialog
 * units; Create writes them into a template in memory, disables the owner and makes the window
 * from the template's header. DoModal, called after Create, runs a nested message loop until
 * EndDialog or a cancellation clears m_continueModal, then gives activation and focus back and
 * destroys the window. Keys pass through PreTranslateMessage before dispatch, and closing by key,
 * system menu or window message meets in CloseLikeEscape.
 */
#include "ui/CtkDialog.h"

#include <new>

#include "platform/GdiResources.h"
#include "platform/ModalLoop.h"
#include "platform/PlatIcon.h"
#include "platform/WindowMessages.h"
#include "ui/CtbPane.h"
#include "ui/CtkMenu.h"
#include "ui/CtkMouseTracker.h"

namespace {

constexpr uint32_t kStyleA = CtkDialog::kStylePopup | CtkDialog::kStyleVisible | CtkDialog::kStyleCaption |
                             CtkDialog::kStyleModalFrame;

// Stores the low byte first, so 0x1234 becomes 34 12 in hexadecimal. The caller must have sized
// the vector to hold both bytes.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  Put16(bytes, at, static_cast<uint16_t>(v & 0xFFFF));
  Put16(bytes, at + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace

// The 300 by 300 are dialog units, which Create converts to pixels.
CtkDialog::CtkDialog(int dataId, CtkHostedWidget* widget, plat::Window* parent)
    : m_widget(widget), m_style(kStyleA), m_width(300), m_height(300), m_parent(parent) {
  if (m_widget) m_widget->SetDataId(dataId);
}

// Takes the rectangle in pixels and converts it to dialog units. A style of 0 selects the default
// style with a system menu added.
CtkDialog::CtkDialog(int dataId, CtkHostedWidget* widget, const CtbRect& rect, uint32_t style, plat::Window* parent)
    : m_widget(widget),
      m_style(style != 0 ? style : kStyleA | kStyleSysMenu),
      m_x(PixelsToUnitsX(rect.left)),
      m_y(PixelsToUnitsY(rect.top)),
      m_width(PixelsToUnitsX(rect.Width())),
      m_height(PixelsToUnitsY(rect.Height())),
      m_parent(parent) {
  if (m_widget) m_widget->SetDataId(dataId);
}

CtkDialog::~CtkDialog() {
  // The windows go first, since destroying them still uses the widget.
  DestroyWindow();
  delete m_widget;
}

std::vector<uint8_t> CtkDialog::BuildTemplate(const CtbString& caption) const {
  // One unit more than the caption for its terminating zero. The caption starts at byte 22, so a
  // caption of 4 characters gives 5 units and 32 bytes. The vector starts zeroed, which supplies
  // the terminator and the empty menu and class fields.
  const int units = caption.GetLength() + 1;
  std::vector<uint8_t> bytes(22 + 2 * static_cast<size_t>(units), 0);
  Put32(bytes, 0, m_style);
  Put32(bytes, 4, m_exStyle);
  Put16(bytes, 8, 0);  // no items
  Put16(bytes, 10, static_cast<uint16_t>(m_x));
  Put16(bytes, 12, static_cast<uint16_t>(m_y));
  Put16(bytes, 14, static_cast<uint16_t>(m_width));
  Put16(bytes, 16, static_cast<uint16_t>(m_height));
  // 18: no menu; 20: the standard dialog class.
  for (int i = 0; i < caption.GetLength(); ++i) Put16(bytes, 22 + 2 * static_cast<size_t>(i), caption[i]);
  return bytes;
}

// Returns 1 on success, 0 when the window cannot be made and -1 when memory for the template runs
// out. After a 0 the owner is still disabled; DoModal then skips its loop but enables the owner
// again.
int CtkDialog::Create(const CtbString& caption) {
  std::vector<uint8_t> layout;
  try {
    layout = BuildTemplate(caption);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  m_owner = m_parent;
  // An owner that is disabled already is left alone and not noted, so that DoModal does not enable
  // what this dialog did not disable.
  if (m_owner && m_owner->IsEnabled()) {
    m_owner->Enable(false);
    m_disabledOwner = true;
  }
  // The window from the template's header: a top-level window owned by the owner.
  auto u16 = [&](size_t at) { return static_cast<int16_t>(layout[at] | (layout[at + 1] << 8)); };
  // The header fields are read back as signed 16-bit values, so a position of -10, stored as
  // 0xFFF6, stays -10.
  const int x = UnitsToPixelsX(u16(10)), y = UnitsToPixelsY(u16(12));
  const plat::GdiBox rect{x, y, x + UnitsToPixelsX(u16(14)), y + UnitsToPixelsY(u16(16))};
  // Without a sizing border the dialog keeps the size it is made with.
  const int flags = ((m_style & kStyleVisible) ? plat::kWindowVisible : 0) |
                    ((m_style & plat::kStyleThickFrame) ? 0 : plat::kWindowFixedSize);
  plat::WindowSystem& system = plat::WindowSystem::Current();
  // Set before the window exists, so that an EndDialog called while the dialog initialises is not
  // lost: it clears the flag and DoModal skips the loop.
  m_continueModal = true;
  // Noted before the new window and its activation can move the focus.
  m_previousFocus = system.GetFocus();
  m_window = system.CreateOwnedWindow(this, m_owner, rect, flags);
  if (m_window == nullptr) {
    m_continueModal = false;
    return 0;
  }
  m_window->SetText(static_cast<const char*>(caption));
  system.SendMessage(m_window, plat::kWmInitDialog, 0, 0);
  system.SetActiveWindow(m_window);
  // Keys belong to the dialog now, not to a field of its owner.
  plat::Window* focus = system.GetFocus();
  if (!focus || !system.IsWindow(focus) || focus->GetTopLevel() != m_window) system.SetFocus(m_window);
  return 1;
}

// Records the result and stops the loop; the window stays until DoModal destroys it.
void CtkDialog::EndDialog(int result) {
  m_modalResult = result;
  m_continueModal = false;
  // The dialogs and message boxes that run over this one end too, cancelled: its loop waits beneath
  // theirs, so it would end only once the user had closed each of them (the wizard quit while its
  // file window is open would wait for that window, and would then go on to what the window was
  // opened for).
  plat::ModalLoop::CancelLoopsOver(this);
}

void CtkDialog::DestroyWindow() {
  // The widget's window is destroyed before the dialog window that contains it. Repeated calls are
  // harmless because the pointer is cleared and the window is tested first.
  if (m_widget && m_widget->GetWidgetWindow()) m_widget->DestroyWidget();
  plat::WindowSystem& system = plat::WindowSystem::Current();
  if (m_window && system.IsWindow(m_window)) system.DestroyWindow(m_window);
  m_window = nullptr;
}

// Returns 0 for kIdOk and 1 for any other result, including the -1 of an interrupted loop.
int CtkDialog::DoModal() {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  if (m_continueModal && m_window) {
    unsigned flags = kLoopShowOnIdle;
    if (m_style & kStyleNoIdleMessage) flags |= kLoopNoIdleMessage;
    RunModalLoop(flags);
    // Hidden before the owner is enabled again, so that the owner can take the activation.
    if (m_window && system.IsWindow(m_window)) m_window->Show(false);
  }
  if (m_disabledOwner && m_owner && system.IsWindow(m_owner)) m_owner->Enable(true);
  m_disabledOwner = false;
  // Activation is handed over only if the dialog still has it, so a window activated meanwhile
  // keeps it.
  if (m_owner && system.IsWindow(m_owner) && m_window && system.GetActiveWindow() == m_window)
    system.SetActiveWindow(m_owner->GetTopLevel());
  DestroyWindow();
  // The focus goes back where it was before the dialog.
  if (m_previousFocus && system.IsWindow(m_previousFocus)) system.SetFocus(m_previousFocus);
  m_previousFocus = nullptr;
  return m_modalResult == kIdOk ? 0 : 1;
}

// Tells whether a handled message should start a new idle round. The first mouse move to a
// position does, a repeat with the same message and lParam does not; paints and system timers
// never do, as they would keep the idle work going.
bool CtkDialog::IsIdleMessage(const plat::WindowMessage& message) {
  if (message.message == plat::kWmMouseMove || message.message == plat::kWmNcMouseMove) {
    // A move to the same place (sent again by the system) does not end idleness.
    const bool same = m_lastMouseMove.message == message.message && m_lastMouseMove.lParam == message.lParam;
    m_lastMouseMove = message;
    return !same;
  }
  return message.message != plat::kWmPaint && message.message != plat::kWmSysTimer;
}

// Returns false when no further message can be had, with quit set if the reason was the quit
// message. A message taken by the pre-translation is not dispatched but still counts as pumped.
bool CtkDialog::PumpMessage(plat::WindowMessage& message, bool& quit) {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  quit = false;
  if (!system.GetMessage(message)) {
    // The quit message, or a back end that can bring no more input.
    quit = message.message == plat::kWmQuit;
    return false;
  }
  if (!CtkPreTranslateMessage(message)) system.DispatchMessage(message);
  return true;
}

// Alternates between idle work while the queue is empty and pumping while it is not. Once idle is
// false, the first PumpMessage fetches the next message even if none was waiting.
int CtkDialog::RunModalLoop(unsigned flags) {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  bool idle = true;
  int idleCount = 0;
  // A hidden dialog is shown at the first idle moment, when its initial messages have been
  // handled, or earlier on a system key or system timer.
  bool showWhenIdle = (flags & kLoopShowOnIdle) && m_window && !m_window->IsVisible();
  plat::Window* parent = m_owner;
  m_inModalLoop = true;
  m_continueModal = true;
  // Registers the loop for as long as this object lives, with the step that cancels it. A dialog
  // that has ended already keeps its own result.
  const plat::ModalLoop running(this, [this] {
    if (!m_continueModal) return;
    m_modalResult = kIdCancel;
    m_continueModal = false;
  });
  plat::WindowMessage message;
  auto showNow = [&]() {
    m_window->Show(true);
    system.UpdateWindow(m_window);
    showWhenIdle = false;
  };
  for (;;) {
    system.GetBackend()->Pump(0);
    // The peek leaves the message in the queue for PumpMessage to fetch.
    while (idle && !system.PeekMessage(message, false)) {
      if (showWhenIdle) showNow();
      // The count is 0 only on the first pass of an idle round, so the owner is told once per
      // round.
      if (!(flags & kLoopNoIdleMessage) && parent && idleCount == 0) {
        system.SendMessage(parent, plat::kWmEnterIdle, plat::kMsgfDialogBox, reinterpret_cast<plat::LParam>(m_window));
        OnIdle();
      }
      // The hover tracking's step: views hear the pointer enter and leave them.
      CtkMouseTracker::TrackMouse();
      if (flags & kLoopNoKickIdle) {
        // The count travels in lParam to OnKickIdle, as 0, 1, 2 and so on for as long as the
        // answer is not zero. An answer of 0 ends the idle round.
        idle = false;
      } else if (system.SendMessage(m_window, plat::kWmKickIdle, plat::kMsgfDialogBox, idleCount++) == 0) {
        idle = false;
      }
      if (!m_continueModal) break;
    }
    do {
      if (!m_continueModal) break;
      bool quit = false;
      if (!PumpMessage(message, quit)) {
        // The quit message has been consumed here, so it is posted again for the loops beneath
        // this one.
        if (quit) system.PostQuitMessage(0);
        // Nothing can end the dialog any more: it ends as if an error had interrupted it.
        m_modalResult = -1;
        m_continueModal = false;
        break;
      }
      if (showWhenIdle && (message.message == plat::kWmSysTimer || message.message == plat::kWmSysKeyDown))
        showNow();
      // The dispatched message may have ended the dialog, so nothing more is pumped or reported
      // idle.
      if (!m_continueModal) break;
      if (IsIdleMessage(message)) {
        idle = true;
        idleCount = 0;
        OnIdle();
      }
    } while (system.PeekMessage(message, false));
    if (!m_continueModal) break;
  }
  m_inModalLoop = false;
  m_continueModal = false;
  return m_modalResult;
}

// A modal widget closes in its own way and has to end the dialog itself; otherwise the dialog ends
// as cancelled.
void CtkDialog::CloseLikeEscape() {
  if (m_widget && m_widget->IsModalWidget()) m_widget->Close();
  else EndDialog(kIdCancel);
}

// The commands sit in a submenu of an outer menu, because ShowSystemMenu and the kWmInitMenu case
// both reach them through GetSubMenu(0).
std::unique_ptr<CtkMenu> CtkDialog::BuildSystemMenu() const {
  auto items = std::make_unique<CtkMenu>();
  items->AppendItem(kScRestore, CtbString("&Restore"));
  items->AppendItem(kScMove, CtbString("&Move"));
  items->AppendItem(kScSize, CtbString("&Size"));
  items->AppendItem(kScMinimize, CtbString("Mi&nimize"));
  items->AppendItem(kScMaximize, CtbString("Ma&ximize"));
  items->AppendSeparator();
  items->AppendItem(kScClose, CtbString("&Close\tAlt+F4"));
  auto menu = std::make_unique<CtkMenu>();
  menu->AppendSubMenu(CtbString("System"), std::move(items));
  return menu;
}

void CtkDialog::ShowSystemMenu() {
  if (!m_window) return;
  std::unique_ptr<CtkMenu> menu = BuildSystemMenu();
  plat::WindowSystem& system = plat::WindowSystem::Current();
  // Lets OnMessage disable commands that do not fit the style before the menu appears. The menu
  // belongs to this call, so a handler must not keep the pointer.
  system.SendMessage(m_window, plat::kWmInitMenu, reinterpret_cast<plat::WParam>(menu.get()), 0);
  const plat::GdiPoint corner = m_window->ClientToScreen({0, 0});
  const int chosen = menu->GetSubMenu(0)->TrackPopupMenu(CtkMenu::kTrackReturnCommand, corner.x, corner.y, nullptr);
  // Nothing is sent when no command was chosen, or when the dialog's window went away while the
  // menu was open.
  if (chosen > 0 && m_window) system.SendMessage(m_window, plat::kWmSysCommand, static_cast<plat::WParam>(chosen), 0);
}

// Returning true means the message is used up and is not dispatched.
bool CtkDialog::PreTranslateMessage(const plat::WindowMessage& message) {
  if (message.message == plat::kWmSysKeyDown && message.wParam == plat::kVkSpace && m_window && message.window &&
      plat::WindowSystem::Current().IsWindow(message.window) && message.window->GetTopLevel() == m_window) {
    ShowSystemMenu();
    return true;
  }
  // Keys of another window (a dialog this one runs over it, or a disabled owner) are not this
  // dialog's to take.
  const bool mine = m_window && message.window && plat::WindowSystem::Current().IsWindow(message.window) &&
                    message.window->GetTopLevel() == m_window && message.window->IsInputEnabled();
  if (message.message == plat::kWmKeyDown && mine) {
    if (message.wParam == plat::kVkEscape || message.wParam == plat::kVkCancel) {
      CloseLikeEscape();
      return true;
    }
    if (message.wParam == plat::kVkReturn) {
      if (m_widget && m_widget->IsModalWidget()) m_widget->OnOk();
      else EndDialog(kIdOk);
      // Unlike Escape, the Return key is still dispatched after it has confirmed the dialog.
      return false;
    }
  }
  // Only keyboard and mouse messages are offered to the message filter.
  const bool input = (message.message >= plat::kWmKeyDown && message.message <= plat::kWmKeyLast) ||
                     (message.message >= plat::kWmMouseMove && message.message <= plat::kWmMouseWheel);
  return input && CtkCallMessageFilter(kFilterDialogBox, message);
}

// Zero says there is no more idle work, so the base dialog makes one pass per idle round.
intptr_t CtkDialog::OnKickIdle(int) { return 0; }

// Creates the widget over the whole client area, then loads the icons. A resource number other
// than -1 takes precedence over the icon file; with neither, the window's icon is left alone.
bool CtkDialog::OnInitDialog() {
  if (m_widget && m_window) {
    const plat::GdiBox c = m_window->GetClientRect();
    m_widget->CreateWidget(plat::kWindowChild | plat::kWindowVisible, m_window, CtbRect(c.left, c.top, c.right, c.bottom),
                           1);
  }
  if (m_iconResource == -1 && m_iconFile.IsEmpty()) return false;
  if (m_iconResource == -1) {
    const std::string path = static_cast<const char*>(m_iconFile);
    m_bigIcon = plat::LoadIconFile(path, 32);
    m_smallIcon = plat::LoadIconFile(path, 16);
  } else {
    m_bigIcon = plat::LoadIconResource(m_iconResource, 32);
    m_smallIcon = plat::LoadIconResource(m_iconResource, 16);
  }
  if (m_window) {
    plat::WindowSystem& system = plat::WindowSystem::Current();
    // The big icon stands in when the small one could not be loaded. The window receives plain
    // pointers, so the members keep the icons alive.
    const plat::Icon* small = m_smallIcon ? m_smallIcon.get() : m_bigIcon.get();
    system.SendMessage(m_window, plat::kWmSetIcon, 1, reinterpret_cast<plat::LParam>(m_bigIcon.get()));
    system.SendMessage(m_window, plat::kWmSetIcon, 0, reinterpret_cast<plat::LParam>(small));
  }
  return false;
}

intptr_t CtkDialog::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  switch (message) {
    case plat::kWmInitDialog:
      return OnInitDialog() ? 1 : 0;
    case plat::kWmKickIdle:
      return OnKickIdle(static_cast<int>(lParam));
    case plat::kWmSysCommand:
      if (wParam == plat::kScClose) {
        CloseLikeEscape();
        return 0;
      }
      break;
    case plat::kWmClose:
      CloseLikeEscape();
      return 0;
    case plat::kWmSize:
      // The low word is the width and the high word the height: 0x00C80140 means 320 by 200.
      if (m_widget && m_widget->GetWidgetWindow())
        m_widget->SetSize(plat::LowWord(static_cast<uintptr_t>(lParam)), plat::HighWord(static_cast<uintptr_t>(lParam)),
                          false);
      return 0;
    case plat::kWmSetCursor: {
      if (plat::IsFrameOrClientHit(plat::LowWord(static_cast<uintptr_t>(lParam)))) {
        m_cursor = kArrowCursor;
        return 1;
      }
      break;
    }
    case plat::kWmActivate:
      if (wParam != 0 && m_widget && m_widget->GetPane()) m_widget->GetPane()->Invalidate();
      return 0;
    case plat::kWmNcActivate:
      // The caption looks active whenever the dialog can take input, whatever the activation.
      return system.DefWindowProc(&window, message, window.IsEnabled() ? 1 : 0, lParam);
    case plat::kWmInitMenu:
      // wParam must be a CtkMenu pointer, as ShowSystemMenu sends it. Without a maximize box the
      // dialog offers neither maximizing nor sizing.
      if (!(m_style & kStyleMaximizeBox) && wParam != 0) {
        if (CtkMenu* items = reinterpret_cast<CtkMenu*>(wParam)->GetSubMenu(0)) {
          items->EnableCommand(kScMaximize, false);
          items->EnableCommand(kScSize, false);
        }
      }
      break;
    case plat::kWmPaint: {
      // The dialog's own background; the hosted widget covers it.
      if (auto dc = window.BeginPaint()) {
        const plat::GdiBox c = window.GetClientRect();
        dc->SetBkColor(plat::GetSysColor(plat::kColorBtnFace));
        dc->FillOpaque(c.left, c.top, c.right, c.bottom);
      }
      return 0;
    }
    default:
      break;
  }
  return system.DefWindowProc(&window, message, wParam, lParam);
}
