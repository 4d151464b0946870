// The main kernel's project file commands: new is in CtbKernel.cpp; load, save, save as, write a
// copy and revert are here, with the handlers the project reader calls back and the files beside
// the project.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "core/CtbMessageFormat.h"
#include "core/CtbPath.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbPreferences.h"
#include "project/CtbCheckFileHandler.h"
#include "project/CtbProjectReader.h"
#include "project/CtbProjectWriter.h"
#include "scene/CsgTexture.h"

namespace {

constexpr int kLoadFailedMessage = 1000007;
constexpr int kReadOnlyMessage = 1000010;
constexpr int kRevertQuestion = 1000014;
constexpr int kMissingApplicationFile = 1000015;
constexpr int kNotSavedMessage = 1000017;

// The handlers of a trial read: shots are made as the kernel makes them and their images looked for
// as the kernel looks for them, but nothing is announced; where each image was found is kept for the
// real read.
class TrialHandlers : public CtbCreateShotHandler, public CtbShotLoadedHandler, public CtbDisplayMessageHandler {
 public:
  TrialHandlers(CtbKernel& kernel, CtbDatabase& database) : kernel_(kernel), database_(database) {}
  CtbShot* CreateShot() override {
    auto* shot = new CtbShot();
    kernel_.InitNewShot(shot);
    return shot;
  }
  bool OnShotLoaded(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                    const CtbString& imageFile) override {
    CtbShotCheckFileHandler handler(shot);
    if (!ResolveProjectPaths(handler, database_, loadedPath, savedPath, imageFile)) {
      // Found nowhere: the real read asks nobody again.
      found[imageFile.Units()] = CtbString();
      return kernel_.KeepsShotWithoutImage(*shot, imageFile, false);
    }
    found[imageFile.Units()] = shot->GetImageFile();
    return true;
  }
  void DisplayMessage(int) override {}

  std::map<std::u16string, CtbString> found;

 private:
  CtbKernel& kernel_;
  CtbDatabase& database_;
};

}  // namespace

CtbString CtbKernel::LoadFailedKeepingProject() {
  // The message goes on to say that the document is emptied, which happens only when the file
  // fails after it was found readable; here the open project stays, so only the first sentence is
  // shown (the whole text when it has no second sentence).
  const CtbString text = FormatMessageText(kLoadFailedMessage, {});
  const std::u16string& units = text.Units();
  for (size_t i = 0; i + 1 < units.size(); ++i) {
    if (units[i] == u'.' && (units[i + 1] == u' ' || units[i + 1] == u'\n')) return CtbString(units.substr(0, i + 1));
  }
  return text;
}

bool CtbKernel::SaveProjectFile(const CtbString& path, int imageType, int flags, bool copy) {
  CtbString fileError;
  const bool ok =
      CtbProjectWriter::SaveProjectFile(m_database, path, imageType, flags, copy, &m_saveFailure, &fileError);
  m_saveFailureReason.Empty();
  if (ok) return true;
  if (!fileError.IsEmpty()) {
    m_saveFailureReason = fileError;
  } else {
    m_saveFailureReason = CtbString("cannot write ") + path;
    if (!m_saveFailure.IsEmpty()) m_saveFailureReason += CtbString(": ") + m_saveFailure;
  }
  return false;
}

bool CtbKernel::LoadProjectFile(const CtbString& path, int partMask, CsgTransformed* parent) {
  return CtbProjectReader::LoadProjectFile(m_database, path, partMask, parent);
}

bool CtbKernel::ResolveProjectPaths(CtbCheckFileHandler& handler, const CtbString& loadedPath,
                                    const CtbString& savedPath, const CtbString& storedPath) {
  return ::ResolveProjectPaths(handler, m_database, loadedPath, savedPath, storedPath);
}

