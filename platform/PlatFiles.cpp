/*
 * Wraps POSIX calls for building absolute paths, making temporary entries and inspecting files.
 * The three path functions first anchor their input to the current folder, then differ in how far
 * they consult the disk: FullPath works on text alone, ReachedPath resolves up to the last "..",
 * and FolderResolvedPath resolves all but the final name. FullPath is also the final clean-up step
 * and the fallback of ReachedPath.
 */
#include "platform/PlatFiles.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

std::optional<std::string> CurrentFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    // Only ERANGE, a buffer too small, is worth a retry. Sizes double from 4096, and the last
    // attempt is made with 2 MiB.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// The path as given when absolute, else put after the current folder; nullopt when that folder
// cannot be read.
std::optional<std::string> FromCurrentFolder(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::optional<std::string> current = CurrentFolder();
  if (!current) return std::nullopt;
  // An empty path becomes the current folder with a trailing '/', so the result is never empty and
  // callers may look at its last character.
  return *current + "/" + path;
}

}  // namespace

std::optional<std::string> FullPath(const std::string& path) {
  const std::optional<std::string> anchored = FromCurrentFolder(path);
  if (!anchored) return std::nullopt;
  const std::string& absolute = *anchored;
  // Resolve the components by text, keeping a trailing '/' that names a folder.
  const bool folder = absolute.back() == '/';
  std::vector<std::string> parts;
  size_t begin = 0;
  // The bound is inclusive so that a trailing '/' yields one last empty part, which is skipped.
  // With "/a/../../b/", the second ".." finds nothing to pop and stays at the root, giving "/b/".
  while (begin <= absolute.size()) {
    size_t end = absolute.find('/', begin);
    if (end == std::string::npos) end = absolute.size();
    std::string part = absolute.substr(begin, end - begin);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    begin = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  // When every part was cancelled out, the root itself still needs its '/'.
  if (result.empty() || folder) result += "/";
  return result;
}

std::optional<std::string> ReachedPath(const std::string& path) {
  const std::optional<std::string> anchored = FromCurrentFolder(path);
  if (!anchored) return std::nullopt;
  const std::string& absolute = *anchored;
  // Where the last ".." component ends.
  size_t climbed = std::string::npos;
  for (size_t begin = 0; begin <= absolute.size();) {
    size_t end = absolute.find('/', begin);
    if (end == std::string::npos) end = absolute.size();
    if (absolute.compare(begin, end - begin, "..") == 0) climbed = end;
    begin = end + 1;
  }
  if (climbed == std::string::npos) return FullPath(absolute);
  // Only the text up to the last ".." is resolved. If /a/link points to /x/y, "/a/link/../b"
  // resolves "/a/link/.." to /x, and the remaining "/b" makes the result "/x/b".
  char* reached = realpath(absolute.substr(0, climbed).c_str(), nullptr);
  if (reached == nullptr) return FullPath(absolute);
  std::string folder(reached);
  std::free(reached);
  // The rest holds no "..": FullPath only drops its "." components and doubled separators.
  return FullPath(climbed == absolute.size() ? folder : folder + "/" + absolute.substr(climbed));
}

std::optional<std::string> FolderResolvedPath(const std::string& path) {
  const std::optional<std::string> anchored = FromCurrentFolder(path);
  if (!anchored) return std::nullopt;
  std::string folder = *anchored;
  std::string name = folder.substr(folder.rfind('/') + 1);
  // A final dot component names a folder, not an entry to keep, so it moves into the part that
  // realpath resolves.
  if (name == "." || name == "..") {
    folder += '/';
    name.clear();
  }
  // Cuts the name off and keeps the '/' before it: "/w/docs/a.txt" leaves "/w/docs/". The named
  // file itself need not exist.
  folder.resize(folder.size() - name.size());
  char* reached = realpath(folder.c_str(), nullptr);
  if (reached == nullptr) return std::nullopt;
  std::string resolved(reached);
  std::free(reached);
  // realpath returns no trailing '/' except for the root, which must not get a second one.
  if (resolved.back() != '/') resolved += '/';
  return resolved + name;
}

std::optional<std::string> MakeTempFile(const std::string& folder, const std::string& prefix) {
  std::string pattern = folder;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += prefix + "XXXXXX";
  // mkstemp overwrites the six X characters in place, so pattern holds the real path afterwards.
  // The file stays on disk for the caller to remove.
  int fd = mkstemp(pattern.data());
  if (fd < 0) return std::nullopt;
  close(fd);
  return pattern;
}

std::optional<std::string> MakeTempFolder(const std::string& folder, const std::string& prefix) {
  std::string pattern = folder;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return pattern;
}

PathKind StatPath(const std::string& path) {
  struct stat st;
  // Any stat failure counts as Missing, including a dangling link or a folder that may not be
  // searched. Whatever exists and is not a folder, such as a device, counts as File.
  if (path.empty() || stat(path.c_str(), &st) != 0) return PathKind::Missing;
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  if (a.empty() || b.empty() || stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  // Inode numbers are unique only within one device, so both must match. Two hard links to one
  // file compare as the same.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// False also when the path already exists; missing parent folders are not created.
bool MakeFolder(const std::string& path) { return !path.empty() && mkdir(path.c_str(), 0777) == 0; }

}  // namespace plat
