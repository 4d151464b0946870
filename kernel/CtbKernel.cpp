/*
 * Connects the element database and the undo history to the interface. Requests arrive by data id
 * in SetValue, GetValue, Execute and UpdateCommand, which hand them to the project, history and
 * naming methods. A rename from the interface is submitted as an action, whereas SetElementName
 * changes the database directly and sends the notices. The selection methods from SelectOnly to
 * ClearSelectionOfKind collect the selected ids before and after the change and publish both in
 * one notice.
 */
#include "kernel/CtbKernel.h"

#include "core/CtbPath.h"

#include "core/CtbMessageServer.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbNameElementAction.h"
#include "project/CtbProjectReader.h"

namespace {
constexpr uint32_t kInitialUndoLimit = 20;
constexpr uint32_t kProjectUndoLimit = 1000000;
constexpr bool kProjectUniqueNames = true;
// The element kinds whose selections an exclusive selection spans: shots to manipulators.
constexpr int kFirstExclusiveKind = kElementKindShot;
// Both ends belong to the range, because the loops over it run with <=.
constexpr int kLastExclusiveKind = kElementKindMonoCalibrationManip;
}  // namespace

CtbKernel::CtbKernel(bool exclusiveSelection)
    : m_database(kProjectUniqueNames),
      m_actionManager(kInitialUndoLimit),
      m_exclusiveSelection(exclusiveSelection),
      m_applicationName("TAMBLOR") {
  // This replaces the limit of 20 given to the constructor, so the larger one is in force before
  // any action is recorded.
  m_actionManager.SetLimit(kProjectUndoLimit);
  m_database.SetMeshFactory(&CtbProjectReader::CreateMeshNode);
}

CtbKernel::~CtbKernel() = default;

void CtbKernel::RegisterIds() {
  RegisterIdRanges(1000000, 1000001, 1000002, 1000008, 1000009, 1000014);
}

void CtbKernel::SetValue(CtbDataControl& control) {
  switch (control.GetId()) {
    case kProjectNameId:
      SetProjectName(control.GetString());
      return;
    case kElementNameId:
      RenameSelectedElements(control);
      return;
    case kUndoRedoStepsId:
      // This is the one case that goes on to the code below the switch; the others return.
      break;
    default:
      return;
  }
  // A history list widget puts the selected rows 1..n in the int list: n steps.
  if (!control.HasInts() || control.GetInts().empty()) return;
  // GetHistory gives row 1 to the next step, so the last selected row is the number of steps: a
  // list of 1, 2, 3 runs three groups. Caller data that names neither history runs nothing.
  const int n = control.GetInts().back();
  if (control.GetData() == kUndoHistory) {
    UndoGroups(n);
  } else if (control.GetData() == kRedoHistory) {
    RedoGroups(n);
  }
}

void CtbKernel::GetValue(CtbDataControl& control) {
  switch (control.GetId()) {
    case kProjectNameId:
    case kProjectTitleId:
      // Both ids answer with the database name, which SetProjectName sets to the absolute path.
      // Only the name id is accepted by SetValue.
      control.SetString(m_database.GetName());
      break;
    case kUndoRedoStepsId:
      // The steps are a request to act and have no value to read back; the 0 still marks the
      // request answered.
      control.SetInt(0);
      break;
    case kHistoryId:
      GetHistory(control);
      break;
    case kElementNameId:
      GetSelectedElementName(control);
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
    // Caller data that names neither history gets an empty list, which counts as an answer, rather
    // than silence.
    control.SetItemsEmpty();
    return;
  }
  if (names.empty()) {
    control.SetItemsEmpty();
    return;
  }
  control.SetEnabled(true);
  const int count = static_cast<int>(names.size());
  // Rows are numbered backwards: of three names, the first gets row 3 and the last gets row 1. The
  // last name is the next step to undo or redo, so it comes first in the control's ascending
  // order, and a row number equals the number of steps that SetValue runs to reach it.
  for (int i = 0; i < count; ++i) control.AddTextItem(count - i, names[static_cast<size_t>(i)]);
}

