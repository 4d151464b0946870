#pragma once
// The message box of the framework: a text with an icon by kind (0 stop, 1 exclamation,
// 2 information, 3 question, other none), a button set (0 OK, 1 OK/Cancel, 2 Yes/No,
// 3 Yes/No/Cancel, 4 Retry/Cancel, 5 Abort/Retry/Ignore, other OK) and a default button (2 or 3,
// other the first). It answers 1 OK, 2 Cancel, 3 Yes, 4 No, 5 Abort, 6 Retry, 7 Ignore, 0 other.
// The box itself is the platform's current prompter (a scripted one on the headless back end).
#include "core/CtbString.h"

class CtbMessagePrompter {
 public:
  virtual ~CtbMessagePrompter() = default;
  virtual int Prompt(const CtbString& text, int kind, int buttons, int defaultButton, int helpId) = 0;
};

class CtxMessagePrompter : public CtbMessagePrompter {
 public:
  // Beeps, then shows the box.
  int Prompt(const CtbString& text, int kind, int buttons, int defaultButton, int helpId) override;

  // The platform's icon, button set and default button for the prompter's arguments, and the
  // prompter's answer for the platform's.
  static int IconOfKind(int kind);
  static int ButtonSetOf(int buttons);
  static int DefaultButtonOf(int defaultButton);
  static int AnswerOf(int platformAnswer);
};
