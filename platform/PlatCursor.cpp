/*
 * Keeps two tables from id to builder function, one for cursors and one for byte data, behind a
 * single mutex. Registering stores or erases a builder; loading copies it out under the lock and
 * runs it afterwards. Nothing built is kept here, so each load runs the builder again.
 */
#include "platform/PlatCursor.h"

#include <map>
#include <mutex>

namespace plat {

namespace {

// Function-local statics are made on first use, so registering works even from another file's
// static initialiser.
std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<int, std::function<std::unique_ptr<CursorPicture>()>>& Cursors() {
  static std::map<int, std::function<std::unique_ptr<CursorPicture>()>> cursors;
  return cursors;
}
std::map<int, std::function<std::vector<uint8_t>()>>& Binaries() {
  static std::map<int, std::function<std::vector<uint8_t>()>> binaries;
  return binaries;
}

}  // namespace

void RegisterCursorResource(int id, std::function<std::unique_ptr<CursorPicture>()> build) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (build) Cursors()[id] = std::move(build);
  else Cursors().erase(id);
}

std::unique_ptr<CursorPicture> LoadCursorResource(int id) {
  std::function<std::unique_ptr<CursorPicture>()> build;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    const auto found = Cursors().find(id);
    if (found == Cursors().end()) return nullptr;
    // Copied so that it can run unlocked: std::mutex is not recursive, and a builder that loads or
    // registers another id would otherwise deadlock.
    build = found->second;
  }
  return build();
}

void RegisterBinaryResource(int id, std::function<std::vector<uint8_t>()> build) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (build) Binaries()[id] = std::move(build);
  else Binaries().erase(id);
}

bool LoadBinaryResource(int id, std::vector<uint8_t>& bytes) {
  std::function<std::vector<uint8_t>()> build;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    const auto found = Binaries().find(id);
    if (found == Binaries().end()) return false;
    build = found->second;
  }
  bytes = build();
  return true;
}

}  // namespace plat