void CtbKernel::Execute(CtbDataControl& control) {
  switch (control.GetId()) {
    case kSaveCommandId:
      SaveProject();
      break;
    case kRevertCommandId:
      RevertProject();
      break;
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
    case kSaveCommandId:
    case kRevertCommandId:
      // Both commands need a project path as well as changes since the modified flag was last
      // cleared.
      control.SetEnabled(!m_projectPath.IsEmpty() && m_database.IsModified());
      break;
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
  // Without menu texts the control carries only its enabled state, and no string is set.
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
    // The last name belongs to the next step. With "Move" there, the undo text is "Undo Move", a
    // tab and "Ctrl+Z"; when nothing can be undone, it is "Undo", a tab and "Ctrl+Z".
    if (!names.empty()) text += names.back();
  }
  text += CtbString(undo ? "\tCtrl+Z" : "\tCtrl+Y");
  control.SetString(text);
}

void CtbKernel::UndoGroups(int n) {
  // The flag stays up over all n steps instead of being switched for each, so code reached from
  // the undone actions sees one continuous undo. A count of 0 or less undoes nothing.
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
  // Macros raise the same flag as groups, so the flag alone does not tell which of the two is
  // being undone.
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
  // This has to follow the assignments above, because FormatVersionString reads those members.
  m_database.SetApplicationName(FormatVersionString());
}

CtbString CtbKernel::FormatVersionString() const {
  // Without a name the result is empty, even when version numbers are set.
  if (m_applicationName.IsEmpty()) return CtbString();
  auto decimal = [](uint64_t value) {
    CtbString number;
    number.Format("%llu", static_cast<unsigned long long>(value));
    return number;
  };
  // The 64-bit copies keep the sums below from wrapping: 2147483648 twice adds up to 4294967296,
  // which would be 0 in 32 bits and hide the version.
  const uint64_t a = m_version[0], b = m_version[1], c = m_version[2], d = m_version[3];
  CtbString text = m_applicationName;
  if (a + b + c + d != 0) text += CtbString(" ") + decimal(a) + CtbString(".") + decimal(b);
  if (c + d != 0) text += CtbString(".") + decimal(c);
  if (d != 0) text += CtbString(".") + decimal(d);
  return text;
}

void CtbKernel::NewProject() {
  CtbDatabaseBeforeEmptyNotifier beforeEmpty;
  // Published while the elements still exist, so that subscribers can let go of them before they
  // are deleted.
  Publish(&beforeEmpty);
  m_database.DeleteAllElements();
  // With nothing left filed, entity ids start again, so that a project loaded into the new one
  // keeps the numbers its file gives its materials.
  m_database.RestartEntityCounter();
  SetProjectName(CtbString());
  // SetProjectName marks the database modified, so the flag is cleared after it; in the other
  // order a new project would start out as changed.
  m_database.SetModified(false);
  // Recorded renames are built from element ids, and the elements behind those ids are gone.
  ClearUndoBuffer();
  CtbDatabaseEmptiedNotifier emptied;
  Publish(&emptied);
  // This notice carries only its reason; no ids are collected for it.
  CtbSelectionChangeNotifier selection(kCtbSelectProjectEmptied);
  Publish(&selection);
}

void CtbKernel::SetProjectName(const CtbString& given) {
  const CtbString path = CtbPath::MakeAbsolute(given);
  m_projectPath = path;
  m_database.SetName(path);
  // The flag is raised even when the name stays the same, so a caller that needs an unmodified
  // project has to clear it afterwards, as NewProject does.
  m_database.SetModified(true);
  // Two audiences are told: widgets bound to the data id through the data server, and subscribers
  // of the kernel through the notifier.
  NotifyValueChanged(kProjectNameId, kCtbRefreshAll);
  CtbDatabaseNameChangedNotifier notifier;
  Publish(&notifier);
}

void CtbKernel::ClearMarkers() { m_database.GetMarkerDatabase().Clear(); }

bool CtbKernel::CanRenameElement(CtbElementId) { return true; }

bool CtbKernel::IsElementNameAllowed(CtbElementId, const CtbString&) { return true; }

void CtbKernel::InitNewShot(CtbShot* shot) {
  if (shot == nullptr) return;
  shot->SetImagePixelFormat(kNewShotPixelFormat);
  shot->SetMaskPixelFormat(kNewShotPixelFormat);
  shot->SetOverlayPixelFormat(kNewShotPixelFormat);
}

CtbShot* CtbKernel::CreateShot() {
  auto* shot = new CtbShot();
  InitNewShot(shot);
  // The shot is not filed in the database here; the caller receives the pointer and decides where
  // it goes.
  return shot;
}

