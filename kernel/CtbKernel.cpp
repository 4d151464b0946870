#include "kernel/CtbKernel.h"

namespace {
constexpr uint32_t kInitialUndoLimit = 20;
constexpr uint32_t kProjectUndoLimit = 1000000;
}  // namespace

CtbKernel::CtbKernel(bool exclusiveSelection)
    : m_actionManager(kInitialUndoLimit),
      m_exclusiveSelection(exclusiveSelection),
      m_applicationName("TAMBLOR") {
  m_actionManager.SetLimit(kProjectUndoLimit);
}

CtbKernel::~CtbKernel() = default;

void CtbKernel::RegisterIds() {
  RegisterIdRanges(1000000, 1000001, 1000002, 1000008, 1000009, 1000014);
}

void CtbKernel::SetValue(CtbDataControl& control) {
  if (control.GetId() != kUndoRedoStepsId) return;
  // A history list widget puts the selected rows 1..n in the int list: n steps.
  if (!control.HasInts() || control.GetInts().empty()) return;
  const int n = control.GetInts().back();
  if (control.GetData() == kUndoHistory) {
    UndoGroups(n);
  } else if (control.GetData() == kRedoHistory) {
    RedoGroups(n);
  }
}

void CtbKernel::GetValue(CtbDataControl& control) {
  switch (control.GetId()) {
    case kUndoRedoStepsId:
      control.SetInt(0);
      break;
    case kHistoryId:
      GetHistory(control);
      break;
    default:
      break;
  }
}

void CtbKernel::GetHistory(CtbDataControl& control) {
  std::vector<CtbString> names;
  if (control.GetData() == kUndoHistory) {
    m_actionManager.GetUndoNames(names, -1);
  } else if (control.GetData() == kRedoHistory) {
    m_actionManager.GetRedoNames(names, -1);
  } else {
    control.SetItemsEmpty();
    return;
  }
  if (names.empty()) {
    control.SetItemsEmpty();
    return;
  }
  control.SetEnabled(true);
  const int count = static_cast<int>(names.size());
  for (int i = 0; i < count; ++i) control.AddTextItem(count - i, names[static_cast<size_t>(i)]);
}

void CtbKernel::Execute(CtbDataControl& control) {
  switch (control.GetId()) {
    case kUndoCommandId:
      UndoGroups(1);
      break;
    case kRedoCommandId:
      RedoGroups(1);
      break;
    default:
      break;
  }
}

void CtbKernel::UpdateCommand(CtbDataControl& control) {
  control.SetUnanswered(false);
  switch (control.GetId()) {
    case kUndoCommandId:
      UpdateUndoRedoCommand(control, true);
      break;
    case kRedoCommandId:
      UpdateUndoRedoCommand(control, false);
      break;
    default:
      break;
  }
}

void CtbKernel::UpdateUndoRedoCommand(CtbDataControl& control, bool undo) {
  const bool possible = undo ? CanUndo() != 0 : GetRedoCount() != 0;
  control.SetEnabled(possible);
  if (!m_menuTexts) return;
  CtbString text(undo ? "Undo" : "Redo");
  if (possible) {
    std::vector<CtbString> names;
    if (undo) {
      m_actionManager.GetUndoNames(names, -1);
    } else {
      m_actionManager.GetRedoNames(names, -1);
    }
    text += CtbString(" ");
    if (!names.empty()) text += names.back();
  }
  text += CtbString(undo ? "\tCtrl+Z" : "\tCtrl+Y");
  control.SetString(text);
}

void CtbKernel::UndoGroups(int n) {
  m_undoing = true;
  for (int i = 0; i < n; ++i) m_actionManager.UndoGroup(0, false);
  m_undoing = false;
}

void CtbKernel::RedoGroups(int n) {
  m_redoing = true;
  for (int i = 0; i < n; ++i) m_actionManager.RedoGroup();
  m_redoing = false;
}

void CtbKernel::UndoMacros(int n) {
  m_undoing = true;
  for (int i = 0; i < n; ++i) m_actionManager.UndoMacro(0, false);
  m_undoing = false;
}

void CtbKernel::RedoMacros(int n) {
  m_redoing = true;
  for (int i = 0; i < n; ++i) m_actionManager.RedoMacro();
  m_redoing = false;
}

void CtbKernel::SetVersionInfo(const CtbString& name, uint32_t major, uint32_t minor,
                               uint32_t third, uint32_t fourth) {
  m_applicationName = name;
  m_version[0] = major;
  m_version[1] = minor;
  m_version[2] = third;
  m_version[3] = fourth;
}

CtbString CtbKernel::FormatVersionString() const {
  if (m_applicationName.IsEmpty()) return CtbString();
  auto decimal = [](uint64_t value) {
    CtbString number;
    number.Format("%llu", static_cast<unsigned long long>(value));
    return number;
  };
  const uint64_t a = m_version[0], b = m_version[1], c = m_version[2], d = m_version[3];
  CtbString text = m_applicationName;
  if (a + b + c + d != 0) text += CtbString(" ") + decimal(a) + CtbString(".") + decimal(b);
  if (c + d != 0) text += CtbString(".") + decimal(c);
  if (d != 0) text += CtbString(".") + decimal(d);
  return text;
}
