/*
 * Holds the one process-wide pointer that decides which chooser answers a request, with a
 * cancelling object standing in while the pointer is null. A scripted chooser is loaded with
 * selections and an answer first, then installed, then run. Its Run calls the observer
 * synchronously, and the observer can query the chooser's current folder and name from inside
 * those calls.
 */
#include "platform/PlatFileChooser.h"

#include <utility>

namespace plat {

namespace {

// No display, no dialog: every request is answered as if the user had cancelled.
class CancellingFileChooser : public FileChooser {
 public:
  FileChooserAnswer Run(const FileChooserRequest&, FileChooserObserver*) override { return {}; }
  bool GetCurrentFolder(std::string&) const override { return false; }
  bool GetCurrentSpec(std::string&) const override { return false; }
};

CancellingFileChooser g_cancelling;
FileChooser* g_current = nullptr;

}  // namespace

void ScriptedFileChooser::AddSelection(const std::string& folder, const std::string& spec) {
  selections_.push_back({folder, spec});
}

void ScriptedFileChooser::Confirm(std::vector<std::string> paths) {
  answer_.confirmed = true;
  answer_.paths = std::move(paths);
}

void ScriptedFileChooser::Cancel() { answer_ = FileChooserAnswer(); }

FileChooserAnswer ScriptedFileChooser::Run(const FileChooserRequest& request,
                                           FileChooserObserver* observer) {
  requests_.push_back(request);
  running_ = true;
  // The request's folder and name are in view before the first observer call, so queries made
  // during init or layout already succeed.
  current_ = Selection{request.initialFolder, request.initialName};
  if (observer) {
    observer->OnChooserInit();
    observer->OnChooserLayout();
  }
  for (const Selection& selection : selections_) {
    current_ = selection;
    if (observer) observer->OnChooserSelectionChange();
  }
  running_ = false;
  // Neither the script nor the answer is used up: a second Run replays the same selections and
  // returns the same answer.
  return answer_;
}

bool ScriptedFileChooser::GetCurrentFolder(std::string& folder) const {
  // On false the caller's string is left untouched.
  if (!running_) return false;
  folder = current_.folder;
  return true;
}

bool ScriptedFileChooser::GetCurrentSpec(std::string& spec) const {
  if (!running_) return false;
  spec = current_.spec;
  return true;
}

FileChooser& CurrentFileChooser() { return g_current ? *g_current : g_cancelling; }

FileChooser* InstallFileChooser(FileChooser* chooser) {
  FileChooser* previous = g_current;
  g_current = chooser;
  return previous;
}

}  // namespace plat
