/*
 * Maps button sets to answers and routes prompts to the installed prompter. The public button
 * functions all draw on the table in ButtonsOf, so counts, answers and defaults agree.
 * StreamPrompter uses them to answer without a user, and serves whenever no other prompter is
 * installed.
 */
#include "platform/PlatMessagePrompter.h"

namespace plat {
namespace {

struct ButtonSet {
  int count;
  int answers[3];
};

ButtonSet ButtonsOf(int buttons) {
  switch (buttons) {
    case kPromptButtonsOkCancel:
      return {2, {kPromptAnswerOk, kPromptAnswerCancel, 0}};
    case kPromptButtonsYesNo:
      return {2, {kPromptAnswerYes, kPromptAnswerNo, 0}};
    case kPromptButtonsYesNoCancel:
      return {3, {kPromptAnswerYes, kPromptAnswerNo, kPromptAnswerCancel}};
    case kPromptButtonsRetryCancel:
      return {2, {kPromptAnswerRetry, kPromptAnswerCancel, 0}};
    case kPromptButtonsAbortRetryIgnore:
      return {3, {kPromptAnswerAbort, kPromptAnswerRetry, kPromptAnswerIgnore}};
    default:
      return {1, {kPromptAnswerOk, 0, 0}};
  }
}

StreamPrompter& StandardErrorPrompter() {
  // Built on first use, so a prompt made while other static objects are still being constructed
  // finds it ready.
  static StreamPrompter prompter(stderr);
  return prompter;
}

MessagePrompter* current = nullptr;

}  // namespace

int PromptButtonCount(int buttons) {
  return ButtonsOf(buttons).count;
}

int PromptButtonAnswer(int buttons, int index) {
  ButtonSet set = ButtonsOf(buttons);
  // The bound is the set's count, not the array size, so the zero padding is not read as a button.
  return index >= 0 && index < set.count ? set.answers[index] : kPromptAnswerNone;
}

int DefaultPromptButton(int buttons, int defaultButton) {
  // defaultButton is 1-based, the index 0-based: asking for 3 in a Yes/No set gives index 2, which
  // is not below 2, so the first button, Yes, is used.
  const int index = defaultButton == 2 || defaultButton == 3 ? defaultButton - 1 : 0;
  return index < PromptButtonCount(buttons) ? index : 0;
}

int DefaultPromptAnswer(int buttons, int defaultButton) {
  return PromptButtonAnswer(buttons, DefaultPromptButton(buttons, defaultButton));
}

int StreamPrompter::Prompt(const char* text, int /*icon*/, int buttons, int defaultButton,
                           int /*helpContext*/) {
  // The text is written as data, never used as a format.
  std::fputs(text != nullptr ? text : "", stream_);
  std::fputc('\n', stream_);
  std::fflush(stream_);
  return DefaultPromptAnswer(buttons, defaultButton);
}

MessagePrompter& CurrentMessagePrompter() {
  return current != nullptr ? *current : StandardErrorPrompter();
}

MessagePrompter* InstallMessagePrompter(MessagePrompter* prompter) {
  MessagePrompter* previous = current;
  current = prompter;
  return previous;
}

}  // namespace plat
