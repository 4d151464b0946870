// Popup menus shown on screen: one top-level window for the menu and one for each submenu opened
// from it, and the loop that follows the mouse and the keys until an item is chosen.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/GdiFont.h"
#include "platform/GdiResources.h"
#include "platform/ModalLoop.h"
#include "platform/Window.h"
#include "ui/CtbLabel.h"
#include "ui/CtkMenu.h"
#include "ui/CtkMessageFilter.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

// A function-local static is built at its first use, so builders can be registered during static
// initialisation, whatever order the files are initialised in.
std::map<int, std::function<std::unique_ptr<CtkMenu>()>>& Resources() {
  static std::map<int, std::function<std::unique_ptr<CtkMenu>()>> resources;
  return resources;
}

// The windows of all open levels, innermost first. OpenLevel and CloseLevel keep it in step with
// the levels of their Tracking.
std::vector<plat::Window*> g_shown;

// Open measures and Paint draws with this same font, so the measured column widths fit the drawn
// texts.
std::shared_ptr<const plat::GdiFont> MenuFont() {
  return plat::GdiFont::Create(plat::GetStockFont(plat::GdiStockFont::kDefaultGui));
}

// A caption's parts as shown: the label without mnemonics, and the accelerator after a TAB.
void SplitCaption(const CtbString& caption, std::string& label, std::string& accelerator) {
  const std::string text = static_cast<const char*>(caption);
  // Splits at the first TAB: "Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a TAB, substr(0,
  // npos) takes the whole caption as the label and the accelerator is empty.
  const size_t tab = text.find('\t');
  CtbString shown(text.substr(0, tab).c_str());
  CtbLabel::StripMnemonic(shown);
  label = static_cast<const char*>(shown);
  accelerator = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Declared ahead because the two classes need each other: a Tracking owns the MenuWindows, and
// each of them reports its mouse messages back to it.
class Tracking;

// One shown menu level.
class MenuWindow : public plat::WindowHandler {
 public:
  // Only references are kept, so the tracking and the menu must outlive the window.
  MenuWindow(Tracking& tracking, CtkMenu& menu, int level) : m_tracking(tracking), m_menu(menu), m_level(level) {}
  // m_window is not cleared when the window is destroyed from outside, so IsWindow decides whether
  // there is still one to destroy.
  ~MenuWindow() override {
    if (m_window && System().IsWindow(m_window)) System().DestroyWindow(m_window);
  }
  MenuWindow(const MenuWindow&) = delete;
  MenuWindow& operator=(const MenuWindow&) = delete;

  bool Open(int x, int y);
  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;

  plat::Window* GetWindow() const { return m_window; }
  CtkMenu& GetMenu() const { return m_menu; }
  int GetHighlighted() const { return m_highlighted; }
  void SetHighlighted(int position) {
    if (position == m_highlighted) return;
    m_highlighted = position;
    if (m_window) m_window->Invalidate();
  }
  // The item under a screen point; -1 outside the items (or outside the window).
  int ItemAt(plat::GdiPoint screen) const;
  // The right and bottom edges are outside. Needs an open window, as m_window is used untested.
  bool Contains(plat::GdiPoint screen) const {
    const plat::GdiBox& r = m_window->GetRect();
    return screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
  }
  // The top of an item in the window.
  int ItemTop(int position) const { return m_tops[position]; }
  int ItemHeight(int position) const {
    return m_menu.GetCommandId(position) == CtkMenu::kSeparator ? CtkMenu::kSeparatorHeight : CtkMenu::kItemHeight;
  }
  // The id is tested as well as the flag, because a separator's enabled flag is true by default.
  bool IsSelectable(int position) const {
    return m_menu.GetCommandId(position) != CtkMenu::kSeparator && m_menu.IsEnabled(position);
  }

 private:
  void Paint();

  Tracking& m_tracking;
  CtkMenu& m_menu;
  int m_level;
  plat::Window* m_window = nullptr;
  int m_highlighted = -1;
  // Left edge of the accelerator column, set by Open from the widest label.
  int m_acceleratorX = 0;
  // One top per item, filled by Open. Items must not be added while the window is shown: ItemAt
  // and Paint run to the menu's current item count and index this vector with it.
  std::vector<int> m_tops;
};

// One run of a menu on screen. m_levels is a stack with the root menu at the front and the
// innermost submenu at the back. Run takes messages and hands keys to OnKey itself; mouse messages
// are dispatched to a MenuWindow, which calls OnMouseMove or OnButton here. OpenLevel must have
// succeeded once before Run, since Run and OnKey use the last level without a test.
class Tracking {
 public:
  Tracking(unsigned flags, plat::Window* owner) : m_flags(flags), m_owner(owner) {}
  plat::Window* GetOwner() const { return m_owner; }
  // Closing level by level, innermost first, also takes each window out of g_shown and releases
  // the mouse capture at the end.
  ~Tracking() {
    while (!m_levels.empty()) CloseLevel();
  }

  bool OpenLevel(CtkMenu& menu, int x, int y) {
    auto level = std::make_unique<MenuWindow>(*this, menu, static_cast<int>(m_levels.size()));
    // A level joins the stack only once its window exists; after a failure the half-made level is
    // dropped and the capture stays where it was.
    if (!level->Open(x, y)) return false;
    m_levels.push_back(std::move(level));
    g_shown.insert(g_shown.begin(), m_levels.back()->GetWindow());
    // With the capture, the innermost window also gets the mouse messages from outside it, which
    // is how a press elsewhere is noticed.
    System().SetCapture(m_levels.back()->GetWindow());
    return true;
  }
  void CloseLevel() {
    // Must come before pop_back, which destroys the level that the window pointer is read from.
    std::erase(g_shown, m_levels.back()->GetWindow());
    m_levels.pop_back();
    if (!m_levels.empty()) System().SetCapture(m_levels.back()->GetWindow());
    else System().ReleaseCapture();
  }

  int Run() {
    // A dialog beneath that ends (the wizard quit) dismisses the menu, nothing chosen.
    const plat::ModalLoop running(this, [this] { m_done = true; });
    plat::WindowMessage message;
    // Makes the owner hear enter-idle once per quiet spell; the next message taken resets it.
    bool idleSent = false;
    while (!m_done) {
      if (!System().PeekMessage(message, false)) {
        if (!idleSent && m_owner) {
          System().SendMessage(m_owner, plat::kWmEnterIdle, plat::kMsgfMenu,
                               reinterpret_cast<plat::LParam>(m_levels.back()->GetWindow()));
          idleSent = true;
        }
        // The owner's enter-idle handler may have ended the tracking, so this is tested before
        // another message is asked for.
        if (m_done) break;
      }
      if (!System().GetMessage(message)) {
        // The quit message goes back for the loop outside; no more input dismisses the menu.
        if (message.message == plat::kWmQuit) System().PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      idleSent = false;
      // A message the filter takes is neither treated as a key nor dispatched.
      if (CtkCallMessageFilter(kFilterMenu, message)) continue;
      switch (message.message) {
        case plat::kWmKeyDown:
        case plat::kWmSysKeyDown:
          // Keys go to the innermost level, whatever window the message was aimed at.
          OnKey(static_cast<int>(message.wParam));
          break;
        case plat::kWmKeyUp:
        case plat::kWmSysKeyUp:
        case plat::kWmChar:
          break;  // the menu has the keyboard while it is shown
        default:
          System().DispatchMessage(message);
          break;
      }
    }
    // The owner may have been destroyed while the loop ran.
    if (m_owner && System().IsWindow(m_owner))
      System().SendMessage(m_owner, plat::kWmMenuSelect, static_cast<plat::WParam>(0xFFFFu) << 16, 0);
    return m_chosen;
  }

  void Select(MenuWindow& level, int position) {
    level.SetHighlighted(position);
    // Position -1 only clears the highlight and tells the owner nothing. A submenu entry is
    // reported with id 0, and lParam names the menu.
    if (m_owner && position >= 0) {
      const int id = level.GetMenu().GetCommandId(position);
      System().SendMessage(m_owner, plat::kWmMenuSelect, static_cast<plat::WParam>(id > 0 ? id : 0),
                           reinterpret_cast<plat::LParam>(&level.GetMenu()));
    }
  }

  // The deepest level showing a screen point; null when the point is over none.
  MenuWindow* LevelAt(plat::GdiPoint screen, size_t& index) {
    // Searched from the innermost level, because a submenu overlaps its parent's edge and has to
    // win there. The index is left alone when null is answered.
    for (size_t i = m_levels.size(); i-- > 0;) {
      if (m_levels[i]->Contains(screen)) {
        index = i;
        return m_levels[i].get();
      }
    }
    return nullptr;
  }

  // Submenus stay open while the pointer is on the item that is highlighted in its level. On
  // anything else in that level, the deeper levels are closed first, and then a selectable item is
  // highlighted and its submenu opened. A pointer over no level changes nothing.
  void OnMouseMove(plat::GdiPoint screen) {
    size_t index = 0;
    MenuWindow* level = LevelAt(screen, index);
    if (!level) return;
    while (m_levels.size() > index + 1 && level->ItemAt(screen) != level->GetHighlighted()) CloseLevel();
    const int position = level->ItemAt(screen);
    if (position >= 0 && position != level->GetHighlighted() && level->IsSelectable(position)) {
      Select(*level, position);
      if (level->GetMenu().GetSubMenu(position)) OpenSubMenu(*level, position);
    }
  }

  void OnButton(int button, bool down, plat::GdiPoint screen) {
    size_t index = 0;
    MenuWindow* level = LevelAt(screen, index);
    if (!level) {
      // A press away from every menu level dismisses the menu.
      if (down) m_done = true;
      return;
    }
    // Items are chosen on release. The right button (1) does so only with kTrackRightButton, the
    // middle one (2) not at all.
    if (down || (button == 1 && !(m_flags & CtkMenu::kTrackRightButton)) || button == 2) return;
    const int position = level->ItemAt(screen);
    if (position < 0 || !level->IsSelectable(position)) return;
    Choose(*level, position);
  }

  void OnKey(int key) {
    MenuWindow& level = *m_levels.back();
    const int count = level.GetMenu().GetItemCount();
    switch (key) {
      case plat::kVkEscape:
        // Escape goes back one level and dismisses the menu only from the root.
        if (m_levels.size() > 1) CloseLevel();
        else m_done = true;
        break;
      case plat::kVkUp:
      case plat::kVkDown: {
        const int step = key == plat::kVkDown ? 1 : -1;
        int position = level.GetHighlighted();
        // At most one round, so a menu without selectable items ends the search with the highlight
        // unchanged.
        for (int tries = 0; tries < count; ++tries) {
          // Wraps at both ends: with 5 items, Down from 4 gives (4 + 1 + 5) % 5 = 0 and Up from 0
          // gives (0 - 1 + 5) % 5 = 4. Adding count keeps the operand from going negative. Without
          // a highlight, Down starts at 0 and Up at 4.
          position = position < 0 ? (step > 0 ? 0 : count - 1) : (position + step + count) % count;
          if (level.IsSelectable(position)) {
            Select(level, position);
            break;
          }
        }
        break;
      }
      case plat::kVkRight:
        if (level.GetHighlighted() >= 0 && level.GetMenu().GetSubMenu(level.GetHighlighted()))
          OpenSubMenu(level, level.GetHighlighted());
        break;
      case plat::kVkLeft:
        if (m_levels.size() > 1) CloseLevel();
        break;
      case plat::kVkReturn:
        if (level.GetHighlighted() >= 0 && level.IsSelectable(level.GetHighlighted()))
          Choose(level, level.GetHighlighted());
        break;
      default:
        break;
    }
  }

 private:
  void OpenSubMenu(MenuWindow& level, int position) {
    CtkMenu* sub = level.GetMenu().GetSubMenu(position);
    if (!sub || sub->GetItemCount() == 0) return;
    const plat::GdiBox& r = level.GetWindow()->GetRect();
    // Overlaps the parent by 2 pixels and lines up the first item, which lies 2 below its window's
    // top: for a parent at 100 and an item top of 22, the submenu opens at 120 and its first item
    // at 122, level with the entry.
    OpenLevel(*sub, r.right - 2, r.top + level.ItemTop(position) - 2);
  }

  void Choose(MenuWindow& level, int position) {
    const int id = level.GetMenu().GetCommandId(position);
    // Choosing a submenu entry opens it and the tracking goes on.
    if (id == CtkMenu::kSubMenu) {
      OpenSubMenu(level, position);
      return;
    }
    m_done = true;
    if (m_flags & CtkMenu::kTrackReturnCommand) {
      m_chosen = id;
    } else {
      m_chosen = 1;
      // Posted, not sent, so the command is handled after this loop has ended.
      if (m_owner) System().PostMessage(m_owner, plat::kWmCommand, static_cast<plat::WParam>(id), 0);
    }
  }

  unsigned m_flags;
  plat::Window* m_owner;
  // Held by pointer so that a MenuWindow keeps its address when the vector grows: the window
  // system has it as handler, and callers hold references to it across OpenSubMenu.
  std::vector<std::unique_ptr<MenuWindow>> m_levels;
  bool m_done = false;
  int m_chosen = 0;
};

bool MenuWindow::Open(int x, int y) {
  // There is no window yet to measure in, so a 1 by 1 bitmap provides the device context.
  auto measure = plat::GdiBitmap::Create(1, 1);
  plat::GdiDC dc(measure.get());
  dc.SelectFont(MenuFont());
  int labelWidth = 0, acceleratorWidth = 0, height = 2;
  m_tops.clear();
  for (int i = 0; i < m_menu.GetItemCount(); ++i) {
    // Items start 2 below the top edge: command, separator, command get the tops 2, 22 and 30, and
    // a height of 50 + 2 = 52.
    m_tops.push_back(height);
    height += ItemHeight(i);
    std::string label, accelerator;
    SplitCaption(m_menu.GetCaption(i), label, accelerator);
    labelWidth = std::max(labelWidth, dc.GetTextExtent(label.c_str(), static_cast<int>(label.size())).cx);
    acceleratorWidth =
        std::max(acceleratorWidth, dc.GetTextExtent(accelerator.c_str(), static_cast<int>(accelerator.size())).cx);
  }
  height += 2;
  // The second margin is there only if some item has an accelerator. Widths 60 and 40 give 18 + 60
  // + 18 = 96 here and 96 + 40 + 18 = 154 for the window; without accelerators it is 78 and 96.
  m_acceleratorX = CtkMenu::kTextMargin + labelWidth + (acceleratorWidth > 0 ? CtkMenu::kTextMargin : 0);
  const int width = m_acceleratorX + acceleratorWidth + CtkMenu::kTextMargin;
  plat::Window* owner = m_tracking.GetOwner();
  // An owner that is gone by now is replaced by none.
  if (owner && !System().IsWindow(owner)) owner = nullptr;
  m_window = System().CreateOwnedWindow(this, owner, {x, y, x + width, y + height},
                                        plat::kWindowVisible | plat::kWindowPopup);
  return m_window != nullptr;
}

int MenuWindow::ItemAt(plat::GdiPoint screen) const {
  if (!Contains(screen)) return -1;
  const int y = screen.y - m_window->GetRect().top;
  for (int i = 0; i < m_menu.GetItemCount(); ++i) {
    if (y >= m_tops[i] && y < m_tops[i] + ItemHeight(i)) return i;
  }
  // Reached on the 2-pixel strips above the first and below the last item.
  return -1;
}

void MenuWindow::Paint() {
  std::unique_ptr<plat::GdiDC> dc = m_window->BeginPaint();
  if (!dc) return;
  const plat::GdiBox c = m_window->GetClientRect();
  dc->SetBkColor(plat::GetSysColor(plat::kColorMenu));
  dc->FillOpaque(c.left, c.top, c.right, c.bottom);
  dc->SetBkColor(plat::GetSysColor(plat::kColorBtnShadow));
  dc->FillOpaque(c.left, c.bottom - 1, c.right, c.bottom);
  dc->FillOpaque(c.right - 1, c.top, c.right, c.bottom);
  dc->SelectFont(MenuFont());
  // Labels lie on the menu's own background (or the highlight) painted before them.
  dc->SetBkMode(plat::kBkTransparent);
  for (int i = 0; i < m_menu.GetItemCount(); ++i) {
    const int top = m_tops[i];
    if (m_menu.GetCommandId(i) == CtkMenu::kSeparator) {
      dc->SetBkColor(plat::GetSysColor(plat::kColorBtnShadow));
      dc->FillOpaque(c.left + 2, top + CtkMenu::kSeparatorHeight / 2, c.right - 3, top + CtkMenu::kSeparatorHeight / 2 + 1);
      continue;
    }
    const bool highlighted = i == m_highlighted;
    if (highlighted) {
      dc->SetBkColor(plat::GetSysColor(plat::kColorHighlight));
      dc->FillOpaque(c.left + 2, top, c.right - 3, top + CtkMenu::kItemHeight);
    }
    // Disabled wins over highlighted.
    dc->SetTextColor(plat::GetSysColor(!m_menu.IsEnabled(i) ? plat::kColorGrayText
                                       : highlighted         ? plat::kColorHighlightText
                                                             : plat::kColorMenuText));
    std::string label, accelerator;
    SplitCaption(m_menu.GetCaption(i), label, accelerator);
    const int textTop = top + 3;
    dc->TextOut(CtkMenu::kTextMargin, textTop, label.c_str(), static_cast<int>(label.size()));
    if (!accelerator.empty())
      dc->TextOut(m_acceleratorX, textTop, accelerator.c_str(), static_cast<int>(accelerator.size()));
    if (m_menu.GetSubMenu(i)) dc->TextOut(c.right - 12, textTop, ">", 1);
  }
}

intptr_t MenuWindow::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  // Messages can arrive while CreateOwnedWindow is still running, before Open has stored its
  // answer.
  if (!m_window) m_window = &window;
  // The message's point is relative to this window, which may hold the capture while the pointer
  // is over another level. In screen coordinates it can be compared with every level.
  auto screenPoint = [&]() {
    return window.ClientToScreen(
        {plat::LowWord(static_cast<uintptr_t>(lParam)), plat::HighWord(static_cast<uintptr_t>(lParam))});
  };
  switch (message) {
    case plat::kWmPaint:
      Paint();
      return 0;
    case plat::kWmMouseMove:
      m_tracking.OnMouseMove(screenPoint());
      return 0;
    case plat::kWmLButtonDown:
    case plat::kWmLButtonUp:
      m_tracking.OnButton(0, message == plat::kWmLButtonDown, screenPoint());
      return 0;
    case plat::kWmRButtonDown:
    case plat::kWmRButtonUp:
      m_tracking.OnButton(1, message == plat::kWmRButtonDown, screenPoint());
      return 0;
    case plat::kWmMButtonDown:
      m_tracking.OnButton(2, true, screenPoint());
      return 0;
    default:
      (void)m_level;
      return System().DefWindowProc(&window, message, wParam, lParam);
  }
}

}  // namespace

int CtkMenu::TrackPopupMenu(unsigned flags, int x, int y, plat::Window* owner) {
  if (GetItemCount() == 0) return 0;
  // Sent before the level is opened, so captions and enabled states the owner changes now are
  // still measured and painted.
  if (owner) System().SendMessage(owner, plat::kWmInitMenu, reinterpret_cast<plat::WParam>(this), 0);
  Tracking tracking(flags, owner);
  if (!tracking.OpenLevel(*this, x, y)) return 0;
  return tracking.Run();
}

std::vector<plat::Window*> CtkMenu::GetShownMenuWindows() { return g_shown; }

void CtkMenu::RegisterResource(int id, std::function<std::unique_ptr<CtkMenu>()> build) {
  // A later registration of the same id replaces the earlier one.
  Resources()[id] = std::move(build);
}

std::unique_ptr<CtkMenu> CtkMenu::LoadMenu(int id) {
  auto it = Resources().find(id);
  return it == Resources().end() ? nullptr : it->second();
}