void CtbKernel::PublishSaveFailure(const CtbString& path) {
  if (!m_promptOnSaveFailure) return;
  // A file that could not be written is the read-only case; anything else says what it was.
  if (m_saveFailure.IsEmpty())
    PublishPrompt(FormatMessageText(kReadOnlyMessage, {CtbPath::GetFileName(path)}));
  else
    PublishPrompt(FormatMessageText(kNotSavedMessage, {CtbPath::GetFileName(path), m_saveFailure}));
}

void CtbKernel::PublishPrompt(const CtbString& text) {
  CtbMessagePromptNotifier prompt(text, plat::kPromptIconInformation, plat::kPromptButtonsOk);
  Publish(&prompt);
}

bool CtbKernel::TryProjectFile(const CtbString& given) {
  const CtbString path = CtbPath::MakeAbsolute(given);
  if (!m_triedPath.IsEmpty() && m_triedPath == path) return true;
  m_loadFailureReason.Empty();
  // The file is read once into a scratch project first: a file that cannot be read leaves the open
  // project as it was.
  bool readable = false;
  {
    CtbDatabase trial(true);
    trial.SetMeshFactory(&CtbProjectReader::CreateMeshNode);
    TrialHandlers handlers(*this, trial);
    trial.SetCreateShotHandler(&handlers);
    trial.SetShotLoadedHandler(&handlers);
    trial.SetDisplayMessageHandler(&handlers);
    m_foundTextures.clear();
    readable = CtbProjectReader::LoadProjectFile(trial, path, -1, nullptr, &m_foundTextures, &m_loadFailureReason);
    m_foundImages = std::move(handlers.found);
    m_relocatedInTrial = trial.AreFilesRelocated();
  }
  if (!readable) {
    m_foundImages.clear();
    m_foundTextures.clear();
    m_relocatedInTrial = false;
    m_triedPath.Empty();
    PublishPrompt(LoadFailedKeepingProject());
    return false;
  }
  m_triedPath = path;
  return true;
}

bool CtbKernel::LoadProject(const CtbString& given) {
  // A project opened by a relative path is known by its absolute one, so that its photos are
  // looked for beside it and it is saved where it was opened whatever the current folder later.
  const CtbString path = CtbPath::MakeAbsolute(given);
  if (!TryProjectFile(path)) return false;
  SetProjectName(path);
  m_database.SetCreateShotHandler(this);
  m_database.SetShotLoadedHandler(this);
  m_database.SetDisplayMessageHandler(this);
  const bool loaded =
      CtbProjectReader::LoadProjectFile(m_database, path, -1, nullptr, &m_foundTextures, &m_loadFailureReason);
  const bool relocated = m_database.AreFilesRelocated() || m_relocatedInTrial;
  m_foundImages.clear();
  m_foundTextures.clear();
  m_relocatedInTrial = false;
  m_triedPath.Empty();
  if (!loaded) {
    NewProject();
    PublishPrompt(FormatMessageText(kLoadFailedMessage, {}));
    return false;
  }
  CtbDatabaseLoadedNotifier notifier;
  Publish(&notifier);
  CtbSelectionChangeNotifier selection(kCtbSelectProjectLoaded);
  Publish(&selection);
  m_database.SetFilesRelocated(relocated);
  m_database.SetModified(relocated);
  return true;
}

bool CtbKernel::SaveProject() {
  const CtbString path = m_projectPath;
  const bool ok = SaveProjectFile(path, CtbProjectWriter::kPng, CtbProjectWriter::kEverything, false);
  if (!ok) {
    // The project stays modified: nothing of it was saved.
    PublishSaveFailure(path);
    return false;
  }
  m_database.SetModified(false);
  const CtbPreferences* preferences = GetPreferences();
  if (preferences == nullptr || preferences->GetClearUndoBufferOnSave()) ClearUndoBuffer();
  CtbDatabaseSavedNotifier saved;
  Publish(&saved);
  return true;
}

bool CtbKernel::SaveProjectAs(const CtbString& path) {
  // The project is written under its new name; a save that fails leaves it as it was: its old name
  // and path, and modified or not as before.
  const CtbString oldPath = m_projectPath;
  const bool wasModified = m_database.IsModified();
  SetProjectName(path);
  if (SaveProject()) return true;
  SetProjectName(oldPath);
  m_database.SetModified(wasModified);
  return false;
}

