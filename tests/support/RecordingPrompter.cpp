/*
 * Each prompt is recorded and then answered from the queue, or by default once that is empty; the
 * prompter replaced at construction returns at destruction, so nested recorders must end in
 * reverse order.
 */
#include "tests/support/RecordingPrompter.h"

namespace testsupport {

RecordingPrompter::RecordingPrompter() : previous_(plat::InstallMessagePrompter(this)) {}

RecordingPrompter::~RecordingPrompter() {
  plat::InstallMessagePrompter(previous_);
}

int RecordingPrompter::Prompt(const char* text, int icon, int buttons, int defaultButton,
                              int helpContext) {
  prompts_.push_back({text != nullptr ? text : "", icon, buttons, defaultButton, helpContext});
  if (answers_.empty()) return plat::DefaultPromptAnswer(buttons, defaultButton);
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace testsupport
