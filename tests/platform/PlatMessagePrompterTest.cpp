/*
 * Checks how a prompt gets its answer without a user. DefaultPromptAnswer maps a button set and a
 * default position to an answer, and both StreamPrompter and a RecordingPrompter with no queued
 * answer left give that default. Code that prompts goes through CurrentMessagePrompter, which a
 * recorder takes over when it is constructed and hands back when it is destroyed, so recorders
 * have to end in the reverse order of their creation.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/PlatMessagePrompter.h"
#include "tests/support/RecordingPrompter.h"

namespace {

using namespace plat;

struct DefaultCase {
  int buttons;
  // Counted from 1. A position outside the set falls back to the first button: 3 with Yes/No
  // answers Yes, and 0 or 7 with Abort/Retry/Ignore answers Abort.
  int defaultButton;
  int answer;
};

TEST(MessagePrompter, DefaultButtonAnswersByButtonSetAndPosition) {
  const DefaultCase cases[] = {
      {kPromptButtonsOk, 1, kPromptAnswerOk},
      {kPromptButtonsOk, 2, kPromptAnswerOk},  // only one button: the first stays default
      {kPromptButtonsOkCancel, 2, kPromptAnswerCancel},
      {kPromptButtonsYesNo, 1, kPromptAnswerYes},
      {kPromptButtonsYesNo, 2, kPromptAnswerNo},
      {kPromptButtonsYesNo, 3, kPromptAnswerYes},
      {kPromptButtonsYesNoCancel, 3, kPromptAnswerCancel},
      {kPromptButtonsRetryCancel, 1, kPromptAnswerRetry},
      {kPromptButtonsAbortRetryIgnore, 3, kPromptAnswerIgnore},
      {kPromptButtonsAbortRetryIgnore, 0, kPromptAnswerAbort},
      {kPromptButtonsAbortRetryIgnore, 7, kPromptAnswerAbort},
      {99, 1, kPromptAnswerOk},  // an unknown set is OK alone
      {-1, 2, kPromptAnswerOk},
  };
  for (const DefaultCase& c : cases) {
    EXPECT_EQ(DefaultPromptAnswer(c.buttons, c.defaultButton), c.answer)
        << "buttons " << c.buttons << ", default " << c.defaultButton;
  }
}

TEST(MessagePrompter, StreamPrompterWritesTheTextAsOneLineAndAnswersTheDefault) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  StreamPrompter prompter(stream);
  // A '%' in the text must come out as written, not be taken as a format.
  int answer = prompter.Prompt("100% done? %s %n", kPromptIconQuestion, kPromptButtonsYesNo, 2,
                               kPromptNoHelpContext);
  EXPECT_EQ(answer, kPromptAnswerNo);

  // The same stream is written and then read, and C requires a repositioning call between the two.
  std::rewind(stream);
  char buffer[64] = {};
  // Reading up to 63 bytes, more than the 17 expected, lets the comparison catch extra output as
  // well as missing text.
  size_t n = std::fread(buffer, 1, sizeof buffer - 1, stream);
  std::fclose(stream);
  EXPECT_EQ(std::string(buffer, n), "100% done? %s %n\n");
}

TEST(MessagePrompter, InstalledPrompterReceivesPromptsUntilReplaced) {
  // Kept only to compare addresses after the recorder is gone.
  MessagePrompter* standard = &CurrentMessagePrompter();
  {
    testsupport::RecordingPrompter recorder;
    EXPECT_EQ(&CurrentMessagePrompter(), &recorder);
    // Differs from the default of the first prompt, which would be Cancel, so getting Retry proves
    // that the queued answer goes first.
    recorder.QueueAnswer(kPromptAnswerRetry);

    EXPECT_EQ(
        CurrentMessagePrompter().Prompt("first", kPromptIconStop, kPromptButtonsRetryCancel, 2, 17),
        kPromptAnswerRetry);
    // Beyond the script the recorder answers the default button.
    EXPECT_EQ(CurrentMessagePrompter().Prompt("second", kPromptIconExclamation,
                                              kPromptButtonsOkCancel, 2, kPromptNoHelpContext),
              kPromptAnswerCancel);

    // Has to be an ASSERT, since the next line indexes the list and would read past its end if
    // nothing had been recorded.
    ASSERT_EQ(recorder.Prompts().size(), 2u);
    const testsupport::RecordedPrompt& first = recorder.Prompts()[0];
    EXPECT_EQ(first.text, "first");
    EXPECT_EQ(first.icon, kPromptIconStop);
    EXPECT_EQ(first.buttons, kPromptButtonsRetryCancel);
    EXPECT_EQ(first.defaultButton, 2);
    EXPECT_EQ(first.helpContext, 17);
  }
  EXPECT_EQ(&CurrentMessagePrompter(), standard);
}

TEST(MessagePrompter, NestedRecordersRestoreInOrder) {
  testsupport::RecordingPrompter outer;
  {
    testsupport::RecordingPrompter inner;
    CurrentMessagePrompter().Prompt("to inner", 0, 0, 1, -1);
    EXPECT_EQ(inner.Prompts().size(), 1u);
  }
  // The inner recorder has ended here, so this prompt must reach the outer one and be the only one
  // it holds.
  CurrentMessagePrompter().Prompt("to outer", 0, 0, 1, -1);
  ASSERT_EQ(outer.Prompts().size(), 1u);
  EXPECT_EQ(outer.Prompts()[0].text, "to outer");
}

}  // namespace
