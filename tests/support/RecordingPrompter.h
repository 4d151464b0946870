#pragma once
// A message prompter for tests: it records every prompt and answers from a script. It installs
// itself as the current prompter for its lifetime and puts the previous one back when it ends.
#include <deque>
#include <string>
#include <vector>

#include "platform/PlatMessagePrompter.h"

namespace testsupport {

struct RecordedPrompt {
  std::string text;
  int icon = 0;
  int buttons = 0;
  int defaultButton = 0;
  int helpContext = 0;
};

class RecordingPrompter : public plat::MessagePrompter {
 public:
  RecordingPrompter();
  ~RecordingPrompter() override;
  RecordingPrompter(const RecordingPrompter&) = delete;
  RecordingPrompter& operator=(const RecordingPrompter&) = delete;

  int Prompt(const char* text, int icon, int buttons, int defaultButton, int helpContext) override;

  // The next prompt answers `answer`; prompts beyond the script answer their default button.
  void QueueAnswer(int answer) { answers_.push_back(answer); }
  const std::vector<RecordedPrompt>& Prompts() const { return prompts_; }

 private:
  std::vector<RecordedPrompt> prompts_;
  std::deque<int> answers_;
  plat::MessagePrompter* previous_;
};

}  // namespace testsupport
