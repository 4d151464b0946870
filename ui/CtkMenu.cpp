/*
 * Keeps a menu's items in a vector addressed by position, and fills in their captions from message
 * and command texts. Access by position tests it first and answers a neutral value (separator id,
 * empty caption, null or false) when it lies outside the menu. CtbMenuTexts::Apply works through
 * that same interface, item by item, and calls itself for submenus.
 */
#include "ui/CtkMenu.h"

#include <charconv>
#include <string>

#include "core/CtbMessageServer.h"
#include "ui/CtbLabel.h"

void CtkMenu::AppendItem(int commandId, const CtbString& caption) {
  Item item;
  item.commandId = commandId;
  item.caption = caption;
  m_items.push_back(std::move(item));
}

// A default Item is a separator: its id starts as kSeparator, with no caption and no submenu.
void CtkMenu::AppendSeparator() { m_items.push_back(Item{}); }

void CtkMenu::AppendSubMenu(const CtbString& caption, std::unique_ptr<CtkMenu> submenu) {
  Item item;
  item.commandId = kSubMenu;
  item.caption = caption;
  item.submenu = std::move(submenu);
  m_items.push_back(std::move(item));
}

int CtkMenu::GetCommandId(int position) const { return Valid(position) ? m_items[position].commandId : kSeparator; }

CtbString CtkMenu::GetCaption(int position) const {
  return Valid(position) ? m_items[position].caption : CtbString();
}

bool CtkMenu::SetCaption(int position, const CtbString& caption) {
  if (!Valid(position)) return false;
  m_items[position].caption = caption;
  return true;
}

CtkMenu* CtkMenu::GetSubMenu(int position) const {
  return Valid(position) ? m_items[position].submenu.get() : nullptr;
}

bool CtkMenu::IsEnabled(int position) const { return Valid(position) && m_items[position].enabled; }

void CtkMenu::Enable(int position, bool enabled) {
  if (Valid(position)) m_items[position].enabled = enabled;
}

void CtkMenu::EnableCommand(int commandId, bool enabled) {
  for (Item& item : m_items) {
    if (item.commandId == commandId) item.enabled = enabled;
    if (item.submenu) item.submenu->EnableCommand(commandId, enabled);
  }
}

int CtkMenu::FindCommand(int commandId) const {
  for (int i = 0; i < GetItemCount(); ++i) {
    // The first match wins; submenus are not searched, unlike in EnableCommand.
    if (m_items[i].commandId == commandId) return i;
  }
  return -1;
}

namespace {

// The caption as a decimal number; 0 when it is not one.
int CaptionNumber(const CtbString& caption) {
  const std::string text = static_cast<const char*>(caption);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole caption: "120" gives 120, while "120a", an empty caption and an
  // overflowing number give 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

}  // namespace

bool CtbMenuTexts::Apply(CtkMenu& menu) {
  const int count = menu.GetItemCount();
  for (int position = 0; position < count; ++position) {
    const int commandId = menu.GetCommandId(position);
    if (commandId == CtkMenu::kSubMenu) {
      const int messageId = CaptionNumber(menu.GetCaption(position));
      if (messageId > 0) {
        const CtbString text = CtbMessageServer::GetInstance().GetMessage(messageId);
        // An empty message text leaves the caption as it was. A caption replaced by words is no
        // number at the next Apply, so it is kept then.
        if (text.GetLength() > 0) menu.SetCaption(position, text);
      }
      if (CtkMenu* submenu = menu.GetSubMenu(position)) Apply(*submenu);
    } else if (commandId > 0) {
      CtbString label;
      if (!CtbLabel::GetLabel(CtbCommandMessages::Find(commandId), label)) continue;
      CtbString accelerator;
      if (!CtbLabel::GetAccelerator(CtbCommandMessages::Find(commandId), accelerator)) {
        const CtbString caption = menu.GetCaption(position);
        const int tab = caption.ReverseFind(CtbString("\t"));
        // The old accelerator is read before the caption is replaced: "Open\tCtrl+O" has its TAB
        // at 4, so Mid(5) gives "Ctrl+O".
        accelerator = tab >= 0 ? caption.Mid(tab + 1) : CtbString();
      }
      CtbString caption = label;
      caption += CtbString("\t");
      caption += accelerator;
      menu.SetCaption(position, caption);
    }
  }
  return true;
}
