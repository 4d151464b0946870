#pragma once
// The kernel of one open project: it embeds the project database and the action manager that every
// kernel component edits through, offers undo and redo by whole groups, selects and renames the
// project's elements, and answers the data ids of its block (1000000): the project name, the undo
// and redo history, the name of the selected element, the Save, Revert, Undo and Redo commands.
//
// Every outcome the user should see leaves the kernel as a notice (CtbKernelNotifiers.h), never as
// an exception. The project file commands (load, save, revert) join this class with the project
// reader and writer.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/CtbString.h"
#include "database/CtbDatabase.h"
#include "kernel/CtbActionManager.h"
#include "kernel/CtbSubKernel.h"

class CsgTransformed;
class CtbCheckFileHandler;
class CtbSelectionChangeNotifier;

// The shot-loaded handler is a virtual base: a kernel that joins this one with another component
// declaring the same interface implements it once for both.
class CtbKernel : public CtbSubKernel,
                  public CtbCreateShotHandler,
                  public virtual CtbShotLoadedHandler,
                  public CtbDisplayMessageHandler {
 public:
  // Data ids of the block.
  enum : CtbDataId {
    kProjectNameId = 1000003,
    kProjectTitleId = 1000004,
    kUndoRedoStepsId = 1000005,
    kHistoryId = 1000006,
    kElementNameId = 1000007,
    kSaveCommandId = 1000010,
    kRevertCommandId = 1000011,
    kUndoCommandId = 1000012,
    kRedoCommandId = 1000013,
  };
  // Caller data of the history ids: which stack is meant.
  enum : intptr_t { kUndoHistory = 0, kRedoHistory = 1 };
  // The pixel-format code every new shot's planes start in (the set of pixel types their sequences
  // accept); their field modes stay at whole frames.
  static constexpr int kNewShotPixelFormat = 10;

  explicit CtbKernel(bool exclusiveSelection);
  ~CtbKernel() override;

  void RegisterIds() override;
  void SetValue(CtbDataControl& control) override;
  void GetValue(CtbDataControl& control) override;
  void Execute(CtbDataControl& control) override;
  void UpdateCommand(CtbDataControl& control) override;

  // Project files. LoadProject reads the file into the project (the kernel's handlers installed);
  // a file that cannot be read leaves the open project as it was and shows the first sentence of
  // message 1000007 ("Error during file load."); a file that fails only when read into the project
  // (a handler refused a shot the trial read took) leaves an empty project and shows the whole
  // message. On success the project counts as modified only when pictures were found elsewhere.
  virtual bool LoadProject(const CtbString& path);
  // The trial read of LoadProject alone: whether the file can be read, the failure shown when it
  // cannot. The open project is not touched, so a caller that empties it first asks this before;
  // the load that follows for the same file then reads it once more only into the project, and
  // asks nobody again for a missing picture.
  bool TryProjectFile(const CtbString& path);
  // Why the last load (or trial read) failed, in words for the user ("line 3: ...", "the mosaic
  // lists shot 4, which the file does not hold"); empty after one that succeeded.
  const CtbString& GetLoadFailureReason() const { return m_loadFailureReason; }
  // Writes the project to another file, leaving the project's path, modified flag and history.
  virtual bool WriteProjectCopy(const CtbString& path);
  // Saves to the project's path; a failed save keeps the project modified and shows message
  // 1000010. A successful one clears the flag and, unless the preferences say otherwise, the undo
  // history.
  virtual bool SaveProject();
  // Saves under a new path, which becomes the project's; a failed save leaves the project's name,
  // path and modified flag as they were.
  virtual bool SaveProjectAs(const CtbString& path);
  // Whether a failed save or copy shows its message (on unless turned off). A caller that tells the
  // user itself turns it off around its save and reads the reason from GetSaveFailureReason.
  void SetPromptOnSaveFailure(bool prompt) { m_promptOnSaveFailure = prompt; }
  bool GetPromptOnSaveFailure() const { return m_promptOnSaveFailure; }
  // Why the last save or copy failed, in words for the user ("cannot write /a/trip.tbs: Permission
  // denied"); empty after one that succeeded.
  const CtbString& GetSaveFailureReason() const { return m_saveFailureReason; }
  // Asks first; reloads the file only when the answer is Yes.
  virtual bool RevertProject();
  // Empties the project: no elements, no name, not modified, no undo history; with no entity left
  // filed, entity ids start again. Announced before (so views can let go of elements) and after,
  // followed by a selection notice.
  virtual void NewProject();
  // Stores the path as the project's name and the database's, marks the project modified and
  // announces the new name.
  virtual void SetProjectName(const CtbString& path);
  // Empties the project's marker database.
  virtual void ClearMarkers();
  // Whether an element may be renamed, and whether a name is allowed for it; any, here.
  virtual bool CanRenameElement(CtbElementId id);
  virtual bool IsElementNameAllowed(CtbElementId id, const CtbString& name);
  // Puts the image, mask and overlay planes of a new shot in the pixel format new shots start in.
  virtual void InitNewShot(CtbShot* shot);
  // Messages a project reader shows while it reads (CtbDisplayMessageHandler): a file of a later
  // version (0: readable, 1: unreadable) and equalisation data left out (2), each as an
  // information prompt; other types show nothing.
  enum : int { kLaterVersionMessage = 0, kUnreadableVersionMessage = 1, kNoEqualizationMessage = 2 };
  // True only inside UndoGroups/UndoMacros and RedoGroups/RedoMacros.
  virtual bool IsUndoing() const { return m_undoing; }
  virtual bool IsRedoing() const { return m_redoing; }

  CtbDatabase* GetDatabase() { return &m_database; }
  const CtbDatabase* GetDatabase() const { return &m_database; }
  CtbActionManager& GetActionManager() { return m_actionManager; }
  const CtbActionManager& GetActionManager() const { return m_actionManager; }
  CtbString GetProjectName() const { return m_projectPath; }

  // With menu texts on, the Undo and Redo commands also answer their Edit-menu texts.
  void SetMenuTexts(bool on) { m_menuTexts = on; }
  void SetActionOwner(CtbActionHandler* owner) { m_actionManager.SetOwner(owner); }
  bool HasExclusiveSelection() const { return m_exclusiveSelection; }

  void SetUndoLimit(uint32_t n) { m_actionManager.SetLimit(n); }
  uint32_t GetUndoLimit() const { return m_actionManager.GetLimit(); }
  // The number of actions on the undo stack: non-zero when undo is possible.
  int CanUndo() const { return m_actionManager.GetUndoCount(); }
  int GetRedoCount() const { return m_actionManager.GetRedoCount(); }
  void ClearUndoBuffer() { m_actionManager.Clear(); }

  // n steps; nothing for n <= 0.
  void UndoGroups(int n);
  void RedoGroups(int n);
  void UndoMacros(int n);
  void RedoMacros(int n);

  // The name and version written into saved projects: "Name", "Name a.b", "Name a.b.c" or
  // "Name a.b.c.d", dropping trailing zero parts; empty without a name.
  // A new shot for the project reader, set up by InitNewShot; the caller owns it.
  CtbShot* CreateShot() override;
  void DisplayMessage(int type) override;
  // Finds and opens the shot's image (CheckShotFile), then announces the shot.
  bool OnShotLoaded(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                    const CtbString& imageFile) override;
  bool CheckShotFile(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                     const CtbString& imageFile);
  // Whether a shot whose image is found nowhere stays in the project (without its image) rather
  // than failing the load; `report` is set once per shot, when the project is really read. The
  // kernel keeps no such shot.
  virtual bool KeepsShotWithoutImage(const CtbShot& shot, const CtbString& imageFile, bool report);

  // The writer and reader on the project, and the search for a moved file.
  bool SaveProjectFile(const CtbString& path, int imageType, int flags, bool copy);
  bool LoadProjectFile(const CtbString& path, int partMask, CsgTransformed* parent);
  bool ResolveProjectPaths(CtbCheckFileHandler& handler, const CtbString& loadedPath, const CtbString& savedPath,
                           const CtbString& storedPath);
  // Deletes the files of the project's texture folder that no texture of the project uses.
  void DeleteDirectoryFiles();
  // The file resolved against the program's folder (stored back); false, with message 1000015 when
  // `warn`, when it does not exist.
  bool FindApplicationFile(CtbString& file, bool warn);

  // The database takes the version text as the application name written into saved projects.
  void SetVersionInfo(const CtbString& name, uint32_t major, uint32_t minor, uint32_t third,
                      uint32_t fourth);
  CtbString FormatVersionString() const;

  // Selection. Each change is announced with a CtbSelectionChangeNotifier that carries the
  // selection kind and ids before and after it. With exclusive selection, selecting one element
  // first clears the selections of every named kind (shots to manipulators), and the notices list
  // the ids of all those kinds rather than those of the current kind.
  void SelectOnly(CtbElementId id);
  void AddToSelection(CtbElementId id);
  void ToggleSelection(CtbElementId id);
  void Deselect(CtbElementId id);
  void ClearAllSelections();
  void ClearSelectionOfKind(int kind);
  int GetSelectionKind() const { return m_database.GetSelectionKind(); }
  bool IsSelectionKind(int kind) const { return m_database.IsSelectionKind(kind); }
  bool HasSelection(int kind) const { return m_database.HasSelection(kind); }
  bool IsInCurrentSelection(CtbElementId id) { return m_database.IsInCurrentSelection(id); }
  bool IsSelected(CtbElementId id) { return m_database.IsSelected(id); }
  CtbDequeIterator<int> GetCurrentSelection() { return m_database.GetCurrentSelection(); }
  CtbDequeIterator<int> GetSelection(int kind) { return m_database.GetSelection(kind); }

  // Elements of the kinds that carry a user name: shots, stitches, camera devices, entities,
  // locators and calibration manipulators (the kind is the id's top byte).
  // The element's name; false, with the name emptied, when no element has that id.
  bool GetElementName(CtbElementId id, CtbString& name) const;
  // Names the element at once, made unique when the project keeps names unique, and announces it
  // (the value 1000007 and a CtbElementRenamedNotifier). An id that names no element does nothing.
  void SetElementName(CtbElementId id, const CtbString& name);
  // The undoable rename: a CtbNameElementAction submitted to the action manager.
  void RenameElement(CtbElementId id, const CtbString& name);

 private:
  // The history list: the i-th entry from the oldest becomes item m - i, so the latest is item 1.
  void GetHistory(CtbDataControl& control);
  void UpdateUndoRedoCommand(CtbDataControl& control, bool undo);
  void GetSelectedElementName(CtbDataControl& control);
  void RenameSelectedElements(CtbDataControl& control);
  // Publishes a CtbDataRejectedNotifier for the refused name, quoted.
  void RefuseElementName(const CtbDataControl& control, const CtbString& name);
  // The ids of the current selection, in list order.
  std::vector<CtbElementId> CurrentSelectionIds();
  // Fills the before or after half of a selection notice.
  void PublishSelectionPhase(CtbSelectionChangeNotifier& notifier, bool after);
  // The named element with this id, or null.
  CtbElementNamed* FindNamedElement(CtbElementId id) const;
  // An information prompt with an OK button.
  void PublishPrompt(const CtbString& text);
  // Tells why the last save to `path` failed.
  void PublishSaveFailure(const CtbString& path);
  // What a load that left the open project as it was tells the user (message 1000007 without its
  // sentence about emptying the document).
  static CtbString LoadFailedKeepingProject();

  CtbDatabase m_database;
  CtbActionManager m_actionManager;
  CtbString m_projectPath;
  bool m_menuTexts = false;
  bool m_exclusiveSelection;
  bool m_undoing = false;
  bool m_redoing = false;
  CtbString m_applicationName;
  uint32_t m_version[4] = {0, 0, 0, 0};
  // While a project is read: where the trial read found each shot's image, by the file the project
  // recorded, and whether it found any of them elsewhere.
  std::map<std::u16string, CtbString> m_foundImages;
  std::map<std::u16string, CtbString> m_foundTextures;
  bool m_relocatedInTrial = false;
  // The file whose trial read succeeded and whose read into the project is still to come.
  CtbString m_triedPath;
  // Why the last load failed.
  CtbString m_loadFailureReason;
  // Why the last save failed, when it was not the file system (empty otherwise).
  CtbString m_saveFailure;
  // The whole reason of the last failed save or copy, and whether a failed one is shown.
  CtbString m_saveFailureReason;
  bool m_promptOnSaveFailure = true;
};