void CtbKernel::DisplayMessage(int type) {
  int32_t messageId;
  switch (type) {
    case kLaterVersionMessage:
      messageId = 1000011;
      break;
    case kUnreadableVersionMessage:
      messageId = 1000012;
      break;
    case kNoEqualizationMessage:
      messageId = 1000013;
      break;
    default:
      // Leaving here publishes no prompt for an unknown type and keeps messageId, which has no
      // initial value, from being read.
      return;
  }
  CtbMessagePromptNotifier prompt(CtbMessageServer::GetInstance().GetMessage(messageId),
                                  plat::kPromptIconInformation, plat::kPromptButtonsOk);
  Publish(&prompt);
}

// Selection.

void CtbKernel::PublishSelectionPhase(CtbSelectionChangeNotifier& notifier, bool after) {
  int32_t& kind = after ? notifier.m_kindAfter : notifier.m_kindBefore;
  std::set<int32_t>& ids = after ? notifier.m_idsAfter : notifier.m_idsBefore;
  kind = m_database.GetSelectionKind();
  auto collect = [&ids](CtbDequeIterator<int> selection) {
    for (; !selection.IsDone(); selection.Next()) ids.insert(selection.Current());
  };
  // An exclusive selection may pass from one kind to another, so the ids of every kind in the
  // range are gathered, although the notice names just one kind for each half.
  if (m_exclusiveSelection) {
    for (int k = kFirstExclusiveKind; k <= kLastExclusiveKind; ++k) collect(m_database.GetSelection(k));
  } else {
    collect(m_database.GetCurrentSelection());
  }
}

void CtbKernel::SelectOnly(CtbElementId id) {
  CtbSelectionChangeNotifier notifier(kCtbSelectOnly);
  // This has to run before the database changes, or the old selection could no longer be reported.
  PublishSelectionPhase(notifier, false);
  if (m_exclusiveSelection) {
    // Emptying each kind in the range first leaves no element of another kind in it selected
    // beside the new one.
    for (int k = kFirstExclusiveKind; k <= kLastExclusiveKind; ++k) m_database.ClearSelection(k);
  }
  m_database.Select(id);
  PublishSelectionPhase(notifier, true);
  Publish(&notifier);
}

void CtbKernel::AddToSelection(CtbElementId id) {
  CtbSelectionChangeNotifier notifier(kCtbSelectAdd);
  PublishSelectionPhase(notifier, false);
  m_database.AddToSelection(id);
  PublishSelectionPhase(notifier, true);
  // The two halves are not compared, so the notice goes out even when the selection stayed the
  // same.
  Publish(&notifier);
}

void CtbKernel::ToggleSelection(CtbElementId id) {
  CtbSelectionChangeNotifier notifier(kCtbSelectToggle);
  PublishSelectionPhase(notifier, false);
  m_database.ToggleSelection(id);
  PublishSelectionPhase(notifier, true);
  Publish(&notifier);
}

void CtbKernel::Deselect(CtbElementId id) {
  CtbSelectionChangeNotifier notifier(kCtbSelectRemove);
  PublishSelectionPhase(notifier, false);
  m_database.Deselect(id);
  PublishSelectionPhase(notifier, true);
  Publish(&notifier);
}

void CtbKernel::ClearAllSelections() {
  // ClearSelectionOfKind gives the same reason, so a subscriber learns what was cleared from the
  // two id sets.
  CtbSelectionChangeNotifier notifier(kCtbSelectClear);
  PublishSelectionPhase(notifier, false);
  m_database.ClearAllSelections();
  PublishSelectionPhase(notifier, true);
  Publish(&notifier);
}

void CtbKernel::ClearSelectionOfKind(int kind) {
  CtbSelectionChangeNotifier notifier(kCtbSelectClear);
  PublishSelectionPhase(notifier, false);
  m_database.ClearSelection(kind);
  PublishSelectionPhase(notifier, true);
  Publish(&notifier);
}

// Returns a snapshot, so callers can rename elements without walking the database's own selection
// list at the same time.
std::vector<CtbElementId> CtbKernel::CurrentSelectionIds() {
  std::vector<CtbElementId> ids;
  for (CtbDequeIterator<int> it = m_database.GetCurrentSelection(); !it.IsDone(); it.Next()) {
    ids.push_back(it.Current());
  }
  return ids;
}

// Elements.

