/*
 * Turns a drop on a window into one call of a loader function. Entering a drag settles the effect,
 * which later moves give back unchanged and which leaving or dropping resets. A drop flattens its
 * paths into one list of files, and the loader runs only when that list is not empty.
 */
#include "app/CbrevDropTarget.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "app/CbrevDoc.h"
#include "app/kernel/CqlkKernel.h"

namespace fs = std::filesystem;

namespace {

// True when the entry of the folder stays inside it: not a link, or a link whose target lies in the
// folder itself.
bool StaysInside(const fs::directory_entry& entry, const fs::path& folder) {
  std::error_code error;
  // A failed query also answers false, so the error decides: an entry whose kind cannot be read is
  // refused.
  if (!entry.is_symlink(error)) return !error;
  const fs::path target = fs::canonical(entry.path(), error);
  if (error) return false;
  // Both sides are canonical, so plain equality is enough; a link to a file deeper down, as
  // sub/a.jpg, is refused too.
  return target.parent_path() == folder;
}

}  // namespace

// The lambda keeps a reference, so the document must outlive this target's last drop.
CbrevDropTarget::CbrevDropTarget(CbrevDoc& doc)
    : m_loader([&doc](const std::list<CtbString>& files) { doc.GetKernel().LoadImages(files, 0, false); }) {}

CbrevDropTarget::CbrevDropTarget(Loader loader) : m_loader(std::move(loader)) {}

CbrevDropTarget::~CbrevDropTarget() { Revoke(); }

void CbrevDropTarget::Register(plat::Window* window) {
  Revoke();
  plat::RegisterDropTarget(window, this);
}

// Found by the target, not by its window: the window may be gone already (its registration went
// with it), and another window may have come since.
void CbrevDropTarget::Revoke() { plat::RevokeDropTargetRegistrations(this); }

int CbrevDropTarget::OnDragEnter(plat::Window&, const std::vector<std::string>& paths, plat::GdiPoint) {
  m_effect = plat::kDropNone;
  for (const std::string& path : paths) {
    if (!path.empty()) {
      m_effect = plat::kDropCopy;
      break;
    }
  }
  return m_effect;
}

int CbrevDropTarget::OnDragOver(plat::Window&, plat::GdiPoint) { return m_effect; }

void CbrevDropTarget::OnDragLeave(plat::Window&) { m_effect = plat::kDropNone; }

std::list<CtbString> CbrevDropTarget::CollectDroppedFiles(const std::vector<std::string>& paths) {
  std::list<CtbString> files;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) continue;
    if (!fs::is_directory(status)) {
      files.emplace_back(path);
      continue;
    }
    const fs::path folder = fs::canonical(path, error);
    if (error) continue;
    fs::directory_iterator it(path, fs::directory_options::none, error);
    // An error ends this folder's walk only: files already found stay, and the next path is still
    // walked.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      std::error_code kind;
      // A separate error code lets one unreadable entry be skipped without ending the loop.
      if (it->is_directory(kind) || kind) continue;
      if (!StaysInside(*it, folder)) continue;
      // Built on the path as dropped, not the canonical folder, so files keep the location the
      // user chose.
      files.emplace_back((fs::path(path) / it->path().filename()).string());
    }
  }
  return files;
}

bool CbrevDropTarget::OnDrop(plat::Window&, const std::vector<std::string>& paths, plat::GdiPoint) {
  std::list<CtbString> files;
  try {
    files = CollectDroppedFiles(paths);
  } catch (const std::bad_alloc&) {
    m_effect = plat::kDropNone;
    return false;
  }
  m_effect = plat::kDropNone;
  if (files.empty()) return false;
  // Called outside the try block, so what the loader throws is not taken for a failed walk.
  if (m_loader) m_loader(files);
  return true;
}
