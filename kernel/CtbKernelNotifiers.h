#pragma once
// The notices of the main kernel. Each is built on the publisher's stack and published at once, so
// every subscriber has seen it (and written its answer, for a prompt) before the kernel goes on.
#include <cstdint>
#include <set>

#include "core/CtbNotifier.h"
#include "core/CtbString.h"
#include "platform/PlatMessagePrompter.h"

// The project as a whole: loaded, emptied, saved, renamed, a shot read, about to be emptied.
constexpr int32_t kCtbDatabaseDomain = 1000000;
// A question or a message for the user, answered in place.
constexpr int32_t kCtbMessagePromptDomain = 1000003;
// The selection of elements changed.
constexpr int32_t kCtbSelectionDomain = 1000004;
// One element of the project took a new name.
constexpr int32_t kCtbElementRenamedDomain = 1000011;

class CtbDatabaseLoadedNotifier : public CtbNotifier {
 public:
  CtbDatabaseLoadedNotifier() : CtbNotifier(kCtbDatabaseDomain, 0) {}
};

class CtbDatabaseEmptiedNotifier : public CtbNotifier {
 public:
  CtbDatabaseEmptiedNotifier() : CtbNotifier(kCtbDatabaseDomain, 1) {}
};

class CtbDatabaseSavedNotifier : public CtbNotifier {
 public:
  CtbDatabaseSavedNotifier() : CtbNotifier(kCtbDatabaseDomain, 2) {}
};

class CtbDatabaseNameChangedNotifier : public CtbNotifier {
 public:
  CtbDatabaseNameChangedNotifier() : CtbNotifier(kCtbDatabaseDomain, 3) {}
};

// A shot was read from a project file and its image file was found.
class CtbDatabaseShotLoadedNotifier : public CtbNotifier {
 public:
  explicit CtbDatabaseShotLoadedNotifier(int32_t shotId)
      : CtbNotifier(kCtbDatabaseDomain, 4), m_shotId(shotId) {}
  int32_t GetShotId() const { return m_shotId; }

 private:
  int32_t m_shotId;
};

class CtbDatabaseBeforeEmptyNotifier : public CtbNotifier {
 public:
  CtbDatabaseBeforeEmptyNotifier() : CtbNotifier(kCtbDatabaseDomain, 5) {}
};

// The publisher fills the text, icon and buttons (the platform prompter's codes) and leaves the
// answer at OK; the subscriber that shows the prompt writes the user's choice into the answer
// before Publish returns.
class CtbMessagePromptNotifier : public CtbNotifier {
 public:
  CtbMessagePromptNotifier(const CtbString& text, plat::PromptIcon kind, plat::PromptButtons buttons)
      : CtbNotifier(kCtbMessagePromptDomain, 0), m_text(text), m_kind(kind), m_buttons(buttons) {}

  CtbString m_text;
  int32_t m_kind;
  int32_t m_buttons;
  int32_t m_answer = plat::kPromptAnswerOk;
};

// What a selection change did.
enum CtbSelectionOperation : int32_t {
  kCtbSelectOnly = 0,
  kCtbSelectAdd = 1,
  kCtbSelectToggle = 2,
  kCtbSelectRemove = 3,
  kCtbSelectClear = 4,
  kCtbSelectProjectLoaded = 5,
  kCtbSelectProjectEmptied = 6,
};

// The selection kind and the selected ids before and after one change (kind 0: nothing selected).
class CtbSelectionChangeNotifier : public CtbNotifier {
 public:
  explicit CtbSelectionChangeNotifier(int32_t operation)
      : CtbNotifier(kCtbSelectionDomain, 0), m_operation(operation) {}

  int32_t m_operation;
  int32_t m_kindBefore = 0;
  int32_t m_kindAfter = 0;
  std::set<int32_t> m_idsBefore;
  std::set<int32_t> m_idsAfter;
};

class CtbElementRenamedNotifier : public CtbNotifier {
 public:
  explicit CtbElementRenamedNotifier(int32_t elementId)
      : CtbNotifier(kCtbElementRenamedDomain, 0), m_elementId(elementId) {}
  int32_t GetElementId() const { return m_elementId; }

 private:
  int32_t m_elementId;
};
