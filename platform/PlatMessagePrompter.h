#pragma once
// Modal message boxes: a text, an icon, a set of buttons and the answer the user gave. The
// interface sits at the bottom of the tree so that every library can prompt; the windowing layer
// installs a real dialog, tests install a recorder, and until then prompts go to standard error.
#include <cstdio>

namespace plat {

// Icon kinds; any other value shows no icon.
enum PromptIcon : int {
  kPromptIconStop = 0,
  kPromptIconExclamation = 1,
  kPromptIconInformation = 2,
  kPromptIconQuestion = 3,
};

// Button sets; 0 or any other value is OK alone.
enum PromptButtons : int {
  kPromptButtonsOk = 0,
  kPromptButtonsOkCancel = 1,
  kPromptButtonsYesNo = 2,
  kPromptButtonsYesNoCancel = 3,
  kPromptButtonsRetryCancel = 4,
  kPromptButtonsAbortRetryIgnore = 5,
};

// Answers; 0 is any other outcome.
enum PromptAnswer : int {
  kPromptAnswerNone = 0,
  kPromptAnswerOk = 1,
  kPromptAnswerCancel = 2,
  kPromptAnswerYes = 3,
  kPromptAnswerNo = 4,
  kPromptAnswerAbort = 5,
  kPromptAnswerRetry = 6,
  kPromptAnswerIgnore = 7,
};

constexpr int kPromptNoHelpContext = -1;

class MessagePrompter {
 public:
  virtual ~MessagePrompter() = default;
  // Shows the text modally and returns the answer. The default button is the second when
  // defaultButton is 2, the third when it is 3, else the first; the help context is passed on
  // unchanged (-1 for none).
  virtual int Prompt(const char* text, int icon, int buttons, int defaultButton,
                     int helpContext) = 0;
};

// The number of buttons of a button set (1 to 3).
int PromptButtonCount(int buttons);
// The answer that button `index` (0-based, below PromptButtonCount) of a button set gives.
int PromptButtonAnswer(int buttons, int index);
// The default button (0-based): the second or third when asked for (2, 3) and there, else the
// first, as a message box does.
int DefaultPromptButton(int buttons, int defaultButton);
// The answer of the default button.
int DefaultPromptAnswer(int buttons, int defaultButton);

// The prompter for a machine without a display: it writes the text as one line to a stream
// (standard error unless told otherwise) and answers with the default button.
class StreamPrompter : public MessagePrompter {
 public:
  explicit StreamPrompter(std::FILE* stream = stderr) : stream_(stream) {}
  int Prompt(const char* text, int icon, int buttons, int defaultButton, int helpContext) override;

 private:
  std::FILE* stream_;
};

// The prompter that prompts go to: a StreamPrompter on standard error until another is installed.
MessagePrompter& CurrentMessagePrompter();
// Makes `prompter` the current one (null restores the standard-error prompter) and returns the one
// it replaces (null for the standard-error prompter), so that the caller can put it back. The
// prompter is not owned and must stay alive while it is installed.
MessagePrompter* InstallMessagePrompter(MessagePrompter* prompter);

}  // namespace plat