CtbElementNamed* CtbKernel::FindNamedElement(CtbElementId id) const {
  // The kind is derived from the id alone and selects the database lookup; a kind outside these
  // cases gives null.
  switch (ElementKindOf(id)) {
    case kElementKindShot:
      return m_database.GetShot(id);
    case kElementKindStitch:
      return m_database.GetStitch(id);
    case kElementKindCameraDevice:
      return m_database.GetCameraDevice(id);
    case kElementKindEntity:
      return m_database.GetEntity(id);
    case kElementKindLocator:
      return m_database.GetLocator(id);
    case kElementKindMonoCalibrationManip:
      return m_database.GetMonoCalibrationManip(id);
    default:
      return nullptr;
  }
}

bool CtbKernel::GetElementName(CtbElementId id, CtbString& name) const {
  const CtbElementNamed* element = FindNamedElement(id);
  // The name is overwritten on failure too, so the return value is what separates a missing
  // element from one with an empty name.
  name = element != nullptr ? element->GetName() : CtbString();
  return element != nullptr;
}

void CtbKernel::SetElementName(CtbElementId id, const CtbString& name) {
  // Stopping here keeps the refresh and the notice from going out for an element that does not
  // exist.
  if (FindNamedElement(id) == nullptr) return;
  // The database's renames give the old name back to the name server and take a unique one.
  switch (ElementKindOf(id)) {
    case kElementKindShot:
      m_database.RenameShot(id, name);
      break;
    case kElementKindStitch:
      m_database.RenameStitch(id, name);
      break;
    case kElementKindCameraDevice:
      m_database.RenameCameraDevice(id, name);
      break;
    case kElementKindEntity:
      m_database.RenameEntity(id, name);
      break;
    case kElementKindLocator:
      m_database.RenameLocator(id, name);
      break;
    case kElementKindMonoCalibrationManip:
      m_database.RenameMonoCalibrationManip(id, name);
      break;
    default:
      return;
  }
  NotifyValueChanged(kElementNameId, kCtbRefreshAll);
  // The notice carries the id and not the requested name, because the database may have chosen a
  // different one to keep names unique; GetElementName gives the final name.
  CtbElementRenamedNotifier notifier(id);
  Publish(&notifier);
}

void CtbKernel::RenameElement(CtbElementId id, const CtbString& name) {
  // The change is submitted as an action so that it can be undone; calling SetElementName directly
  // would record nothing.
  SubmitAction(new CtbNameElementAction(id, name), false);
}

void CtbKernel::GetSelectedElementName(CtbDataControl& control) {
  const std::vector<CtbElementId> selected = CurrentSelectionIds();
  CtbString name;
  if (selected.size() == 1) {
    if (GetElementName(selected.front(), name)) control.SetString(name);
    if (!CanRenameElement(selected.front())) {
      control.SetEnabled(false);
      // SetEnabled leaves the unanswered flag alone, while SetBool lowers it, so the request
      // counts as answered even if no name was found.
      control.SetBool(true);
    }
    return;
  }
  // The first element's name stands for the whole selection, though setting the value renames
  // every selected element. With nothing selected no string is set, and a fresh control stays
  // unanswered.
  if (!selected.empty() && GetElementName(selected.front(), name)) control.SetString(name);
  control.SetEnabled(true);
}

void CtbKernel::RenameSelectedElements(CtbDataControl& control) {
  const CtbString name = control.GetString();
  const std::vector<CtbElementId> selected = CurrentSelectionIds();
  if (selected.size() == 1) {
    if (IsElementNameAllowed(selected.front(), name)) {
      RenameElement(selected.front(), name);
    } else {
      RefuseElementName(control, name);
    }
    return;
  }
  // Several renames are one undo step; those made before a refusal stay.
  BeginActionGroup(CtbString("Change Element Name labels"));
  // An empty selection also reaches this point; the loop does not run and the group closes with
  // nothing in it.
  for (CtbElementId id : selected) {
    if (!IsElementNameAllowed(id, name)) {
      RefuseElementName(control, name);
      // Leaving the loop with break, not return, makes sure that the opened group is closed below.
      break;
    }
    RenameElement(id, name);
  }
  EndActionGroup();
}

void CtbKernel::RefuseElementName(const CtbDataControl& control, const CtbString& name) {
  CtbDataRejectedNotifier notifier(control);
  // The refused name itself, in quotation marks, takes the place of the label, so wall is shown as
  // "wall".
  notifier.SetReservedKeywordMessage(CtbString("\"") + name + CtbString("\""));
  Publish(&notifier);
}
