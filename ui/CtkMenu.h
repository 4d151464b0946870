#pragma once
// A menu: items by position, each a command (id above 0), a separator (id 0) or an entry that
// opens a submenu (id -1). Context menus and the frame's menus are built from these; their
// captions are rewritten from the command texts (CtbMenuTexts) each time before they are shown.
#include <memory>
#include <vector>

#include "core/CtbString.h"

class CtkMenu {
 public:
  enum : int { kSeparator = 0, kSubMenu = -1 };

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
