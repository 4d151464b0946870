/*
 * Shows a message box through the platform's current prompter after checking the arguments. The
 * prompter's numbers are passed on unchanged, so they must equal the platform's; out-of-range ones
 * fall back to no icon, a lone OK button and the first button.
 */
#include "ui/CtxMessagePrompter.h"

#include "platform/PlatMessagePrompter.h"
#include "platform/Window.h"

int CtxMessagePrompter::IconOfKind(int kind) { return kind >= 0 && kind <= 3 ? kind : -1; }

int CtxMessagePrompter::ButtonSetOf(int buttons) {
  return buttons >= plat::kPromptButtonsOk && buttons <= plat::kPromptButtonsAbortRetryIgnore
             ? buttons
             : plat::kPromptButtonsOk;
}

int CtxMessagePrompter::DefaultButtonOf(int defaultButton) {
  return defaultButton == 2 || defaultButton == 3 ? defaultButton : 1;
}

int CtxMessagePrompter::AnswerOf(int platformAnswer) {
  return platformAnswer >= plat::kPromptAnswerOk && platformAnswer <= plat::kPromptAnswerIgnore
             ? platformAnswer
             : plat::kPromptAnswerNone;
}

// A call with kind 7, buttons 9 and default 0 reaches the platform as -1, kPromptButtonsOk and 1.
int CtxMessagePrompter::Prompt(const CtbString& text, int kind, int buttons, int defaultButton, int helpId) {
  plat::WindowSystem::Current().MessageBeep();
  const int answer = plat::CurrentMessagePrompter().Prompt(static_cast<const char*>(text), IconOfKind(kind),
                                                           ButtonSetOf(buttons), DefaultButtonOf(defaultButton),
                                                           helpId);
  // An answer outside OK to Ignore becomes kPromptAnswerNone.
  return AnswerOf(answer);
}