bool CtbKernel::WriteProjectCopy(const CtbString& given) {
  const CtbString path = CtbPath::MakeAbsolute(given);
  const bool ok = SaveProjectFile(path, CtbProjectWriter::kPng, CtbProjectWriter::kEverything, true);
  if (!ok) PublishSaveFailure(path);
  return ok;
}

bool CtbKernel::RevertProject() {
  if (m_projectPath.IsEmpty() || !m_database.IsModified()) return false;
  CtbMessagePromptNotifier question(FormatMessageText(kRevertQuestion, {}),
                                    plat::kPromptIconQuestion, plat::kPromptButtonsYesNo);
  Publish(&question);
  // Changes are thrown away only on an explicit Yes: with nobody to ask, nothing is lost.
  if (question.m_answer != plat::kPromptAnswerYes) return false;
  const CtbString path = m_projectPath;
  // An unreadable file keeps the project, as the message says: it is emptied only for a file that
  // can be read.
  if (!TryProjectFile(path)) return false;
  NewProject();
  return LoadProject(path);
}

bool CtbKernel::OnShotLoaded(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                             const CtbString& imageFile) {
  if (shot == nullptr) return false;
  if (!CheckShotFile(shot, loadedPath, savedPath, imageFile)) {
    if (!KeepsShotWithoutImage(*shot, imageFile, true)) return false;
    // Kept without its image, the shot names the file the project named, not the last place tried.
    CtbShotCheckFileHandler(shot).ReplaceFile(CtbPath::ResolveRelativePath(imageFile, loadedPath));
  }
  CtbDatabaseShotLoadedNotifier notifier(shot->id);
  Publish(&notifier);
  return true;
}

bool CtbKernel::KeepsShotWithoutImage(const CtbShot&, const CtbString&, bool) { return false; }

bool CtbKernel::CheckShotFile(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                              const CtbString& imageFile) {
  CtbShotCheckFileHandler handler(shot);
  // Where the trial read found the image (perhaps through the user's answer) is tried first, so
  // nobody is asked twice.
  const auto found = m_foundImages.find(imageFile.Units());
  if (found != m_foundImages.end()) {
    if (found->second.IsEmpty()) return false;
    if (handler.ReplaceFile(found->second)) return true;
  }
  return ResolveProjectPaths(handler, loadedPath, savedPath, imageFile);
}

void CtbKernel::DeleteDirectoryFiles() {
  std::set<std::u16string> kept;
  for (auto entities = m_database.GetEntityIterator(); !entities.IsDone(); entities.Next()) {
    if (const auto* texture = dynamic_cast<const CsgFileTexture*>(entities.Current()))
      kept.insert(texture->GetFileTitle().Units());
  }
  CtbString folder = CtbPath::GetDirectory(m_projectPath);
  folder += CtbPath::GetFileTitle(m_projectPath);
  folder += "_TX";
  DIR* dir = opendir(folder.ToMultiByte());
  if (dir == nullptr) return;
  std::vector<CtbString> doomed;
  while (const dirent* entry = readdir(dir)) {
    const CtbString name(entry->d_name);
    CtbString path = folder;
    path += u'/';
    path += name;
    struct stat st;
    // Files only, in that folder only: nothing below it and nothing a link leads to elsewhere.
    if (lstat(path.ToMultiByte(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (kept.count(name.Units()) == 0) doomed.push_back(path);
  }
  closedir(dir);
  for (const CtbString& path : doomed) unlink(path.ToMultiByte());
}

bool CtbKernel::FindApplicationFile(CtbString& file, bool warn) {
  file = CtbPath::ResolveRelativePath(file, CtbPath::GetModuleDirectory());
  if (access(file.ToMultiByte(), F_OK) == 0) return true;
  if (warn) PublishPrompt(FormatMessageText(kMissingApplicationFile, {file}));
  return false;
}
