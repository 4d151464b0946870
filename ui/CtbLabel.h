#pragma once
// The visible texts of a command, cut out of its message text. A command text holds, on three
// lines, the menu label (optionally followed by the accelerator text after a backslash-t pair or a
// TAB; the pair is looked for first), the status-bar prompt and the tooltip:
//   "&Undo \tCtrl+Z\nUndo the last action\nUndo"
// A label that is a single "#" stands for a command without menu label.
#include "core/CtbString.h"

class CtbLabel {
 public:
  virtual ~CtbLabel() = default;

  // False for id -1 or an id without text.
  static bool GetLabel(int messageId, CtbString& label);
  static CtbString GetLabel(int messageId);
  static bool GetAccelerator(int messageId, CtbString& accelerator);
  static CtbString GetAccelerator(int messageId);
  // True with an empty text when the command text has no second line.
  static bool GetStatusText(int messageId, CtbString& status);
  static CtbString GetStatusText(int messageId);
  // Everything after the second line break; empty without one.
  static CtbString GetToolTipText(int messageId);
  // Drops the mnemonic ampersands: "Cu&t" becomes "Cut", "&&" becomes "&", and an ampersand that
  // ends the text stays.
  static void StripMnemonic(CtbString& text);
};

// The message ids of the class library's standard commands (File New, Edit Copy, the recent files
// ...), which the program's own command ids reach directly.
class CtbCommandMessages {
 public:
  // Inserts or replaces one pair.
  static void Register(int commandId, int messageId);
  // Registers the standard commands' message ids.
  static void RegisterStandard();
  // The message id of a command: the mapped one, else the command id itself.
  static int Find(int commandId);
  // Empties the map (as at start).
  static void Clear();
};
