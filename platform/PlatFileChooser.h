#pragma once
// The open and save dialog the program shows to choose files. The dialog itself (folder navigation,
// the file list, the name box) belongs to the windowing layer; the program hands it a request
// (kind, filters, initial name and folder, title, whether several files may be chosen) and reads
// back the answer. While the dialog is up it tells an observer when it has been built, when it has
// been laid out and whenever the selection changes, so that the caller can show a preview beside it.
//
// A machine without a display has no dialog: the current chooser there cancels, unless a scripted
// chooser (tests, batch runs) has been installed that plays a list of selections and an answer.
#include <string>
#include <vector>

namespace plat {

// One entry of the dialog's type list: what the user reads and the patterns it matches
// ("*.jpg; *.jpeg" or one exact file name), separated by ';'.
struct FileChooserFilter {
  std::string description;
  std::string patterns;
};

struct FileChooserRequest {
  bool open = true;
  // Help topic of the dialog (the open and the save dialog have their own).
  int helpId = 0;
  bool multiSelect = false;
  // The file must exist / the folder must exist / ask before replacing an existing file.
  bool fileMustExist = false;
  bool pathMustExist = false;
  bool overwritePrompt = false;
  // The caller places its own controls beside the standard ones (the observer lays them out).
  bool customControls = false;
  std::string title;
  std::string initialName;
  std::string defaultExtension;
  std::string initialFolder;
  std::vector<FileChooserFilter> filters;
};

struct FileChooserAnswer {
  bool confirmed = false;
  // Full paths of the chosen files, in the order the dialog lists them.
  std::vector<std::string> paths;
};

// What the dialog tells its caller while it is up. The folder and the text of the name box are
// asked for through the chooser that called.
class FileChooserObserver {
 public:
  virtual ~FileChooserObserver() = default;
  virtual void OnChooserInit() {}
  virtual void OnChooserLayout() {}
  virtual void OnChooserSelectionChange() {}
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Runs the dialog modally; the observer (may be null) hears of its steps.
  virtual FileChooserAnswer Run(const FileChooserRequest& request, FileChooserObserver* observer) = 0;
  // While Run is on: the folder shown and the text of the name box (a name, or several quoted
  // names). False when there is no dialog up.
  virtual bool GetCurrentFolder(std::string& folder) const = 0;
  virtual bool GetCurrentSpec(std::string& spec) const = 0;
};

// Plays a script: each step puts a text in the name box (and a folder in view) and tells the
// observer of the change; then the dialog confirms with the given paths or cancels. Every request
// it was given is kept for the caller to check.
class ScriptedFileChooser : public FileChooser {
 public:
  struct Selection {
    std::string folder;
    std::string spec;
  };
  void AddSelection(const std::string& folder, const std::string& spec);
  void Confirm(std::vector<std::string> paths);
  void Cancel();

  FileChooserAnswer Run(const FileChooserRequest& request, FileChooserObserver* observer) override;
  bool GetCurrentFolder(std::string& folder) const override;
  bool GetCurrentSpec(std::string& spec) const override;

  const std::vector<FileChooserRequest>& Requests() const { return requests_; }

 private:
  std::vector<Selection> selections_;
  FileChooserAnswer answer_;
  std::vector<FileChooserRequest> requests_;
  bool running_ = false;
  Selection current_;
};

// The chooser dialogs go to: one that cancels at once until another is installed.
FileChooser& CurrentFileChooser();
// Makes `chooser` the current one (null restores the cancelling one) and returns the one it
// replaces (null for the cancelling one). Not owned; it must stay alive while installed.
FileChooser* InstallFileChooser(FileChooser* chooser);

}  // namespace plat
