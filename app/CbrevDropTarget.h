#pragma once
// Files and folders dropped on the thumbnail strip of a load page become shots. A drag shows the
// copy cursor as soon as one of its paths is not empty. On a drop the paths are walked in the order
// they were dropped: a file is taken as dropped; a folder gives the files directly inside it, in
// the order the file system lists them (the dot entries, sub-folders and links that lead out of the
// folder are left out); a path that no longer exists gives nothing. No name or type is checked
// here: what is not a picture is reported by the image loading. The paths found are loaded as shots
// in one undoable group, unsorted, and the previous image folder is not remembered.
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "core/CtbString.h"
#include "platform/WindowDrop.h"

class CbrevDoc;

class CbrevDropTarget : public plat::DropTarget {
 public:
  using Loader = std::function<void(const std::list<CtbString>&)>;

  // Loads through the document's kernel.
  explicit CbrevDropTarget(CbrevDoc& doc);
  // Loads through the given function (tests, other hosts).
  explicit CbrevDropTarget(Loader loader);
  ~CbrevDropTarget() override;
  CbrevDropTarget(const CbrevDropTarget&) = delete;
  CbrevDropTarget& operator=(const CbrevDropTarget&) = delete;

  // Takes drops on the window (one at a time; registering again moves the target).
  void Register(plat::Window* window);
  // Ends the registration; safe after the window's end (the registration ended with it).
  void Revoke();

  int OnDragEnter(plat::Window& window, const std::vector<std::string>& paths, plat::GdiPoint point) override;
  int OnDragOver(plat::Window& window, plat::GdiPoint point) override;
  void OnDragLeave(plat::Window& window) override;
  bool OnDrop(plat::Window& window, const std::vector<std::string>& paths, plat::GdiPoint point) override;

  // The walk of a drop: the files to load, in order.
  static std::list<CtbString> CollectDroppedFiles(const std::vector<std::string>& paths);
  int GetEffect() const { return m_effect; }

 private:
  Loader m_loader;
  int m_effect = plat::kDropNone;
};
