#pragma once
// A menu: items by position, each a command (id above 0), a separator (id 0) or an entry that
// opens a submenu (id -1). Context menus and the frame's menus are built from these; their
// captions are rewritten from the command texts (CtbMenuTexts) each time before they are shown.
#include <functional>
#include <memory>
#include <vector>

#include "core/CtbString.h"

namespace plat {
class Window;
}

class CtkMenu {
 public:
  enum : int { kSeparator = 0, kSubMenu = -1 };
  // Tracking flags: the right button chooses too; the chosen command is answered instead of sent.
  enum : unsigned { kTrackRightButton = 0x0002, kTrackReturnCommand = 0x0100 };
  // Item and separator heights of a shown menu, and the margin around its texts.
  static constexpr int kItemHeight = 20;
  static constexpr int kSeparatorHeight = 8;
  static constexpr int kTextMargin = 18;

  CtkMenu() = default;
  virtual ~CtkMenu() = default;
  CtkMenu(const CtkMenu&) = delete;
  CtkMenu& operator=(const CtkMenu&) = delete;

  void AppendItem(int commandId, const CtbString& caption);
  void AppendSeparator();
  void AppendSubMenu(const CtbString& caption, std::unique_ptr<CtkMenu> submenu);

  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  // -1 for a submenu entry, 0 for a separator; 0 outside the menu.
  int GetCommandId(int position) const;
  CtbString GetCaption(int position) const;
  // By position: the entry keeps its command id or submenu.
  bool SetCaption(int position, const CtbString& caption);
  CtkMenu* GetSubMenu(int position) const;
  bool IsEnabled(int position) const;
  void Enable(int position, bool enabled);
  // Every item of a command id, in this menu and its submenus.
  void EnableCommand(int commandId, bool enabled);
  // The position of a command id in this menu; -1 when it has none.
  int FindCommand(int commandId) const;

  // Shows the menu at a screen point and follows the mouse and the keys until an item is chosen
  // or the menu is dismissed (a click elsewhere, Escape, or no more input). The owner is told:
  // the menu is being initialised (init-menu, wParam the menu), each item the user points at
  // (menu-select, the command id), that the menu waits for input (enter-idle of a menu) and, when
  // it closes, a menu-select of 0xFFFF flags. Every message the loop takes is first offered to the
  // application's message filter as a menu's. A chosen command is answered with
  // kTrackReturnCommand, else posted to the owner as a command message (and true answered); 0
  // when nothing was chosen.
  int TrackPopupMenu(unsigned flags, int x, int y, plat::Window* owner);
  // The menu shown now by TrackPopupMenu, innermost first; empty outside tracking.
  static std::vector<plat::Window*> GetShownMenuWindows();

  // Menus of the program by resource id, made by their builders when loaded.
  static void RegisterResource(int id, std::function<std::unique_ptr<CtkMenu>()> build);
  // A new menu of the resource id; null when none is registered.
  static std::unique_ptr<CtkMenu> LoadMenu(int id);

 private:
  struct Item {
    int commandId = kSeparator;
    CtbString caption;
    std::unique_ptr<CtkMenu> submenu;
    bool enabled = true;
  };
  bool Valid(int position) const { return position >= 0 && position < GetItemCount(); }

  std::vector<Item> m_items;
};

// Rewrites the captions of a menu from the command texts before it is shown.
class CtbMenuTexts {
 public:
  // Submenu entries whose caption is a positive message id take that message's text; commands
  // take the label of their command text, a TAB and the accelerator (from the command text, else
  // the one the caption already had after its last TAB). Submenus are processed too. Always true.
  static bool Apply(CtkMenu& menu);
};
